// Customers wait in view: for each venue, every level's customers waiting at every showcase, as
// many as the level sends there at once and of every look, have their heads looked at where they
// are drawn (ts_waiting_sweep_driver), and no showcase drawn over one of them may hide more than a
// rim of her head.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"

#include <regex>
#include <string>

namespace {

class WaitingSweepTest : public ::testing::TestWithParam<int> {};

TEST_P(WaitingSweepTest, EveryWaitingCustomersHeadShowsOverTheShowcases) {
    const int venue = GetParam();
    DrivenGame game(TS_WAITING_SWEEP_DRIVER, "waitingsweep_venue" + std::to_string(venue));
    const int code = game.Run({}, {"--venue=" + std::to_string(venue)});
    EXPECT_EQ(game.OutputLinesStartingWith("FAULT"), "") << "venue " << venue;
    EXPECT_EQ(code, 0) << "venue " << venue << "\n" << game.Report();
}

// A day whose second showcase stands where the pair waiting at the first one stand
// (tests/data/sweep/waiting): the sweep finds the second of the pair's head hidden, in every look.
TEST(WaitingSweepFixture, AShowcaseInAWaitingRowFails) {
    DrivenGame game(TS_WAITING_SWEEP_DRIVER, "waitingsweep_fixture");
    EXPECT_EQ(game.Run({}, {"13", std::string("--level-files=") + TS_SWEEP_FIXTURES + "/waiting"}), 1)
        << game.Report();
    // Her head's place and the number of pixels hidden are left out; which showcase hides it is not.
    const std::string faults = std::regex_replace(
        game.OutputLinesStartingWith("FAULT"),
        std::regex(R"(: \d+ of the \d+ pixels of her head \S+ are hidden by (showcase \d+ at \S+) at \S+)"),
        ": hidden by $1");
    const std::string hidden =
        "the second waiting at showcase 1 (295,221): hidden by showcase 2 at (380,206)\n";
    EXPECT_EQ(faults, "FAULT level 13 look 0: " + hidden + "FAULT level 13 look 1: " + hidden +
                          "FAULT level 13 look 2: " + hidden)
        << game.Report();
}

INSTANTIATE_TEST_SUITE_P(Venue, WaitingSweepTest, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Venue" + std::to_string(info.param);
                         });

} // namespace
