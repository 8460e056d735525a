// The walk image: where each cell is read on pictures of two sizes, which pixels block or number a
// cell, the order in which the floor blocks and releases cells, blocking under objects and the two
// developer overlays.
#include "core/base/TColor.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/floor/KAStart.h"
#include "game/floor/KMap.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KStage.h"
#include "game/sprites/KGameSprite.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// Each pixel carries its own coordinates (x in red and green, y in blue and alpha's low bits are
// not needed): x * 4096 + y fits 24 bits for pictures up to 4096 wide.
std::vector<uint32_t> CoordinatePixels(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint32_t(x) * 4096u + uint32_t(y));
    return pixels;
}

TEST(WalkGridTest, EachCellIsReadAtTheSameRelativePlaceWhateverTheSize) {
    for (auto [width, height, first, last] : {std::tuple{1024, 768, std::pair{20, 13}, std::pair{980, 741}},
                                              std::tuple{512, 384, std::pair{10, 6}, std::pair{490, 370}}}) {
        const std::vector<uint32_t> pixels = CoordinatePixels(width, height);
        std::map<std::pair<int, int>, std::pair<int, int>> read;
        std::vector<std::pair<int, int>> order;
        KMap::SampleWalkImage(pixels.data(), width, width, height, TVec2(40, 26),
                              [&](int c, int r, TColor pixel) {
                                  read[{c, r}] = {int(pixel.argb / 4096u), int(pixel.argb % 4096u)};
                                  order.emplace_back(c, r);
                              });
        ASSERT_EQ(read.size(), 25u * 29u) << "25 columns and 29 rows lie on the screen";
        EXPECT_EQ((read[{0, 0}]), first) << width;
        EXPECT_EQ((read[{24, 28}]), last) << width;
        EXPECT_EQ(order[1], (std::pair{0, 1})) << "rows run inside columns";
    }
}

TEST(WalkGridTest, PixelsBlockNumberOrLeaveACell) {
    const struct {
        uint32_t argb;
        KMap::eWalkPixel kind;
    } cases[] = {
        {0x650000FFu, KMap::eWalkPixel::kBlue}, {0x640000FFu, KMap::eWalkPixel::kFree},
        {0xFF333333u, KMap::eWalkPixel::kGrey}, {0xFFFFFFFFu, KMap::eWalkPixel::kFree},
        {0xFF000000u, KMap::eWalkPixel::kGrey}, {0x64000000u, KMap::eWalkPixel::kFree},
        {0xFF0000FEu, KMap::eWalkPixel::kFree}, {0xFF3333FFu, KMap::eWalkPixel::kFree},
        {0xFF102030u, KMap::eWalkPixel::kFree},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KMap::ClassifyWalkPixel(TColor(c.argb)), c.kind) << std::hex << c.argb;
}

TEST(WalkGridTest, TheFloorsOrderLeavesBlueCellsBlockedTwiceAndGreyCellsFree) {
    TGameRig rig("walkgrid");
    // Row 1: a blue cell, a grey one of level 51 (id 3), black (id 0); row 2 past the screen's
    // columns is never read.
    rig.WriteWalkPlan(1, {"", ".#30"});
    rig.Load();
    const std::shared_ptr<KMap> map = rig.LoadLevel(1)->GetMap();
    ASSERT_EQ(map->GetGreyObstacles().size(), 2u);
    EXPECT_EQ(map->GetGreyObstacles()[0]->id, 3);
    EXPECT_EQ(map->GetGreyObstacles()[1]->id, 0);
    EXPECT_EQ(map->GetGrid()->GetNode(1, 1)->blockCount, 2);
    EXPECT_EQ(map->GetGrid()->GetNode(2, 1)->blockCount, 0);
    EXPECT_FALSE(map->GetGrid()->IsBlocked(2, 1));
    EXPECT_FALSE(map->GetGrid()->IsBlocked(30, 30)) << "cells off the screen stay free";

    // Under an object: whole cells of its size plus the extra ones.
    map->BlockArea(0, 0, TVec2(400, 260), TVec2(480, 312));
    for (auto [x, y] : {std::pair{10, 10}, {11, 10}, {10, 11}, {11, 11}})
        EXPECT_TRUE(map->GetGrid()->IsBlocked(x, y)) << x << "," << y;
    EXPECT_FALSE(map->GetGrid()->IsBlocked(12, 10));
    map->BlockArea(1, 0, TVec2(400, 260), TVec2(480, 312));
    EXPECT_TRUE(map->GetGrid()->IsBlocked(12, 11));
    EXPECT_EQ(map->GetGrid()->GetNode(10, 10)->blockCount, 2);
    // Past the grid's edge only the cells on it are blocked.
    map->BlockArea(4, 4, TVec2(1320, 858), TVec2(1400, 910));
    EXPECT_TRUE(map->GetGrid()->IsBlocked(34, 34));

    // A rectangle whose far corner lies off the grid is not blocked at all.
    map->BlockCellRect(TRect(30, 2, 35, 2));
    EXPECT_FALSE(map->GetGrid()->IsBlocked(30, 2));
}

TEST(WalkGridTest, WithoutAWalkImageTheFloorIsFree) {
    TGameRig rig("walkgrid");
    rig.Load();
    const std::shared_ptr<KMap> map = rig.LoadLevel(5)->GetMap();
    EXPECT_TRUE(map->GetBlueObstacles().empty());
    EXPECT_EQ(map->FindPath(TVec2(100, 60), TVec2(300, 60)).size(), 6u);
}

TEST(WalkGridTest, OverlaysComeAndGoAndShowTheBlockedCells) {
    TGameRig rig("walkgrid");
    rig.WriteWalkPlan(1, {"", ".#"});
    rig.Load();
    const std::shared_ptr<KMap> map = rig.LoadLevel(1)->GetMap();
    const size_t children = map->GetChildren()->size();

    map->ToggleObstacleOverlay();
    auto overlay = std::dynamic_pointer_cast<KGameSprite>(map->FindChild("showAllMapObstacles", 2));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->GetLayer(), 1000);
    EXPECT_EQ(overlay->GetPosition(), TVec2(512, 384));
    ASSERT_TRUE(overlay->GetSprite()->GetTexture());
    EXPECT_EQ(overlay->GetSprite()->GetTexture()->GetWidth(), 1024);

    map->ToggleGridOverlay();
    const std::shared_ptr<KEntityDisplay> grid = map->FindChild("showGrid", 2);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetLayer(), 10);
    const std::shared_ptr<KEntityDisplay> picture = grid->FindChild("grid", 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetPosition(), TVec2(492, 371)) << "outlines on the corners, shifted half a cell";

    map->ToggleObstacleOverlay();
    map->ToggleGridOverlay();
    EXPECT_FALSE(map->FindChild("showAllMapObstacles", -1));
    EXPECT_FALSE(map->FindChild("showGrid", -1));
    EXPECT_EQ(map->GetChildren()->size(), children);
}

} // namespace
