// Customers are clicked where they are drawn: for each venue, the levels whose tables together are
// every table place of the venue are swept (ts_seat_sweep_driver): every look seated at every chair
// by a drag from her drawn figure to the drawn chair, her request bubble and patience hearts drawn
// beside her figure, nine tenths of them or more in sight and over nobody else (the other seated,
// customers waiting at every showcase, the assistant or the king, the shopkeeper at each of her
// places), her order and her checkout taken by a click on the middle of her drawn figure, her bag by
// a click on the drawn bag; the shopkeeper's feet never inside a table's drawn picture, and she
// serves each table and takes its bags from beside it. A sweep that finds nothing to sweep fails.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

class SeatSweepTest : public ::testing::TestWithParam<int> {};

TEST_P(SeatSweepTest, EveryLookAtEveryTableIsServedWhereSheIsDrawn) {
    const int venue = GetParam();
    DrivenGame cover(TS_SEAT_SWEEP_DRIVER, "seatsweep_cover" + std::to_string(venue));
    ASSERT_EQ(cover.Run({}, {"--cover=" + std::to_string(venue)}), 0) << cover.Report();
    std::istringstream levels(cover.Output());
    std::vector<std::string> swept;
    for (std::string level; std::getline(levels, level);)
        if (!level.empty()) swept.push_back(level);
    ASSERT_FALSE(swept.empty()) << "no level of venue " << venue << " has a table";
    for (const std::string& level : swept) {
        DrivenGame game(TS_SEAT_SWEEP_DRIVER, "seatsweep_level" + level);
        const int code = game.Run({}, {level});
        EXPECT_EQ(game.OutputLinesStartingWith("FAULT"), "") << "level " << level;
        EXPECT_EQ(code, 0) << "level " << level << "\n" << game.Report();
    }
}

// A day whose map places a showcase, the safe and the assistant but no table (tests/data/sweep):
// nobody can be seated, and the sweep says so rather than passing clean.
TEST(SeatSweepFixture, ALevelWithoutTablesFails) {
    DrivenGame game(TS_SEAT_SWEEP_DRIVER, "seatsweep_notables");
    EXPECT_EQ(game.Run({}, {"13", std::string("--level-files=") + TS_SWEEP_FIXTURES}), 1) << game.Report();
    EXPECT_EQ(game.OutputLinesStartingWith("FAULT"), "FAULT level 13: no table found, nobody can be seated\n")
        << game.Report();
}

INSTANTIATE_TEST_SUITE_P(Venue, SeatSweepTest, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Venue" + std::to_string(info.param);
                         });

} // namespace
