// The walk grid's search: a table of small grids and the path each search must give, the counted
// blocks, the fourth venue's fixed edits and cells off the grid.
#include "game/floor/KAStart.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace TS50;

namespace {

using Path = std::vector<TVec2>;

// Turns a path into text so that a failed comparison prints both walks in full. No cells gives the
// word "empty", which keeps that result distinct from a path holding one cell.
std::string Show(const Path& path) {
    std::string text;
    for (const TVec2& cell : path)
        text += "(" + std::to_string(int(cell.x)) + "," + std::to_string(int(cell.y)) + ")";
    return text.empty() ? "empty" : text;
}

// One row of the table: each cell in blocked is blocked once, then a search runs in the given
// venue and its path is compared in the form Show writes. The text in what only names the row when
// it fails.
struct Case {
    const char* what;
    std::vector<TVec2> blocked;
    TVec2 from, to;
    int venue;
    const char* path;
};

// The rows separate two kinds of failure. A blocked goal, or a start or goal off the grid, gives
// no path at all; a free goal that cannot be reached gives the goal alone. A path of one cell
// therefore does not prove that the start was the goal. A blocked start is allowed, unless it is
// also the goal, because the goal is tested first.
TEST(PathSearchTest, SearchesGiveThePathsOfTheirRules) {
    const Case cases[] = {
        {"a straight run", {}, {5, 5}, {8, 5}, 0, "(5,5)(6,5)(7,5)(8,5)"},
        {"start and goal in one free cell", {}, {5, 5}, {5, 5}, 0, "(5,5)"},
        {"the goal test comes before the start test", {{5, 5}}, {5, 5}, {5, 5}, 0, "empty"},
        {"no corner is cut", {{6, 5}}, {5, 5}, {6, 6}, 0, "(5,5)(5,6)(6,6)"},
        {"a blocked goal", {{8, 5}}, {5, 5}, {8, 5}, 0, "empty"},
        {"row 0 is never entered", {}, {5, 5}, {7, 0}, 0, "(7,0)"},
        {"nor is column 0", {}, {5, 5}, {0, 9}, 0, "(0,9)"},
        {"a walled-in goal gives the goal alone",
         {{9, 4}, {10, 4}, {11, 4}, {9, 5}, {11, 5}, {9, 6}, {10, 6}, {11, 6}},
         {5, 5},
         {10, 5},
         0,
         "(10,5)"},
        {"fractions are truncated", {}, {2.9f, 3.1f}, {4.5f, 3.9f}, 0, "(2,3)(3,3)(4,3)"},
        {"a blocked start is left", {{5, 5}}, {5, 5}, {7, 5}, 0, "(5,5)(6,5)(7,5)"},
        {"the fourth venue frees row 8 from 6 to 15 and a goal at (4, 8)",
         {{4, 8}, {6, 8}, {7, 8}, {8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 8}, {13, 8}, {14, 8}, {15, 8}},
         {16, 8},
         {4, 8},
         4,
         "(16,8)(15,8)(14,8)(13,8)(12,8)(11,8)(10,8)(9,8)(8,8)(7,8)(6,8)(5,8)(4,8)"},
        {"other venues keep them blocked", {{4, 8}}, {16, 8}, {4, 8}, 1, "empty"},
        {"the fourth venue closes (14, 21) to (14, 23)",
         {},
         {13, 22},
         {15, 22},
         4,
         "(13,22)(13,21)(13,20)(14,20)(15,20)(15,21)(15,22)"},
        {"a start off the grid", {}, {-3, 5}, {5, 5}, 0, "empty"},
        {"a goal off the grid", {}, {5, 5}, {40, 5}, 0, "empty"},
    };
    for (const Case& c : cases) {
        // Blocks and the fourth venue's edits stay on a grid, so each row needs a new one.
        KAStart grid(TVec2(35, 35));
        for (const TVec2& cell : c.blocked)
            grid.BlockCells(cell, cell);
        EXPECT_EQ(Show(grid.Search(c.from, c.to, c.venue)), c.path) << c.what;
    }
}

TEST(PathSearchTest, BlocksAreCounted) {
    KAStart grid(TVec2(35, 35));
    grid.BlockCells(TVec2(3, 3), TVec2(4, 4));
    grid.BlockCells(TVec2(4, 4), TVec2(4, 4));
    // Cell (3, 3) goes from 1 to 0 and becomes free, while (4, 4) goes from 2 to 1 and stays
    // blocked. Overlapping objects can so be removed in either order.
    grid.UnblockCells(TVec2(3, 3), TVec2(4, 4));
    EXPECT_FALSE(grid.IsBlocked(3, 3));
    EXPECT_TRUE(grid.IsBlocked(4, 4)) << "two blocks and one release";
    grid.UnblockCells(TVec2(4, 4), TVec2(4, 4));
    EXPECT_FALSE(grid.IsBlocked(4, 4));
    // If the count fell to -1 here, the next block would only bring it back to 0 and leave the
    // cell free.
    grid.UnblockCells(TVec2(4, 4), TVec2(4, 4));
    EXPECT_EQ(grid.GetNode(4, 4)->blockCount, 0) << "releasing a free cell leaves it free";

    // Corners off the grid block only the cells on it, and never reach past its memory.
    grid.BlockCells(TVec2(33, -2), TVec2(36, 0));
    EXPECT_TRUE(grid.IsBlocked(33, 0));
    EXPECT_TRUE(grid.IsBlocked(34, 0));
    // Columns 35 and 36 of the rectangle are dropped, not moved onto the edge; otherwise column 34
    // would be counted more than once.
    EXPECT_EQ(grid.GetNode(34, 0)->blockCount, 1);
    grid.UnblockCells(TVec2(-1e9f, -1e9f), TVec2(1e9f, 0));
    EXPECT_FALSE(grid.IsBlocked(34, 0));
    EXPECT_TRUE(grid.IsBlocked(-1, 5)) << "outside the grid counts as blocked";
    EXPECT_TRUE(grid.IsBlocked(35, 5));
}

// IsBlocked follows a cell's state, which the edits can change without touching its count. The
// edits are tied to the first search whatever its venue: a first search in venue 1 uses up the
// chance, so venue 4 later changes nothing. The short searches at (2, 2) serve only to trigger
// this.
TEST(PathSearchTest, TheFourthVenuesEditsBelongToTheFirstSearchOnAGrid) {
    KAStart first(TVec2(35, 35));
    first.BlockCells(TVec2(10, 8), TVec2(10, 8));
    first.Search(TVec2(2, 2), TVec2(3, 2), 4);
    EXPECT_FALSE(first.IsBlocked(10, 8));
    EXPECT_EQ(first.GetNode(10, 8)->blockCount, 1) << "states change, counts do not";
    EXPECT_TRUE(first.IsBlocked(30, 15));

    KAStart later(TVec2(35, 35));
    later.Search(TVec2(2, 2), TVec2(3, 2), 1);
    later.BlockCells(TVec2(10, 8), TVec2(10, 8));
    later.Search(TVec2(2, 2), TVec2(3, 2), 4);
    EXPECT_TRUE(later.IsBlocked(10, 8)) << "the first search ran in another venue";
    EXPECT_FALSE(later.IsBlocked(30, 15));
}

TEST(PathSearchTest, TheVenueIsTheScriptsCurrentVenue) {
    support::TGameRig rig("pathsearch");
    // A search without a venue argument reads this global and drops the fraction, so 4.7 counts as
    // 4 and frees the goal (4, 8).
    rig.SetGlobalNumber("gCurrentVenue", 4.7);
    KAStart grid(TVec2(35, 35));
    grid.BlockCells(TVec2(4, 8), TVec2(4, 8));
    EXPECT_EQ(Show(grid.Search(TVec2(2, 8), TVec2(4, 8))), "(2,8)(3,8)(4,8)");
    // A script's venue far outside int is held inside it: some other venue, with no edits.
    for (const double venue : {1e300, -1e300, std::nan("")}) {
        // Converting such a double straight to int is undefined in C++, so the value has to be
        // limited first. NaN is the case that plain comparisons with a lower and upper bound let
        // through.
        rig.SetGlobalNumber("gCurrentVenue", venue);
        KAStart other(TVec2(35, 35));
        other.BlockCells(TVec2(4, 8), TVec2(4, 8));
        EXPECT_EQ(Show(other.Search(TVec2(2, 8), TVec2(4, 8))), "empty") << venue;
    }
}

} // namespace
