#pragma once

#include "core/base/str.h"
#include "core/system/TLibraryModule.h"

#include <memory>

namespace TS50 {

// Every library the program loads from beside itself comes through here. A library is opened only
// when nobody but this user or the system can change the file or any folder on its way from the
// root (a library anyone else could replace would run as this user). A folder writable by its group
// or others counts as changeable unless it has the sticky bit (a shared folder such as /tmp); so
// does a file writable by its group or others, and a file or folder of another owner. A file name
// that is a link leading out of the folder is refused too. A file that is not there is no refusal:
// the result is null and nothing is logged. A refusal is logged as "<what> <file> refused:
// <reason>", the reason naming the file or folder that failed.

// A plug-in module of the program folder; refusals name it "Plug-in module".
std::unique_ptr<TLibraryModule> OpenPluginModule(const str& folder, const str& fileName);

// Any other library beside the program: the high-score stub (handed the player's password and the
// game's key), the test hook (run at every start, before anything else) and the collation library;
// refusals name it "Library".
std::unique_ptr<TLibraryModule> OpenProtectedLibrary(const str& folder, const str& fileName);

// The test hook is opened before the trace log has a folder, and the collation library may be:
// a refusal made while the log has none is held, and written by this call once it has one.
void LogHeldLibraryRefusals();

// The last step of the loaders above, with no check of who can change the file: dlopen of a plain
// file name found inside the folder (after resolving links).
std::unique_ptr<TLibraryModule> OpenLibraryModule(const str& folder, const str& fileName);

} // namespace TS50
