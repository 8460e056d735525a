#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "core/system/TDatabasePageReader.h"
#include "core/system/TPrefsDB.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace TS50;
namespace fs = std::filesystem;

namespace {

// Reads the file directly, as another program would.
class RawDb {
public:
    // Read-write, so that it can roll back a journal left by a killed writer, as any opener does.
    explicit RawDb(const fs::path& path) {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    std::string Text(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const void* data = sqlite3_column_blob(stmt, 0);
            out.assign(static_cast<const char*>(data ? data : ""), sqlite3_column_bytes(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    int Int(const char* sql) { return std::atoi(Text(sql).c_str()); }
    // Every column of every row the query answers, as text.
    std::string All(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                    out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))) + "|";
                out += "\n";
            }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

class PrefsDB : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("XDG_DATA_HOME");
        m_folder = fs::path(home ? home : fs::temp_directory_path().c_str()) /
                   ("prefs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        ClearFileIndex();
        SetFolderRoots(m_folder.string().c_str(), "", "");
        SetSetting("encryptionkey", "Pr3fsTestKey");
        SetSetting("installkey", "/opt/shop");
        SetInstallFile(nullptr);
    }
    void TearDown() override {
        SetInstallFile(nullptr);
        ClearFileIndex();
        fs::remove_all(m_folder);
    }

    // Null: there is no "install.txt".
    void SetInstallFile(const char* text) {
        m_installText = text ? text : "";
        RegisterMemoryFile("install.txt", text ? m_installText.data() : nullptr,
                           uint32_t(m_installText.size()));
    }
    fs::path File() const { return m_folder / "prefsdb.dat"; }

    fs::path m_folder;
    std::string m_installText;
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// The leaf pages of the tree rooted at that page, in key order, found by walking the file's pages.
std::vector<std::uint32_t> LeafPages(const std::string& file, std::uint32_t page) {
    const std::uint32_t pageSize = BigEndian(file, 16, 2);
    const std::size_t start = std::size_t(page - 1) * pageSize, header = start + (page == 1 ? 100 : 0);
    const int type = static_cast<unsigned char>(file.at(header));
    if (type != 0x02 && type != 0x05) return {page}; // a leaf
    std::vector<std::uint32_t> leaves;
    const std::uint32_t cells = BigEndian(file, header + 3, 2);
    for (std::uint32_t i = 0; i <= cells; ++i) {
        const std::uint32_t child = i < cells
                                        ? BigEndian(file, start + BigEndian(file, header + 12 + 2 * i, 2), 4)
                                        : BigEndian(file, header + 8, 4);
        for (std::uint32_t leaf : LeafPages(file, child))
            leaves.push_back(leaf);
    }
    return leaves;
}

// How many rows a leaf page holds.
std::uint32_t RowsOnPage(const std::string& file, std::uint32_t page) {
    return BigEndian(file, std::size_t(page - 1) * BigEndian(file, 16, 2) + 3, 2);
}

// Overwrites one page with noise, as a disk fault leaves it, and counts the change in the header
// as any writer would, so that a database open on the file reads it afresh.
void OverwritePage(const fs::path& path, std::uint32_t page) {
    std::string file = ReadBytes(path);
    const std::uint32_t pageSize = BigEndian(file, 16, 2);
    std::mt19937 noise(page);
    for (std::uint32_t i = 0; i < pageSize; ++i)
        file.at(std::size_t(page - 1) * pageSize + i) = char(noise());
    file.at(27) = char(file.at(27) + 1);
    WriteBytes(path, file);
}

std::vector<std::string> PlayerNames(TPrefsDB& db) {
    std::vector<std::string> names;
    for (int i = 0; i < db.GetNumUsers(); ++i)
        names.push_back(db.GetString("name", "", i).CStr());
    return names;
}

// Every row of every table, as another program reads them.
std::string Contents(const fs::path& path) {
    RawDb raw(path);
    std::string all;
    for (const char* table : {"metaglobals", "install", "globals", "users", "user_entries"})
        all += raw.All((std::string("SELECT * FROM ") + table + " ORDER BY rowid").c_str());
    return all;
}

// What the player would be told, as a line: "" when nothing.
std::string Told(const TPrefsStorage::TNotice& notice) {
    if (notice.IsEmpty()) return "";
    std::string line = notice.damaged ? "damaged" : "unsaved";
    if (!notice.keptAside.empty()) line += ", kept as " + fs::path(notice.keptAside).filename().string();
    return line + (notice.saved ? ", saved" : ", not saved");
}

// The notice once, and nothing the second time.
std::string ToldOnce(TPrefsDB& db) {
    const std::string told = Told(db.TakeUnreadableFileNotice());
    const std::string again = Told(db.TakeUnreadableFileNotice());
    return again.empty() ? told : told + "; told again: " + again;
}

// The file's mode bits count for this thread even when it runs as root, as they do for a player:
// the capabilities that pass over them are dropped from its effective set while this lives.
class ObeyFileModes {
public:
    ObeyFileModes() {
        if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~ObeyFileModes() {
        if (m_lowered) syscall(SYS_capset, &m_header, m_saved);
    }
    ObeyFileModes(const ObeyFileModes&) = delete;
    ObeyFileModes& operator=(const ObeyFileModes&) = delete;
    bool Holds() const { return geteuid() != 0 || m_lowered; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

// No file this process writes may grow past the size while this lives: a disk without room.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    sighandler_t m_signal;
};

// Players with these names, each with that many progress entries besides the name, the one at
// current current, and one global value.
void MakePlayers(const std::vector<std::string>& names, int entries, int current) {
    TPrefsDB db(true);
    db.SetString("fullscreen", "0", -1, false);
    // The players are made first, and play afterwards.
    for (int player = 0; player < int(names.size()); ++player)
        db.SetString("name", names[player].c_str(), player, false);
    for (int player = 0; player < int(names.size()); ++player)
        for (int i = 0; i < entries; ++i)
            db.SetInt(str::Printf("progress%03d", i), i, player, false);
    db.SetCurrentUser(current);
}

std::uint32_t RootPage(const fs::path& path, const char* name) {
    return std::uint32_t(RawDb(path).Int(
        (std::string("SELECT rootpage FROM sqlite_master WHERE name = '") + name + "'").c_str()));
}

} // namespace

TEST_F(PrefsDB, FreshFolderHasOneInstallationAndNoPlayers) {
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetCurrentUser(), -1);
        EXPECT_EQ(db.GetNumUsers(), 0);
        EXPECT_STREQ(db.GetString("missing", "dflt", -1).CStr(), "dflt");
        EXPECT_EQ(db.GetInt("missing", 42, -2), 42);
    }
    ASSERT_TRUE(fs::exists(File()));
    RawDb raw(File());
    EXPECT_EQ(raw.Int("SELECT count(*) FROM install"), 1);
    EXPECT_EQ(raw.Int("SELECT count(*) FROM users"), 0);
    EXPECT_EQ(raw.Int("SELECT count(*) FROM globals"), 0);
    std::string last = raw.Text("SELECT value FROM metaglobals WHERE key = 'lastkey'");
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), '\0');
    EXPECT_EQ(raw.Text("SELECT key FROM install") + '\0', last);
}

