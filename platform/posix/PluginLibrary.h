#pragma once

#include "core/base/str.h"
#include "core/system/TLibraryModule.h"

#include <memory>

namespace TS50 {

// Opens a plug-in module from the program folder: as OpenLibraryModule, and only when nobody but
// this user or the system can change the file or any folder on its way from the root (a module
// anyone else could replace would run as this user). A folder writable by its group or others
// counts as changeable unless it has the sticky bit (a shared folder such as /tmp); so does a file
// writable by its group or others, and a file or folder of another owner. A file name that is a
// link leading out of the folder is refused too. Null, with the reason logged as "Plug-in module
// <file> refused: <reason>", the reason naming the file or folder that failed.
std::unique_ptr<TLibraryModule> OpenPluginModule(const str& folder, const str& fileName);

// The same checks for any other library of the program folder that is handed secrets (the
// high-score stub library gets the player's password and the game's key); a refusal is logged as
// "Library <file> refused: <reason>".
std::unique_ptr<TLibraryModule> OpenProtectedLibrary(const str& folder, const str& fileName);

} // namespace TS50
