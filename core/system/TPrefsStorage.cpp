#include "core/system/TPrefsStorage.h"

#include "core/base/TTraceLog.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace TS50 {

namespace {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS metaglobals(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS install(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS globals(install INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,
                                   PRIMARY KEY(install, key));
CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, install INTEGER NOT NULL, position INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS users_order ON users(install, position);
CREATE TABLE IF NOT EXISTS user_entries(user INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,
                                        PRIMARY KEY(user, key));
)sql";

// One prepared statement; every value reaches SQLite as a bound parameter.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
    }
    ~TStatement() { sqlite3_finalize(m_stmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(std::int64_t value) {
        if (m_stmt) sqlite3_bind_int64(m_stmt, ++m_next, value);
        return *this;
    }
    TStatement& BindText(const std::string& text) {
        if (m_stmt) sqlite3_bind_text(m_stmt, ++m_next, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement& BindBlob(const std::string& bytes) {
        if (m_stmt) sqlite3_bind_blob(m_stmt, ++m_next, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a result row.
    bool Step() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    // Runs a statement without results; true on success.
    bool Run() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_DONE; }

    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string Blob(int column) const {
        const void* data = sqlite3_column_blob(m_stmt, column);
        int size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::string(static_cast<const char*>(data), size) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_next = 0;
};

std::optional<std::string> SingleBlob(TStatement& statement) {
    if (!statement.Step()) return std::nullopt;
    return statement.Blob(0);
}

// A free name beside the file for keeping an unreadable one.
std::string AsideName(const std::string& path) {
    std::string name = path + ".unreadable";
    std::error_code error;
    for (int i = 1; std::filesystem::exists(name, error) && i < 100; ++i)
        name = path + ".unreadable" + std::to_string(i);
    return name;
}

} // namespace

TPrefsStorage::TPrefsStorage(const std::string& path, bool commitsEnabled)
    : m_commitsEnabled(commitsEnabled) {
    int result = path.empty() ? SQLITE_CANTOPEN : OpenFile(path);
    if (result == SQLITE_NOTADB || result == SQLITE_CORRUPT) {
        // Never overwritten: the old file stays beside the new one.
        std::string aside = AsideName(path);
        std::error_code error;
        std::filesystem::rename(path, aside, error);
        if (!error) {
            TraceLog(str::Printf("ERROR: %s is not a readable preferences database; kept as %s", path.c_str(),
                                 aside.c_str()));
            m_keptAside = aside;
            result = OpenFile(path);
        }
    }
    if (result != SQLITE_OK) {
        TraceLog(
            str::Printf("ERROR: preferences cannot be stored in \"%s\" (%s); they are kept for this run only",
                        path.c_str(), sqlite3_errstr(result)));
        if (OpenFile(":memory:") != SQLITE_OK) return;
    }
    Begin();
}

TPrefsStorage::~TPrefsStorage() {
    if (!m_db) return;
    if (!sqlite3_get_autocommit(m_db)) {
        if (!Execute(m_commitsEnabled ? "COMMIT" : "ROLLBACK")) ReportError("closing");
    }
    sqlite3_close_v2(m_db);
}

int TPrefsStorage::OpenFile(const std::string& path) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close_v2(db);
        return result;
    }
    sqlite3_busy_timeout(db, 2000);
    // The schema is committed on its own, so that even a run without commits leaves a valid file.
    for (const char* sql : {"PRAGMA synchronous=FULL", "BEGIN IMMEDIATE", kSchema, "COMMIT"}) {
        result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) {
            sqlite3_close_v2(db);
            return result;
        }
    }
    m_db = db;
    return SQLITE_OK;
}

bool TPrefsStorage::Execute(const char* sql) {
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void TPrefsStorage::Begin() {
    if (m_db && sqlite3_get_autocommit(m_db) && !Execute("BEGIN")) ReportError("starting a transaction");
}

void TPrefsStorage::ReportError(const char* what) {
    TraceLog(
        str::Printf("ERROR: preferences database %s: %s", what, m_db ? sqlite3_errmsg(m_db) : "not open"));
}

void TPrefsStorage::Commit() {
    if (!m_commitsEnabled || !m_db) return;
    if (!sqlite3_get_autocommit(m_db) && !Execute("COMMIT")) ReportError("commit");
    Begin();
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetMeta(const std::string& key) {
    TStatement s(m_db, "SELECT value FROM metaglobals WHERE key = ?");
    s.BindText(key);
    return SingleBlob(s);
}

void TPrefsStorage::SetMeta(const std::string& key, const TBytes& value) {
    TStatement s(m_db, "INSERT INTO metaglobals(key, value) VALUES(?, ?) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!s.BindText(key).BindBlob(value).Run()) ReportError("write");
}

TPrefsStorage::TRowId TPrefsStorage::FindOrAddInstall(const std::string& key, bool& added) {
    added = false;
    TStatement find(m_db, "SELECT id FROM install WHERE key = ?");
    find.BindText(key);
    if (find.Step()) return find.Int(0);
    TStatement add(m_db, "INSERT INTO install(key) VALUES(?)");
    if (!add.BindText(key).Run()) {
        ReportError("write");
        return 0;
    }
    added = true;
    return sqlite3_last_insert_rowid(m_db);
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetGlobal(TRowId install, const std::string& key) {
    TStatement s(m_db, "SELECT value FROM globals WHERE install = ? AND key = ?");
    s.Bind(install).BindText(key);
    return SingleBlob(s);
}

void TPrefsStorage::SetGlobal(TRowId install, const std::string& key, const TBytes& value) {
    TStatement s(m_db, "INSERT INTO globals(install, key, value) VALUES(?, ?, ?) "
                       "ON CONFLICT(install, key) DO UPDATE SET value = excluded.value");
    if (!s.Bind(install).BindText(key).BindBlob(value).Run()) ReportError("write");
}

std::vector<TPrefsStorage::TRowId> TPrefsStorage::LoadPlayers(TRowId install) {
    std::vector<TRowId> players;
    TStatement s(m_db, "SELECT id FROM users WHERE install = ? ORDER BY position, id");
    s.Bind(install);
    while (s.Step())
        players.push_back(s.Int(0));
    return players;
}

TPrefsStorage::TRowId TPrefsStorage::AddPlayer(TRowId install, int position) {
    TStatement s(m_db, "INSERT INTO users(install, position) VALUES(?, ?)");
    if (!s.Bind(install).Bind(position).Run()) {
        ReportError("write");
        return 0;
    }
    return sqlite3_last_insert_rowid(m_db);
}

void TPrefsStorage::DeletePlayer(TRowId install, TRowId player) {
    TStatement position(m_db, "SELECT position FROM users WHERE id = ?");
    position.Bind(player);
    if (!position.Step()) return;
    const std::int64_t removed = position.Int(0);
    TStatement entries(m_db, "DELETE FROM user_entries WHERE user = ?");
    TStatement row(m_db, "DELETE FROM users WHERE id = ?");
    TStatement later(m_db, "UPDATE users SET position = position - 1 WHERE install = ? AND position > ?");
    if (!entries.Bind(player).Run() || !row.Bind(player).Run() || !later.Bind(install).Bind(removed).Run())
        ReportError("delete");
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetPlayerValue(TRowId player, const std::string& key) {
    TStatement s(m_db, "SELECT value FROM user_entries WHERE user = ? AND key = ?");
    s.Bind(player).BindText(key);
    return SingleBlob(s);
}

void TPrefsStorage::SetPlayerValue(TRowId player, const std::string& key, const TBytes& value) {
    TStatement s(m_db, "INSERT INTO user_entries(user, key, value) VALUES(?, ?, ?) "
                       "ON CONFLICT(user, key) DO UPDATE SET value = excluded.value");
    if (!s.Bind(player).BindText(key).BindBlob(value).Run()) ReportError("write");
}

} // namespace TS50