TEST_F(PrefsDB, SelectorsRouteReadsAndWrites) {
    TPrefsDB db(true);
    db.SetString("volume", "7", -2, false); // no current player: the globals
    EXPECT_STREQ(db.GetString("volume", "", -1).CStr(), "7");
    EXPECT_EQ(db.GetNumUsers(), 0);

    db.SetCurrentUser(0);
    EXPECT_EQ(db.GetCurrentUser(), 0);
    db.SetInt("volume", 3, -2, false);
    EXPECT_EQ(db.GetInt("volume", -1, 0), 3);
    EXPECT_EQ(db.GetInt("volume", -1, -2), 3);
    EXPECT_EQ(db.GetInt("volume", -1, -1), 7);
    EXPECT_EQ(db.GetNumUsers(), 1);

    db.SetString("name", "dana", 3, false); // players 1 and 2 appear empty
    EXPECT_EQ(db.GetNumUsers(), 4);
    EXPECT_STREQ(db.GetString("name", "-", 3).CStr(), "dana");
    EXPECT_STREQ(db.GetString("name", "-", 2).CStr(), "-");
    EXPECT_STREQ(db.GetString("volume", "-", 1).CStr(), "-");

    EXPECT_STREQ(db.GetString("name", "none", 5).CStr(), "none");
    EXPECT_STREQ(db.GetString("name", "none", -7).CStr(), "none");
    db.SetString("name", "x", -7, true); // names no player
    EXPECT_EQ(db.GetNumUsers(), 4);

    db.SetCurrentUser(-2);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    EXPECT_EQ(db.GetInt("volume", -1, -2), 7);
}

TEST_F(PrefsDB, CurrentPlayerIsRememberedAcrossRuns) {
    {
        TPrefsDB db(true);
        db.SetString("name", "ann", 0, false);
        db.SetString("name", "bob", 1, false);
        db.SetCurrentUser(1);
    }
    TPrefsDB db(true);
    EXPECT_EQ(db.GetCurrentUser(), 1);
    EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "bob");
    db.SetInt("curuser", 0, -1, false); // writing the global directly is seen too
    EXPECT_EQ(db.GetCurrentUser(), 0);
    EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "ann");
}

// A stored or asked-for player index beyond what the game allows creates no player rows.
TEST_F(PrefsDB, PlayerIndexBeyondTheGamesLimitIsRefused) {
    TPrefsDB db(true);
    db.SetInt("curuser", TPrefsDB::kMaxPlayers, -1, false); // as a damaged file would hold it
    EXPECT_EQ(db.GetCurrentUser(), -1);
    db.SetString("volume", "5", -2, false);
    ASSERT_EQ(db.GetNumUsers(), 0);                           // before the much larger index below
    EXPECT_STREQ(db.GetString("volume", "", -1).CStr(), "5"); // no current player: the globals

    db.SetInt("curuser", 2000000000, -1, false);
    db.SetString("level", "2", -2, false);
    db.SetString("name", "x", TPrefsDB::kMaxPlayers, false);
    db.SetCurrentUser(TPrefsDB::kMaxPlayers);
    EXPECT_EQ(db.GetNumUsers(), 0);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    db.SetCurrentUser(TPrefsDB::kMaxPlayers - 1);
    db.SetString("name", "last", -2, false);
    EXPECT_EQ(db.GetNumUsers(), TPrefsDB::kMaxPlayers);
}

TEST_F(PrefsDB, CacheServesStoredValuesButNotAnotherCallersDefault) {
    TPrefsDB db(true);
    db.SetCurrentUser(0);
    EXPECT_STREQ(db.GetString("missing", "one", -2).CStr(), "one");
    EXPECT_STREQ(db.GetString("missing", "two", -2).CStr(), "two");
    db.SetString("level", "4", 0, false);
    EXPECT_STREQ(db.GetString("level", "0", -2).CStr(), "4");
    db.SetString("empty", "", -2, false);
    EXPECT_STREQ(db.GetString("empty", "d", -2).CStr(), "");
}

TEST_F(PrefsDB, DeletingAPlayerMovesTheLaterOnesDown) {
    {
        TPrefsDB db(true);
        db.SetString("name", "ann", 0, false);
        db.SetString("name", "bob", 1, false);
        db.SetCurrentUser(0);
        EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "ann"); // now cached
        db.DeleteUser(5);
        db.DeleteUser(-1);
        EXPECT_EQ(db.GetNumUsers(), 2);
        db.DeleteUser(0);
        EXPECT_EQ(db.GetNumUsers(), 1);
        EXPECT_STREQ(db.GetString("name", "", 0).CStr(), "bob");
        EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "bob"); // never the deleted player's
        EXPECT_EQ(db.GetCurrentUser(), 0);
    }
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetNumUsers(), 1);
        EXPECT_STREQ(db.GetString("name", "", 0).CStr(), "bob");
        db.SetString("name", "cy", 1, false); // appended after the moved player
    }
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString("name", "", 1).CStr(), "cy");
    RawDb raw(File());
    EXPECT_EQ(raw.Int("SELECT count(*) FROM user_entries"), 2);
}

