// The game as a player meets it: the driven program (the game's own start-up and callbacks) in the
// program folder, a fresh user folder, one short session from naming the first player to quitting
// through the menu; the main menu's frame against a stored one (but for the glitter, which moves),
// and the glitter seen to shine; afterwards the preferences
// database holds what the session made. TS_UPDATE_FRAMES=1 rewrites the stored frame from this run.
#include "support/TTestFolder.h"

#include <gtest/gtest.h>

#include "game/driver/FramePng.h"

#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TPrefsDB.h"
#include "platform/posix/TPosixFileSystem.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {
using TS50::support::TTestFolder;

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code error;
        fs::remove_all(m_home, error);
        fs::remove(m_frame, error);
        fs::create_directories(m_home / "run");
        fs::permissions(m_home / "run", fs::perms::owner_all, error);
    }

    fs::path UserFolder() const { return m_home / "data" / "Red Lark" / "lustrin_survey"; }

    // Runs the driven game to its end with standard output and error in files; answers its exit
    // code (-1000 when a signal ended it).
    int Run() {
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_home / "run").c_str(), 1);
        // The GL driver's own blocks are reported by the leak checker at exit; address and
        // undefined-behaviour checks stay on.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("TS_GAME_FRAME", m_frame.c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = TS_GAME_DRIVER;
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -2000;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }

    std::string Report() {
        return "output:\n" + TTestFolder::ReadText(m_output) + "errors:\n" + TTestFolder::ReadText(m_errors) +
               "log:\n" + TTestFolder::ReadText(UserFolder() / "logfile.txt");
    }

    // The main menu the first player saw, against the stored frame.
    void CompareMenuFrame() {
        const fs::path stored = fs::path(TS_SOURCE_DIR) / "tests" / "data" / "game" / "main-menu.png";
        FramePng frame;
        ASSERT_TRUE(frame.Read(m_frame.string())) << Report();
        if (const char* update = std::getenv("TS_UPDATE_FRAMES"); update && *update == '1') {
            fs::create_directories(stored.parent_path());
            fs::copy_file(m_frame, stored, fs::copy_options::overwrite_existing);
            GTEST_SKIP() << "stored frame rewritten: " << stored;
        }
        FramePng expected;
        ASSERT_TRUE(expected.Read(stored.string())) << "no stored frame; run with TS_UPDATE_FRAMES=1";
        // The glitter over the game's name moves with time: its area is left out.
        const auto glitter = [&](size_t i) {
            const size_t x = i % frame.width, y = i / frame.width;
            return x >= 280 && x < 780 && y >= 50 && y < 290;
        };
        EXPECT_EQ(frame.DifferenceFrom(expected, glitter), "") << "this run's frame: " << m_frame;
    }

    const fs::path m_home = TTestFolder::DataHome() / "game-session";
    const fs::path m_frame = TTestFolder::DataHome() / "menu-frame.png";
    const fs::path m_output = TTestFolder::DataHome() / "game-output.txt";
    const fs::path m_errors = TTestFolder::DataHome() / "game-errors.txt";
};

TEST_F(GameTest, APlayerIsMadeTheShopLoadsAndTheMenuQuitsWithExitCodeZero) {
    ASSERT_EQ(Run(), 0) << Report();

    EXPECT_EQ(TTestFolder::ReadText(m_output), "new player asked\n"
                                               "main menu greets: Welcome back, Ada.\n"
                                               "captured\n"
                                               "the glitter shines\n"
                                               "quit asked by Escape\n"
                                               "back in the menu\n"
                                               "players: Ada\n"
                                               "players: Ada, Bo; current 1\n"
                                               "delete asked: Remove Cy and all of their progress?\n"
                                               "players: Ada, Bo; current 1\n"
                                               "current player: Welcome back, Ada.\n"
                                               "loading shown\n"
                                               "loading closed; general assets loaded: yes\n"
                                               "quit asked\n"
                                               "exit 0\n")
        << Report();
    const std::string log = TTestFolder::ReadText(UserFolder() / "logfile.txt");
    for (const char* fault :
         {"Lua error", "Lua Error", "Failed to run script", "ERROR", "DX Error", "cannot be used"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << " in:\n" << log;

    CompareMenuFrame();

    // The database the session left, read as the program reads it: the program folder's key and
    // installation, the user folder the session used.
    using namespace TS50;
    TPosixFileSystem::BindDefault();
    SetFolderRoots(UserFolder().c_str(), "", "");
    const fs::path programFolder = fs::path(TS_GAME_DRIVER).parent_path();
    const std::string settings = TTestFolder::ReadText(programFolder / "assets" / "settings.xml");
    std::smatch key;
    ASSERT_TRUE(std::regex_search(settings, key, std::regex("<encryptionkey>([^<]*)</encryptionkey>")));
    SetSetting("encryptionkey", key[1].str().c_str());
    SetSetting("installkey", (programFolder.string() + "/").c_str());
    TPrefsDB prefs(false);
    ASSERT_EQ(prefs.GetNumUsers(), 2);
    EXPECT_EQ(prefs.GetCurrentUser(), 0);
    EXPECT_EQ(prefs.GetString("name", "", 0), str("Ada"));
    EXPECT_EQ(prefs.GetString("name", "", 1), str("Bo"));
    for (int player : {0, 1}) {
        SCOPED_TRACE("player " + std::to_string(player));
        EXPECT_EQ(prefs.GetString("soundlevel", "absent", player), str("750"));
        EXPECT_EQ(prefs.GetString("musiclevel", "absent", player), str("750"));
        EXPECT_EQ(prefs.GetString("soundoff", "absent", player), str("0"));
        EXPECT_EQ(prefs.GetString("unlocked_level1", "absent", player), str("1"));
        EXPECT_EQ(prefs.GetString("stars_level1", "absent", player), str("0"));
        EXPECT_EQ(prefs.GetString("started_venue1", "absent", player), str("1"));
    }
    // Written while nobody was current, then for Ada when Bo was made.
    EXPECT_EQ(prefs.GetString("setSystemCursor", "absent", TPrefsDB::kGlobals), str("0"));
    EXPECT_EQ(prefs.GetString("setSystemCursor", "absent", 0), str("0"));
}

} // namespace
