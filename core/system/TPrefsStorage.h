#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace TS50 {

// The preferences file: database-wide entries, one row per installation with its global
// entries, and each installation's ordered players with their entries. Keys are stored as they
// are; values are opaque bytes. Every change since the last commit is held in one open
// transaction, so a commit is atomic and an interrupted run leaves the last committed state.
class TPrefsStorage {
public:
    using TBytes = std::string;
    using TRowId = std::int64_t;

    // Opens or creates the file. A file that is not a preferences database is kept aside
    // under the name + ".unreadable" and a new one is started; when no file can be used, the
    // values live in memory for this run only.
    TPrefsStorage(const std::string& path, bool commitsEnabled);
    TPrefsStorage(const TPrefsStorage&) = delete;
    TPrefsStorage& operator=(const TPrefsStorage&) = delete;
    // Commits when commits are enabled; otherwise every uncommitted change is dropped.
    ~TPrefsStorage();

    bool CommitsEnabled() const { return m_commitsEnabled; }
    // Where an unreadable file was kept when this one was opened; empty when none was.
    const std::string& GetKeptAside() const { return m_keptAside; }
    // Writes every change so far to disk (only when commits are enabled).
    void Commit();

    std::optional<TBytes> GetMeta(const std::string& key);
    void SetMeta(const std::string& key, const TBytes& value);

    // The installation row with that key, appended when missing (added tells which).
    TRowId FindOrAddInstall(const std::string& key, bool& added);

    std::optional<TBytes> GetGlobal(TRowId install, const std::string& key);
    void SetGlobal(TRowId install, const std::string& key, const TBytes& value);

    // The installation's players in order.
    std::vector<TRowId> LoadPlayers(TRowId install);
    // Appends a player at the given position (the current player count).
    TRowId AddPlayer(TRowId install, int position);
    // Removes the player and its entries; later players move down one place.
    void DeletePlayer(TRowId install, TRowId player);

    std::optional<TBytes> GetPlayerValue(TRowId player, const std::string& key);
    void SetPlayerValue(TRowId player, const std::string& key, const TBytes& value);

private:
    // An SQLite result code; m_db is set only on success.
    int OpenFile(const std::string& path);
    bool Execute(const char* sql);
    void Begin();
    void ReportError(const char* what);

    sqlite3* m_db = nullptr;
    bool m_commitsEnabled;
    std::string m_keptAside;
};

} // namespace TS50