TEST_F(PrefsDB, ValuesSurviveOnlyWhenCommittedOrClosedWithCommits) {
    struct Case {
        const char* name;
        bool commitsEnabled;
        bool commitFlag;
        bool savedBeforeClose;
        bool savedAfterClose;
    };
    const Case cases[] = {
        {"commit flag", true, true, true, true},
        {"no flag, saved at close", true, false, false, true},
        {"commits disabled", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(File());
        {
            TPrefsDB db(c.commitsEnabled);
            db.SetString("score", "900", -1, c.commitFlag);
            db.SetString("name", "eve", 2, c.commitFlag);
            RawDb raw(File());
            EXPECT_EQ(raw.Int("SELECT count(*) FROM globals WHERE key = 'score'"),
                      c.savedBeforeClose ? 1 : 0);
            EXPECT_EQ(raw.Int("SELECT count(*) FROM users"), c.savedBeforeClose ? 3 : 0);
        }
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString("score", "0", -1).CStr(), c.savedAfterClose ? "900" : "0");
        EXPECT_EQ(db.GetNumUsers(), c.savedAfterClose ? 3 : 0);
    }
}

TEST_F(PrefsDB, WritesInABatchAreSavedTogetherWhenTheLastBatchEnds) {
    TPrefsDB db(true);
    const int commits = db.GetCommitCount();
    {
        const TPrefsDB::TBatch outer(&db);
        for (int i = 0; i < 100; ++i) {
            const TPrefsDB::TBatch inner(&db);
            db.SetInt("number_tables", i + 1, -1, true);
        }
        RawDb raw(File());
        EXPECT_EQ(raw.Int("SELECT count(*) FROM globals WHERE key = 'number_tables'"), 0) << "not saved yet";
        EXPECT_EQ(db.GetInt("number_tables", 0, -1), 100) << "read back before the save";
        EXPECT_EQ(db.GetCommitCount(), commits);
    }
    EXPECT_EQ(db.GetCommitCount(), commits + 1);
    EXPECT_EQ(RawDb(File()).Int("SELECT count(*) FROM globals WHERE key = 'number_tables'"), 1);
    // A batch without a write asked to be saved saves nothing; outside one each such write saves.
    { const TPrefsDB::TBatch batch(&db); }
    db.SetInt("number_tables", 7, -1, true);
    EXPECT_EQ(db.GetCommitCount(), commits + 2);
    { const TPrefsDB::TBatch none(nullptr); }
}

TEST_F(PrefsDB, InstallationsKeepSeparateValues) {
    auto writeAndRead = [](const char* value) {
        TPrefsDB db(true);
        str before = db.GetString("edition", "none", -1);
        db.SetString("edition", value, -1, false);
        if (db.GetNumUsers() == 0) db.SetString("name", value, 0, false);
        return std::string(before.CStr());
    };
    SetInstallFile("Edition A");
    EXPECT_EQ(writeAndRead("a"), "none");
    SetInstallFile("Edition B");
    EXPECT_EQ(writeAndRead("b"), "none");
    SetInstallFile("EDITION a"); // the install text is lower-cased
    EXPECT_EQ(writeAndRead("a"), "a");
    SetInstallFile(""); // empty: the installation used last
    EXPECT_EQ(writeAndRead("a"), "a");
    SetInstallFile(nullptr); // the program folder
    EXPECT_EQ(writeAndRead("dir"), "none");
    SetSetting("installkey", "/opt/shop/"); // the same folder
    EXPECT_EQ(writeAndRead("dir"), "dir");
    SetInstallFile("edition b");
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString("name", "", 0).CStr(), "b");
    EXPECT_EQ(db.GetNumUsers(), 1);
    RawDb raw(File());
    EXPECT_EQ(raw.Int("SELECT count(*) FROM install"), 3);
}

TEST_F(PrefsDB, EmptyInstallFileWithoutHistoryIsUnknown) {
    SetInstallFile("");
    { TPrefsDB db(true); }
    RawDb raw(File());
    EXPECT_EQ(raw.Text("SELECT key FROM install"), "unknown");
}

TEST_F(PrefsDB, KeysAreStoredPlainAndValuesEnciphered) {
    const char* key = "it's'); DROP TABLE globals; --";
    const char* value = "caf\xc3\xa9 \xe2\x82\xac 'quoted'";
    {
        TPrefsDB db(true);
        db.SetString(key, value, -1, true);
        EXPECT_STREQ(db.GetString(key, "", -1).CStr(), value);
    }
    RawDb raw(File());
    std::string stored = raw.Text("SELECT value FROM globals WHERE key LIKE 'it''s%'");
    ASSERT_EQ(stored.size(), 24u);
    EXPECT_EQ(stored.find("caf"), std::string::npos);
    TCipher cipher("Pr3fsTestKey");
    std::string plain(32, '\0');
    ASSERT_EQ(cipher.Decrypt(stored.data(), int(stored.size()), plain.data(), int(plain.size()), false), 0);
    plain.resize(cipher.GetResultSize());
    EXPECT_EQ(plain, value);

    SetSetting("encryptionkey", "");
    TPrefsDB db(true); // logs the missing key and carries on
    EXPECT_NE(std::string(db.GetString(key, "", -1).CStr()), value);
}

