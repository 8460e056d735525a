#include "platform/gl/PixelRuns.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace {

struct RunsCase {
    const char* name;
    std::vector<uint32_t> pixels;
    bool packs; // saves a quarter of the size
};

std::vector<uint32_t> Repeat(std::vector<uint32_t> pattern, size_t times) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

std::vector<uint32_t> Mixed() {
    // Runs of every length around the shortest worth a block, between words that differ, at both ends.
    std::vector<uint32_t> out;
    uint32_t value = 1;
    for (int length = 1; length <= 9; ++length) {
        out.insert(out.end(), static_cast<size_t>(length), 0xFF000000u);
        for (int i = 0; i < 3; ++i)
            out.push_back(value++);
        out.insert(out.end(), static_cast<size_t>(length) * 10, 0u);
    }
    return out;
}

// Packed pixels unpack to the very same pixels, whatever mix of runs and changing words they hold;
// what does not pack well is left unpacked.
TEST(PixelRunsTest, UnpacksToThePixelsPacked) {
    const RunsCase cases[] = {
        {"one colour", std::vector<uint32_t>(1000, 0x80FF00FFu), true},
        {"runs and changes mixed", Mixed(), true},
        {"no two alike", Repeat({1, 2, 3, 4, 5, 6, 7}, 100), false},
        {"pairs only", Repeat({9, 9, 8, 8}, 100), false},
        {"runs of three", Repeat({7, 7, 7, 0, 0, 0}, 100), true},
    };
    for (const RunsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> words = PixelRuns::Pack(c.pixels.data(), c.pixels.size());
        EXPECT_EQ(!words.empty(), c.packs);
        if (words.empty()) continue;
        EXPECT_LE(words.size(), c.pixels.size() / 4 * 3);
        std::vector<uint32_t> back(c.pixels.size(), 0xDEADBEEFu);
        ASSERT_TRUE(PixelRuns::Unpack(words.data(), words.size(), back.data(), back.size()));
        EXPECT_EQ(back, c.pixels);
    }
}

// Words that do not make exactly the pixels asked for are refused, never written past the end.
TEST(PixelRunsTest, RefusesWordsThatDoNotMakeThePixels) {
    const std::vector<uint32_t> pixels = Mixed();
    const std::vector<uint32_t> words = PixelRuns::Pack(pixels.data(), pixels.size());
    ASSERT_FALSE(words.empty());
    std::vector<uint32_t> back(pixels.size() + 1, 0);
    EXPECT_FALSE(PixelRuns::Unpack(words.data(), words.size(), back.data(), pixels.size() - 1));
    EXPECT_FALSE(PixelRuns::Unpack(words.data(), words.size(), back.data(), pixels.size() + 1));
    EXPECT_FALSE(PixelRuns::Unpack(words.data(), words.size() - 1, back.data(), pixels.size()));
    const uint32_t cutRun[] = {0x80000005u};
    EXPECT_FALSE(PixelRuns::Unpack(cutRun, 1, back.data(), 5));
    const uint32_t shortCopy[] = {3u, 1u, 2u};
    EXPECT_FALSE(PixelRuns::Unpack(shortCopy, 3, back.data(), 3));
}

} // namespace
