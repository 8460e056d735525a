/*
 * Checks how a button mask sorts pixels into solid spots and holes, and what is left of it when
 * filling fails. Masks are filled from a lockable test texture or straight from a pixel list; a
 * failed copy keeps the earlier mask, while a list that is too short leaves an empty one.
 */
#include "core/window/TButtonMask.h"
#include "tests/core/window/PixelTexture.h"

#include <gtest/gtest.h>

#include <memory>

namespace TS50::test {
namespace {

TEST(ButtonMaskTest, CopiesTheTexturePixelsAndReadsDarkOnesAsHoles) {
    // Pixels run row by row, so with a width of 3 index 3 is (0, 1); the opaque black fill reads
    // as holes.
    auto texture = std::make_shared<textfonts::TPixelTexture>(3, 2, 0xff000000u);
    texture->pixels[1] = 0xff140000u; // red 20: solid
    texture->pixels[2] = 0xff131313u; // every channel 19: a hole
    texture->pixels[3] = 0x00000014u; // blue 20: solid, whatever the alpha
    TButtonMask mask;
    ASSERT_TRUE(mask.CopyFrom(texture));
    EXPECT_EQ(texture->unlocks, 1);
    EXPECT_EQ(mask.GetWidth(), 3);
    EXPECT_EQ(mask.GetHeight(), 2);
    const bool expected[2][3] = {{false, true, false}, {true, false, false}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(mask.IsSolidAt(x, y), expected[y][x]) << x << "," << y;
    // Outside the picture is a hole too.
    EXPECT_FALSE(mask.IsSolidAt(3, 0));
    EXPECT_FALSE(mask.IsSolidAt(0, -1));
}

TEST(ButtonMaskTest, ATextureThatCannotBeReadKeepsTheOldMask) {
    TButtonMask mask;
    mask.Assign({0xffffffffu}, 1, 1);
    auto texture = std::make_shared<textfonts::TPixelTexture>(2, 2);
    texture->refuseLock = true;
    EXPECT_FALSE(mask.CopyFrom(texture));
    EXPECT_FALSE(mask.CopyFrom(nullptr));
    EXPECT_EQ(mask.GetWidth(), 1);
    EXPECT_TRUE(mask.IsSolidAt(0, 0));
}

TEST(ButtonMaskTest, TooFewPixelsLeaveNoMask) {
    TButtonMask mask;
    // A 2 x 2 mask needs four pixels and gets two.
    mask.Assign({0xffffffffu, 0xffffffffu}, 2, 2);
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_FALSE(mask.IsSolidAt(0, 0));
}

} // namespace
} // namespace TS50::test