// A file that is no database, an empty one (the storage never leaves one) or one of a format the
// database does not know is kept aside and the player told once; what the pages still hold is
// carried, and the next file is stored soundly.
TEST_F(PrefsDB, UnreadableFileIsKeptAside) {
    MakePlayers({"ann"}, 3, 0);
    std::string unknownFormat = ReadBytes(File());
    unknownFormat.at(47) = 6; // the schema's format number
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> players;
    };
    const Case cases[] = {
        {"text", "this is not a database, but it is somebody's data\n", {}},
        {"empty", "", {}},
        {"a format the database does not know", unknownFormat, {"ann"}},
    };
    const fs::path aside = m_folder / "prefsdb.dat.unreadable";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(File());
        fs::remove(aside);
        WriteBytes(File(), c.contents);
        {
            TPrefsDB db(true);
            EXPECT_EQ(PlayerNames(db), c.players);
            db.SetString("volume", "5", -1, true);
            EXPECT_EQ(fs::path(db.GetUnreadableFileKept().CStr()), aside);
            EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable, saved");
        }
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(ReadBytes(aside), c.contents);
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString("volume", "", -1).CStr(), "5");
        EXPECT_TRUE(db.GetUnreadableFileKept().IsEmpty());
        EXPECT_EQ(ToldOnce(db), "");
    }
}

// A file damaged in one page opens as a new file with every row that could still be read, the
// damaged file kept beside it and the player told once; the next player is stored soundly.
TEST_F(PrefsDB, DamagedFileIsCarriedIntoANewOne) {
    enum Damage { kNone, kOnlyPage, kMiddlePage };
    struct Case {
        const char* name;
        int progressKeys; // ann's entries besides her name
        const char* table;
        Damage damage;
        const char* alsoIndex; // an index whose root page is overwritten too
        std::vector<std::string> players;
        int current;
    };
    const Case cases[] = {
        {"sound file", 3, "users", kNone, nullptr, {"ann", "bob"}, 1},
        // No name can be read: each player is given one, and the current one stays current.
        {"players' entries page overwritten",
         3,
         "user_entries",
         kOnlyPage,
         nullptr,
         {"Player 1", "Player 2"},
         1},
        {"players' page overwritten: their order index still reads",
         3,
         "users",
         kOnlyPage,
         nullptr,
         {"ann", "bob"},
         1},
        {"a middle page of many entries overwritten",
         300,
         "user_entries",
         kMiddlePage,
         nullptr,
         {"ann", "bob"},
         1},
        {"a middle page of many entries and their index overwritten",
         300,
         "user_entries",
         kMiddlePage,
         "sqlite_autoindex_user_entries_1",
         {"ann", "bob"},
         1},
    };
    const fs::path aside = m_folder / "prefsdb.dat.unreadable";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(File());
        fs::remove(aside);
        {
            TPrefsDB db(true);
            db.SetString("fullscreen", "0", -1, false);
            db.SetString("name", "ann", 0, false);
            for (int i = 0; i < c.progressKeys; ++i)
                db.SetInt(str::Printf("progress%03d", i), i, 0, false);
            db.SetString("name", "bob", 1, false);
            db.SetCurrentUser(1);
        }
        const std::string before = Contents(File()), sound = ReadBytes(File());
        const std::vector<std::uint32_t> leaves = LeafPages(sound, RootPage(File(), c.table));
        ASSERT_EQ(leaves.size() > 2, c.damage == kMiddlePage) << "the fixture's shape";
        const std::uint32_t page = leaves[leaves.size() / 2];
        const bool entriesLost = c.damage != kNone && std::string(c.table) == "user_entries";
        const int lost = !entriesLost              ? 0
                         : c.damage == kMiddlePage ? int(RowsOnPage(sound, page))
                                                   : c.progressKeys;
        if (c.alsoIndex) OverwritePage(File(), RootPage(File(), c.alsoIndex));
        if (c.damage != kNone) OverwritePage(File(), page);
        const std::string damaged = ReadBytes(File());

        const int added = int(c.players.size());
        {
            TPrefsDB db(true);
            EXPECT_EQ(PlayerNames(db), c.players);
            EXPECT_EQ(db.GetCurrentUser(), c.current);
            EXPECT_STREQ(db.GetString("fullscreen", "", -1).CStr(), "0");
            if (!c.players.empty()) {
                int progress = 0;
                for (int i = 0; i < c.progressKeys; ++i)
                    progress += db.GetInt(str::Printf("progress%03d", i), -1, 0) == i;
                EXPECT_EQ(progress, c.progressKeys - lost) << "every entry off the damaged page";
            }
            const std::string told = ToldOnce(db);
            if (c.damage == kNone) {
                EXPECT_EQ(told, "");
            } else {
                EXPECT_EQ(told, "damaged, kept as prefsdb.dat.unreadable, saved");
                EXPECT_EQ(ReadBytes(aside), damaged) << "kept as it was";
                db.SetString("name", "cy", added, true);
            }
        }
        if (c.damage == kNone) {
            EXPECT_FALSE(fs::exists(aside));
            EXPECT_EQ(Contents(File()), before) << "nothing changed";
            continue;
        }
        RawDb raw(File());
        EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
        TPrefsDB db(true);
        std::vector<std::string> players = c.players;
        players.push_back("cy");
        EXPECT_EQ(PlayerNames(db), players);
        EXPECT_EQ(ToldOnce(db), "");
        EXPECT_FALSE(fs::exists(m_folder / "prefsdb.dat.unreadable1"));
    }
}

