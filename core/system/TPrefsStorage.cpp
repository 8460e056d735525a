#include "core/system/TPrefsStorage.h"

#include "core/base/TTraceLog.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>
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

// A salvaged file keeps no row whose owner was lost: a row added later could take the owner's id
// and inherit them.
const char* const kDropOrphans = R"sql(
DELETE FROM globals WHERE install NOT IN (SELECT id FROM install);
DELETE FROM users WHERE install NOT IN (SELECT id FROM install);
DELETE FROM user_entries WHERE user NOT IN (SELECT id FROM users);
)sql";

// How often a run replaces a damaged file at most: a disk that damages every file it is given
// is not chased for ever.
constexpr int kMaxRecoveries = 3;

bool IsDamage(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One prepared statement; every value reaches SQLite as a bound parameter. The first failure is
// kept in the given result code, when there is one.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql, int* failure = nullptr) : m_failure(failure) {
        if (!db) {
            Fail(SQLITE_MISUSE);
            return;
        }
        const int result = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
        if (result != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            Fail(result);
        }
    }
    ~TStatement() { sqlite3_finalize(m_stmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    bool IsPrepared() const { return m_stmt != nullptr; }
    TStatement& Reset() {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
        m_next = 0;
        return *this;
    }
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
    bool Step() {
        if (!m_stmt) return false;
        const int result = sqlite3_step(m_stmt);
        if (result != SQLITE_ROW && result != SQLITE_DONE) Fail(result);
        return result == SQLITE_ROW;
    }
    // Runs a statement without results; true on success.
    bool Run() {
        if (!m_stmt) return false;
        const int result = sqlite3_step(m_stmt);
        if (result != SQLITE_DONE) Fail(result == SQLITE_ROW ? SQLITE_MISUSE : result);
        return result == SQLITE_DONE;
    }

    int Type(int column) const { return sqlite3_column_type(m_stmt, column); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string Blob(int column) const {
        const void* data = sqlite3_column_blob(m_stmt, column);
        int size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::string(static_cast<const char*>(data), size) : std::string();
    }

private:
    void Fail(int result) {
        if (m_failure && *m_failure == SQLITE_OK) *m_failure = result;
    }

    sqlite3_stmt* m_stmt = nullptr;
    int* m_failure;
    int m_next = 0;
};

std::optional<std::string> SingleBlob(TStatement& statement) {
    if (!statement.Step()) return std::nullopt;
    return statement.Blob(0);
}

// A table as the salvage reads it: each column with the one type its values have, and an index
// that can stand in for the table's own pages.
struct TSalvagedTable {
    struct TColumn {
        const char* name;
        int type; // SQLITE_INTEGER, SQLITE_TEXT or SQLITE_BLOB
    };
    const char* name;
    std::vector<TColumn> columns;
    // The column that is the row id, or null.
    const char* rowIdColumn;
    const char* index;
    // The index's columns in its order.
    std::vector<const char*> indexColumns;

    bool IndexHoldsRow() const {
        for (const TColumn& column : columns) {
            bool held = rowIdColumn && std::string(column.name) == rowIdColumn;
            for (const char* indexed : indexColumns)
                held = held || std::string(column.name) == indexed;
            if (!held) return false;
        }
        return true;
    }
    std::string ColumnList() const {
        std::string list;
        for (const TColumn& column : columns)
            list += (list.empty() ? "" : ", ") + std::string(column.name);
        return list;
    }
};

const std::vector<TSalvagedTable>& SalvagedTables() {
    static const std::vector<TSalvagedTable> tables = {
        {"install",
         {{"id", SQLITE_INTEGER}, {"key", SQLITE_TEXT}},
         "id",
         "sqlite_autoindex_install_1",
         {"key"}},
        {"metaglobals",
         {{"key", SQLITE_TEXT}, {"value", SQLITE_BLOB}},
         nullptr,
         "sqlite_autoindex_metaglobals_1",
         {"key"}},
        {"globals",
         {{"install", SQLITE_INTEGER}, {"key", SQLITE_TEXT}, {"value", SQLITE_BLOB}},
         nullptr,
         "sqlite_autoindex_globals_1",
         {"install", "key"}},
        {"users",
         {{"id", SQLITE_INTEGER}, {"install", SQLITE_INTEGER}, {"position", SQLITE_INTEGER}},
         "id",
         "users_order",
         {"install", "position"}},
        {"user_entries",
         {{"user", SQLITE_INTEGER}, {"key", SQLITE_TEXT}, {"value", SQLITE_BLOB}},
         nullptr,
         "sqlite_autoindex_user_entries_1",
         {"user", "key"}},
    };
    return tables;
}

// Reads what still reads of a damaged file, row by row, to write it into a new one. Each table
// is read four ways, each stopping at the first page it cannot read: its rows forwards and
// backwards, and its index forwards and backwards (fetching each row the index names, or taking
// the row from the index itself when it holds every column), so that a bad page loses only the
// rows on it. A row whose values do not have their column's type is left out.
//
// The read is bounded however the damaged trees loop: a scan that meets a row again stops, each
// table carries at most kMaxRows rows, the values carried add up to at most the file's size, and
// the database engine is stopped after kMaxWork steps.
class TTableSalvage {
public:
    static constexpr std::size_t kMaxRows = 100000;
    static constexpr int kWorkStep = 1000;
    static constexpr long kMaxWork = 20000000;

    void Read(sqlite3* db) {
        sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
        m_bytesLeft = FileSize(db);
        long work = kMaxWork / kWorkStep;
        sqlite3_progress_handler(db, kWorkStep, &TTableSalvage::OnWork, &work);
        for (const TSalvagedTable& table : SalvagedTables()) {
            TRows& rows = m_rows[table.name];
            ScanTable(db, table, false, rows);
            ScanTable(db, table, true, rows);
            std::set<std::int64_t> indexed;
            ScanIndex(db, table, false, rows, indexed);
            ScanIndex(db, table, true, rows, indexed);
        }
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }

    // Inserts what was read into db, which holds the tables; a row that conflicts with one there
    // is left out. Answers the rows written.
    int Write(sqlite3* db) const {
        int written = 0;
        for (const TSalvagedTable& table : SalvagedTables()) {
            const auto found = m_rows.find(table.name);
            if (found == m_rows.end()) continue;
            std::string columns = table.ColumnList(), values;
            for (std::size_t i = 0; i < table.columns.size(); ++i)
                values += i ? ", ?" : "?";
            if (!table.rowIdColumn) {
                columns = "rowid, " + columns;
                values = "?, " + values;
            }
            const std::string sql = "INSERT OR IGNORE INTO " + std::string(table.name) + "(" + columns +
                                    ") VALUES(" + values + ")";
            TStatement insert(db, sql.c_str());
            for (const auto& [rowId, row] : found->second) {
                insert.Reset();
                if (!table.rowIdColumn) insert.Bind(rowId);
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const int type = table.columns[i].type;
                    if (type == SQLITE_INTEGER)
                        insert.Bind(row[i].integer);
                    else if (type == SQLITE_TEXT)
                        insert.BindText(row[i].bytes);
                    else
                        insert.BindBlob(row[i].bytes);
                }
                if (insert.Run()) written += sqlite3_changes(db);
            }
        }
        return written;
    }

private:
    struct TCell {
        std::int64_t integer = 0;
        std::string bytes;
    };
    using TRow = std::vector<TCell>;
    using TRows = std::map<std::int64_t, TRow>;

    static int OnWork(void* context) {
        long& left = *static_cast<long*>(context);
        return --left < 0 ? 1 : 0;
    }

    static long FileSize(sqlite3* db) {
        TStatement pages(db, "PRAGMA page_count"), size(db, "PRAGMA page_size");
        return pages.Step() && size.Step() ? long(pages.Int(0) * size.Int(0)) : 0;
    }

    // Keeps the row the statement holds from its column first on; false when no more may be kept.
    bool Keep(const TSalvagedTable& table, TStatement& statement, int first, std::int64_t rowId,
              TRows& rows) {
        if (rows.size() >= kMaxRows || m_bytesLeft <= 0) return false;
        TRow row(table.columns.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int column = first + int(i);
            if (statement.Type(column) != table.columns[i].type) return true;
            if (table.columns[i].type == SQLITE_INTEGER)
                row[i].integer = statement.Int(column);
            else
                row[i].bytes = statement.Blob(column);
            m_bytesLeft -= long(row[i].bytes.size()) + 8;
        }
        rows.emplace(rowId, std::move(row));
        return true;
    }

    // The rows in row-id order (or its reverse) until the first that cannot be read. A row id out
    // of order means the tree loops; going backwards, a row read already means the forward scan
    // read on from there.
    void ScanTable(sqlite3* db, const TSalvagedTable& table, bool backwards, TRows& rows) {
        const std::string sql = "SELECT rowid, " + table.ColumnList() + " FROM " + table.name +
                                " NOT INDEXED ORDER BY rowid" + (backwards ? " DESC" : "");
        TStatement scan(db, sql.c_str());
        std::optional<std::int64_t> previous;
        for (std::size_t steps = 0; steps < kMaxRows && scan.Step(); ++steps) {
            const std::int64_t rowId = scan.Int(0);
            if (previous && (backwards ? rowId >= *previous : rowId <= *previous)) return;
            if (backwards && rows.count(rowId)) return;
            previous = rowId;
            if (!rows.count(rowId) && !Keep(table, scan, 1, rowId, rows)) return;
        }
    }

    // The rows in the index's order (or its reverse) until the first index entry that cannot be
    // read. An index entry met again ends the scan: forwards the index loops, backwards the
    // forward scan read on from there.
    void ScanIndex(sqlite3* db, const TSalvagedTable& table, bool backwards, TRows& rows,
                   std::set<std::int64_t>& indexed) {
        const bool whole = table.IndexHoldsRow();
        std::string order;
        for (const char* column : table.indexColumns)
            order += (order.empty() ? "" : ", ") + std::string(column) + (backwards ? " DESC" : "");
        const std::string sql = "SELECT rowid" + (whole ? ", " + table.ColumnList() : std::string()) +
                                " FROM " + table.name + " INDEXED BY " + table.index + " ORDER BY " + order;
        const std::string fetchSql =
            "SELECT " + table.ColumnList() + " FROM " + table.name + " NOT INDEXED WHERE rowid = ?";
        TStatement scan(db, sql.c_str());
        TStatement fetch(db, fetchSql.c_str());
        for (std::size_t steps = 0; steps < kMaxRows && scan.Step(); ++steps) {
            const std::int64_t rowId = scan.Int(0);
            if (!indexed.insert(rowId).second) return;
            if (rows.count(rowId)) continue;
            if (whole) {
                if (!Keep(table, scan, 1, rowId, rows)) return;
            } else if (fetch.Reset().Bind(rowId).Step() && !Keep(table, fetch, 0, rowId, rows)) {
                return;
            }
        }
    }

    std::map<std::string, TRows> m_rows;
    long m_bytesLeft = 0;
};

// A free name beside the file for keeping an unreadable one.
std::string AsideName(const std::string& path) {
    std::string name = path + ".unreadable";
    std::error_code error;
    for (int i = 1; std::filesystem::exists(name, error) && i < 100; ++i)
        name = path + ".unreadable" + std::to_string(i);
    return name;
}

} // namespace

