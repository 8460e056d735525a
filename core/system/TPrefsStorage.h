#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace TS50 {

// The preferences file: database-wide entries, one row per installation with its global
// entries, and each installation's ordered players with their entries. Keys are stored as they
// are; values are opaque bytes. Every change since the last commit is held in one open
// transaction, so a commit is atomic and an interrupted run leaves the last committed state.
//
// A damaged file is never used as it is: one that fails its check when opened, or whose damage
// shows when a value is read, written or committed, is replaced by a new file holding every row
// that could still be read of it (and of this run's changes), and kept aside under the name +
// ".unreadable". The operation that met the damage then runs again on the new file.
class TPrefsStorage {
public:
    using TBytes = std::string;
    using TRowId = std::int64_t;

    // Opens or creates the file; when no file can be used, the values live in memory for this
    // run only.
    TPrefsStorage(const std::string& path, bool commitsEnabled);
    TPrefsStorage(const TPrefsStorage&) = delete;
    TPrefsStorage& operator=(const TPrefsStorage&) = delete;
    // Commits when commits are enabled; otherwise every uncommitted change is dropped.
    ~TPrefsStorage();

    bool CommitsEnabled() const { return m_commitsEnabled; }
    // Where the last damaged or unreadable file was kept; empty when none was.
    const std::string& GetKeptAside() const { return m_keptAside; }
    // Where a file was kept, once: empty until the next file is kept aside.
    std::string TakeKeptAsideNotice();
    // How many times a damaged file was replaced since this storage was made.
    int GetRecoveries() const { return m_recoveries; }
    // Called when a damaged file was replaced, before the operation that met the damage runs
    // again: the owner puts back what it holds of this run that the new file may lack.
    void SetRecoveryHandler(std::function<void()> handler) { m_onRecovered = std::move(handler); }
    // Writes every change so far to disk (only when commits are enabled).
    void Commit();

    std::optional<TBytes> GetMeta(const std::string& key);
    void SetMeta(const std::string& key, const TBytes& value);

    // The installation row with that key, appended when missing (added tells which).
    TRowId FindOrAddInstall(const std::string& key, bool& added);
    // Makes the installation row again under its id when the file lacks it.
    void RestoreInstall(TRowId install, const std::string& key);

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
    // Whether the player has any entry at all.
    bool HasPlayerValues(TRowId player);

    std::optional<TBytes> GetPlayerValue(TRowId player, const std::string& key);
    void SetPlayerValue(TRowId player, const std::string& key, const TBytes& value);

private:
    // Opens the file (":memory:" for none) as m_db and declares the tables. With check set, a
    // file that fails its check answers SQLITE_CORRUPT and stays open as m_db, for the salvage.
    int OpenFile(const std::string& path, bool check);
    int CheckFile();
    void CloseFile();
    // Carries what still reads of the open file into a new one and keeps the old one aside;
    // false when that was not done (nothing open, or already recovering).
    bool Recover(const std::string& reason);
    // Runs the work; when it met a damaged file, recovers and runs it once more. A failure left
    // is reported as what was done, unless what is null (reads fail quietly).
    template <typename Work> auto Guarded(const char* what, Work work);
    bool Execute(const char* sql);
    void Begin();
    void ReportError(const char* what);

    sqlite3* m_db = nullptr;
    // Empty once the values live in memory.
    std::string m_path;
    bool m_commitsEnabled;
    std::string m_keptAside;
    bool m_keptAsideUntold = false;
    std::function<void()> m_onRecovered;
    int m_recoveries = 0;
    bool m_recovering = false;
    // The first failure of the work Guarded runs (an SQLite result code).
    int m_failure = 0;
};

} // namespace TS50
