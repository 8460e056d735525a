#pragma once

namespace TS50 {

// The preferences file's tables, as the storage declares them in every file it makes. The salvage
// of a damaged file reads their shapes from it, and where the file's own list of tables is lost,
// the pages a file made by it gives them.
extern const char* const kPrefsSchema;

} // namespace TS50
