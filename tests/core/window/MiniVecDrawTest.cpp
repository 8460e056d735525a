#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/system/Settings.h"
#include "core/window/BuiltinFont.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TVecFont.h"
#include "tests/core/window/MvecBuilder.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

using namespace TS50;
using testfont::TPath;

namespace {

// 32-bit pixels, bytes blue, green, red, alpha.
struct TCanvas {
    TCanvas(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(w * h * 4) {
        for (int i = 0; i < w * h; ++i)
            Set(i % w, i / w, fill);
    }
    THvMiniVecDraw::TPixelTarget Target() { return {pixels.data(), width * 4, width, height}; }
    uint32_t At(int x, int y) const {
        const uint8_t* p = &pixels[(y * width + x) * 4];
        return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    }
    int Alpha(int x, int y) const { return At(x, y) >> 24; }
    void Set(int x, int y, uint32_t c) {
        uint8_t* p = &pixels[(y * width + x) * 4];
        p[0] = c & 0xff, p[1] = (c >> 8) & 0xff, p[2] = (c >> 16) & 0xff, p[3] = c >> 24;
    }
    int width, height;
    std::vector<uint8_t> pixels;
};

// Alpha of a pixel with `covered` of its 16 sub-samples inside, for an opaque colour.
int Ramp(int covered) {
    return covered ? 255 * std::min(16 * covered, 255) / 256 : 0;
}

constexpr uint32_t kWhite = 0xffffffff;

// A 10 by 10 font-unit square standing on the baseline; at scale 4 it is 10 pixels wide.
const std::vector<uint8_t> kSquare = TPath().StyleA(1).Rect(0, -10, 10, 0).End().bytes;

struct TDraw {
    TDraw() {
        draw.SetStyleColour(1, kWhite, 1);
        draw.SetScale(4, 4);
        draw.SetWriteModes(true, false);
    }
    void Path(TCanvas& canvas, const std::vector<uint8_t>& path, float x, float y, float penX = 0,
              float penY = 0) {
        auto target = canvas.Target();
        draw.BeginDraw(x, y, &target);
        draw.DrawPath(path.data(), penX, penY);
        draw.Flush();
    }
    THvMiniVecDraw draw;
};

} // namespace

TEST(MiniVecDraw, SquareCoversExactlyItsPixels) {
    TCanvas canvas(32, 32);
    TDraw d;
    d.Path(canvas, kSquare, 5, 15);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            ASSERT_EQ(canvas.At(x, y), inside ? 0xfeffffffu : 0u) << x << "," << y;
        }
    }
}

TEST(MiniVecDraw, QuarterPixelPositionsShiftCoverage) {
    // Origin remainders and pen offsets both count in quarter pixels.
    struct TCase {
        float x, y, penX, penY;
        int quarterX, quarterY;
    } cases[] = {
        {5.25f, 15, 0, 0, 1, 0}, {5.5f, 15, 0, 0, 2, 0}, {5, 15, 3, 0, 3, 0}, {5, 15.25f, 0, 0, 0, 1},
        {5, 15, 0, 2, 0, 2},     {5.5f, 15, 1, 3, 3, 3}, {5, 15, 6, 0, 2, 0}, {5, 15, -2, 0, 2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " pen " << c.penX << "," << c.penY);
        TCanvas canvas(40, 40);
        TDraw d;
        d.Path(canvas, kSquare, c.x, c.y, c.penX, c.penY);
        const int left = 5 + static_cast<int>(std::floor((c.penX + (c.x - 5) * 4) / 4));
        const int top = 5 + static_cast<int>(std::floor((c.penY + (c.y - 15) * 4) / 4));
        const int inX = 4 - c.quarterX, inY = 4 - c.quarterY; // quarter columns/rows inside the first pixel
        EXPECT_EQ(canvas.Alpha(left, top + 5), Ramp(4 * inX));
        EXPECT_EQ(canvas.Alpha(left + 5, top + 5), Ramp(16));
        EXPECT_EQ(canvas.Alpha(left + 10, top + 5), Ramp(4 * c.quarterX));
        EXPECT_EQ(canvas.Alpha(left + 5, top), Ramp(4 * inY));
        EXPECT_EQ(canvas.Alpha(left + 5, top + 10), Ramp(4 * c.quarterY));
        EXPECT_EQ(canvas.Alpha(left, top), Ramp(inX * inY));
        EXPECT_EQ(canvas.Alpha(left - 1, top + 5), 0);
    }
}