// Three players of 700 entries each (87 pages): whichever page above the entries is lost, every
// entry on a page that still reads is carried, and a file cut short gives what its whole pages hold.
TEST_F(PrefsDB, EveryRowOnAnIntactPageIsCarried) {
    const std::vector<std::string> names = {"ann", "bob", "cy"};
    constexpr int kEntries = 700;
    MakePlayers(names, kEntries, 1);
    const std::string sound = ReadBytes(File());
    const std::uint32_t pageSize = BigEndian(sound, 16, 2), pages = std::uint32_t(sound.size() / pageSize);
    const std::uint32_t entriesRoot = RootPage(File(), "user_entries");
    const std::vector<std::uint32_t> leaves = LeafPages(sound, entriesRoot);
    ASSERT_GT(leaves.size(), 10u) << "the fixture's shape";
    ASSERT_NE(leaves.front(), entriesRoot) << "the entries' root is an inner page";

    struct Case {
        const char* name;
        std::function<void()> damage;
        std::uint32_t lastWholePage; // the pages past it are gone
        int current;
    };
    const Case cases[] = {
        {"the entries' root page overwritten", [&] { OverwritePage(File(), entriesRoot); }, pages, 1},
        {"the first page overwritten", [&] { OverwritePage(File(), 1); }, pages, 1},
        // The installation comes back from its key index: its players are not orphans.
        {"the installations' page overwritten", [&] { OverwritePage(File(), RootPage(File(), "install")); },
         pages, 1},
        {"cut to half its size", [&] { WriteBytes(File(), sound.substr(0, sound.size() / 2)); }, pages / 2,
         1},
    };
    const fs::path aside = m_folder / "prefsdb.dat.unreadable";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(aside);
        WriteBytes(File(), sound);
        c.damage();
        const std::string damaged = ReadBytes(File());
        int expected = 0;
        for (std::uint32_t leaf : leaves)
            if (leaf <= c.lastWholePage) expected += int(RowsOnPage(sound, leaf));
        {
            TPrefsDB db(true);
            EXPECT_EQ(PlayerNames(db), names);
            EXPECT_EQ(db.GetCurrentUser(), c.current);
            EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable, saved");
        }
        EXPECT_EQ(ReadBytes(aside), damaged) << "kept as it was";
        RawDb raw(File());
        EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
        const int kept = raw.Int("SELECT count(*) FROM user_entries");
        EXPECT_EQ(kept, expected) << "of " << names.size() * (kEntries + 1);
        EXPECT_EQ(raw.Int("SELECT count(*) FROM user_entries e JOIN user_entries f ON f.user = e.user AND "
                          "f.key = 'progress' || substr(e.key, 9) WHERE e.key LIKE 'progress%' AND "
                          "f.rowid <> e.rowid"),
                  0)
            << "no entry twice";
    }
}

// A player deleted leaves free pages, which may still hold his entries (a database that does not
// clear freed pages leaves them so), and the next player takes his row id: a salvage that read the
// free pages would give her his progress. A value longer than a page is read through its overflow
// pages.
TEST_F(PrefsDB, FreePagesAndLongValuesReadAsTheFileHoldsThem) {
    const std::string story(20000, 's');
    {
        TPrefsDB db(true);
        db.SetString("name", "ann", 0, false);
        db.SetString("story", story.c_str(), 0, false);
        for (int i = 0; i < 300; ++i)
            db.SetInt(str::Printf("progress%03d", i), i, 0, false);
        db.SetString("name", "bob", 1, false);
        for (int i = 0; i < 1000; ++i)
            db.SetInt(str::Printf("stars%03d", i), 3, 1, false);
        db.SetCurrentUser(0);
    }
    const std::string before = ReadBytes(File());
    {
        TPrefsDB db(true);
        db.DeleteUser(1);
        db.SetString("name", "cy", 1, true);
    }
    // The free list's leaf pages as they were before they were freed.
    std::string file = ReadBytes(File());
    const std::uint32_t pageSize = BigEndian(file, 16, 2), trunk = BigEndian(file, 32, 4);
    ASSERT_NE(trunk, 0u) << "the fixture has free pages";
    const std::size_t trunkStart = std::size_t(trunk - 1) * pageSize;
    int stale = 0;
    for (std::uint32_t i = 0; i < BigEndian(file, trunkStart + 4, 4); ++i) {
        const std::size_t start = std::size_t(BigEndian(file, trunkStart + 8 + 4 * i, 4) - 1) * pageSize;
        file.replace(start, pageSize, before, start, pageSize);
        stale += before.at(start) == 13;
    }
    ASSERT_GT(stale, 0) << "a freed page held rows";
    WriteBytes(File(), file);
    OverwritePage(File(), RootPage(File(), "user_entries"));

    TPrefsDB db(true);
    EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"ann", "cy"}));
    EXPECT_EQ(std::string(db.GetString("story", "", 0).CStr()), story) << "read through its overflow pages";
    EXPECT_EQ(db.GetInt("progress299", -1, 0), 299);
    int stars = 0;
    for (int i = 0; i < 1000; ++i)
        stars += db.GetInt(str::Printf("stars%03d", i), -1, 1) != -1;
    EXPECT_EQ(stars, 0) << "the deleted player's entries stay deleted";
}

// Damage that shows only when a value is written during the run: the file is replaced as at open,
// and neither that write nor the run's earlier ones are lost.
TEST_F(PrefsDB, DamageMetByAWriteIsRecoveredAndTheWriteKept) {
    {
        TPrefsDB db(true);
        db.SetString("name", "ann", 0, false);
        db.SetString("name", "bob", 1, false);
        db.SetCurrentUser(1);
    }
    const fs::path aside = m_folder / "prefsdb.dat.unreadable";
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "bob");
        db.SetString("volume", "9", -1, true);
        OverwritePage(File(), RootPage(File(), "user_entries"));
        db.SetString("sound", "5", -1, false); // not committed yet, on a sound page
        db.SetString("level", "4", -2, true);  // meets the damaged page
        EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable, saved");
        EXPECT_TRUE(fs::exists(aside));
        EXPECT_STREQ(db.GetString("level", "", -2).CStr(), "4");
        // Of ann nothing could be read, not even her name: she keeps her place under a name made
        // for her.
        EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"Player 1", "bob"}));
        EXPECT_EQ(db.GetCurrentUser(), 1);
    }
    EXPECT_EQ(RawDb(File()).Text("PRAGMA integrity_check"), "ok");
    TPrefsDB db(true);
    EXPECT_TRUE(db.GetUnreadableFileKept().IsEmpty());
    EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"Player 1", "bob"}))
        << "bob's name held by the current player's cache";
    EXPECT_EQ(db.GetCurrentUser(), 1);
    EXPECT_STREQ(db.GetString("level", "", 1).CStr(), "4") << "the write that met the damage";
    EXPECT_STREQ(db.GetString("sound", "", -1).CStr(), "5") << "uncommitted before the damage";
    EXPECT_STREQ(db.GetString("volume", "", -1).CStr(), "9");
}