template <typename Work> auto TPrefsStorage::Guarded(const char* what, Work work) {
    m_failure = SQLITE_OK;
    auto result = work();
    if (IsDamage(m_failure) && Recover(sqlite3_errstr(m_failure))) {
        m_failure = SQLITE_OK;
        result = work();
    }
    if (m_failure != SQLITE_OK && what) ReportError(what);
    return result;
}

TPrefsStorage::TPrefsStorage(const std::string& path, bool commitsEnabled)
    : m_path(path), m_commitsEnabled(commitsEnabled) {
    int result = m_path.empty() ? SQLITE_CANTOPEN : OpenFile(m_path, true);
    if (IsDamage(result) && Recover(sqlite3_errstr(result))) result = SQLITE_OK;
    if (result != SQLITE_OK) {
        CloseFile();
        TraceLog(
            str::Printf("ERROR: preferences cannot be stored in \"%s\" (%s); they are kept for this run only",
                        path.c_str(), sqlite3_errstr(result)));
        m_path.clear();
        if (OpenFile(":memory:", false) != SQLITE_OK) {
            CloseFile();
            return;
        }
    }
    Begin();
}

TPrefsStorage::~TPrefsStorage() {
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        if (m_commitsEnabled)
            Guarded("closing", [this] { return sqlite3_get_autocommit(m_db) || Execute("COMMIT"); });
        else
            Execute("ROLLBACK");
    }
    CloseFile();
}

