// The upgrade shop as a player meets it in the driven program: level 4 opens paused behind the shop
// with the money of the venue's first three levels; two clicks buy items 5 and 8 into the bar; the
// shop's frame (carousel, budget and bar) matches the stored one; "Done" asks first, then closes the
// shop and lets the level run to its card, and past it until its first customers come in, with the
// two units in the bar. A second run with the replay flag plays the purchases and the closing back
// from the level's record. TS_UPDATE_FRAMES=1 rewrites the stored frame from this run.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"
#include "tests/support/FramePng.h"
#include "tests/support/TTestFolder.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
using TS50::support::FramePng;
using TS50::support::TTestFolder;

std::string Session(const char* mode) {
    return std::string("loading shown\n"
                       "level 4 opens paused behind the shop with 400 to spend, ") +
           mode +
           "\n"
           "bought item5 x1, item8 x1, 140 left\n"
           "shop captured\n"
           "done asks first\n"
           "the level's card shows\n"
           "the shop closed and the level ran until its first customers came in, the bar holds item5 x1, "
           "item8 x1, item13 x1\n"
           "carrying item 8, showcase 2 glows\n"
           "showcase 2 is being fitted, carrying -1, the bar holds item5 x1, item13 x1\n"
           "showcase 2 has 3 stands, all filled\n"
           "carrying item 5, the free chair glows\n"
           "the chair is raised to 1, the bar holds item13 x1\n"
           "carrying item 13, showcase 1 does not glow\n"
           "showcase 1 took the refill with every stand filled, carrying -1, the bar holds nothing\n"
           "quit asked\n"
           "exit 0\n";
}

TEST(UpgradeShopTest, LevelFourOpensBehindTheShopWhereTwoPurchasesAreMadeAndPlayedBack) {
    DrivenGame game(TS_SHOP_DRIVER, "upgrade-shop");
    const fs::path shop = game.File("shop.png"), replayed = game.File("replayed-shop.png");
    ASSERT_EQ(game.Run({{"TS_SHOP_FRAME", shop.string()}}), 0) << game.Report();
    EXPECT_EQ(game.Output(), Session("recording")) << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    EXPECT_TRUE(MatchesStoredFrame(shop, "upgrade-shop.png"));

    // Twelve clicks in the level's record: three icons, "Done", "Yes", the card's "Continue", and the
    // bar and the floor three times.
    const std::string record = TTestFolder::ReadText(game.UserFolder() / "record4.txt");
    size_t presses = 0;
    for (size_t at = record.find("mousedown"); at != std::string::npos; at = record.find("mousedown", at + 1))
        ++presses;
    EXPECT_EQ(presses, 12u) << record;

    ASSERT_EQ(game.Run({{"TS_SHOP_FRAME", replayed.string()}}, {"options=replay=1"}), 0) << game.Report();
    EXPECT_EQ(game.Output(), Session("replaying")) << game.Report();
    FramePng recorded, played;
    ASSERT_TRUE(recorded.Read(shop.string()) && played.Read(replayed.string()));
    // A played-back record shows the developer box "Playing Replay" at the top of the screen, over the
    // shop's budget: the replayed shop is the recorded one but for that box, which must show.
    const auto inReplayBox = [&recorded](size_t index) {
        const size_t x = index % recorded.width, y = index / recorded.width;
        return x >= 388 && x <= 634 && y >= 146 && y <= 214;
    };
    EXPECT_EQ(played.DifferenceFrom(recorded, inReplayBox), "");
    EXPECT_NE(played.DifferenceFrom(recorded), "") << "the replay showed no \"Playing Replay\" box";
}

} // namespace
