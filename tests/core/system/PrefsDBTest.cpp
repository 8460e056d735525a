#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "core/system/TPrefsDB.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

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