// The current player stays current through a recovery; when the stored one is lost with the
// globals' page, the first player kept becomes current.
TEST_F(PrefsDB, ARecoveryKeepsACurrentPlayer) {
    MakePlayers({"ann", "bob"}, 3, 1);
    {
        SCOPED_TRACE("during the run, after a write to the globals");
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "bob");
        db.SetString("fullscreen", "1", -1, true); // a commit: the pages are read afresh after it
        // "curuser" goes with the globals' page: only the run knows the current player now.
        for (const char* tree : {"globals", "users", "users_order"})
            OverwritePage(File(), RootPage(File(), tree));
        db.SetString("name", "cy", 2, true); // a new player meets the damaged players' pages
        EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable, saved");
        db.SetInt("stars_level2", 3, -2, true);
        EXPECT_EQ(db.GetCurrentUser(), 1);
    }
    {
        TPrefsDB db(true);
        // The players were written back before rows of lost players were dropped: ann's name, read
        // from no cache, is still there.
        EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"ann", "bob", "cy"}));
        EXPECT_EQ(db.GetCurrentUser(), 1);
        EXPECT_EQ(db.GetInt("stars_level2", 0, 1), 3);
        EXPECT_EQ(db.GetInt("progress002", -1, 0), 2);
    }
    SCOPED_TRACE("at open, the globals' page lost");
    OverwritePage(File(), RootPage(File(), "globals"));
    TPrefsDB db(true);
    EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"ann", "bob", "cy"}));
    EXPECT_EQ(db.GetCurrentUser(), 0);
    EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "ann");
    EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable1, saved");
}

// Names are written first, so every player's name sits on the entries' first leaf. Three players of
// 700 entries each (some 60 to a page): with that leaf lost, or the header stating another page
// size, or both, every player is kept (a lost name made anew, the current one still current) with
// every entry off the lost page, the damaged file kept aside and the player told once.
TEST_F(PrefsDB, ARecoveryKeepsEveryPlayer) {
    constexpr int kEntries = 700;
    auto value = [](int i) { return str::Printf("%03d:ring,brooch,pendant,tiara,locket", i); };
    {
        TPrefsDB db(true);
        db.SetString("fullscreen", "0", -1, false);
        for (int player = 0; player < 3; ++player)
            db.SetString("name", player == 0 ? "ann" : player == 1 ? "bob" : "cy", player, false);
        for (int player = 0; player < 3; ++player)
            for (int i = 0; i < kEntries; ++i)
                db.SetString(str::Printf("shoplist%03d", i), value(i), player, false);
        db.SetCurrentUser(1);
    }
    const std::string sound = ReadBytes(File());
    const std::uint32_t firstLeaf = LeafPages(sound, RootPage(File(), "user_entries")).front();
    const int onFirstLeaf = int(RowsOnPage(sound, firstLeaf)) - 3; // but the names
    const std::vector<std::string> made = {"Player 1", "Player 2", "Player 3"};
    struct Case {
        const char* name;
        bool firstLeafLost;
        std::uint32_t statedPageSize; // 0: as written; 1 stands for 65536
        std::vector<std::string> players;
    };
    const Case cases[] = {
        {"the entries' first leaf overwritten", true, 0, made},
        {"the header's page size set to 512", false, 512, {"ann", "bob", "cy"}},
        {"the header's page size set to 65536", false, 1, {"ann", "bob", "cy"}},
        {"both", true, 512, made},
    };
    const fs::path aside = m_folder / "prefsdb.dat.unreadable";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(aside);
        WriteBytes(File(), sound);
        if (c.firstLeafLost) OverwritePage(File(), firstLeaf);
        if (c.statedPageSize) {
            std::string file = ReadBytes(File());
            file.at(16) = char(c.statedPageSize >> 8);
            file.at(17) = char(c.statedPageSize & 0xff);
            WriteBytes(File(), file);
        }
        const std::string damaged = ReadBytes(File());
        {
            TPrefsDB db(true);
            EXPECT_EQ(PlayerNames(db), c.players);
            EXPECT_EQ(db.GetCurrentUser(), 1);
            int kept = 0;
            for (int player = 0; player < db.GetNumUsers(); ++player)
                for (int i = 0; i < kEntries; ++i)
                    kept += db.GetString(str::Printf("shoplist%03d", i), "", player) == value(i);
            EXPECT_EQ(kept, 3 * kEntries - (c.firstLeafLost ? onFirstLeaf : 0))
                << "every entry off the lost page";
            EXPECT_GE(kept, 3 * kEntries * 95 / 100);
            EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable, saved");
        }
        EXPECT_EQ(ReadBytes(aside), damaged) << "kept as it was";
        EXPECT_EQ(RawDb(File()).Text("PRAGMA integrity_check"), "ok");
        TPrefsDB db(true);
        EXPECT_EQ(PlayerNames(db), c.players) << "the made names are kept";
        EXPECT_EQ(db.GetCurrentUser(), 1);
        EXPECT_EQ(ToldOnce(db), "");
    }
}

