// The game as a player meets it: the driven program (the game's own start-up and callbacks) in the
// program folder, a user folder whose preferences file is damaged (the game says so once, and
// where it kept the file), one short session from naming the first player (after the
// quit question closed over the name field, which keeps the keyboard) to quitting through the menu
// (a press dragged onto "Yes" is no answer), the first player's name holding markup characters that
// show as typed; the main menu's frame against a stored one (but for
// the glitter, which moves),
// and the glitter seen to shine; afterwards the preferences database holds what the session made.
// TS_UPDATE_FRAMES=1 rewrites the stored frame from this run. And a start on a damaged file that
// still holds its players.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"
#include "tests/support/TTestFolder.h"

#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TDatabasePageReader.h"
#include "core/system/TPrefsDB.h"
#include "platform/posix/TPosixFileSystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {
using TS50::support::TTestFolder;

// The preferences as the driven program keeps them: its user folder, the program folder's key and
// installation.
void UseTheProgramsPreferences(const DrivenGame& game, const fs::path& program) {
    using namespace TS50;
    TPosixFileSystem::BindDefault();
    SetFolderRoots(game.UserFolder().c_str(), "", "");
    const fs::path programFolder = program.parent_path();
    const std::string settings = TTestFolder::ReadText(programFolder / "assets" / "settings.xml");
    std::smatch key;
    ASSERT_TRUE(std::regex_search(settings, key, std::regex("<encryptionkey>([^<]*)</encryptionkey>")));
    SetSetting("encryptionkey", key[1].str().c_str());
    SetSetting("installkey", (programFolder.string() + "/").c_str());
}

