#pragma once

#include "core/base/str.h"
#include "core/system/TLibraryModule.h"

#include <memory>
#include <string>

namespace TS50 {

// Opens a plug-in module from the program folder: as OpenLibraryModule, and only when neither the
// folder nor the file can be changed by anyone but its owner, who is this user or the system
// (a module anyone else could replace would run as this user). Null, with the reason logged.
std::unique_ptr<TLibraryModule> OpenPluginModule(const str& folder, const str& fileName);

// The same checks for any other library of the program folder that is handed secrets (the
// high-score stub library gets the player's password and the game's key); a refusal is logged as
// "Library <file> refused: <reason>".
std::unique_ptr<TLibraryModule> OpenProtectedLibrary(const str& folder, const str& fileName);

// Why others than its owner, or an owner other than this user or the system, could change the
// file or folder at the path (links resolved); empty when none can.
std::string WhoElseCanWrite(const std::string& path);

} // namespace TS50