TEST(MiniVecDraw, GlyphCacheReplaysWholePixelMoves) {
    TCanvas canvas(64, 32), separate(64, 32);
    TDraw d;
    d.Path(canvas, kSquare, 5, 15);
    d.Path(canvas, kSquare, 25, 20);
    EXPECT_EQ(d.draw.GetCachedGlyphCount(), 1u);
    d.Path(canvas, kSquare, 45.5f, 15);
    EXPECT_EQ(d.draw.GetCachedGlyphCount(), 2u);
    d.draw.SetScale(4, 2);
    d.Path(separate, kSquare, 0, 31);
    EXPECT_EQ(d.draw.GetCachedGlyphCount(), 3u);

    // The replay lands exactly where a fresh rasterisation would.
    TDraw fresh;
    fresh.Path(separate, kSquare, 25, 20);
    for (int y = 0; y < 32; ++y)
        for (int x = 20; x < 40; ++x)
            ASSERT_EQ(canvas.At(x, y), separate.At(x, y)) << x << "," << y;
    EXPECT_EQ(canvas.Alpha(30, 12), Ramp(16));
}

TEST(MiniVecDraw, WriteModes) {
    TDraw d;
    // Overwrite: colour and ramp alpha, whatever was there.
    {
        TCanvas canvas(20, 20, 0xc81e140a);
        d.draw.SetStyleColour(1, 0x80ff8040, 1);
        d.draw.SetWriteModes(true, false);
        d.Path(canvas, kSquare, 5, 15);
        EXPECT_EQ(canvas.At(10, 10), 0x7fff8040u); // 128 * 255 / 256 = 127
        EXPECT_EQ(canvas.At(1, 1), 0xc81e140au);
    }
    // Alpha-merge: two spans of alpha 128 give alpha 255 and the average colour.
    {
        TCanvas canvas(20, 20);
        d.draw.SetWriteModes(false, true);
        d.draw.SetStyleColour(1, 0x81ff0000, 1);
        d.Path(canvas, kSquare, 5, 15);
        EXPECT_EQ(canvas.At(10, 10), 0x80ff0000u);
        d.draw.SetStyleColour(1, 0x810000ff, 1);
        d.Path(canvas, kSquare, 5, 15);
        EXPECT_EQ(canvas.At(10, 10), 0xff7f007fu);
    }
    // Blend: the colour mixes in by the span alpha and the pixel keeps its alpha.
    {
        TCanvas canvas(20, 20, 0x4d000000);
        d.draw.SetWriteModes(false, false);
        d.draw.SetStyleColour(1, kWhite, 1);
        d.Path(canvas, kSquare, 5, 15);
        EXPECT_EQ(canvas.At(10, 10), 0x4dfefefeu);
        // The alpha factor scales the style's alpha.
        d.draw.SetStyleColour(1, kWhite, 0.5f);
        TCanvas half(20, 20, 0xff000000);
        d.Path(half, kSquare, 5, 15);
        EXPECT_EQ(half.At(10, 10), 0xff7f7f7fu); // alpha 128 -> 127 at full coverage
    }
}

