// Random and damaged font images go through loading and rasterising without a fault (the
// sanitizers watch every read and write).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/window/BuiltinFont.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TVecFont.h"

using namespace TS50;

namespace {

// Loads one image and, if it has glyphs, draws four random ones with random settings, adding to
// the caller's count. A failed ASSERT leaves only this function, so the caller's rounds go on.
void Exercise(const std::vector<uint8_t>& image, std::mt19937& rng, int& rasterised) {
    TVecFont font(image);
    const int count = font.GetGlyphCount();
    ASSERT_TRUE(count == 0 || font.IsValid());
    // This must hold even for a refused image, since callers divide by the sum when they work out
    // a glyph scale.
    ASSERT_GT(font.GetAscent() + font.GetDescent(), 0);
    if (count == 0) return;

    // The buffer has exactly the size of the canvas, so a write past its last row leaves the
    // allocation and is seen.
    std::vector<uint8_t> pixels(48 * 48 * 4);
    THvMiniVecDraw::TPixelTarget target{pixels.data(), 48 * 4, 48, 48};
    THvMiniVecDraw draw;
    std::uniform_real_distribution<float> unit(0, 1);
    for (int k = 0; k < 4; ++k) {
        const int glyph = std::uniform_int_distribution<int>(0, count - 1)(rng);
        EXPECT_TRUE(std::isfinite(font.GetFitFactor(glyph)));
        // The results are dropped: the calls are made for the reads they do in the glyph's record.
        font.GetAdvance(glyph), font.GetLeftExtent(glyph), font.GetRightExtent(glyph);
        const float angle = unit(rng) * 6.3f;
        draw.SetScale(0.05f + unit(rng) * 6, 0.05f + unit(rng) * 6);
        draw.SetRotation(std::cos(angle), std::sin(angle));
        draw.SetItalic(rng() & 1);
        draw.SetStrokeWidths((rng() & 3) == 0 ? unit(rng) * 6 : 0, (rng() & 3) == 0 ? unit(rng) * 3 : 0);
        draw.SetWriteModes(rng() & 1, rng() & 1);
        // Origins run from -16 to 64 on a canvas of 48 pixels, so glyphs also hang over the edges
        // or miss it entirely.
        const float x = unit(rng) * 80 - 16, y = unit(rng) * 80 - 16;
        // One draw in eight has no pixel target, which takes the screen path with no sink set.
        draw.BeginDraw(x, y, (rng() & 7) ? &target : nullptr);
        draw.DrawPath(font.GetPath(glyph), unit(rng) * 8, unit(rng) * 8);
        ++rasterised;
    }
    draw.Flush();
}

// A font-shaped image: ascending codes, random boxes, and paths of random commands with random
// operands that mostly end properly.
std::vector<uint8_t> StructuredImage(std::mt19937& rng) {
    const int glyphs = std::uniform_int_distribution<int>(1, 6)(rng);
    std::vector<uint8_t> image(12 + 18 * glyphs, 0);
    image[0] = 'M', image[1] = 'V', image[2] = 'C', image[3] = '4';
    image[4] = static_cast<uint8_t>(glyphs);
    uint32_t code = rng() % 100;
    for (int g = 0; g < glyphs; ++g) {
        // A record is 18 bytes: the code in bytes 0 to 3, ten random bytes, then the path offset
        // in bytes 14 to 17, both numbers lowest byte first. The pointer is good only until the
        // path bytes below are appended, as push_back may move the buffer.
        uint8_t* record = &image[12 + 18 * g];
        code += 1 + rng() % 50;
        for (int i = 0; i < 4; ++i)
            record[i] = static_cast<uint8_t>(code >> (8 * i));
        for (int i = 4; i < 14; ++i)
            record[i] = static_cast<uint8_t>(rng());
        // The path will start at the present end of the image: with two glyphs the first offset is
        // 12 + 36 = 48.
        const uint32_t offset = static_cast<uint32_t>(image.size());
        for (int i = 0; i < 4; ++i)
            record[14 + i] = static_cast<uint8_t>(offset >> (8 * i));
        const int commands = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int c = 0; c < commands; ++c) {
            // Indexed by command number, this gives the operand bytes that follow it: command 6
            // takes eight, command 1 none.
            static const int operands[] = {0, 0, 1, 1, 4, 4, 8, 3};
            const int command = 1 + rng() % 7;
            image.push_back(static_cast<uint8_t>(command));
            for (int k = 0; k < operands[command]; ++k) {
                // Coordinates near the origin most of the time, so that edges land on the canvas.
                image.push_back(static_cast<uint8_t>((k & 1) ? ((rng() & 7) ? rng() % 8 : rng()) : rng()));
            }
        }
        // One path in sixteen lacks its end command and so runs on into the next path or off the
        // end of the image.
        if (rng() % 16) image.push_back(8);
    }
    return image;
}

} // namespace

TEST(FontFuzz, RandomImages) {
    std::mt19937 rng(4711);
    int rasterised = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> image(std::uniform_int_distribution<int>(0, 300)(rng));
        for (uint8_t& b : image)
            b = static_cast<uint8_t>(rng());
        // Odd rounds get a proper signature and a count of 0 to 11, so that random bytes pass the
        // first check and the glyph table is read too.
        if (image.size() >= 12 && (round & 1)) {
            image[0] = 'M', image[1] = 'V', image[2] = 'C', image[3] = '4';
            image[4] = static_cast<uint8_t>(rng() % 12), image[5] = 0;
        }
        Exercise(image, rng, rasterised);
        Exercise(StructuredImage(rng), rng, rasterised);
    }
    // Without a lower bound the test would also pass if every image were refused and nothing
    // drawn.
    EXPECT_GT(rasterised, 1000);
}

TEST(FontFuzz, DamagedBuiltinImages) {
    const std::vector<uint8_t> original(GetBuiltinFontImage(), GetBuiltinFontImage() + GetBuiltinFontSize());
    std::mt19937 rng(1234);
    int rasterised = 0, stillValid = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> image = original;
        const int changes = std::uniform_int_distribution<int>(1, 6)(rng);
        for (int c = 0; c < changes; ++c) {
            // Mostly the header and glyph table, where offsets and counts live; sometimes paths.
            const size_t table = 12 + 18 * 32;
            // The table range is 12 + 18 * 32 = 588 bytes. The built-in image must be at least
            // that long, as the index is not checked against its size.
            const size_t at = (rng() & 1) ? rng() % table : rng() % image.size();
            image[at] = static_cast<uint8_t>(rng());
        }
        // Cutting comes after the changes, which need the full size for their positions. The new
        // size is shorter than the old and may be 0.
        if ((round % 5) == 0) image.resize(rng() % image.size());
        Exercise(image, rng, rasterised);
        // The image is loaded a second time because Exercise does not hand out its font.
        stillValid += TVecFont(image).IsValid();
    }
    // Both kinds of outcome were exercised.
    EXPECT_GT(stillValid, 100);
    EXPECT_LT(stillValid, 1400);
    EXPECT_GT(rasterised, 400);
}
