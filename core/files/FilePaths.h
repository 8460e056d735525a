#pragma once

#include "core/base/str.h"

#include <cstdint>

namespace TS50 {

// Engine paths and the process-wide file index.
//
// Prefixes: "user:", "common:" and "desktop:" name files below the data folders; "::" is an
// engine-internal disk path (as in "::assets/settings.xml"); "buffer:" is a growable memory file.
// A path without a prefix, or beginning with "assets/", is found only through the index, which the
// start-up scan fills with every file below the assets folder and every pack member. Index keys are
// lower-case; the locations keep the files' real case.

// Turns an engine path into a location: a disk path, a pack member ("@slot:offset,size") or a
// memory block ("&address,size"). With mustExist, a file that is missing or excluded gives empty.
// Empty when the path cannot be resolved, or would leave its folder.
str ResolvePath(const str& path, bool mustExist);

// One step of a walk over the index in key order: the next key after cursor (or the first at or
// after folder when cursor is empty) that begins with folder; without recursive, keys in deeper
// folders are skipped. False at the end of the walk.
bool FindFiles(const str& folder, str& cursor, bool recursive);

// Registers a read-only memory block under a file name; null data removes the registration.
void RegisterMemoryFile(const str& name, const void* data, uint32_t size);

// Empties the index (platform shutdown).
void ClearFileIndex();

// The system access check: mode 0 existence, 4 reading, 6 reading and writing.
bool PathAccessible(const str& path, int mode);

// Sets the folders behind "user:", "common:" and "desktop:".
void SetFolderRoots(const str& userFolder, const str& commonFolder, const str& desktopFolder);

// Adds the whitespace-separated keys of an options text to the exclusion set; "-*" empties it.
void ParseExclusions(const char* text, uint32_t length);
void ClearExclusions();

// Enters every file below a disk folder into the index under prefix + its path below the folder;
// with an empty prefix the folder is the asset root, whose packs are mounted first so that loose
// files win over pack members. Excluded keys, and ".svn" and ".cvs" folders, are left out.
void ScanFolderIntoIndex(const str& diskFolder, const str& keyPrefix);

// The full path of a path; empty on failure.
str GetFullPath(const str& path);

// The desktop folder with a trailing "/". Returns -1 on failure, the needed length when it does
// not fit in size bytes (terminator included), else 0.
int GetDesktopFolder(char* buffer, int size);

} // namespace TS50