// A made name is one no kept player has, and no two made names are alike.
TEST_F(PrefsDB, AMadeNameIsNoOtherPlayers) {
    {
        TPrefsDB db(true);
        db.SetString("name", "Player 2", 1, false);
        db.SetString("name", "Player 3", 3, false);
        db.SetCurrentUser(3);
    }
    // Players 0 and 2 have no name: a recovery gives them one.
    OverwritePage(File(), RootPage(File(), "globals"));
    TPrefsDB db(true);
    EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"Player 1", "Player 2", "Player 4", "Player 3"}));
    EXPECT_EQ(db.GetCurrentUser(), 0) << "the stored current player went with the globals";
}

// During a run, the current player whose name was not read in it stays current through a recovery,
// under a name made for her, and keeps what she does afterwards.
TEST_F(PrefsDB, TheCurrentPlayerStaysCurrentThoughHerNameWasNotRead) {
    MakePlayers({"ann", "bob"}, 3, 1);
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetCurrentUser(), 1);
        db.SetString("volume", "9", -1, true); // a commit: the pages are read afresh after it
        OverwritePage(File(), RootPage(File(), "user_entries"));
        db.SetInt("level", 4, -2, true); // meets the damaged page
        EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable, saved");
        EXPECT_EQ(db.GetCurrentUser(), 1);
        EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"Player 1", "Player 2"}));
        db.SetInt("stars_level1", 3, -2, true);
    }
    TPrefsDB db(true);
    EXPECT_EQ(db.GetCurrentUser(), 1);
    EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "Player 2");
    EXPECT_EQ(db.GetInt("level", 0, -2), 4) << "the write that met the damage";
    EXPECT_EQ(db.GetInt("stars_level1", 0, -2), 3) << "written after the recovery";
}

// Installations sharing the file (the game run from several program folders): with the
// installations' page lost, each comes back from their key index with every player of hers.
TEST_F(PrefsDB, ARecoveryKeepsThePlayersOfEveryInstallation) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> installations = {
        {"/opt/shop", {"ann", "bob"}},
        {"/home/ada/shop", {"cy", "dee", "eve"}},
        {"/media/usb/shop", {"fay"}}};
    for (const auto& [folder, names] : installations) {
        SetSetting("installkey", folder);
        MakePlayers(names, 20, int(names.size()) - 1);
    }
    OverwritePage(File(), RootPage(File(), "install"));
    const std::string damaged = ReadBytes(File());
    const fs::path aside = m_folder / "prefsdb.dat.unreadable";
    for (int round = 0; round < 2; ++round)
        for (const auto& [folder, names] : installations) {
            SCOPED_TRACE(std::string(folder) + (round ? ", the next run" : ""));
            SetSetting("installkey", folder);
            TPrefsDB db(true);
            EXPECT_EQ(PlayerNames(db), names);
            const int last = int(names.size()) - 1;
            EXPECT_EQ(db.GetCurrentUser(), last);
            EXPECT_EQ(db.GetInt("progress019", -1, last), 19);
            EXPECT_STREQ(db.GetString("fullscreen", "", -1).CStr(), "0");
            const bool first = round == 0 && folder == installations.front().first;
            EXPECT_EQ(ToldOnce(db), first ? "damaged, kept as prefsdb.dat.unreadable, saved" : "");
        }
    EXPECT_EQ(ReadBytes(aside), damaged);
    EXPECT_EQ(RawDb(File()).Int("SELECT count(*) FROM install"), 3);
}

// The page size is the one the pages read under: the header's, unless another size reads more of
// them, so that a header stating a wrong one (a power of two or not) reads every row still.
TEST(DatabasePageReader, PageSizeIsTheOneThePagesReadUnder) {
    auto rows = [](const std::string& file) {
        TDatabasePageReader pages(file);
        std::size_t count = 0;
        pages.ReadUnclaimedPages([&](TDatabasePageReader::TPageKind kind, auto& cells) {
            if (kind == TDatabasePageReader::TPageKind::kTableLeaf) count += cells.size();
        });
        return std::make_pair(pages.PageSize(), count);
    };
    auto made = [](std::uint32_t pageSize) {
        const fs::path path = fs::temp_directory_path() / ("page-size-" + std::to_string(getpid()) + ".dat");
        fs::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const std::string sql =
            "PRAGMA page_size=" + std::to_string(pageSize) +
            "; CREATE TABLE t(a TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
            "i + 1 FROM n WHERE i < 2000) INSERT INTO t SELECT printf('row %05d', i) FROM n";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        std::string file = ReadBytes(path);
        fs::remove(path);
        return file;
    };
    for (std::uint32_t written : {4096u, 512u}) {
        const std::string sound = made(written);
        const auto [size, count] = rows(sound);
        ASSERT_EQ(size, written);
        ASSERT_GE(count, 2000u) << "the fixture's rows, and the list of tables";
        for (std::uint32_t stated : {512u, 1024u, 4096u, 1u, 0u, 3u, 1000u}) {
            SCOPED_TRACE(std::to_string(written) + "-byte pages stated as " + std::to_string(stated));
            std::string file = sound;
            file.at(16) = char(stated >> 8);
            file.at(17) = char(stated & 0xff);
            EXPECT_EQ(rows(file), std::make_pair(written, count));
        }
    }
}

// However many files were kept before, none is overwritten: the next takes the first free name.
TEST_F(PrefsDB, AKeptFileIsNeverOverwritten) {
    for (int i = 0; i <= 100; ++i)
        WriteBytes(m_folder / ("prefsdb.dat.unreadable" + (i ? std::to_string(i) : "")), std::to_string(i));
    WriteBytes(m_folder / "prefsdb.dat.unreadable101-journal", "journal");
    WriteBytes(File(), "not a database");
    {
        TPrefsDB db(true);
        EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable102, saved");
    }
    for (int i = 0; i <= 100; ++i)
        ASSERT_EQ(ReadBytes(m_folder / ("prefsdb.dat.unreadable" + (i ? std::to_string(i) : ""))),
                  std::to_string(i));
    EXPECT_EQ(ReadBytes(m_folder / "prefsdb.dat.unreadable102"), "not a database");
}

