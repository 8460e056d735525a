/*
 * Pins down the packed 32-bit colour, its conversions to and from four-float vectors, HslToRgb and
 * the integer rectangle helpers. Packed colours and rectangles are compared exactly, while most
 * HSL results may be off by 1e-6. The table-driven tests loop over local Case rows and stream the
 * inputs into the failure message, so a new situation needs just a new row.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/TColor.h"
#include "core/base/TRect.h"

using namespace TS50;

TEST(Color, PackingAndMemoryOrder) {
    const TColor c(255, 128, 0, 255);
    // The arguments run red, green, blue, alpha, but alpha lands in the top byte: 255, 128, 0, 255
    // packs to FF FF 80 00.
    EXPECT_EQ(c.argb, 0xFFFF8000u);
    EXPECT_EQ(c.GetGreen(), 128);
    EXPECT_EQ(c.GetAlpha(), 255);
    // A channel keeps its low eight bits instead of being clamped: 300 - 256 = 44.
    EXPECT_EQ(TColor(300, 0, 0, 0).GetRed(), 44);
    unsigned char bytes[4];
    // The order expected below holds on a little-endian machine, where the lowest byte of argb
    // comes first in memory.
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x00); // blue
    EXPECT_EQ(bytes[1], 0x80); // green
    EXPECT_EQ(bytes[2], 0xFF); // red
    EXPECT_EQ(bytes[3], 0xFF); // alpha
    TColor d(0x11223344u);
    d.SetAlpha(0x80);
    EXPECT_EQ(d.argb, 0x80223344u);
    EXPECT_EQ(TColor().argb, 0u);
}

TEST(Color, FloatColourConversions) {
    // Channels are scaled by 255, so 0.5 becomes 127.5 before the fraction is dropped.
    const TColor c(TVec4(1, 0.5f, 0, 1));
    EXPECT_EQ(c.GetRed(), 255);
    EXPECT_EQ(c.GetGreen(), 127); // truncated, not rounded
    EXPECT_EQ(c.GetBlue(), 0);
    EXPECT_EQ(c.GetAlpha(), 255);
    TVec4 white;
    white.SetFromColor(TColor(0xFFFFFFFFu));
    EXPECT_EQ(white, TVec4(1, 1, 1, 1));
    TVec4 grey;
    grey.SetFromColor(51, 102, 0, 255);
    // 51 / 255 is 0.2 and 102 / 255 is 0.4.
    EXPECT_EQ(grey, TVec4(0.2f, 0.4f, 0, 1));
    EXPECT_NE(grey, white);
}

TEST(Color, HslToRgb) {
    struct Case {
        // Hue is measured in turns: 0.25 is 90 degrees, midway between yellow and green, hence red
        // 0.5 and green 1.
        float h, s, l;
        TVec4 expected;
    } cases[] = {
        {0, 1, 0.5f, TVec4(1, 0, 0, 1)},
        {1.0f / 3, 1, 0.5f, TVec4(0, 1, 0, 1)},
        {2.0f / 3, 1, 0.5f, TVec4(0, 0, 1, 1)},
        {0.7f, 0, 0.25f, TVec4(0.25f, 0.25f, 0.25f, 1)},
        {0.0f, 0, 0.25f, TVec4(0.25f, 0.25f, 0.25f, 1)},
        {0.5f, 1, 0.75f, TVec4(0.5f, 1, 1, 1)},
        {0.25f, 1, 0.5f, TVec4(0.5f, 1, 0, 1)},
        {1.25f, 1, 0.5f, TVec4(0.5f, 1, 0, 1)}, // a hue past one turn wraps
    };
    for (const Case& c : cases) {
        const TVec4 rgb = HslToRgb(c.h, c.s, c.l, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rgb[i], c.expected[i], 1e-6) << c.h << "," << c.s << "," << c.l << " [" << i << "]";
    }
    EXPECT_EQ(HslToRgb(0, 0, 0.5f, 0.3f).w, 0.3f);
}

TEST(Rect, UnionAndIntersection) {
    const TRect a(0, 0, 10, 10), b(5, 5, 20, 8);
    EXPECT_EQ(TRect::Union(a, b), TRect(0, 0, 20, 10));
    EXPECT_EQ(TRect::Intersect(a, b), TRect(5, 5, 10, 8));
    // Disjoint rectangles give an inverted result, right below left, because the larger left and
    // top meet the smaller right and bottom.
    EXPECT_EQ(TRect::Intersect(a, TRect(20, 20, 30, 30)), TRect(20, 20, 10, 10));
}

TEST(Rect, FitCentredKeepsTheShapeAndCentres) {
    struct Case {
        int width, height, areaWidth, areaHeight;
        TRect expected;
    };
    // For 1280x1024 the scale is 1280 / 1024 = 1.25, the height becomes 960, and the 64 spare rows
    // split into 32 above and 32 below.
    const Case cases[] = {
        {1024, 768, 1024, 768, TRect(0, 0, 1024, 768)},     // the same size: untouched
        {1024, 768, 1280, 1024, TRect(0, 32, 1280, 992)},   // bands above and below
        {1024, 768, 1920, 1080, TRect(240, 0, 1680, 1080)}, // bands left and right
        {1024, 819, 1280, 1024, TRect(0, 0, 1280, 1024)},   // 1023.75 rounds to the whole height
        {1024, 768, 512, 512, TRect(0, 64, 512, 448)},      // smaller than the picture
        {1024, 768, 0, 768, TRect()},                       // nothing to fit into
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRect::FitCentred(c.width, c.height, c.areaWidth, c.areaHeight), c.expected)
            << c.width << "x" << c.height << " in " << c.areaWidth << "x" << c.areaHeight;
}
