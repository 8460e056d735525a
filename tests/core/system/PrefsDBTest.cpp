#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "core/system/TPrefsDB.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

TEST_F(PrefsDB, UnreadableFileIsKeptAside) {
    { std::ofstream(File()) << "this is not a database, but it is somebody's data\n"; }
    fs::path aside = m_folder / "prefsdb.dat.unreadable";
    {
        TPrefsDB db(true);
        db.SetString("volume", "5", -1, true);
        EXPECT_EQ(fs::path(db.GetUnreadableFileKept().CStr()), aside) << "the game tells the player where";
    }
    ASSERT_TRUE(fs::exists(aside));
    std::ifstream in(aside);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "this is not a database, but it is somebody's data");
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString("volume", "", -1).CStr(), "5");
    EXPECT_TRUE(db.GetUnreadableFileKept().IsEmpty());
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
        {"players' entries page overwritten", 3, "user_entries", kOnlyPage, nullptr, {}, -1},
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
        auto rootPage = [&](const char* name) {
            return std::uint32_t(RawDb(File()).Int(
                (std::string("SELECT rootpage FROM sqlite_master WHERE name = '") + name + "'").c_str()));
        };
        const std::vector<std::uint32_t> leaves = LeafPages(sound, rootPage(c.table));
        ASSERT_EQ(leaves.size() > 2, c.damage == kMiddlePage) << "the fixture's shape";
        const std::uint32_t page = leaves[leaves.size() / 2];
        const int lost = c.damage == kMiddlePage ? int(RowsOnPage(sound, page)) : 0;
        if (c.alsoIndex) OverwritePage(File(), rootPage(c.alsoIndex));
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
            const str told = db.TakeUnreadableFileNotice();
            EXPECT_TRUE(db.TakeUnreadableFileNotice().IsEmpty()) << "told once";
            if (c.damage == kNone) {
                EXPECT_TRUE(told.IsEmpty());
            } else {
                EXPECT_EQ(fs::path(told.CStr()), aside);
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
        EXPECT_TRUE(db.TakeUnreadableFileNotice().IsEmpty());
        EXPECT_FALSE(fs::exists(m_folder / "prefsdb.dat.unreadable1"));
    }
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
        OverwritePage(File(),
                      RawDb(File()).Int("SELECT rootpage FROM sqlite_master WHERE name = 'user_entries'"));
        db.SetString("sound", "5", -1, false); // not committed yet, on a sound page
        db.SetString("level", "4", -2, true);  // meets the damaged page
        EXPECT_EQ(fs::path(db.TakeUnreadableFileNotice().CStr()), aside);
        EXPECT_TRUE(db.TakeUnreadableFileNotice().IsEmpty()) << "told once";
        EXPECT_TRUE(fs::exists(aside));
        EXPECT_STREQ(db.GetString("level", "", -2).CStr(), "4");
    }
    EXPECT_EQ(RawDb(File()).Text("PRAGMA integrity_check"), "ok");
    TPrefsDB db(true);
    EXPECT_TRUE(db.GetUnreadableFileKept().IsEmpty());
    EXPECT_STREQ(db.GetString("level", "", 1).CStr(), "4") << "the write that met the damage";
    EXPECT_STREQ(db.GetString("name", "", 1).CStr(), "bob") << "held by the current player's cache";
    EXPECT_STREQ(db.GetString("sound", "", -1).CStr(), "5") << "uncommitted before the damage";
    EXPECT_STREQ(db.GetString("volume", "", -1).CStr(), "9");
    // The players keep their places; of ann nothing could be read.
    EXPECT_EQ(db.GetNumUsers(), 2);
    EXPECT_EQ(db.GetCurrentUser(), 1);
    EXPECT_STREQ(db.GetString("name", "-", 0).CStr(), "-");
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