TEST(MiniVecDraw, EvenOddFillAndLayers) {
    TDraw d;
    // A square inside a square, same direction: the inner one is a hole.
    TCanvas ring(40, 40);
    d.Path(ring, TPath().StyleA(1).Rect(0, -20, 20, 0).Rect(5, -15, 15, -5).End().bytes, 5, 25);
    EXPECT_EQ(ring.Alpha(15, 15), 0);
    EXPECT_EQ(ring.Alpha(7, 15), Ramp(16));
    EXPECT_EQ(ring.Alpha(15, 22), Ramp(16));

    // A higher layer covers a lower one; its style numbers count from the styles defined so far.
    TCanvas layered(40, 40);
    const auto path = TPath()
                          .Define(255, 0, 0)
                          .StyleA(1)
                          .Rect(0, -20, 20, 0)
                          .Layer()
                          .Define(0, 255, 0)
                          .StyleA(1)
                          .Rect(5, -15, 15, -5)
                          .End()
                          .bytes;
    d.Path(layered, path, 5, 25);
    EXPECT_EQ(layered.At(15, 15), 0xfe00ff00u);
    EXPECT_EQ(layered.At(7, 15), 0xfeff0000u);
    EXPECT_EQ(layered.At(30, 15), 0u);

    // Style 3 on the other side is used when the first side has none.
    TCanvas other(40, 40);
    d.draw.SetStyleColour(1, kWhite, 1);
    d.Path(other, TPath().StyleA(0).StyleB(1).Rect(0, -10, 10, 0).End().bytes, 5, 15);
    EXPECT_EQ(other.Alpha(10, 10), Ramp(16));
}

// A serif's tip: a sliver 20 pixels long and a fraction of a quarter row high, whose ends fall
// between quarter rows. Nothing is drawn past its tip, nor left of its base.
TEST(MiniVecDraw, ANearlyFlatSliverDrawsNothingBeyondItsEnds) {
    for (const float base : {0.575f, 0.6f, 0.66f, 1.1f}) {
        SCOPED_TRACE(testing::Message() << "base at " << base);
        const std::vector<uint8_t> sliver = TPath()
                                                .StyleA(1)
                                                .Move(0, base)
                                                .Line(20, base + 0.04f)
                                                .Line(0, base + 0.08f)
                                                .Line(0, base)
                                                .End()
                                                .bytes;
        TCanvas canvas(160, 8);
        TDraw d;
        d.Path(canvas, sliver, 40, 4);
        for (int x = 0; x < 160; ++x)
            if (x < 40 || x > 60) EXPECT_EQ(canvas.Alpha(x, 4), 0) << "at x " << x;
    }
}

TEST(MiniVecDraw, StrokesHaveRoundEndsAndSitUnderTheFill) {
    TDraw d;
    d.draw.SetStyleColour(THvMiniVecDraw::kOutlineStyle, 0xff00ff00, 1);
    d.draw.SetStyleColour(THvMiniVecDraw::kBoldStyle, 0xff0000ff, 1);

    // A bare 10-pixel line with a 4-pixel outline stroke: 2 pixels either side and round caps.
    TCanvas line(40, 40);
    d.draw.SetStrokeWidths(4, 0);
    d.Path(line, TPath().Move(0, 0).Line(10, 0).End().bytes, 10, 20);
    EXPECT_EQ(line.At(15, 18), 0xfe00ff00u);
    EXPECT_EQ(line.At(15, 21), 0xfe00ff00u);
    EXPECT_EQ(line.Alpha(15, 17), 0);
    EXPECT_EQ(line.Alpha(15, 22), 0);
    EXPECT_GT(line.Alpha(21, 20), Ramp(12)); // the cap reaches past the end
    EXPECT_EQ(line.Alpha(22, 20), 0);
    const int corner = line.Alpha(21, 18); // a square cap would fill this pixel
    EXPECT_GT(corner, 0);
    EXPECT_LT(corner, Ramp(16));

    // Outline under bold under the glyph fill.
    TCanvas glyph(40, 40);
    d.draw.SetStrokeWidths(4, 2);
    d.Path(glyph, kSquare, 10, 25);
    EXPECT_EQ(glyph.At(15, 20), 0xfeffffffu); // fill inside, clear of the strokes
    EXPECT_EQ(glyph.At(9, 20), 0xfe0000ffu);  // bold reaches one pixel out
    EXPECT_EQ(glyph.At(8, 20), 0xfe00ff00u);  // outline two
    EXPECT_EQ(glyph.Alpha(7, 20), 0);
}

