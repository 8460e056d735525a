/*
 * Reads and writes preference values through TPrefsStorage, enciphering global and player values
 * on the way in and deciphering them on the way out. Callers name players by index; m_players
 * turns an index into the storage's row id, and a cache holds values of the current player only.
 * The constructor has to open the storage, work out the install key and find the installation's
 * row, in that order, before values can be reached. When the storage replaces a damaged file it
 * calls RestoreAfterRecovery in the middle of an operation, to write back what memory holds;
 * operations such as GetString and SetString then end with SettleRecovery, which repairs names and
 * the current player.
 */
#include "core/system/TPrefsDB.h"

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/system/Settings.h"

#include <algorithm>
#include <set>

namespace TS50 {

namespace {

const char* const kFileName = "user:prefsdb.dat";
const char* const kLastKey = "lastkey";
const char* const kCurrentUserKey = "curuser";
const char* const kUnknownInstall = "unknown";

std::string Std(const str& text) {
    return std::string(text.CStr(), text.ByteLength());
}

// The program folder identifies an installation; trailing separators do not make another one.
str StableFolder(str folder) {
    std::string text = Std(folder);
    // A single character is left alone, so the root "/" stays a folder, while "/games/ts//"
    // becomes "/games/ts".
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return str(text.data(), static_cast<int>(text.size()));
}

} // namespace

TPrefsDB::TPrefsDB(bool commitsEnabled, int maxPlayers)
    : m_maxPlayers(maxPlayers), m_cipher(GetSetting(Setting::kEncryptionKey)),
      m_encryptionKey(GetSetting(Setting::kEncryptionKey)) {
    if (m_encryptionKey.IsEmpty()) TraceLog("ERROR: No encryption key set before TPrefsDB construction!");

    m_storage = std::make_unique<TPrefsStorage>(Std(ResolvePath(kFileName, false)), commitsEnabled);
    // Set before Open, because a damaged file can already be replaced while it is being opened.
    m_storage->SetRecoveryHandler([this] { RestoreAfterRecovery(); });
    m_storage->Open();

    // Has to run before the next line: with an empty install.txt it reads the last key, which
    // SetMeta then overwrites.
    m_installKey = WorkOutInstallKey();
    // The key is stored with a closing zero byte; readers cut the value at the first zero.
    m_storage->SetMeta(kLastKey, m_installKey + '\0');

    bool added = false;
    m_install = m_storage->FindOrAddInstall(m_installKey, added);
    if (added) m_storage->Commit();
    m_players = m_storage->LoadPlayers(m_install);
    // Loads the current player now, so that a later recovery has an index to write back.
    GetCurrentUser();
    // A file replaced at open is settled like one replaced during the run.
    SettleRecovery();
}

TPrefsDB::~TPrefsDB() {
    // Saved while this database can still restore what the run holds, should the file be damaged.
    m_storage->Commit();
    SettleRecovery();
    // The handler works through m_storage, which reset() sets to null before the storage is
    // destroyed, so it must not be called from there on.
    m_storage->SetRecoveryHandler(nullptr);
    m_storage.reset();
}

str TPrefsDB::GetUnreadableFileKept() const {
    const std::string& path = m_storage->GetKeptAside();
    return str(path.data(), static_cast<int>(path.size()));
}

TPrefsStorage::TNotice TPrefsDB::TakeUnreadableFileNotice() {
    TPrefsStorage::TNotice notice = m_storage->TakeNotice();
    // The file no longer needs to remember it.
    if (!notice.IsEmpty()) Commit();
    SettleRecovery();
    return notice;
}

void TPrefsDB::SettleRecovery() {
    if (m_storage->GetRecoveries() == m_settledRecoveries) return;
    // Counted as settled before the work starts: SetCurrentUser below ends in SetString, which
    // calls this method again, and that inner call must return at once unless yet another file was
    // replaced.
    m_settledRecoveries = m_storage->GetRecoveries();
    bool changed = NameNamelessPlayers();
    // The current player stays current; when the stored one is lost, the first player is.
    const int current = GetCurrentUser();
    // With two players left, a current index of 1 stays, while 3 or -1 becomes 0; with no players
    // it becomes -1.
    const int next = current >= 0 && current < GetNumUsers() ? current : GetNumUsers() > 0 ? 0 : -1;
    if (next != current) {
        SetCurrentUser(next);
        changed = true;
    }
    if (changed) Commit();
}

str TPrefsDB::MadeName(int number) {
    return str::Printf(kMadeNameForm, number);
}

// A player counts as nameless both when no name is stored and when the stored one deciphers to
// nothing.
bool TPrefsDB::NameNamelessPlayers() {
    const std::map<TPrefsStorage::TRowId, TPrefsStorage::TBytes> names = m_storage->GetPlayerValues("name");
    std::set<std::string> taken;
    std::vector<int> nameless;
    for (int index = 0; index < GetNumUsers(); ++index) {
        const auto name = names.find(m_players[index]);
        const str text = name == names.end() ? str() : Decipher(name->second);
        if (text.IsEmpty())
            nameless.push_back(index);
        else
            taken.insert(Std(text));
    }
    // Numbered by place, the next free number where a kept player has that name already: each
    // number is tried once, so many nameless players cost what they hold.
    std::vector<std::pair<TPrefsStorage::TRowId, TPrefsStorage::TBytes>> made;
    made.reserve(nameless.size());
    int number = 0;
    for (int index : nameless) {
        // Say players 0 and 2 are nameless and player 1 is called "Player 1": index 0 tries 1,
        // finds it taken and gets "Player 2"; index 2 starts at max(2, 2) + 1 and gets "Player 3".
        number = std::max(number, index) + 1;
        while (taken.count(Std(MadeName(number))))
            ++number;
        const str name = MadeName(number);
        taken.insert(Std(name));
        made.emplace_back(m_players[index], Encipher(name));
        // The cache may remember the name as absent, and GetString would then go on answering the
        // default.
        if (index == m_cacheOwner) m_cache["name"] = name;
    }
    if (!made.empty()) m_storage->SetPlayerValues("name", made);
    return !made.empty();
}

void TPrefsDB::RestoreAfterRecovery() {
    // The row id is 0 until the constructor has found the installation, so there are no players or
    // cached values to write back yet.
    if (m_install == 0) {
        RestoreLostInstallation();
        return;
    }
    m_storage->SetMeta(kLastKey, m_installKey + '\0');
    m_storage->RestoreInstall(m_install, m_installKey);
    m_storage->RestorePlayers(m_install, m_players);
    // While the index is still -2 nothing was read in this run, so whatever the new file holds is
    // left to be read later.
    if (m_currentUser != kCurrentUser)
        m_storage->SetGlobal(m_install, kCurrentUserKey, Encipher(str::Printf("%d", m_currentUser)));
    if (m_cacheOwner < 0 || m_cacheOwner >= GetNumUsers()) return;
    for (const auto& [key, value] : m_cache)
        if (value) m_storage->SetPlayerValue(m_players[m_cacheOwner], key, Encipher(*value));
}

void TPrefsDB::RestoreLostInstallation() {
    const std::string key = WorkOutInstallKey();
    const auto last = m_storage->GetMeta(kLastKey);
    // Goes on only if this installation was the last one used and its key no longer finds a row.
    if (!last || last->substr(0, last->find('\0')) != key || m_storage->FindInstall(key)) return;
    const std::vector<TPrefsStorage::TRowId> lost = m_storage->LostInstalls();
    // With two or more lost installations nothing tells which one is this, so none is given the
    // key.
    if (lost.size() == 1) m_storage->RestoreInstall(lost.front(), key);
}

std::string TPrefsDB::WorkOutInstallKey() {
    TFile file;
    if (file.Open("install.txt", kFileRead)) {
        const std::uint32_t length = file.GetLength();
        std::string contents(length, '\0');
        contents.resize(length ? file.Read(contents.data(), length) : 0);
        if (!contents.empty()) {
            str text(contents.data(), static_cast<int>(contents.size()));
            return Std(m_cipher.EncryptString(text.ToLower()));
        }
        // An empty install file: the installation used last time.
        if (auto last = m_storage->GetMeta(kLastKey)) {
            // This key was already enciphered when it was stored, so it is returned as it is.
            std::string key = last->substr(0, last->find('\0'));
            if (!key.empty()) return key;
        }
        return kUnknownInstall;
    }
    // Without install.txt the folder decides: the install key setting first, then the program
    // folder. Lower case makes "C:\Game\" and "c:\game" one installation.
    str folder = GetSetting(Setting::kInstallKey);
    if (folder.IsEmpty()) folder = GetSetting(Setting::kProgramDir);
    folder = StableFolder(folder);
    if (folder.IsEmpty()) folder = kUnknownInstall;
    return Std(m_cipher.EncryptString(folder.ToLower()));
}

TPrefsStorage::TBytes TPrefsDB::Encipher(const str& value) {
    const int length = value.ByteLength();
    // The first call has no output buffer and only gives the size needed; the second fills the
    // buffer.
    std::string out(m_cipher.Encrypt(value.CStr(), length, nullptr, 0, false), '\0');
    m_cipher.Encrypt(value.CStr(), length, out.data(), static_cast<int>(out.size()), false);
    return out;
}

str TPrefsDB::Decipher(const TPrefsStorage::TBytes& bytes) {
    const int length = static_cast<int>(bytes.size());
    std::string out(m_cipher.Decrypt(bytes.data(), length, nullptr, 0, false), '\0');
    // A failed decryption still gives a value, not nullopt, so GetString does not fall back to the
    // caller's default.
    if (m_cipher.Decrypt(bytes.data(), length, out.data(), static_cast<int>(out.size()), false) != 0)
        return str("");
    out.resize(m_cipher.GetResultSize());
    return str(out.data(), static_cast<int>(out.size()));
}

std::optional<str> TPrefsDB::ReadGlobal(const str& key) {
    auto bytes = m_storage->GetGlobal(m_install, Std(key));
    if (!bytes) return std::nullopt;
    return Decipher(*bytes);
}

std::optional<str> TPrefsDB::ReadPlayer(int index, const str& key) {
    if (index < 0 || index >= GetNumUsers()) return std::nullopt;
    auto bytes = m_storage->GetPlayerValue(m_players[index], Std(key));
    if (!bytes) return std::nullopt;
    return Decipher(*bytes);
}

void TPrefsDB::WriteGlobal(const str& key, const str& value) {
    m_storage->SetGlobal(m_install, Std(key), Encipher(value));
}

TPrefsStorage::TRowId TPrefsDB::EnsurePlayer(int index) {
    // Writing to index 2 with no players yet adds rows for 0, 1 and 2, so that indexes stay
    // without gaps. The loop has no upper limit of its own: SetString and AdoptCurrentUser keep
    // the index below m_maxPlayers.
    while (GetNumUsers() <= index)
        m_players.push_back(m_storage->AddPlayer(m_install, GetNumUsers()));
    return m_players[index];
}

void TPrefsDB::WritePlayer(int index, const str& key, const str& value) {
    m_storage->SetPlayerValue(EnsurePlayer(index), Std(key), Encipher(value));
}

str TPrefsDB::GetString(const str& key, const str& defaultValue, int user) {
    const int current = GetCurrentUser();
    // The current player can be asked for as -2 or by her own index; both must take the cached
    // path, or the two could give different answers.
    const bool forCurrent = current >= 0 && (user == kCurrentUser || user == current);
    const std::string cacheKey = Std(key);
    if (forCurrent && key != str(kCurrentUserKey)) {
        auto cached = m_cache.find(cacheKey);
        // An empty value is always read again.
        if (cached != m_cache.end() && !(cached->second && cached->second->IsEmpty()))
            return cached->second ? *cached->second : defaultValue;
    }
    std::optional<str> value;
    if (user == kGlobals || (user == kCurrentUser && current < 0)) {
        value = ReadGlobal(key);
    } else if (forCurrent) {
        value = ReadPlayer(current, key);
        // An absent key is cached too, as nullopt, so asking again answers the default without
        // going to the storage.
        m_cache[cacheKey] = value;
    } else {
        value = ReadPlayer(user, key);
    }
    SettleRecovery();
    return value.value_or(defaultValue);
}

int TPrefsDB::GetInt(const str& key, int defaultValue, int user) {
    return GetString(key, str::Printf("%d", defaultValue), user).ToInt();
}

void TPrefsDB::SetString(const str& key, const str& value, int user, bool commit) {
    if (user < kCurrentUser || user >= m_maxPlayers) return; // names no player
    const int current = GetCurrentUser();
    // Another player's value bypasses the cache, which belongs to the current player. With no
    // current player, -2 falls through to the globals, as it does in GetString.
    if (user >= 0 && user != current) {
        WritePlayer(user, key, value);
    } else if (current >= 0 && (user == kCurrentUser || user == current)) {
        WritePlayer(current, key, value);
        m_cache[Std(key)] = value;
    } else {
        WriteGlobal(key, value);
        // Writing "curuser" itself makes that player current, as reading it back would. Taken
        // after the write, so that a file replaced during it still gets the current player back.
        if (key == str(kCurrentUserKey)) AdoptCurrentUser(value.ToInt());
    }
    if (commit) Commit();
    SettleRecovery();
}

void TPrefsDB::SetInt(const str& key, int value, int user, bool commit) {
    SetString(key, str::Printf("%d", value), user, commit);
}

int TPrefsDB::GetCurrentUser() {
    if (m_currentUser == kCurrentUser)
        AdoptCurrentUser(ReadGlobal(kCurrentUserKey).value_or(str("-1")).ToInt());
    return m_currentUser;
}

void TPrefsDB::AdoptCurrentUser(int stored) {
    // With four players allowed, a stored 3 is accepted, while 4 or -2 becomes -1. The result is
    // never -2, so the index is not read again on each call.
    m_currentUser = stored < 0 || stored >= m_maxPlayers ? -1 : stored;
    // The cache stays while the same player is current: a write to the globals does not empty it.
    if (m_currentUser != m_cacheOwner) {
        ClearCache();
        m_cacheOwner = m_currentUser;
    }
}

void TPrefsDB::SetCurrentUser(int index) {
    // -2 is also the mark for "not known" in m_currentUser, so it is stored as -1, no player.
    if (index == kCurrentUser) index = -1;
    if (index >= m_maxPlayers) return;
    // Not committed here: the caller saves, as SettleRecovery does once its changes are made.
    SetInt(kCurrentUserKey, index, kGlobals, false);
    m_currentUser = index < 0 ? -1 : index;
    ClearCache();
    m_cacheOwner = m_currentUser;
}

void TPrefsDB::Commit() {
    // Inside a batch the save is only noted; EndBatch makes it once the count is back to 0.
    if (m_batches > 0) {
        m_commitWaiting = true;
        return;
    }
    m_commitWaiting = false;
    if (!m_storage->CommitsEnabled()) return;
    m_storage->Commit();
    ++m_commits;
}

void TPrefsDB::EndBatch() {
    // With two nested batches the inner end only lowers the count from 2 to 1, and the outer one
    // saves. An end without a begin leaves the count at 0.
    if (m_batches > 0 && --m_batches == 0 && m_commitWaiting) Commit();
    SettleRecovery();
}

void TPrefsDB::DeleteUser(int index) {
    if (index < 0 || index >= GetNumUsers()) return;
    // Needs the row id, so it comes before the erase, which moves later players down one index.
    m_storage->DeletePlayer(m_install, m_players[index]);
    m_players.erase(m_players.begin() + index);
    // No value of the deleted player may be served from the cache.
    ClearCache();
    // Goes straight to the storage, so the deletion does not wait for an open batch to end.
    m_storage->Commit();
    SettleRecovery();
}

} // namespace TS50
