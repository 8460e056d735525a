// Customers wait in view: for each venue, every level's customers waiting at every showcase, as
// many as the level sends there at once and of every look, have their heads looked at where they
// are drawn (ts_waiting_sweep_driver), with the showcases as the maps give them and grown as the
// level's upgrade shop can grow them, and no showcase drawn over one of them may hide more than a
// rim of her head; nor may a showcase, or a customer waiting at one, hide the shopkeeper wherever
// she stands to serve (a showcase, the safe, the assistant, a table's customers or its bags).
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

// A day with the upgrade shop (tests/data/sweep/grown): grown to three stands as the shop can grow it,
// the earrings' showcase hides the head of the third of the three waiting at the necklaces, in every
// look; and the bracelets' showcase, standing lower than the platform's row, hides the shopkeeper
// as she walks on and off its stand point, with two stands and with three.
TEST(WaitingSweepFixture, AGrownShowcaseOverARowAndOneOverTheShopkeeperFail) {
    DrivenGame game(TS_WAITING_SWEEP_DRIVER, "waitingsweep_grown");
    EXPECT_EQ(game.Run({}, {"4", std::string("--level-files=") + TS_SWEEP_FIXTURES + "/grown"}), 1)
        << game.Report();
    const std::string faults = std::regex_replace(
        game.OutputLinesStartingWith("FAULT"),
        std::regex(
            R"(: \d+ of the \d+ pixels of her (head|figure) \S+ are hidden by (showcase \d+ at \S+) at \S+)"),
        ": her $1 hidden by $2");
    const std::string head =
        ": the third waiting at showcase 1 (334,275): her head hidden by showcase 3 at (496,260)\n";
    const std::string shopkeeper =
        " the shopkeeper walking on and off her stand point at showcase 2 (800,260): "
        "her figure hidden by showcase 2 at (860,268)\n";
    EXPECT_EQ(faults, "FAULT level 4" + shopkeeper + "FAULT level 4 (3 stands) look 0" + head +
                          "FAULT level 4 (3 stands) look 1" + head + "FAULT level 4 (3 stands) look 2" +
                          head + "FAULT level 4 (3 stands)" + shopkeeper)
        << game.Report();
}

// A day whose table for two is served from among those waiting at the middle showcase on the back
// wall (tests/data/sweep/serving): the sweep finds the shopkeeper serving the table and taking its
// bags hidden behind the waiting customers, in every look, and nowhere else.
TEST(WaitingSweepFixture, ACustomerWaitingOverTheShopkeeperServingATableFails) {
    DrivenGame game(TS_WAITING_SWEEP_DRIVER, "waitingsweep_serving");
    EXPECT_EQ(game.Run({}, {"13", std::string("--level-files=") + TS_SWEEP_FIXTURES + "/serving"}), 1)
        << game.Report();
    const std::string faults = std::regex_replace(
        game.OutputLinesStartingWith("FAULT"),
        std::regex(R"(: \d+ of the \d+ pixels of her figure \S+ are hidden by (.+) at \S+)"),
        ": hidden by $1");
    const std::string hidden =
        " at the table of 2 at (680,202) (600,208): hidden by the customers waiting at showcase 1\n";
    std::string expected;
    for (const char* look : {"0", "1", "2"})
        for (const char* what : {"the customers", "the bags"})
            expected +=
                std::string("FAULT level 13 look ") + look + ": the shopkeeper serving " + what + hidden;
    EXPECT_EQ(faults, expected) << game.Report();
}

INSTANTIATE_TEST_SUITE_P(Venue, WaitingSweepTest, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Venue" + std::to_string(info.param);
                         });

} // namespace