TEST(MiniVecDraw, SpansOutsideTheCoverageWindowAreClipped) {
    // A square ten thousand pixels wide: only +-1600 pixels around the origin are covered, and
    // nothing is written outside the buffers or the target.
    TDraw d;
    d.draw.SetScale(4000, 4000);
    TCanvas canvas(64, 64);
    d.Path(canvas, kSquare, 0, 64);
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7)
            ASSERT_EQ(canvas.Alpha(x, y), Ramp(16)) << x << "," << y;
    TCanvas shifted(64, 64);
    d.Path(shifted, kSquare, -5000, 64); // starts far left of the window: reaches 1600 past the origin
    EXPECT_EQ(shifted.Alpha(10, 10), 0);
    d.Path(shifted, kSquare, 1580, 64, 0, 0); // runs to the window's right end
    EXPECT_EQ(shifted.Alpha(10, 10), 0);
    // A run that starts a quarter pixel into the last cell of the window.
    d.draw.SetScale(100, 100);
    d.Path(shifted, TPath().StyleA(1).Rect(63.97f, -1, 70, 0).End().bytes, 0, 30);
    d.draw.SetScale(1e30f, -1e30f);
    d.Path(shifted, kSquare, 30, 30);
    d.draw.SetScale(NAN, 4);
    d.Path(shifted, kSquare, 30, 30);
}

TEST(MiniVecDraw, APathOfPiecesOverEveryRowIsRefusedOnceAndNothingElse) {
    // Pieces zigzagging over the whole height: each meets every row, so the scan's work is the
    // path's length times its rows. Past the budget the path draws nothing, with one log line;
    // ordinary glyphs drawn before and after, and as tall, still draw.
    TPath zigzag;
    zigzag.StyleA(1).Move(0, -200);
    for (int i = 0; i < 6000; ++i)
        zigzag.Line(static_cast<float>(i % 16), i % 2 ? -200.0f : 200.0f);
    const std::vector<uint8_t> tall = TPath().StyleA(1).Rect(0, -200, 40, 200).End().bytes;
    const support::TTestFolder folder("scanbudget");
    const support::TTraceLogCapture traceLog(folder / "log");
    TDraw d;
    d.draw.SetScale(1, 1); // a unit is a quarter pixel: the paths are 100 pixels tall
    TCanvas canvas(64, 100);
    d.Path(canvas, tall, 2, 50);
    EXPECT_EQ(canvas.Alpha(5, 50), Ramp(16));
    TCanvas refused(64, 100);
    d.Path(refused, zigzag.End().bytes, 2, 50);
    d.Path(refused, zigzag.bytes, 2, 50, 0.25f, 0); // another position: scanned again, refused again
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 64; x += 3)
            ASSERT_EQ(refused.Alpha(x, y), 0) << x << "," << y;
    d.Path(refused, tall, 20, 50);
    EXPECT_EQ(refused.Alpha(25, 50), Ramp(16));
    const std::string log = traceLog.Text();
    const size_t first = log.find("past the drawing budget");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("past the drawing budget", first + 1), std::string::npos) << log;
}

TEST(MiniVecDraw, ScreenSpansGoOutAsLineBatches) {
    TDraw d;
    std::vector<TScreenVertex> got;
    std::vector<int> batches;
    d.draw.SetScreenSink([&](const TScreenVertex* v, int n) {
        got.insert(got.end(), v, v + n);
        batches.push_back(n);
    });
    d.draw.BeginDraw(5, 15, nullptr);
    d.draw.DrawPath(kSquare.data(), 0, 0);
    EXPECT_TRUE(batches.empty());
    d.draw.Flush();
    ASSERT_EQ(got.size(), 20u); // ten rows, one span each
    EXPECT_FLOAT_EQ(got[0].x, 5.25f);
    EXPECT_FLOAT_EQ(got[1].x, 15.25f);
    EXPECT_FLOAT_EQ(got[0].y, 5.25f);
    EXPECT_FLOAT_EQ(got[0].z, 0.1f);
    EXPECT_FLOAT_EQ(got[0].rhw, 0.5f);
    EXPECT_EQ(got[0].color, 0xfeffffffu);

    got.clear(), batches.clear();
    d.draw.SetScreenOffsets(-0.75f, -0.75f, 0.25f);
    for (int i = 0; i < 13; ++i)
        d.draw.DrawPath(kSquare.data(), 4.0f * 12 * i, 0);
    d.draw.Flush();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], THvMiniVecDraw::kBatchVertices);
    EXPECT_EQ(got.size(), 260u);
    EXPECT_FLOAT_EQ(got[2].x, 4.25f);
}