int TPrefsStorage::OpenFile(const std::string& path, bool check) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close_v2(db);
        return result;
    }
    m_db = db;
    sqlite3_busy_timeout(db, 2000);
    if (check && (result = CheckFile()) != SQLITE_OK) return result;
    // The schema is committed on its own, so that even a run without commits leaves a valid file.
    for (const char* sql : {"PRAGMA synchronous=FULL", "BEGIN IMMEDIATE", kSchema, "COMMIT"}) {
        result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) return result;
    }
    return SQLITE_OK;
}

// The file's own check of its pages and trees: SQLITE_CORRUPT when it finds damage, otherwise
// what stopped it.
int TPrefsStorage::CheckFile() {
    int failure = SQLITE_OK;
    TStatement check(m_db, "PRAGMA quick_check(1)", &failure);
    if (!check.Step()) return failure != SQLITE_OK ? failure : SQLITE_CORRUPT;
    return check.Blob(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

void TPrefsStorage::CloseFile() {
    if (!m_db) return;
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool TPrefsStorage::Recover(const std::string& reason) {
    if (m_recovering || m_path.empty() || m_recoveries >= kMaxRecoveries) return false;
    m_recovering = true;
    ++m_recoveries;
    // Read through the open connection: it still holds this run's uncommitted changes.
    TTableSalvage salvage;
    if (m_db) salvage.Read(m_db);
    CloseFile();

    // Never overwritten: the old file stays beside the new one.
    const std::string path = m_path, aside = AsideName(path);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (!error) {
        // A journal left beside the file belongs to it.
        std::error_code ignored;
        if (std::filesystem::exists(path + "-journal", ignored))
            std::filesystem::rename(path + "-journal", aside + "-journal", ignored);
        m_keptAside = aside;
        m_keptAsideUntold = true;
    }
    const int result = error ? SQLITE_CANTOPEN : OpenFile(path, false);
    if (result != SQLITE_OK) {
        CloseFile();
        TraceLog(
            str::Printf("ERROR: preferences cannot be stored in \"%s\" (%s); they are kept for this run only",
                        path.c_str(), error ? error.message().c_str() : sqlite3_errstr(result)));
        m_path.clear();
        if (OpenFile(":memory:", false) != SQLITE_OK) CloseFile();
    }
    int carried = 0;
    if (m_db) {
        Begin();
        carried = salvage.Write(m_db);
        Execute(kDropOrphans);
        if (m_commitsEnabled && !Execute("COMMIT")) ReportError("commit");
        Begin();
    }
    if (!error && carried == 0) {
        TraceLog(str::Printf("ERROR: %s is not a readable preferences database; kept as %s", path.c_str(),
                             aside.c_str()));
    } else if (!error) {
        TraceLog(
            str::Printf("ERROR: %s is damaged (%s); %d rows that could still be read were carried into a "
                        "new file, the damaged one is kept as %s",
                        path.c_str(), reason.c_str(), carried, aside.c_str()));
    }
    if (m_db && m_onRecovered) m_onRecovered();
    m_recovering = false;
    return m_db != nullptr;
}

std::string TPrefsStorage::TakeKeptAsideNotice() {
    if (!m_keptAsideUntold) return std::string();
    m_keptAsideUntold = false;
    return m_keptAside;
}

bool TPrefsStorage::Execute(const char* sql) {
    const int result = m_db ? sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    if (result != SQLITE_OK && m_failure == SQLITE_OK) m_failure = result;
    return result == SQLITE_OK;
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
    Guarded("commit", [this] { return sqlite3_get_autocommit(m_db) || Execute("COMMIT"); });
    Begin();
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetMeta(const std::string& key) {
    return Guarded(nullptr, [&] {
        TStatement s(m_db, "SELECT value FROM metaglobals WHERE key = ?", &m_failure);
        s.BindText(key);
        return SingleBlob(s);
    });
}

void TPrefsStorage::SetMeta(const std::string& key, const TBytes& value) {
    Guarded("write", [&] {
        TStatement s(m_db,
                     "INSERT INTO metaglobals(key, value) VALUES(?, ?) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     &m_failure);
        return s.BindText(key).BindBlob(value).Run();
    });
}

TPrefsStorage::TRowId TPrefsStorage::FindOrAddInstall(const std::string& key, bool& added) {
    return Guarded("write", [&]() -> TRowId {
        added = false;
        TStatement find(m_db, "SELECT id FROM install WHERE key = ?", &m_failure);
        find.BindText(key);
        if (find.Step()) return find.Int(0);
        TStatement add(m_db, "INSERT INTO install(key) VALUES(?)", &m_failure);
        if (!add.BindText(key).Run()) return 0;
        added = true;
        return sqlite3_last_insert_rowid(m_db);
    });
}

void TPrefsStorage::RestoreInstall(TRowId install, const std::string& key) {
    Guarded("write", [&] {
        TStatement s(m_db, "INSERT OR IGNORE INTO install(id, key) VALUES(?, ?)", &m_failure);
        return s.Bind(install).BindText(key).Run();
    });
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetGlobal(TRowId install, const std::string& key) {
    return Guarded(nullptr, [&] {
        TStatement s(m_db, "SELECT value FROM globals WHERE install = ? AND key = ?", &m_failure);
        s.Bind(install).BindText(key);
        return SingleBlob(s);
    });
}

void TPrefsStorage::SetGlobal(TRowId install, const std::string& key, const TBytes& value) {
    Guarded("write", [&] {
        TStatement s(m_db,
                     "INSERT INTO globals(install, key, value) VALUES(?, ?, ?) "
                     "ON CONFLICT(install, key) DO UPDATE SET value = excluded.value",
                     &m_failure);
        return s.Bind(install).BindText(key).BindBlob(value).Run();
    });
}

std::vector<TPrefsStorage::TRowId> TPrefsStorage::LoadPlayers(TRowId install) {
    return Guarded(nullptr, [&] {
        std::vector<TRowId> players;
        TStatement s(m_db, "SELECT id FROM users WHERE install = ? ORDER BY position, id", &m_failure);
        s.Bind(install);
        while (s.Step())
            players.push_back(s.Int(0));
        return players;
    });
}

TPrefsStorage::TRowId TPrefsStorage::AddPlayer(TRowId install, int position) {
    return Guarded("write", [&]() -> TRowId {
        TStatement s(m_db, "INSERT INTO users(install, position) VALUES(?, ?)", &m_failure);
        if (!s.Bind(install).Bind(position).Run()) return 0;
        return sqlite3_last_insert_rowid(m_db);
    });
}

void TPrefsStorage::DeletePlayer(TRowId install, TRowId player) {
    Guarded("delete", [&] {
        TStatement position(m_db, "SELECT position FROM users WHERE id = ?", &m_failure);
        position.Bind(player);
        if (!position.Step()) return m_failure == SQLITE_OK;
        const std::int64_t removed = position.Int(0);
        TStatement entries(m_db, "DELETE FROM user_entries WHERE user = ?", &m_failure);
        TStatement row(m_db, "DELETE FROM users WHERE id = ?", &m_failure);
        TStatement later(m_db, "UPDATE users SET position = position - 1 WHERE install = ? AND position > ?",
                         &m_failure);
        return entries.Bind(player).Run() && row.Bind(player).Run() &&
               later.Bind(install).Bind(removed).Run();
    });
}

void TPrefsStorage::RestorePlayers(TRowId install, const std::vector<TRowId>& players) {
    Guarded("write", [&] {
        TStatement s(m_db,
                     "INSERT INTO users(id, install, position) VALUES(?, ?, ?) "
                     "ON CONFLICT(id) DO UPDATE SET install = excluded.install, position = excluded.position",
                     &m_failure);
        bool done = true;
        for (std::size_t position = 0; position < players.size(); ++position)
            done = s.Reset().Bind(players[position]).Bind(install).Bind(std::int64_t(position)).Run() && done;
        return done;
    });
}

bool TPrefsStorage::HasPlayerValues(TRowId player) {
    return Guarded(nullptr, [&] {
        TStatement s(m_db, "SELECT 1 FROM user_entries WHERE user = ? LIMIT 1", &m_failure);
        return s.Bind(player).Step();
    });
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetPlayerValue(TRowId player, const std::string& key) {
    return Guarded(nullptr, [&] {
        TStatement s(m_db, "SELECT value FROM user_entries WHERE user = ? AND key = ?", &m_failure);
        s.Bind(player).BindText(key);
        return SingleBlob(s);
    });
}

void TPrefsStorage::SetPlayerValue(TRowId player, const std::string& key, const TBytes& value) {
    Guarded("write", [&] {
        TStatement s(m_db,
                     "INSERT INTO user_entries(user, key, value) VALUES(?, ?, ?) "
                     "ON CONFLICT(user, key) DO UPDATE SET value = excluded.value",
                     &m_failure);
        return s.Bind(player).BindText(key).BindBlob(value).Run();
    });
}

} // namespace TS50
