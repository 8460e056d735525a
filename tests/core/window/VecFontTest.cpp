/*
 * Checks the vector font reader and the cache in front of it. The font tests build small images in
 * memory, patch single bytes or offsets, and compare the metrics, paths and validity that TVecFont
 * reports. The cache tests register such images as files and check that a face is loaded once,
 * that missing or bad files still yield a font, and when the fallback face counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/files/FilePaths.h"
#include "core/window/BuiltinFont.h"
#include "core/window/FontCache.h"
#include "core/window/TVecFont.h"
#include "tests/core/window/MvecBuilder.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

using namespace TS50;
using testfont::BuildFont;
using testfont::TPath;

namespace {

// One glyph, a square that reaches 10 units above the baseline; y grows downwards, so its top is
// -10. The image is a 12 byte header, one 18 byte glyph entry and then the path.
std::vector<uint8_t> SquareFont() {
    return BuildFont({{'A', 0, 10, -10, 0, 12, TPath().Rect(0, -10, 10, 0).End().bytes}});
}

} // namespace

TEST(VecFont, BuiltinFaceHasLatinTextAndMetrics) {
    TVecFont font(std::vector<uint8_t>(GetBuiltinFontImage(), GetBuiltinFontImage() + GetBuiltinFontSize()));
    ASSERT_TRUE(font.IsValid()) << font.GetError();
    EXPECT_GE(font.GetGlyphCount(), 300);
    // A code without a glyph gives -1, which the other getters accept as out of range.
    EXPECT_EQ(font.FindGlyph(9000), -1);
    const int a = font.FindGlyph(65);
    ASSERT_GE(a, 0);
    EXPECT_NE(font.GetPath(a), nullptr);
    EXPECT_GT(font.GetAdvance(a), 0);
    EXPECT_LT(font.GetLeftExtent(a), font.GetRightExtent(a));
    for (unsigned code : {32u, 126u, 0xe9u, 0x20acu})
        EXPECT_GE(font.FindGlyph(code), 0) << code;
    // One em is 100 units: capitals stand about 73 high, descenders reach about 24 down.
    EXPECT_NEAR(font.GetAscent(), 72.9, 1.0);
    EXPECT_NEAR(font.GetDescent(), 23.6, 1.5);
    EXPECT_FLOAT_EQ(font.GetFitFactor(a), 1.0f);
    // Out-of-range queries are neutral.
    EXPECT_EQ(font.GetAdvance(-1), 0);
    EXPECT_EQ(font.GetFitFactor(font.GetGlyphCount()), 1.0f);
    EXPECT_EQ(font.GetPath(-1), nullptr);
}

TEST(VecFont, MetricsAndFitFactors) {
    // "W" gives the ascent 80; the descent is the deepest of codes below 128 except "_".
    auto font = BuildFont({
        {'W', 0, 10, -80, 0, 10, TPath().End().bytes},
        {'_', 0, 10, 0, 60, 10, TPath().End().bytes},
        {'g', 0, 10, -40, 20, 10, TPath().End().bytes},
        {'t', 0, 10, -197.5f, 0, 10, TPath().End().bytes}, // twice the room above
        {0x100, 0, 10, 0, 52.5f, 10, TPath().End().bytes}, // twice the room below, not in 0..127
        {0x101, 0, 10, -118.5f, 20, 10, TPath().End().bytes},
    });
    // The em of 125 is 1.25 x (80 + 20). Of it 0.15 is added above the ascent and 0.05 below the
    // descent, which leaves 98.75 units of room above the baseline and 26.25 below.
    TVecFont f(font);
    ASSERT_TRUE(f.IsValid()) << f.GetError();
    EXPECT_FLOAT_EQ(f.GetAscent(), 80);
    EXPECT_FLOAT_EQ(f.GetDescent(), 20);
    // Em 125: room above 80 + 18.75, below 20 + 6.25.
    EXPECT_FLOAT_EQ(f.GetFitFactor(f.FindGlyph('g')), 1.0f);
    // The factor shrinks a glyph until it fits the room on both sides: 98.75 / 197.5 above for "t"
    // and 26.25 / 52.5 below for 0x100. The "g", 40 above and 20 below, fits and keeps 1.
    EXPECT_NEAR(f.GetFitFactor(f.FindGlyph('t')), 0.5f, 1e-5);
    EXPECT_NEAR(f.GetFitFactor(f.FindGlyph(0x100)), 0.5f, 1e-5);
    EXPECT_NEAR(f.GetFitFactor(f.FindGlyph(0x101)), 98.75f / 118.5f, 1e-5);
    EXPECT_FLOAT_EQ(f.GetFitFactor(f.FindGlyph('_')), 26.25f / 60);
}

TEST(VecFont, BadImagesLoadWithoutGlyphs) {
    const std::vector<uint8_t> good = SquareFont();
    // Works on a copy, so each case differs from the good image in one byte only.
    auto withByte = [&](size_t at, uint8_t value) {
        auto v = good;
        v[at] = value;
        return v;
    };
    auto truncated = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    // The first byte of the path, after the header and the single glyph entry.
    const size_t pathAt = 12 + 18;
    // The path offset is a 32-bit value at byte 14 of a glyph entry, lowest byte first. Setting
    // its third byte to 0x7f points millions of bytes past the end, and setting its first to 12
    // points at the glyph table itself. Cutting at pathAt + 3 leaves the first command with only
    // part of its operands.
    struct TBad {
        const char* name;
        std::vector<uint8_t> image;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", withByte(3, '5')},
        {"header only, shorter than 12", truncated(8)},
        {"more glyphs than the table holds", withByte(4, 200)},
        {"path offset past the end", withByte(12 + 14 + 2, 0x7f)},
        {"path offset inside the glyph table", withByte(12 + 14, 12)},
        {"path without an end", truncated(good.size() - 1)},
        {"unknown path command", withByte(pathAt, 9)},
        {"operands run past the end", truncated(pathAt + 3)},
        {"codes out of order",
         BuildFont({{'B', 0, 1, -1, 0, 1, TPath().End().bytes}, {'A', 0, 1, -1, 0, 1, TPath().End().bytes}})},
    };
    // The unchanged image has to load, or the cases below would prove nothing about the damage
    // done to them.
    ASSERT_TRUE(TVecFont(good).IsValid());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVecFont font(c.image);
        EXPECT_FALSE(font.IsValid());
        EXPECT_FALSE(font.GetError().empty());
        EXPECT_EQ(font.GetGlyphCount(), 0);
        EXPECT_EQ(font.FindGlyph('A'), -1);
        // Layout divides by ascent + descent.
        EXPECT_GT(font.GetAscent() + font.GetDescent(), 0);
    }
}

TEST(VecFont, GlyphsMayShareAPathOrStartInsideOne) {
    // Three glyphs over one path: the whole of it, from its line on, and from its end. Whatever
    // the order the glyphs are checked in, each gets the verdict of the path it starts on.
    auto font = BuildFont({{'A', 0, 1, -1, 0, 1, TPath().Move(0, -1).Line(1, -1).End().bytes},
                           {'B', 0, 1, -1, 0, 1, {}},
                           {'C', 0, 1, -1, 0, 1, {}}});
    // The paths start at 12 + 18 x 3 = 66. A move or line command takes 5 bytes, so the line is at
    // path + 5 and the end at path + 10. The two calls below write these offsets into the entries
    // of "B" and "C", which were built without a path of their own.
    const uint32_t path = 12 + 18 * 3;
    testfont::Put32(font, 12 + 18 + 14, path + 5);
    testfont::Put32(font, 12 + 36 + 14, path + 10);
    TVecFont shared(font);
    ASSERT_TRUE(shared.IsValid()) << shared.GetError();
    EXPECT_EQ(shared.GetPath(1), shared.GetPath(0) + 5);

    auto withoutEnd = font;
    // Replaces the end command that all three glyphs run into with an unknown one.
    withoutEnd[path + 10] = 9;
    auto intoOperands = font;
    testfont::Put32(intoOperands, 12 + 36 + 14, path + 3); // a coordinate byte of 0x80 is no command
    // In the second image the paths of "A" and "B" are still intact, yet one bad glyph leaves the
    // whole font without glyphs.
    for (const auto& image : {withoutEnd, intoOperands}) {
        TVecFont bad(image);
        EXPECT_FALSE(bad.IsValid());
        EXPECT_EQ(bad.GetGlyphCount(), 0);
    }
}

class FontCacheTest : public testing::Test {
protected:
    std::string Log() const { return traceLog.Text(); }

    // Must be declared before the log capture, which writes into this folder. Members are
    // destroyed in reverse order, so the capture ends before the folder goes.
    support::TTestFolder folder{"fontcache"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

TEST_F(FontCacheTest, LoadsFacesOnceAndFallsBackToTheBuiltinFace) {
    const std::vector<uint8_t> square = SquareFont();
    RegisterMemoryFile("fonts/square.mvec", square.data(), static_cast<uint32_t>(square.size()));
    FontCache cache;
    TVecFont* builtin = cache.GetFont("__DEFAULT");
    ASSERT_NE(builtin, nullptr);
    EXPECT_GE(builtin->FindGlyph('A'), 0);

    TVecFont* own = cache.GetFont("fonts/square.mvec");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetGlyphCount(), 1);
    // The same pointer shows that the second request did not load the file again.
    EXPECT_EQ(cache.GetFont("fonts/square.mvec"), own);

    // A face with no file becomes the fallback file's font, else the built-in one.
    TVecFont* missing = cache.GetFont("fonts/nothere.mvec");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetGlyphCount(), builtin->GetGlyphCount());

    // The last argument says whether the fallback face counts too: "B" is missing from the square
    // font but present in the built-in one, and code 9000 is in neither.
    EXPECT_TRUE(cache.HasGlyph("fonts/square.mvec", 'A', false));
    EXPECT_FALSE(cache.HasGlyph("fonts/square.mvec", 'B', false));
    EXPECT_TRUE(cache.HasGlyph("fonts/square.mvec", 'B', true));
    EXPECT_FALSE(cache.HasGlyph("fonts/square.mvec", 9000, true));
    // Registered files are shared beyond this test, so the entry is cleared before the local bytes
    // go away.
    RegisterMemoryFile("fonts/square.mvec", nullptr, 0);
}

TEST_F(FontCacheTest, BadFileBecomesAFontWithoutGlyphsAndALogLine) {
    std::vector<uint8_t> bad = SquareFont();
    bad[12 + 14 + 2] = 0x7f; // path offset far past the end
    RegisterMemoryFile("fonts/bad.mvec", bad.data(), static_cast<uint32_t>(bad.size()));
    FontCache cache;
    TVecFont* font = cache.GetFont("fonts/bad.mvec");
    // A bad file still gives a font object, so callers get no null pointer. It has no glyphs, and
    // "A" is then found only when the fallback is allowed.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 0);
    EXPECT_FALSE(cache.HasGlyph("fonts/bad.mvec", 'A', false));
    EXPECT_TRUE(cache.HasGlyph("fonts/bad.mvec", 'A', true));
    EXPECT_NE(Log().find("Bad font file fonts/bad.mvec"), std::string::npos) << Log();
    RegisterMemoryFile("fonts/bad.mvec", nullptr, 0);
}
