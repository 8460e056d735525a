#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace TS50 {

class TPrefsSalvage;

// The preferences file: database-wide entries, one row per installation with its global
// entries, and each installation's ordered players with their entries. Keys are stored as they
// are; values are opaque bytes. Every change since the last commit is held in one open
// transaction, so a commit is atomic and an interrupted run leaves the last committed state.
//
// A damaged file is never used as it is: one that is empty or fails its check when opened, or
// whose damage shows when a value is read, written or committed, is kept aside under the name +
// ".unreadable" (or the first free name after it) and replaced by a new file holding every row
// that could still be read of it and of this run's changes. The operation that met the damage then
// runs again on the new file. When no file can be written (a read-only file or folder, no room, a
// damaged file that cannot be moved aside), what could be read lives in memory for the run.
class TPrefsStorage {
public:
    using TBytes = std::string;
    using TRowId = std::int64_t;

    // What the player is to be told of the file.
    struct TNotice {
        // The preferences file.
        std::string file;
        // It could not be read, or only in part.
        bool damaged = false;
        // Where the damaged file was kept; empty when it could not be moved aside.
        std::string keptAside;
        // Whether this run's values are saved in a file; false once they live in memory.
        bool saved = true;

        bool IsEmpty() const { return !damaged && saved; }
    };

    // Nothing is opened before Open.
    TPrefsStorage(const std::string& path, bool commitsEnabled);
    TPrefsStorage(const TPrefsStorage&) = delete;
    TPrefsStorage& operator=(const TPrefsStorage&) = delete;
    // Commits when commits are enabled; otherwise every uncommitted change is dropped.
    ~TPrefsStorage();

    // Called when a damaged file was replaced (or the values were moved into memory), after what
    // could be read was carried over and before rows whose owner was lost are dropped and the
    // operation that met the damage runs again: the owner puts back what it holds of this run.
    void SetRecoveryHandler(std::function<void()> handler) { m_onRecovered = std::move(handler); }
    // Opens or creates the file; a damaged one is replaced at once.
    void Open();

    bool CommitsEnabled() const { return m_commitsEnabled; }
    // Where the last damaged or unreadable file was kept; empty when none was.
    const std::string& GetKeptAside() const { return m_keptAside; }
    // What the player is to be told, once: empty until there is something new to tell. A damaged
    // file replaced by one on disk is remembered in that file until it is told, so that damage met
    // at the run's last write is told at the next start.
    TNotice TakeNotice();
    // How many times a damaged file was replaced since this storage was made.
    int GetRecoveries() const { return m_recoveries; }
    // Writes every change so far to disk (only when commits are enabled).
    void Commit();

    std::optional<TBytes> GetMeta(const std::string& key);
    void SetMeta(const std::string& key, const TBytes& value);

    // The installation row with that key, appended when missing (added tells which).
    TRowId FindOrAddInstall(const std::string& key, bool& added);
    std::optional<TRowId> FindInstall(const std::string& key);
    // Makes the installation row again under its id when the file lacks it.
    void RestoreInstall(TRowId install, const std::string& key);
    // The installations that globals or players name but that have no row: lost with a damaged file.
    std::vector<TRowId> LostInstalls();

    std::optional<TBytes> GetGlobal(TRowId install, const std::string& key);
    void SetGlobal(TRowId install, const std::string& key, const TBytes& value);

    // The installation's players in order.
    std::vector<TRowId> LoadPlayers(TRowId install);
    // Appends a player at the given position (the current player count).
    TRowId AddPlayer(TRowId install, int position);
    // Removes the player and its entries; later players move down one place.
    void DeletePlayer(TRowId install, TRowId player);
    // Makes these players the installation's, in this order, each under its id; a row the file
    // lacks is made again (its entries are whatever the file still has).
    void RestorePlayers(TRowId install, const std::vector<TRowId>& players);

    std::optional<TBytes> GetPlayerValue(TRowId player, const std::string& key);
    // Every player's value of that key, by player.
    std::map<TRowId, TBytes> GetPlayerValues(const std::string& key);
    void SetPlayerValue(TRowId player, const std::string& key, const TBytes& value);
    // The key's value for each of these players, written through one statement.
    void SetPlayerValues(const std::string& key, const std::vector<std::pair<TRowId, TBytes>>& values);

private:
    // Opens the file (":memory:" for none) as m_db and declares the tables. With check set, a
    // file that fails its check answers SQLITE_CORRUPT and stays open as m_db, for the salvage.
    int OpenFile(const std::string& path, bool check);
    int CheckFile();
    void CloseFile();
    // Carries what still reads of the file (through the open connection when there is one) into
    // a new file, keeping a damaged one aside, or into memory when no file can be written; false
    // when that was not done (already recovering, in memory already, or too many times).
    bool Recover(const std::string& reason, bool damaged);
    // Makes the new file in the damaged one's place; false, with nothing left of it, when it cannot
    // be written whole.
    bool WriteNewFile(const TPrefsSalvage& salvage, const std::string& aside, int& carried,
                      std::string& problem);
    int KeepInMemory(const TPrefsSalvage& salvage);
    // Runs the work; when it met a damaged file, or a write found that the file cannot be written,
    // recovers and runs it once more. A failure left is reported as what was done, unless what is
    // null (reads fail quietly).
    template <typename Work> auto Guarded(const char* what, Work work);
    bool Execute(const char* sql);
    void Begin();
    void ReportError(const char* what);

    sqlite3* m_db = nullptr;
    // Empty once the values live in memory.
    std::string m_path;
    bool m_commitsEnabled;
    std::string m_keptAside;
    TNotice m_notice;
    bool m_noticeUntold = false;
    std::function<void()> m_onRecovered;
    int m_recoveries = 0;
    bool m_recovering = false;
    // The first failure of the work Guarded runs (an SQLite result code).
    int m_failure = 0;
    // How many failures were reported.
    int m_reported = 0;
};

} // namespace TS50
