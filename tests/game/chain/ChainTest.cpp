// Levels played in a row as one player plays them: a fresh player opens level 1 through the venue
// map and goes on level after level, each playing its stored record (tests/records/level<L>.txt)
// back by the game itself, through the WIN cards' "Next Day", the towns, each new venue's map and,
// after level 60, the closing card. Every level must still win with what the earlier levels left
// (money, bought units, stars, the town's purchase), and the preferences keep what was played.
#include <gtest/gtest.h>

#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TPrefsDB.h"
#include "game/progress/Venue.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/game/driver/DrivenGame.h"
#include "tests/support/TTestFolder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {
using namespace TS50;
using TS50::support::TTestFolder;

// The records of levels 1 to last, where the game's replay looks for them.
void PlaceRecords(const DrivenGame& game, int last) {
    fs::create_directories(game.UserFolder());
    for (int level = 1; level <= last; ++level) {
        const std::string l = std::to_string(level);
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "tests" / "records" / ("level" + l + ".txt"),
                      game.UserFolder() / ("record" + l + ".txt"));
    }
}

// The driver's steps with the numbers that depend on the records' scores left open.
std::string Steps(const std::string& output) {
    std::string steps = std::regex_replace(output, std::regex("score \\d+ stars \\d"), "score S stars N");
    return std::regex_replace(steps, std::regex("(stars|spent|counter|then) \\d+"), "$1 n");
}

// A number the driver printed after `before` ("counter 7 then 5": "counter" and "then").
int NumberAfter(const std::string& output, const std::string& before) {
    std::smatch match;
    return std::regex_search(output, match, std::regex(before + " (-?\\d+)")) ? std::stoi(match[1]) : -1;
}

// The player's preferences the game left in a user folder, read as the next start reads them.
std::unique_ptr<TPrefsDB> ReadPrefs(const fs::path& userFolder) {
    TPosixFileSystem::BindDefault();
    SetFolderRoots(userFolder.c_str(), "", "");
    const fs::path programFolder = fs::path(TS_CHAIN_DRIVER).parent_path();
    const std::string settings = TTestFolder::ReadText(programFolder / "assets" / "settings.xml");
    std::smatch key;
    if (!std::regex_search(settings, key, std::regex("<encryptionkey>([^<]*)</encryptionkey>")))
        return nullptr;
    SetSetting("encryptionkey", key[1].str().c_str());
    SetSetting("installkey", (programFolder.string() + "/").c_str());
    return std::make_unique<TPrefsDB>(false);
}

// Level 3 won, its town's purchase made and level 4 opened, then the quit.
const std::string kThirdLevelThroughTheTown = "level 3 shown\n"
                                              "level 3 win score S stars N\n"
                                              "town shown after level 3, stars n\n"
                                              "bought: shop list 0,2, stars spent n, counter n then n\n"
                                              "the town's continue leads to goGame\n"
                                              "level 4 shown\n"
                                              "quit asked\n"
                                              "exit 0\n";

int LevelInt(TPrefsDB& prefs, const char* key, int level) {
    return prefs.GetInt((key + std::to_string(level)).c_str(), -1, 0);
}

TEST(Chain, LevelsOneToThreeOpenTheTownWhosePurchaseCarriesIntoLevelFourAndItsDoor) {
    DrivenGame game(TS_CHAIN_DRIVER, "chain-town");
    PlaceRecords(game, 3);
    ASSERT_EQ(game.Run({{"TS_CHAIN_LAST", "3"}}, {"options=replay=1"}), 0) << game.Report();
    const std::string played = game.Output();
    EXPECT_EQ(game.LogFaults(), "");
    EXPECT_EQ(Steps(played), "venue map shown, venue 1: open 1, locked 2 3 4 5 6 7 8 9 10 11 12\n"
                             "level 1 shown\n"
                             "level 1 win score S stars N\n"
                             "level 2 shown\n"
                             "level 2 win score S stars N\n" +
                                 kThirdLevelThroughTheTown)
        << game.Report();

    // The next start: "Play" opens the map with the fourth door open.
    ASSERT_EQ(game.Run({{"TS_CHAIN_LAST", "0"}}, {"options=replay=1"}), 0) << game.Report();
    EXPECT_EQ(game.Output(), "venue map shown, venue 1: open 1 2 3 4, locked 5 6 7 8 9 10 11 12\n"
                             "quit asked\n"
                             "exit 0\n")
        << game.Report();

    const std::unique_ptr<TPrefsDB> prefs = ReadPrefs(game.UserFolder());
    ASSERT_TRUE(prefs);
    int stars = 0;
    for (int level = 1; level <= 3; ++level)
        stars += LevelInt(*prefs, "stars_level", level);
    const int spent = prefs->GetInt("spent_stars", -1, 0);
    EXPECT_EQ(prefs->GetString("mtstruct_shoplist_venue1", "", 0), str("0,2"));
    EXPECT_EQ(spent, 2) << "the first item's price";
    // The counter showed every star won, then what the purchase left.
    EXPECT_EQ(NumberAfter(played, "town shown after level 3, stars"), stars);
    EXPECT_EQ(NumberAfter(played, "counter"), stars);
    EXPECT_EQ(NumberAfter(played, "then"), stars - spent);
    EXPECT_EQ(LevelInt(*prefs, "unlocked_level", 4), 1);
    EXPECT_NE(LevelInt(*prefs, "unlocked_level", 5), 1);
}