TEST(MiniVecDraw, BuiltinCapitalIStem) {
    TVecFont font(std::vector<uint8_t>(GetBuiltinFontImage(), GetBuiltinFontImage() + GetBuiltinFontSize()));
    const int glyph = font.FindGlyph('I');
    ASSERT_GE(glyph, 0);
    const float size = 40;
    const float scale = 0.8f * size * 4 / (font.GetAscent() + font.GetDescent()); // quarter pixels per unit
    const int left = static_cast<int>(std::floor(20 + font.GetLeftExtent(glyph) * scale / 4));
    const int right = static_cast<int>(std::ceil(20 + font.GetRightExtent(glyph) * scale / 4));
    const int top = static_cast<int>(std::floor(50 + font.GetTop(glyph) * scale / 4));

    double centroids[4];
    THvMiniVecDraw draw;
    draw.SetStyleColour(1, kWhite, 1);
    draw.SetScale(scale, scale);
    draw.SetWriteModes(true, false);
    for (int quarter = 0; quarter < 4; ++quarter) {
        TCanvas canvas(64, 64);
        auto target = canvas.Target();
        draw.BeginDraw(20, 50, &target);
        draw.DrawPath(font.GetPath(glyph), static_cast<float>(quarter), 0);
        draw.Flush();
        double sum = 0, weighted = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int a = canvas.Alpha(x, y);
                const bool outside = x < left - 1 || x > right + 1 || y < top - 1 || y > 50;
                if (outside) ASSERT_EQ(a, 0) << x << "," << y;
                sum += a, weighted += a * (x + 0.5);
            }
        }
        // The middle of the stem is fully covered on every row of the stem.
        for (int y = top + 1; y < 49; ++y)
            ASSERT_EQ(canvas.Alpha((left + right) / 2, y), Ramp(16)) << y;
        centroids[quarter] = weighted / sum;
    }
    // Sub-sampling moves each edge by whole quarter columns, so the ink's centre follows the pen
    // to within a fraction of a quarter pixel.
    for (int q = 1; q < 4; ++q)
        EXPECT_NEAR(centroids[q] - centroids[0], 0.25 * q, 0.08) << q;
    EXPECT_EQ(draw.GetCachedGlyphCount(), 4u);
}

namespace {

// A device that lights a pixel when its centre lies in [start, end) of a line on its row.
class TFakeSurface : public THvMiniVecDraw::TCalibrationSurface {
public:
    bool Begin(int width, int height) override {
        ++begins;
        w = width, h = height;
        pixels.assign(width * height, 0);
        return available;
    }
    void DrawLines(const TScreenVertex* v, int count) override {
        batches.push_back(count);
        if (blind) return;
        for (int i = 0; i + 1 < count; i += 2) {
            const int row = static_cast<int>(std::floor(v[i].y));
            for (int x = 0; x < w; ++x)
                if (x + 0.5f >= v[i].x && x + 0.5f < v[i + 1].x && row >= 0 && row < h)
                    pixels[row * w + x] = v[i].color;
        }
    }
    bool End(std::vector<uint32_t>& out) override {
        out = pixels;
        return true;
    }
    bool available = true, blind = false;
    int begins = 0, w = 0, h = 0;
    std::vector<int> batches;
    std::vector<uint32_t> pixels;
};

// The offsets in use, seen through the first screen vertex of a span starting at x = 5, row 5.
std::pair<float, float> ScreenStart(THvMiniVecDraw& draw, int* batch = nullptr) {
    std::vector<TScreenVertex> got;
    std::vector<int> sizes;
    draw.SetScreenSink([&](const TScreenVertex* v, int n) {
        got.insert(got.end(), v, v + n);
        sizes.push_back(n);
    });
    draw.SetScale(4, 4);
    draw.BeginDraw(5, 15, nullptr);
    for (int i = 0; i < 10; ++i)
        draw.DrawPath(kSquare.data(), 0, 0);
    draw.Flush();
    if (batch) *batch = sizes.empty() ? 0 : sizes[0];
    return {got[0].x - 5, got[0].y - 5};
}

} // namespace

