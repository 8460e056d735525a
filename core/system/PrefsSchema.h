#pragma once

namespace TS50 {

// The preferences file's tables, as the storage declares them in every file it makes: the one
// declaration of their columns and indexes. The salvage of a damaged file takes them from a database
// made from it, and where the file's own list of tables is lost, the root pages it gives them.
extern const char* const kPrefsSchema;

} // namespace TS50