// When nothing of the run can be saved the player is told so once, and the game goes on with what
// could be read, in memory; nothing half written is left, and the file on disk is not touched.
TEST_F(PrefsDB, NothingThatCanBeSavedIsToldOnce) {
    if (!ObeyFileModes().Holds()) GTEST_SKIP() << "the file modes cannot be made to count for root here";
    struct Case {
        const char* name;
        bool damaged;
        std::function<void()> prepare;
        std::function<void()> undo;
        rlim_t sizeLimit; // 0: none
        const char* told;
        std::vector<std::string> players;
    };
    const fs::perms folderMode = fs::status(m_folder).permissions();
    auto readOnlyFolder = [&] { fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec); };
    auto writableFolder = [&] { fs::permissions(m_folder, folderMode); };
    const Case cases[] = {
        {"a read-only file",
         false,
         [&] { fs::permissions(File(), fs::perms::owner_read); },
         [&] { fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write); },
         0,
         "unsaved, not saved",
         {"ann", "bob"}},
        {"a read-only folder",
         false,
         readOnlyFolder,
         writableFolder,
         0,
         "unsaved, not saved",
         {"ann", "bob"}},
        {"prefsdb.dat is a folder",
         false,
         [&] {
             fs::remove(File());
             fs::create_directory(File());
         },
         [&] { fs::remove(File()); },
         0,
         "unsaved, not saved",
         {}},
        {"no room for the new file",
         true,
         nullptr,
         nullptr,
         8192,
         "damaged, kept as prefsdb.dat.unreadable, not saved",
         {"ann", "bob"}},
        {"the damaged file cannot be moved aside",
         true,
         readOnlyFolder,
         writableFolder,
         0,
         "damaged, not saved",
         {"ann", "bob"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(File());
        fs::remove(m_folder / "prefsdb.dat.unreadable");
        MakePlayers({"ann", "bob"}, 300, 1);
        // A middle page of the entries lost, when damaged: the players' names are on the first.
        if (c.damaged)
            OverwritePage(File(), LeafPages(ReadBytes(File()), RootPage(File(), "user_entries"))[2]);
        if (c.prepare) c.prepare();
        const std::string before = fs::is_regular_file(File()) ? ReadBytes(File()) : std::string();
        {
            const ObeyFileModes obey;
            std::unique_ptr<FileSizeLimit> limit =
                c.sizeLimit ? std::make_unique<FileSizeLimit>(c.sizeLimit) : nullptr;
            TPrefsDB db(true);
            limit.reset();
            EXPECT_EQ(PlayerNames(db), c.players);
            db.SetString("level", "7", -2, true);
            EXPECT_STREQ(db.GetString("level", "", -2).CStr(), "7") << "kept for the run";
            const TPrefsStorage::TNotice notice = db.TakeUnreadableFileNotice();
            EXPECT_EQ(Told(notice), c.told);
            EXPECT_EQ(fs::path(notice.file), File());
            EXPECT_EQ(ToldOnce(db), "");
            db.SetString("level", "8", -2, true);
        }
        if (c.undo) c.undo();
        if (c.sizeLimit) {
            EXPECT_FALSE(fs::exists(File())) << "the new file that could not be written whole is gone";
            EXPECT_FALSE(fs::exists(m_folder / "prefsdb.dat-journal"));
            EXPECT_TRUE(fs::exists(m_folder / "prefsdb.dat.unreadable"));
        } else if (!before.empty()) {
            EXPECT_EQ(ReadBytes(File()), before) << "the file is as it was";
        }
    }
}

// Damage met by the run's last write, with no chance to tell the player, is told at the next start,
// once.
TEST_F(PrefsDB, DamageNotToldBeforeTheEndIsToldAtTheNextStart) {
    MakePlayers({"ann", "bob"}, 3, 1);
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString("name", "", -2).CStr(), "bob");
        db.SetString("volume", "9", -1, true); // a commit: the pages are read afresh after it
        OverwritePage(File(), RootPage(File(), "user_entries"));
        db.SetString("level", "4", -2, true);
        EXPECT_EQ(db.GetNumUsers(), 2);
    }
    {
        TPrefsDB db(true);
        EXPECT_EQ(ToldOnce(db), "damaged, kept as prefsdb.dat.unreadable, saved");
        EXPECT_EQ(PlayerNames(db), (std::vector<std::string>{"Player 1", "bob"}));
    }
    TPrefsDB db(true);
    EXPECT_EQ(ToldOnce(db), "");
}

// A writer killed at a random moment leaves every value it committed, and a sound file.
TEST_F(PrefsDB, KilledWriterLosesNothingCommitted) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        fs::remove(File());
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            TPrefsDB db(true);
            for (int i = 0;; ++i) {
                // Three values per commit: they must appear all together or not at all.
                db.SetInt(str::Printf("a%d", i), i, -1, false);
                db.SetInt(str::Printf("b%d", i), i, i % 3, false);
                db.SetInt("last", i, -1, true);
                if (write(report[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        close(report[1]);
        const int wanted = std::uniform_int_distribution<int>(0, 12)(random);
        int committed = -1, value;
        while (committed < wanted && read(report[0], &value, sizeof value) == sizeof value)
            committed = value;
        usleep(std::uniform_int_distribution<int>(0, 3000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(report[0], &value, sizeof value) == sizeof value)
            committed = value;
        close(report[0]);
        ASSERT_GE(committed, 0);

        {
            RawDb raw(File());
            EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
        }
        TPrefsDB db(true);
        const int last = db.GetInt("last", -1, -1);
        EXPECT_GE(last, committed);
        for (int i = 0; i <= last + 1; ++i) {
            const int expected = i <= last ? i : -1;
            ASSERT_EQ(db.GetInt(str::Printf("a%d", i), -1, -1), expected) << i;
            ASSERT_EQ(db.GetInt(str::Printf("b%d", i), -1, i % 3), expected) << i;
        }
    }
}
