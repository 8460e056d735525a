// Every level opens on its intro card as the game ships it: for each venue, a new player with the
// venue's doors open opens each of its twelve levels through its door on the venue map, closes the
// upgrade shop or skips the lesson that comes first, and sees the card (ts_card_driver): whole,
// centred on the screen, with the level's own picture on it and no other level's.
#include <gtest/gtest.h>

#include "game/progress/Venue.h"
#include "tests/game/driver/DrivenGame.h"

#include <string>

using namespace TS50;

// The ctests are registered a venue (CMakeLists.txt): one for each venue of the campaign.
static_assert(TS_CARD_VENUES == kVenueCount,
              "tests/game/cards/CMakeLists.txt registers a ctest for each venue");

namespace {

class IntroCardTest : public ::testing::TestWithParam<int> {};

TEST_P(IntroCardTest, EveryLevelOpensOnItsCardWholeAndCentred) {
    const int venue = GetParam();
    const int first = FirstLevelOfVenue(venue), last = FirstLevelOfVenue(venue + 1) - 1;
    DrivenGame game(TS_CARD_DRIVER, "cards_venue" + std::to_string(venue));
    const int code = game.Run({{"TS_CARD_FIRST", std::to_string(first)},
                               {"TS_CARD_LAST", std::to_string(last)},
                               {"TS_CARD_FAULT_FRAMES", game.Home().string()}},
                              {"options=cheat=1"});
    const std::string output = game.Output();
    EXPECT_EQ(game.OutputLinesStartingWith("FAULT"), "") << "frames of the faults in " << game.Home();
    EXPECT_EQ(code, 0) << game.Report();
    for (int level = first; level <= last; ++level)
        EXPECT_NE(output.find("level " + std::to_string(level) + " card seen"), std::string::npos)
            << "level " << level;
    EXPECT_EQ(game.LogFaults(), "");
}

INSTANTIATE_TEST_SUITE_P(Venue, IntroCardTest, ::testing::Range(1, kVenueCount + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Venue" + std::to_string(info.param);
                         });

} // namespace