TEST(Chain, AVenuesLastTownOpensTheNextVenuesMapAtItsFirstDoor) {
    // Level 12 as its record was made: levels 1 to 11 open, each with a score of 150.
    DrivenGame game(TS_CHAIN_DRIVER, "chain-venue");
    fs::create_directories(game.UserFolder());
    fs::copy_file(fs::path(TS_SOURCE_DIR) / "tests" / "records" / "level12.txt",
                  game.UserFolder() / "record12.txt");
    ASSERT_EQ(game.Run({{"TS_CHAIN_FIRST", "12"}, {"TS_CHAIN_PRIOR_SCORE", "150"}, {"TS_CHAIN_LAST", "12"}},
                       {"options=replay=1"}),
              0)
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    // Straight from the town the new venue's first door is open and the others are locked.
    EXPECT_EQ(Steps(game.Output()),
              "venue map shown, venue 1: open 1 2 3 4 5 6 7 8 9 10 11 12, locked \n"
              "level 12 shown\n"
              "level 12 win score S stars N\n"
              "town shown after level 12, stars n\n"
              "the town's continue leads to goGameNextVenue\n"
              "venue map shown, venue 2: open 13, locked 14 15 16 17 18 19 20 21 22 23 24\n"
              "quit asked\n"
              "exit 0\n")
        << game.Report();
}

// The first town's lesson read slowly: each note is acted on 20 s of game time after it appears.
// Level 3 plays its record from a player with levels 1 and 2 open.
TEST(LessonPace, TheFirstTownsLessonReadSlowlyEndsWithItsPurchase) {
    DrivenGame game(TS_CHAIN_DRIVER, "chain-town-slow");
    fs::create_directories(game.UserFolder());
    fs::copy_file(fs::path(TS_SOURCE_DIR) / "tests" / "records" / "level3.txt",
                  game.UserFolder() / "record3.txt");
    ASSERT_EQ(game.Run({{"TS_CHAIN_FIRST", "3"},
                        {"TS_CHAIN_PRIOR_SCORE", "1"},
                        {"TS_CHAIN_LAST", "3"},
                        {"TS_LESSON_PACE", "20"}},
                       {"options=replay=1"}),
              0)
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    EXPECT_EQ(Steps(game.Output()), "venue map shown, venue 1: open 1 2 3, locked 4 5 6 7 8 9 10 11 12\n" +
                                        kThirdLevelThroughTheTown)
        << game.Report();
}

// What the player should see, step by step, with the scores and stars left open.
std::string CampaignSteps() {
    std::string steps;
    for (int level = 1; level <= kLastLevel; ++level) {
        const std::string l = std::to_string(level);
        if (OpensVenue(level)) {
            // Each venue's map as it is first shown: its first door open, the rest locked.
            steps +=
                "venue map shown, venue " + std::to_string(VenueOfLevel(level)) + ": open " + l + ", locked";
            for (int locked = level + 1; locked < level + kLevelsPerVenue; ++locked)
                steps += " " + std::to_string(locked);
            steps += "\n";
        }
        steps += "level " + l + " shown\nlevel " + l + " win score S stars N\n";
        if (level % kLevelsBetweenTowns != 0) continue;
        steps += "town shown after level " + l + ", stars n\n";
        if (level == 3) steps += "bought: shop list 0,2, stars spent n, counter n then n\n";
        steps += "the town's continue leads to " +
                 std::string(level == kLastLevel            ? "goEndGameScreen"
                             : level % kLevelsPerVenue == 0 ? "goGameNextVenue"
                                                            : "goGame") +
                 "\n";
    }
    return steps + "closing card shown\nquit asked\nexit 0\n";
}

TEST(Campaign, AFreshPlayerReplaysEveryLevelInOrderToTheClosingCard) {
    DrivenGame game(TS_CHAIN_DRIVER, "campaign");
    PlaceRecords(game, kLastLevel);
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = game.Run({}, {"options=replay=1"});
    std::printf("the campaign took %lld s\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                        .count()));
    const std::string output = game.Output();
    ASSERT_EQ(exitCode, 0) << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    EXPECT_EQ(Steps(output), CampaignSteps()) << output;

    const std::unique_ptr<TPrefsDB> prefs = ReadPrefs(game.UserFolder());
    ASSERT_TRUE(prefs);
    // The sixth "venue", started by the last town, stands for the game's end.
    for (int venue = kVelvetParlour; venue <= kVenueCount + 1; ++venue)
        EXPECT_EQ(LevelInt(*prefs, "started_venue", venue), 1) << "venue " << venue;
    for (int level = 1; level <= kLastLevel; ++level) {
        EXPECT_EQ(LevelInt(*prefs, "unlocked_level", level), 1) << "level " << level;
        EXPECT_GE(LevelInt(*prefs, "stars_level", level), 1) << "level " << level;
    }
}

} // namespace
