#pragma once

#include "core/base/str.h"
#include "core/system/TCipher.h"
#include "core/system/TPrefsStorage.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TS50 {

// The per-user preferences file "user:prefsdb.dat": values for the whole installation (globals)
// and per player, every value enciphered with the setting "encryptionkey". Several installations
// sharing one user folder are kept apart by their install key.
//
// User selectors: -1 the installation's globals; -2 the current player (the globals when there
// is none); 0 or more the player with that index.
class TPrefsDB {
public:
    static constexpr int kGlobals = -1;
    static constexpr int kCurrentUser = -2;

    // The most players the game allows; a player index at or above it is refused, so that a damaged
    // or edited file cannot make a write create millions of player rows.
    static constexpr int kMaxPlayers = 4;
    // The name a player whose name could not be read is given, with a number (from her place, one
    // for the first player) that no other player's name has.
    static constexpr const char* kMadeNameForm = "Player %d";

    // With commits disabled nothing written is ever saved.
    explicit TPrefsDB(bool commitsEnabled, int maxPlayers = kMaxPlayers);
    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;
    // Saves (when commits are enabled) and closes.
    ~TPrefsDB();

    // The stored value, or the default when there is none (the default is not stored).
    str GetString(const str& key, const str& defaultValue, int user);
    int GetInt(const str& key, int defaultValue, int user);
    // Stores the value; with commit set (and commits enabled) it is saved at once. A player index
    // the game does not allow stores nothing.
    void SetString(const str& key, const str& value, int user, bool commit);
    void SetInt(const str& key, int value, int user, bool commit);

    // The current player's index, -1 when there is none (also when the stored one is not allowed).
    int GetCurrentUser();
    // An index the game does not allow is refused (nothing changes).
    void SetCurrentUser(int index);
    int GetNumUsers() const { return static_cast<int>(m_players.size()); }
    // Where the last file that could not be read, or only in part, was kept; empty when every file
    // was read or there was none. What could still be read of it was carried into the new file.
    str GetUnreadableFileKept() const;
    // What the player is to be told of the file, once: that it could not be read (or only in part)
    // and where it was kept, or that nothing of this run can be saved. Later calls answer an empty
    // notice until there is something new to tell; one not taken before the program ends is told
    // at the next start, when the file could be saved.
    TPrefsStorage::TNotice TakeUnreadableFileNotice();
    // Removes that player; later players move down one index. Out of range does nothing.
    void DeleteUser(int index);

    // While a batch is open, writes asked to be saved at once are saved together when the last open
    // batch ends: one save for many writes (a level's set-up writes many).
    void BeginBatch() { ++m_batches; }
    void EndBatch();
    // How many times the storage was saved since this database was opened.
    int GetCommitCount() const { return m_commits; }

    // A batch for the lifetime of the object; nothing without a database.
    class TBatch {
    public:
        explicit TBatch(TPrefsDB* prefs) : m_prefs(prefs) {
            if (m_prefs) m_prefs->BeginBatch();
        }
        ~TBatch() {
            if (m_prefs) m_prefs->EndBatch();
        }
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TPrefsDB* m_prefs;
    };

private:
    std::string WorkOutInstallKey();
    TPrefsStorage::TBytes Encipher(const str& value);
    str Decipher(const TPrefsStorage::TBytes& bytes);
    std::optional<str> ReadGlobal(const str& key);
    std::optional<str> ReadPlayer(int index, const str& key);
    void WriteGlobal(const str& key, const str& value);
    void WritePlayer(int index, const str& key, const str& value);
    // The player's row, with empty players appended up to it.
    TPrefsStorage::TRowId EnsurePlayer(int index);
    void ClearCache() { m_cache.clear(); }
    // The current player from a stored index; the cache stays while the same player is current.
    void AdoptCurrentUser(int stored);
    // Called by the storage once what could be read of a damaged file was carried into a new one:
    // the installation, the players in their order, the current player and the values cached for
    // them are written into it. While the file is being opened, only the installation: when its row
    // and its key index were both lost while its rows were not, and it was the one used last, it is
    // made again under its id (the salvage brings installations back from their key index).
    void RestoreAfterRecovery();
    void RestoreLostInstallation();
    // After a recovery, once the operation that met the damage is done: a player of whom no name
    // could be read is given one (every value of hers that read is kept), and when the current
    // player was lost the first player becomes current.
    void SettleRecovery();
    // Each player without a name gets one of the made form, that no other player's name is; true
    // when one did.
    bool NameNamelessPlayers();
    static str MadeName(int number);
    // Saves now, or when the open batches end.
    void Commit();

    int m_maxPlayers;
    TCipher m_cipher;
    str m_encryptionKey;
    std::string m_installKey;
    std::unique_ptr<TPrefsStorage> m_storage;
    TPrefsStorage::TRowId m_install = 0;
    std::vector<TPrefsStorage::TRowId> m_players; // in index order
    // -2 while not known.
    int m_currentUser = kCurrentUser;
    // The current player's values as read so far; an absent key is remembered as absent.
    std::map<std::string, std::optional<str>> m_cache;
    // The player whose values the cache holds (-1 none).
    int m_cacheOwner = -1;
    // Batches open, and whether a save waits for their end.
    int m_batches = 0;
    bool m_commitWaiting = false;
    int m_commits = 0;
    // The storage's recoveries that were settled.
    int m_settledRecoveries = 0;
};

} // namespace TS50