// Overwrites the root page of that table with noise, as a disk fault leaves it.
void OverwriteRootPage(const fs::path& file, const std::string& table) {
    std::string bytes = TTestFolder::ReadText(file);
    TS50::TDatabasePageReader pages(bytes);
    std::uint32_t root = 0;
    pages.ReadTree(1, false, [&](const TS50::TDatabasePageReader::TCell& cell) {
        if (cell.record.size() == 5 && cell.record[1].bytes == table)
            root = std::uint32_t(cell.record[3].integer);
    });
    ASSERT_GT(root, 1u) << table;
    for (std::size_t i = 0; i < pages.PageSize(); ++i)
        bytes[(root - 1) * pages.PageSize() + i] = char(i * 151 % 251);
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(GameTest, APlayerIsMadeTheShopLoadsAndTheMenuQuitsWithExitCodeZero) {
    DrivenGame game(TS_GAME_DRIVER, "game-session");
    const fs::path frame = game.File("menu-frame.png");
    const std::string damaged = "SQLite format 3\nbut the rest of the file is gone\n";
    const fs::path prefsFile = game.UserFolder() / "prefsdb.dat",
                   kept = game.UserFolder() / "prefsdb.dat.unreadable";
    fs::create_directories(game.UserFolder());
    std::ofstream(prefsFile, std::ios::binary) << damaged;
    ASSERT_EQ(game.Run({{"TS_GAME_FRAME", frame.string()}}), 0) << game.Report();

    EXPECT_EQ(game.Output(),
              "told: The saved players could not be read, so the shop starts afresh. The damaged "
              "file was kept as " +
                  kept.string() +
                  "\n"
                  "new player asked\n"
                  "quit asked over the name: Close the shop for today?\n"
                  "main menu greets: Welcome back, <Ada> \\o/.\n"
                  "captured\n"
                  "the glitter shines\n"
                  "quit asked by Escape\n"
                  "a press dragged onto yes leaves the question open\n"
                  "back in the menu\n"
                  "players: <Ada> \\o/\n"
                  "players: <Ada> \\o/, Bo; current 1\n"
                  "delete asked: Remove <Cy> and all of their progress?\n"
                  "players: <Ada> \\o/, Bo; current 1\n"
                  "current player: Welcome back, <Ada> \\o/.\n"
                  "venue map shown\n"
                  "loading shown\n"
                  "loading closed; general assets loaded: yes, then venue1\n"
                  "level 1 shown\n"
                  "quit asked\n"
                  "exit 0\n")
        << game.Report();
    // The one fault logged is the damaged file, kept aside.
    const std::string faults = game.LogFaults(),
                      keptLine = "ERROR: " + prefsFile.string() +
                                 " is not a readable preferences database; kept as " + kept.string() + "\n";
    EXPECT_TRUE(faults.ends_with(keptLine) && std::count(faults.begin(), faults.end(), '\n') == 1) << faults;
    EXPECT_EQ(TTestFolder::ReadText(kept), damaged);

    // The glitter over the game's name moves with time: its area is left out.
    EXPECT_TRUE(MatchesStoredFrame(frame, "main-menu.png",
                                   [](int x, int y) { return x >= 280 && x < 780 && y >= 50 && y < 290; }));

    // The database the session left, read as the program reads it.
    using namespace TS50;
    UseTheProgramsPreferences(game, TS_GAME_DRIVER);
    TPrefsDB prefs(false);
    ASSERT_EQ(prefs.GetNumUsers(), 2);
    EXPECT_EQ(prefs.GetCurrentUser(), 0);
    EXPECT_EQ(prefs.GetString("name", "", 0), str("<Ada> \\o/")) << "as typed";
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

// Two players, the second current, and the globals' page lost, which holds the current player: the
// first player kept becomes current, the menu greets her by name and her doors open.
TEST(GameTest, WithTheGlobalsPageLostTheFirstPlayerIsGreetedAndHerDoorsOpen) {
    using namespace TS50;
    DrivenGame game(TS_RECOVERY_DRIVER, "recovery");
    fs::create_directories(game.UserFolder());
    UseTheProgramsPreferences(game, TS_RECOVERY_DRIVER);
    {
        TPrefsDB prefs(true);
        for (const char* name : {"Ada", "Bo"}) {
            const int player = prefs.GetNumUsers();
            prefs.SetString("name", name, player, false);
            prefs.SetInt("started_venue1", 1, player, false);
            prefs.SetInt("unlocked_level1", 1, player, false);
        }
        for (int level = 1; level <= 3; ++level) {
            prefs.SetInt(str::Printf("unlocked_level%d", level), 1, 0, false);
            prefs.SetInt(str::Printf("stars_level%d", level), 3, 0, false);
        }
        prefs.SetCurrentUser(1);
    }
    const fs::path prefsFile = game.UserFolder() / "prefsdb.dat",
                   kept = game.UserFolder() / "prefsdb.dat.unreadable";
    OverwriteRootPage(prefsFile, "globals");
    const std::string damaged = TTestFolder::ReadText(prefsFile);

    ASSERT_EQ(game.Run(), 0) << game.Report();
    EXPECT_EQ(game.Output(),
              "told: Part of the saved players could not be read; the rest was kept. The damaged "
              "file was kept as " +
                  kept.string() +
                  "\n"
                  "main menu greets: Welcome back, Ada.\n"
                  "venue map shown: open 1 2 3, locked 4 5 6 7 8 9 10 11 12\n"
                  "loading shown\n"
                  "level 1 shown\n"
                  "quit asked\n"
                  "exit 0\n")
        << game.Report();
    const std::string faults = game.LogFaults();
    EXPECT_TRUE(faults.find(prefsFile.string() + " is damaged") != std::string::npos &&
                std::count(faults.begin(), faults.end(), '\n') == 1)
        << faults;
    EXPECT_EQ(TTestFolder::ReadText(kept), damaged);

    TPrefsDB prefs(false);
    EXPECT_EQ(prefs.GetCurrentUser(), 0);
    EXPECT_EQ(prefs.GetString("name", "", 1), str("Bo"));
}

} // namespace
