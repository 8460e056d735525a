/*
 * Checks the packing of image records into a page, which is cut into ever smaller regions by a
 * tree of TPackNode. RectPack writes each placed record's position into it, reorders the list so
 * that the placed ones come first, and returns how many there are. A table pins down exact
 * positions and order, one test looks at the tree after a single insert, and a random run checks
 * the rules that hold for any input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/render/RectPack.h"
#include "core/render/TPackNode.h"

using namespace TS50;

namespace {

struct TInput {
    int w, h;
    bool noRotate = false;
};

// A record that found no place is expected at 0, 0 with its own size and not rotated, even where
// the page starts elsewhere or a turn was tried.
struct TPlaced {
    int input; // index into the case's inputs
    int left, top, right, bottom;
    bool rotated;
};

// The first entries of expected, as many as placed says, are the packed records; the failures
// follow them.
struct TCase {
    const char* name;
    int page[4]; // left, top, right, bottom
    std::vector<TInput> inputs;
    int placed;
    std::vector<TPlaced> expected; // the whole list after packing, in order
};

// The records are held by pointer and keep the order of the inputs. RectPack shuffles only the
// list of raw pointers, so this vector still tells which input a list entry came from.
std::vector<std::unique_ptr<TImageInfo>> MakeRecords(const std::vector<TInput>& inputs) {
    std::vector<std::unique_ptr<TImageInfo>> out;
    for (const TInput& in : inputs)
        out.push_back(std::make_unique<TImageInfo>(in.w, in.h, in.noRotate));
    return out;
}

} // namespace

TEST(RectPack, PlacesRecordsByTheCutRules) {
    // Right and bottom are exclusive, and one empty row or column separates neighbours. A record
    // laid over rows 0 to 59 has bottom 60, and the next starts at 61. On a page 100 high that
    // leaves 100 - 61 = 39 rows, so a 39 by 100 record fits when turned and a 40 by 100 one does
    // not. Likewise two 32-wide squares need 32 + 1 + 32 = 65 columns.
    const TCase cases[] = {
        {"column then strip", {0, 0, 100, 100}, {{70, 20}}, 1, {{0, 0, 0, 70, 20, false}}},
        {"stood up in a strip", {0, 0, 100, 200}, {{50, 20}}, 1, {{0, 0, 0, 20, 50, true}}},
        {"no-rotate keeps its side", {0, 0, 100, 200}, {{50, 20, true}}, 1, {{0, 0, 0, 50, 20, false}}},
        {"laid across, then the rest below the gap",
         {0, 0, 100, 100},
         {{60, 100}, {39, 100}},
         2,
         {{0, 0, 0, 100, 60, true}, {1, 0, 61, 100, 100, true}}},
        {"gap row leaves one row too few",
         {0, 0, 100, 100},
         {{60, 100}, {40, 100}},
         1,
         {{0, 0, 0, 100, 60, true}, {1, 0, 0, 40, 100, false}}},
        {"larger than the page either way",
         {0, 0, 50, 40},
         {{60, 45}, {10, 10}},
         1,
         {{1, 0, 0, 10, 10, false}, {0, 0, 0, 60, 45, false}}},
        {"second square needs a 65th column",
         {0, 0, 64, 32},
         {{32, 32}, {32, 32}},
         1,
         {{1, 0, 0, 32, 32, false}, {0, 0, 0, 32, 32, false}}},
        {"atlas page of one image", {0, 0, 128, 61}, {{100, 60}}, 1, {{0, 0, 0, 100, 60, false}}},
        {"atlas page three rows short", {0, 0, 128, 58}, {{100, 60}}, 0, {{0, 0, 0, 100, 60, false}}},
        {"two squares stacked",
         {0, 0, 64, 67},
         {{32, 32}, {32, 32}},
         2,
         {{1, 0, 0, 32, 32, false}, {0, 0, 33, 32, 65, false}}},
        {"two squares on the page size before",
         {0, 0, 64, 63},
         {{32, 32}, {32, 32}},
         1,
         {{1, 0, 0, 32, 32, false}, {0, 0, 0, 32, 32, false}}},
        {"both lie 50 wide",
         {0, 0, 64, 42},
         {{50, 20}, {20, 50}},
         2,
         {{1, 0, 0, 50, 20, true}, {0, 0, 21, 50, 41, false}}},
        {"pre-order, then failures as they happened",
         {0, 0, 100, 100},
         {{96, 96}, {3, 90, true}, {2, 2}, {200, 5}, {150, 150}},
         3,
         {{0, 0, 0, 96, 96, false},
          {2, 0, 97, 2, 99, false},
          {1, 97, 0, 100, 90, false},
          {3, 0, 0, 200, 5, false},
          {4, 0, 0, 150, 150, false}}},
        {"page away from the origin", {10, 20, 30, 40}, {{4, 4, true}}, 1, {{0, 10, 20, 14, 24, false}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = MakeRecords(c.inputs);
        std::vector<TImageInfo*> list;
        for (auto& r : owned)
            list.push_back(r.get());
        const int placed = RectPack(c.page[0], c.page[1], c.page[2], c.page[3], list);
        EXPECT_EQ(placed, c.placed);
        // Stops the case on a length mismatch, since the loop indexes both lists.
        ASSERT_EQ(list.size(), c.expected.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const TPlaced& e = c.expected[i];
            SCOPED_TRACE(i);
            // Compares addresses, not sizes: two equal squares swapped in the list would otherwise
            // go unnoticed.
            EXPECT_EQ(list[i], owned[e.input].get());
            EXPECT_EQ(list[i]->left, e.left);
            EXPECT_EQ(list[i]->top, e.top);
            EXPECT_EQ(list[i]->right, e.right);
            EXPECT_EQ(list[i]->bottom, e.bottom);
            EXPECT_EQ(list[i]->rotated, e.rotated);
        }
    }
}

TEST(RectPack, LeavesTheCutRegionsFree) {
    TPackNode root(0, 0, 100, 100);
    TImageInfo record(70, 20);
    TPackNode* taken = root.Insert(record);
    ASSERT_NE(taken, nullptr);
    // A 70-wide column, then a 20-high strip in it.
    ASSERT_TRUE(root.first && root.second);
    EXPECT_EQ(
        (std::vector<int>{root.second->left, root.second->top, root.second->right, root.second->bottom}),
        (std::vector<int>{71, 0, 100, 100}));
    const TPackNode& column = *root.first;
    ASSERT_TRUE(column.first && column.second);
    // Insert returns the node that holds the record, here two cuts down: the strip within the
    // column.
    EXPECT_EQ(column.first.get(), taken);
    EXPECT_EQ((std::vector<int>{column.second->left, column.second->top, column.second->right,
                                column.second->bottom}),
              (std::vector<int>{0, 21, 70, 100}));
    // A leaf without a record is what a later insert can still take.
    EXPECT_TRUE(column.second->IsLeaf());
    EXPECT_EQ(column.second->record, nullptr);
}

TEST(RectPack, ZeroSizedAndNegativeRecords) {
    TImageInfo empty(0, 0), negative(-5, 3), normal(10, 10);
    std::vector<TImageInfo*> list{&empty, &negative, &normal};
    // The 0 by 0 record counts as placed along with the normal one, while the negative width is
    // refused and so moves to the end of the list.
    EXPECT_EQ(RectPack(0, 0, 20, 20, list), 2);
    EXPECT_EQ(list.back(), &negative);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);

    // A page turned inside out places nothing, and nothing lands outside it.
    TImageInfo a(3, 3);
    std::vector<TImageInfo*> list2{&a};
    EXPECT_EQ(RectPack(10, 10, 0, 0, list2), 0);
    // A refused record keeps its starting corners, 0 and 3, rather than taking the page's 10.
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.right, 3);
}

TEST(RectPack, RandomSetsNeverOverlapAndStayInsideThePage) {
    // A fixed seed makes a failing round repeatable; the trace below names the round and the
    // record.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 3000; ++round) {
        const int pageW = std::uniform_int_distribution<int>(1, 300)(rng);
        const int pageH = std::uniform_int_distribution<int>(1, 300)(rng);
        const int count = std::uniform_int_distribution<int>(1, 40)(rng);
        // Sides reach up to 120 while a page may be a single pixel wide, so many rounds also have
        // records that cannot fit.
        const int maxSide = std::uniform_int_distribution<int>(1, 120)(rng);
        std::uniform_int_distribution<int> side(1, maxSide);
        std::vector<std::unique_ptr<TImageInfo>> owned;
        std::vector<TImageInfo*> list;
        for (int i = 0; i < count; ++i) {
            // About one record in four must not be turned.
            owned.push_back(std::make_unique<TImageInfo>(side(rng), side(rng), (rng() & 3) == 0));
            list.push_back(owned.back().get());
        }
        // Taken before packing, because turning a record swaps its width and height.
        std::vector<std::pair<int, int>> sizes;
        for (auto& r : owned)
            sizes.emplace_back(r->GetWidth(), r->GetHeight());

        const int placed = RectPack(0, 0, pageW, pageH, list);
        ASSERT_EQ(list.size(), owned.size());
        for (int i = 0; i < placed; ++i) {
            const TImageInfo& a = *list[i];
            SCOPED_TRACE(testing::Message() << "round " << round << " record " << i);
            ASSERT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= pageW && a.bottom <= pageH);
            // Its own size, turned only when allowed and flagged.
            const size_t k =
                std::find_if(owned.begin(), owned.end(), [&](auto& o) { return o.get() == &a; }) -
                owned.begin();
            // The list has been reordered, so the original size is looked up by the record's place
            // in owned, which sizes follows.
            const auto [w, h] = sizes[k];
            if (a.rotated) {
                ASSERT_FALSE(a.noRotate);
                ASSERT_TRUE(a.GetWidth() == h && a.GetHeight() == w);
            } else {
                ASSERT_TRUE(a.GetWidth() == w && a.GetHeight() == h);
            }
            // Starting after i compares each pair once. The comparisons are strict because right
            // and bottom are exclusive: a right of 32 beside a left of 33 leaves column 32 empty,
            // while 32 beside 32 would touch.
            for (int j = i + 1; j < placed; ++j) {
                const TImageInfo& b = *list[j];
                // At least one empty pixel row or column between any two.
                ASSERT_TRUE(a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
                    << "(" << a.left << "," << a.top << "," << a.right << "," << a.bottom << ") vs ("
                    << b.left << "," << b.top << "," << b.right << "," << b.bottom << ")";
            }
        }
        // A turn tried for a record that then failed must not stay flagged.
        for (size_t i = placed; i < list.size(); ++i)
            ASSERT_FALSE(list[i]->rotated);
    }
}
