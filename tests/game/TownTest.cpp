// The venue map and the town as a player meets them, with the developer's instant win standing in
// for a won level: the driven program names a player with levels 1 to 3 open and seven stars,
// presses "Play", reads the map's doors, opens level 1 through its door, wins it with F7, buys the
// ring with its first stone in the town and continues. The map and the town, before and after the
// purchase, match the stored frames; the preferences keep the purchase. TS_UPDATE_FRAMES=1 rewrites
// the stored frames from this run. The venue map's right arrow, pressed again and again where the
// pointer rests, leads from venue to venue on every press.
#include <gtest/gtest.h>

#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TPrefsDB.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/game/driver/DrivenGame.h"
#include "tests/support/TTestFolder.h"

#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {
using namespace TS50;
using TS50::support::TTestFolder;

TEST(TownTest, PlayOpensTheVenueMapAndTheInstantWinOpensTheTownWhereARingIsBought) {
    DrivenGame game(TS_TOWN_DRIVER, "town");
    const fs::path map = game.File("map.png"), choosing = game.File("choosing.png"),
                   bought = game.File("bought.png");
    ASSERT_EQ(game.Run({{"TS_TOWN_FRAME_MAP", map.string()},
                        {"TS_TOWN_FRAME_CHOOSING", choosing.string()},
                        {"TS_TOWN_FRAME_BOUGHT", bought.string()}},
                       {"options=cheat=1"}),
              0)
        << game.Report();
    EXPECT_EQ(game.Output(),
              "venue map shown, venue 1: open 1 2 3, locked 4 5 6 7 8 9 10 11 12; level 3 chosen\n"
              "map captured\n"
              "loading shown\n"
              "level 1 shown\n"
              "town shown; stars 7\n"
              "the ring's stones shown\n"
              "choosing captured\n"
              "asked to buy\n"
              "bought: shop list 0,2, stars spent 2, counter 5\n"
              "bought captured\n"
              "continue leads to goGame\n"
              "level 1 shown again\n"
              "quit asked\n"
              "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    EXPECT_TRUE(MatchesStoredFrame(map, "venue1-map.png"));
    EXPECT_TRUE(MatchesStoredFrame(choosing, "town-choosing.png"));
    EXPECT_TRUE(MatchesStoredFrame(bought, "town-bought.png"));

    // What the purchase left in the player's progress, read as the next start reads it.
    TPosixFileSystem::BindDefault();
    SetFolderRoots(game.UserFolder().c_str(), "", "");
    const fs::path programFolder = fs::path(TS_TOWN_DRIVER).parent_path();
    const std::string settings = TTestFolder::ReadText(programFolder / "assets" / "settings.xml");
    std::smatch key;
    ASSERT_TRUE(std::regex_search(settings, key, std::regex("<encryptionkey>([^<]*)</encryptionkey>")));
    SetSetting("encryptionkey", key[1].str().c_str());
    SetSetting("installkey", (programFolder.string() + "/").c_str());
    TPrefsDB prefs(false);
    EXPECT_EQ(prefs.GetString("mtstruct_shoplist_venue1", "", 0), str("0,2"));
    EXPECT_EQ(prefs.GetInt("spent_stars", 0, 0), 2);
}

// The map and its arrows are made anew for each venue: each new arrow under the still pointer takes
// the next press.
TEST(TownTest, TheRightArrowPressedWithoutMovingThePointerLeadsOnEveryTime) {
    DrivenGame game(TS_VENUEMAP_DRIVER, "venuemap");
    ASSERT_EQ(game.Run(), 0) << game.Report();
    EXPECT_EQ(game.Output(), "venue map shown, venue 1\n"
                             "the pointer rests on the right arrow\n"
                             "press 1 on the right arrow\n"
                             "venue map shown, venue 2\n"
                             "press 2 on the right arrow\n"
                             "venue map shown, venue 3\n"
                             "press 3 on the right arrow\n"
                             "venue map shown, venue 4\n"
                             "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
}

} // namespace
