/*
 * Holds the SQL that creates the preferences tables, with globals keyed per install and entries
 * keyed per user, and the index that serves reading an install's users by position.
 */
#include "core/system/PrefsSchema.h"

namespace TS50 {

// IF NOT EXISTS lets the text run again on a file that has the tables, but it also means that a
// column changed here does not reach a table already made.
const char* const kPrefsSchema = R"sql(
CREATE TABLE IF NOT EXISTS metaglobals(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS install(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS globals(install INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,
                                   PRIMARY KEY(install, key));
CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, install INTEGER NOT NULL, position INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS users_order ON users(install, position);
CREATE TABLE IF NOT EXISTS user_entries(user INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,
                                        PRIMARY KEY(user, key));
)sql";

} // namespace TS50
