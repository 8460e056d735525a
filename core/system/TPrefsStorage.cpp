/*
 * Stores preferences as rows in an SQLite database, with writes gathered in a transaction that
 * stays open until Commit or the destructor ends it. Open must run first: it checks the file,
 * makes the tables and starts that transaction. The read and write methods run their SQL through
 * Guarded, while TStatement and Execute leave the first error in m_failure. When that error means
 * damage, or a write that cannot work, Recover salvages the rows into a new file or into a memory
 * database, and the work runs once more. An empty m_path marks the memory case, in which nothing
 * more is recovered.
 */
#include "core/system/TPrefsStorage.h"

#include "core/base/TTraceLog.h"
#include "core/system/PrefsSchema.h"
#include "core/system/TPrefsSalvage.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace TS50 {

namespace {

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

// Where the last run's replaced file was kept, while the player has not been told.
const char* const kUntoldKey = "keptaside";

// Extended result codes carry the primary code in their low byte, so the mask lets variants match
// too: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff gives 11, SQLITE_CORRUPT.
bool IsDamage(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A write that fails so is not going to work later in the run either.
bool CannotWrite(int result) {
    // SQLITE_BUSY is not in this list: a file locked by another connection is reported by Guarded,
    // not given up for the run.
    const int primary = result & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL ||
           primary == SQLITE_IOERR || primary == SQLITE_PERM;
}

// One prepared statement; every value reaches SQLite as a bound parameter. The first failure is
// kept in the given result code, when there is one.
class TStatement {
public:
    // A null db or SQL that does not prepare leaves m_stmt null. Binding then does nothing and
    // Step and Run answer false, so callers can chain calls without a check. The failure target is
    // not owned and must outlive the statement.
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
    // Needed before a statement is bound again: SQLite refuses to bind one that has been stepped
    // and not reset. The bindings are cleared and counting starts over, so every parameter has to
    // be given again, from the first.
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
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may be gone before the
        // statement runs. Parameters count from 1, hence the increment before use.
        if (m_stmt) sqlite3_bind_text(m_stmt, ++m_next, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement& BindBlob(const std::string& bytes) {
        if (m_stmt) sqlite3_bind_blob(m_stmt, ++m_next, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a result row.
    bool Step() {
        // False means either no more rows or an error; only the failure code tells them apart.
        if (!m_stmt) return false;
        const int result = sqlite3_step(m_stmt);
        if (result != SQLITE_ROW && result != SQLITE_DONE) Fail(result);
        return result == SQLITE_ROW;
    }
    // Runs a statement without results; true on success.
    bool Run() {
        if (!m_stmt) return false;
        const int result = sqlite3_step(m_stmt);
        // A result row here means the statement was not one for Run, and it is recorded as misuse
        // because SQLITE_ROW itself is no error code.
        if (result != SQLITE_DONE) Fail(result == SQLITE_ROW ? SQLITE_MISUSE : result);
        return result == SQLITE_DONE;
    }

    int Type(int column) const { return sqlite3_column_type(m_stmt, column); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string Blob(int column) const {
        // SQLite gives a null pointer for a blob of no bytes as well as for NULL, so both come
        // back as an empty string. The pointer is fetched before the size, the order SQLite asks
        // for.
        const void* data = sqlite3_column_blob(m_stmt, column);
        int size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::string(static_cast<const char*>(data), size) : std::string();
    }

private:
    void Fail(int result) {
        // Later errors often just follow from the first, and Guarded decides by this code whether
        // to recover, so the first one is kept.
        if (m_failure && *m_failure == SQLITE_OK) *m_failure = result;
    }

    sqlite3_stmt* m_stmt = nullptr;
    int* m_failure;
    int m_next = 0;
};

// No row and a failed read both give nullopt, while a stored empty value gives an empty string.
std::optional<std::string> SingleBlob(TStatement& statement) {
    if (!statement.Step()) return std::nullopt;
    return statement.Blob(0);
}

// The file as the open connection sees it: this run's uncommitted changes come along, and so do
// pages it still holds from before they were damaged on disk. Empty when the connection cannot
// give it (its header or list of tables does not read).
std::string ConnectionImage(sqlite3* db) {
    sqlite3_int64 size = 0;
    // With flags 0 SQLite hands over an allocated copy, which has to go back through sqlite3_free;
    // freeing null is harmless.
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    std::string image;
    if (bytes && size > 0) image.assign(reinterpret_cast<const char*>(bytes), std::size_t(size));
    sqlite3_free(bytes);
    return image;
}

std::string FileBytes(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsFree(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as taken.
    // A failed look also counts as taken.
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

// The first name beside the file, from ".unreadable" on, that neither a kept file nor its journal
// has: a kept file is never overwritten. Empty when the folder cannot be looked at.
std::string AsideName(const std::string& path) {
    // For "prefs" the names tried are "prefs.unreadable", "prefs.unreadable1", "prefs.unreadable2"
    // and so on.
    for (long i = 0;; ++i) {
        const std::string name = path + ".unreadable" + (i ? std::to_string(i) : std::string());
        std::error_code error;
        const auto type = std::filesystem::symlink_status(name, error).type();
        // Without this way out, a folder that refuses every look would keep the loop running for
        // ever.
        if (type == std::filesystem::file_type::none) return std::string();
        if (type == std::filesystem::file_type::not_found && IsFree(name + "-journal")) return name;
    }
}

} // namespace

// Runs work, and a second time if Recover replaced the database, so work must be repeatable: it
// prepares its statements anew and sets its outputs afresh on each run. Reads pass null for what:
// they recover only from damage, and their failures are not logged. Writes pass a word for the log
// and also recover when the file cannot be written.
template <typename Work> auto TPrefsStorage::Guarded(const char* what, Work work) {
    m_failure = SQLITE_OK;
    auto result = work();
    const bool damaged = IsDamage(m_failure);
    if ((damaged || (what && CannotWrite(m_failure))) && Recover(sqlite3_errstr(m_failure), damaged)) {
        // Recover runs guarded calls of its own, which change m_failure, so it is cleared again
        // before the second run.
        m_failure = SQLITE_OK;
        result = work();
    }
    if (m_failure != SQLITE_OK && what) ReportError(what);
    return result;
}

TPrefsStorage::TPrefsStorage(const std::string& path, bool commitsEnabled)
    : m_path(path), m_commitsEnabled(commitsEnabled) {}

void TPrefsStorage::Open() {
    std::error_code error;
    // This stays the result when no path was given or when an empty file could not be replaced,
    // and leads to the memory database below.
    int result = SQLITE_CANTOPEN;
    if (m_path.empty()) {
        // No file to name: nothing to tell but the log.
    } else if (std::filesystem::is_regular_file(m_path, error) &&
               std::filesystem::file_size(m_path, error) == 0) {
        // The storage never leaves an empty file (the tables are committed at once): one is damage.
        if (Recover("empty file", true)) result = SQLITE_OK;
    } else if ((result = OpenFile(m_path, true)) != SQLITE_OK) {
        if (Recover(sqlite3_errstr(result), IsDamage(result))) result = SQLITE_OK;
    } else if (auto kept = GetMeta(kUntoldKey)) {
        // The last run replaced a damaged file and ended before it could say so.
        m_notice = TNotice{m_path, true, *kept, true};
        m_noticeUntold = true;
    }
    // Recover may already have opened a new file or a memory database, and then this block is
    // skipped. If even memory cannot be opened here, m_db stays null: statements fail as misuse
    // and Commit does nothing.
    if (result != SQLITE_OK || !m_db) {
        CloseFile();
        TraceLog(
            str::Printf("ERROR: preferences cannot be stored in \"%s\" (%s); they are kept for this run only",
                        m_path.c_str(), sqlite3_errstr(result)));
        m_path.clear();
        if (OpenFile(":memory:", false) != SQLITE_OK) CloseFile();
    }
    Begin();
}

TPrefsStorage::~TPrefsStorage() {
    // Closing can still end in Recover, which calls m_onRecovered, so whatever that callback uses
    // must outlive the storage. A run without commits drops its changes here, but not the tables,
    // which OpenFile committed.
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        if (m_commitsEnabled)
            Guarded("closing", [this] { return sqlite3_get_autocommit(m_db) || Execute("COMMIT"); });
        else
            Execute("ROLLBACK");
    }
    CloseFile();
}

// Expects m_db to be null, as it is overwritten. Once the connection is in m_db, a later failure
// leaves it there, possibly inside a transaction: Recover can still read its image, and the caller
// has to close it.
int TPrefsStorage::OpenFile(const std::string& path, bool check) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails, and it must be closed.
        sqlite3_close_v2(db);
        return result;
    }
    m_db = db;
    sqlite3_busy_timeout(db, 2000);
    if (check && (result = CheckFile()) != SQLITE_OK) return result;
    // The schema is committed on its own, so that even a run without commits leaves a valid file.
    for (const char* sql : {"PRAGMA synchronous=FULL", "BEGIN IMMEDIATE", kPrefsSchema, "COMMIT"}) {
        // The order matters: SQLite does not change synchronous inside a transaction. BEGIN
        // IMMEDIATE asks for the write lock at once, so a file that cannot be written is noticed
        // here rather than at the first commit. The schema runs at every open and so must accept
        // tables that already exist.
        result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) return result;
    }
    return SQLITE_OK;
}

// The file's own check of its pages and trees: SQLITE_CORRUPT when it finds damage or the file is
// not one the database can read (a format it does not know), otherwise what stopped it.
int TPrefsStorage::CheckFile() {
    int failure = SQLITE_OK;
    // The argument 1 stops the check at the first problem; a sound file gives the single row "ok".
    TStatement check(m_db, "PRAGMA quick_check(1)", &failure);
    // A locked file, for example, comes back as SQLITE_BUSY. Open then calls Recover with damaged
    // false, and the file stays where it is.
    if (!check.Step()) return failure != SQLITE_OK && failure != SQLITE_ERROR ? failure : SQLITE_CORRUPT;
    return check.Blob(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

void TPrefsStorage::CloseFile() {
    if (!m_db) return;
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Moves the run to a new file, or to memory when the file is not damaged or cannot be replaced.
// Answers whether a database is open afterwards, even if it is only in memory. The m_recovering
// flag keeps guarded calls made during the rescue from starting another one; their errors are
// reported instead.
bool TPrefsStorage::Recover(const std::string& reason, bool damaged) {
    if (m_recovering || m_path.empty() || m_recoveries >= kMaxRecoveries) return false;
    m_recovering = true;
    ++m_recoveries;
    // The page reader is given the file as the connection sees it, or else its bytes on disk.
    TPrefsSalvage salvage;
    {
        // Read before CloseFile, which rolls back the open transaction and with it this run's
        // uncommitted changes. The image ends with this scope, before the salvage writes its rows.
        std::string image = m_db ? ConnectionImage(m_db) : std::string();
        if (image.empty()) image = FileBytes(m_path);
        salvage.Read(image);
    }
    // Closed before the rename: an open connection would go on using the moved file, and some
    // systems refuse to rename an open one.
    CloseFile();

    // A copy, because KeepInMemory clears m_path while the notice and the log still need the name.
    const std::string path = m_path;
    std::string aside, problem;
    int carried = 0;
    bool saved = false;
    if (damaged) {
        std::error_code error;
        aside = AsideName(path);
        if (aside.empty())
            error = std::make_error_code(std::errc::permission_denied);
        else
            std::filesystem::rename(path, aside, error);
        if (error) {
            problem = error.message();
            aside.clear();
        } else {
            // A journal left beside the file belongs to it.
            std::error_code ignored;
            // Left in place, the old journal would look to SQLite like an interrupted transaction
            // of the new file and could be played back into it.
            if (!IsFree(path + "-journal"))
                std::filesystem::rename(path + "-journal", aside + "-journal", ignored);
            m_keptAside = aside;
            saved = WriteNewFile(salvage, aside, carried, problem);
        }
    }
    // Also the way for a file that is not damaged but cannot be written: it stays untouched, and
    // its rows go on in memory together with this run's changes.
    if (!saved) carried = KeepInMemory(salvage);

    // Recoveries the player has not heard of are merged. If a damaged file was replaced and the
    // new one then cannot be written, the notice still says damaged and names the kept file, but
    // saved turns false.
    if (!m_noticeUntold) m_notice = TNotice();
    m_notice.file = path;
    m_notice.damaged = m_notice.damaged || damaged;
    if (!aside.empty()) m_notice.keptAside = aside;
    m_notice.saved = saved;
    m_noticeUntold = true;

    if (!damaged) {
        TraceLog(
            str::Printf("ERROR: preferences cannot be stored in \"%s\" (%s); they are kept for this run only",
                        path.c_str(), reason.c_str()));
    } else if (aside.empty()) {
        TraceLog(
            str::Printf("ERROR: %s is damaged (%s) and cannot be moved aside (%s); the %d rows that could "
                        "still be read are kept for this run only",
                        path.c_str(), reason.c_str(), problem.c_str(), carried));
    } else if (!saved) {
        TraceLog(str::Printf(
            "ERROR: %s is damaged (%s) and kept as %s, but no new file can be written there (%s); "
            "the %d rows that could still be read are kept for this run only",
            path.c_str(), reason.c_str(), aside.c_str(), problem.c_str(), carried));
    } else if (carried == 0) {
        TraceLog(str::Printf("ERROR: %s is not a readable preferences database; kept as %s", path.c_str(),
                             aside.c_str()));
    } else {
        TraceLog(
            str::Printf("ERROR: %s is damaged (%s); %d rows that could still be read were carried into a "
                        "new file, the damaged one is kept as %s",
                        path.c_str(), reason.c_str(), carried, aside.c_str()));
    }
    m_recovering = false;
    return m_db != nullptr;
}

bool TPrefsStorage::WriteNewFile(const TPrefsSalvage& salvage, const std::string& aside, int& carried,
                                 std::string& problem) {
    // SetMeta and Begin give back no result, nor is one taken from m_onRecovered. A failure in
    // them shows only as a higher m_reported, which is compared before the commit.
    const int reported = m_reported;
    bool written = OpenFile(m_path, false) == SQLITE_OK;
    if (written) {
        Begin();
        // The rows go in first so that m_onRecovered finds them. Orphans are dropped only after
        // it, so rows whose owner the callback puts back are kept.
        carried = salvage.Write(m_db);
        if (m_onRecovered) m_onRecovered();
        // Until it is told, the new file remembers where the damaged one went.
        SetMeta(kUntoldKey, aside);
        written = Execute(kDropOrphans) && m_reported == reported && (!m_commitsEnabled || Execute("COMMIT"));
    }
    if (written) {
        Begin();
        return true;
    }
    // Nothing half written is left: the damaged file is kept, and the values live in memory.
    problem = m_db ? sqlite3_errmsg(m_db) : "cannot open";
    CloseFile();
    std::error_code ignored;
    std::filesystem::remove(m_path + "-journal", ignored);
    // Removing m_path is right only because Recover has already moved the damaged file to its kept
    // name.
    std::filesystem::remove(m_path, ignored);
    return false;
}

// Expects the old connection to be closed. Clearing m_path makes Recover refuse from now on, so
// later failures are only reported. Answers 0 rows when memory cannot be opened either.
int TPrefsStorage::KeepInMemory(const TPrefsSalvage& salvage) {
    m_path.clear();
    if (OpenFile(":memory:", false) != SQLITE_OK) {
        CloseFile();
        return 0;
    }
    Begin();
    const int carried = salvage.Write(m_db);
    if (m_onRecovered) m_onRecovered();
    Execute(kDropOrphans);
    return carried;
}

// Gives the notice once, then an empty one until another recovery. Deleting the key joins the open
// transaction, so if that is never committed, the next run's Open finds the key and tells the
// player again.
TPrefsStorage::TNotice TPrefsStorage::TakeNotice() {
    if (!m_noticeUntold) return TNotice();
    m_noticeUntold = false;
    if (m_notice.damaged && m_notice.saved)
        Guarded("write", [&] {
            TStatement s(m_db, "DELETE FROM metaglobals WHERE key = ?", &m_failure);
            return s.BindText(kUntoldKey).Run();
        });
    return m_notice;
}

// Does not recover by itself: the error waits in m_failure for the Guarded call around it.
bool TPrefsStorage::Execute(const char* sql) {
    const int result = m_db ? sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    if (result != SQLITE_OK && m_failure == SQLITE_OK) m_failure = result;
    return result == SQLITE_OK;
}

// Does nothing while a transaction is open, so it may follow a Recover that has already begun one.
void TPrefsStorage::Begin() {
    if (m_db && sqlite3_get_autocommit(m_db) && !Execute("BEGIN")) ReportError("starting a transaction");
}

void TPrefsStorage::ReportError(const char* what) {
    ++m_reported;
    TraceLog(
        str::Printf("ERROR: preferences database %s: %s", what, m_db ? sqlite3_errmsg(m_db) : "not open"));
}

void TPrefsStorage::Commit() {
    if (!m_commitsEnabled || !m_db) return;
    // COMMIT without an open transaction is an error in SQLite, so that case counts as success.
    // When the commit fails because the file is busy, the transaction stays open and the next
    // Commit tries the same changes again.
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

// Writes over an existing value in place. ON CONFLICT needs key to be unique in the schema, or
// SQLite will not prepare the statement; the other upserts here depend on their key columns in the
// same way.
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
        // Set inside the work, so that a second run after a recovery does not keep the answer of
        // the first. An id of 0 stands for failure.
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

std::optional<TPrefsStorage::TRowId> TPrefsStorage::FindInstall(const std::string& key) {
    return Guarded(nullptr, [&]() -> std::optional<TRowId> {
        TStatement find(m_db, "SELECT id FROM install WHERE key = ?", &m_failure);
        find.BindText(key);
        if (!find.Step()) return std::nullopt;
        return find.Int(0);
    });
}

// UNION drops duplicates: an install 7 missing from its table but named in both globals and users
// is listed once. After a recovery such rows last only until kDropOrphans runs, so m_onRecovered
// is the time to ask.
std::vector<TPrefsStorage::TRowId> TPrefsStorage::LostInstalls() {
    return Guarded(nullptr, [&] {
        std::vector<TRowId> lost;
        TStatement s(m_db,
                     "SELECT install FROM globals WHERE install NOT IN (SELECT id FROM install) UNION "
                     "SELECT install FROM users WHERE install NOT IN (SELECT id FROM install)",
                     &m_failure);
        while (s.Step())
            lost.push_back(s.Int(0));
        return lost;
    });
}

void TPrefsStorage::RestoreInstall(TRowId install, const std::string& key) {
    Guarded("write", [&] {
        // A row that conflicts with one already there is left out without an error, so the
        // existing install wins.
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

// The id settles the order of players that share a position, so it is the same at each load.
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

// Closes the gap the player leaves: with positions 0, 1, 2, 3, deleting the one at 1 moves 2 to 1
// and 3 to 2. The player must belong to the given install, since only that install's positions are
// shifted.
void TPrefsStorage::DeletePlayer(TRowId install, TRowId player) {
    Guarded("delete", [&] {
        TStatement position(m_db, "SELECT position FROM users WHERE id = ?", &m_failure);
        position.Bind(player);
        // A player that does not exist is no failure: there is nothing to delete or shift.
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

// The place in the list becomes the position: {5, 9} puts player 5 at 0 and player 9 at 1. Missing
// rows are added, existing ones move to this install, and players not listed are left as they are.
void TPrefsStorage::RestorePlayers(TRowId install, const std::vector<TRowId>& players) {
    Guarded("write", [&] {
        TStatement s(m_db,
                     "INSERT INTO users(id, install, position) VALUES(?, ?, ?) "
                     "ON CONFLICT(id) DO UPDATE SET install = excluded.install, position = excluded.position",
                     &m_failure);
        // Run stands before done in the loop's condition, so one failed row does not keep the
        // later ones from being tried.
        bool done = true;
        for (std::size_t position = 0; position < players.size(); ++position)
            done = s.Reset().Bind(players[position]).Bind(install).Bind(std::int64_t(position)).Run() && done;
        return done;
    });
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetPlayerValue(TRowId player, const std::string& key) {
    return Guarded(nullptr, [&] {
        TStatement s(m_db, "SELECT value FROM user_entries WHERE user = ? AND key = ?", &m_failure);
        s.Bind(player).BindText(key);
        return SingleBlob(s);
    });
}

// Covers the players of all installs; those without the key are absent from the map.
std::map<TPrefsStorage::TRowId, TPrefsStorage::TBytes>
TPrefsStorage::GetPlayerValues(const std::string& key) {
    return Guarded(nullptr, [&] {
        std::map<TRowId, TBytes> values;
        TStatement s(m_db, "SELECT user, value FROM user_entries WHERE key = ?", &m_failure);
        s.BindText(key);
        while (s.Step())
            values[s.Int(0)] = s.Blob(1);
        return values;
    });
}

void TPrefsStorage::SetPlayerValue(TRowId player, const std::string& key, const TBytes& value) {
    SetPlayerValues(key, {{player, value}});
}

// One prepared statement serves all the values, and the key is bound each time because Reset
// clears it. An empty list writes nothing, and if a player comes twice the later value stays.
void TPrefsStorage::SetPlayerValues(const std::string& key,
                                    const std::vector<std::pair<TRowId, TBytes>>& values) {
    Guarded("write", [&] {
        TStatement s(m_db,
                     "INSERT INTO user_entries(user, key, value) VALUES(?, ?, ?) "
                     "ON CONFLICT(user, key) DO UPDATE SET value = excluded.value",
                     &m_failure);
        bool done = true;
        for (const auto& [player, value] : values)
            done = s.Reset().Bind(player).BindText(key).BindBlob(value).Run() && done;
        return done;
    });
}

} // namespace TS50