TEST(MiniVecDraw, CalibrationPicksTheFirstOffsetsThatLightExactlyTheSpanPixel) {
    const support::TTestFolder folder("calibration");
    THvMiniVecDraw draw;
    TFakeSurface surface;
    std::stringstream log;
    {
        const support::TTraceLogCapture traceLog(folder / "log");
        SetSetting("debugtextcalibration", "1");
        draw.Calibrate(surface);
        SetSetting("debugtextcalibration", "0");
        log << traceLog.Text();
    }
    EXPECT_NE(log.str().find("TEXT CALIBRATION pass 1"), std::string::npos);
    // With both offsets -1 the span lands one pixel to the left, on both rows.
    EXPECT_NE(
        log.str().find("TEXT CALIBRATION PIXELS x1: -1.000000 x2: -1.000000 y: 0.000000: feffffff 00000000 "
                       "00000000 00000000 feffffff 00000000 00000000 00000000"),
        std::string::npos);
    EXPECT_NE(log.str().find("TEXT CALIBRATION SUCCESS: -0.250000 -0.250000 0.000000"), std::string::npos);
    EXPECT_EQ(surface.begins, 1);
    EXPECT_EQ(surface.w, THvMiniVecDraw::kCalibrationWidth);
    EXPECT_EQ(surface.batches, (std::vector<int>{256, 256}));
    // Start offset -0.25 is the only one that keeps the left neighbour dark; the first test with
    // it and an end offset that lights the pixel is test 27.
    const auto [x, y] = ScreenStart(draw);
    EXPECT_FLOAT_EQ(x, -0.25f);
    EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST(MiniVecDraw, CalibrationRetriesWithSmallBatchesThenFallsBack) {
    THvMiniVecDraw draw;
    TFakeSurface surface;
    surface.blind = true;
    draw.Calibrate(surface);
    EXPECT_EQ(surface.begins, 2);
    EXPECT_EQ(surface.batches.size(), 2u + 8u);
    EXPECT_EQ(surface.batches.back(), 64);
    int batch = 0;
    const auto [x, y] = ScreenStart(draw, &batch);
    EXPECT_FLOAT_EQ(x, -0.75f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    EXPECT_EQ(batch, 64);

    // Without a surface nothing changes.
    THvMiniVecDraw fresh;
    TFakeSurface none;
    none.available = false;
    fresh.Calibrate(none);
    EXPECT_TRUE(none.batches.empty());
    EXPECT_FLOAT_EQ(ScreenStart(fresh).first, 0.25f);
}

TEST(MiniVecDraw, ReleasedFontsLeaveNoCachedGlyphsBehind) {
    // The process rasteriser keys its cache by path address; a font's image going away must not
    // leave entries that a later image at the same address would hit.
    THvMiniVecDraw& draw = *THvMiniVecDraw::GetInstance();
    TCanvas canvas(32, 32);
    auto target = canvas.Target();
    draw.SetScale(4, 4);
    auto font = std::make_unique<TVecFont>(testfont::BuildFont({{'A', 0, 10, -10, 0, 12, kSquare}}));
    draw.BeginDraw(5, 15, &target);
    draw.DrawPath(font->GetPath(0), 0, 0);
    draw.DrawPath(kSquare.data(), 0, 0); // a path outside the font stays cached
    draw.Flush();
    EXPECT_EQ(draw.GetCachedGlyphCount(), 2u);
    font.reset();
    EXPECT_EQ(draw.GetCachedGlyphCount(), 1u);
    THvMiniVecDraw::DestroyInstance();
}
