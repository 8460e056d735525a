#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/window/BuiltinFont.h"
#include "core/window/TVecFont.h"

using namespace TS50;

namespace {

const std::string kTool = std::string(TS_BINARY_DIR) + "/bin/fontconv";
const std::string kSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kOut = std::string(TS_BINARY_DIR) + "/test-home/fontconv-out.mvec";

int RunTool(const std::string& arguments) {
    const int status = std::system((kTool + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int16_t S16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// Walks a path: the first move is followed by fill style 1, only moves, lines, curves and
// styles occur, and every contour ends where it began.
void CheckPath(const uint8_t* p, unsigned code) {
    SCOPED_TRACE(code);
    bool first = true, open = false;
    int startX = 0, startY = 0, penX = 0, penY = 0;
    for (;;) {
        const uint8_t command = *p++;
        if (command == 4 || command == 8) {
            if (open) EXPECT_TRUE(penX == startX && penY == startY) << "contour left open";
            if (command == 8) return;
            startX = penX = S16(p), startY = penY = S16(p + 2);
            p += 4;
            open = true;
            if (first) {
                ASSERT_EQ(p[0], 2);
                ASSERT_EQ(p[1], 1);
                p += 2;
                first = false;
            }
        } else if (command == 5) {
            penX = S16(p), penY = S16(p + 2);
            p += 4;
        } else if (command == 6) {
            penX = S16(p + 4), penY = S16(p + 6);
            p += 8;
        } else {
            FAIL() << "unexpected command " << int(command);
        }
    }
}

} // namespace

TEST(FontConv, ConvertsTheChosenCodes) {
    ASSERT_EQ(RunTool("--codes 65-67,0x41,983040 " + kSource + " " + kOut), 0);
    TVecFont font(ReadAll(kOut));
    ASSERT_TRUE(font.IsValid()) << font.GetError();
    ASSERT_EQ(font.GetGlyphCount(), 3); // no glyph for U+F0000
    for (unsigned code : {65u, 66u, 67u}) {
        const int g = font.FindGlyph(code);
        ASSERT_GE(g, 0);
        CheckPath(font.GetPath(g), code);
        // Ink sits above the baseline (y grows downward) and inside the advance.
        EXPECT_LT(font.GetTop(g), -60);
        EXPECT_NEAR(font.GetBottom(g), 0, 2); // round letters overshoot a little
        EXPECT_LT(font.GetRightExtent(g), font.GetAdvance(g) + 1);
    }

    // The built-in face comes from the same converter and source: the same glyph, byte for byte.
    TVecFont builtin(
        std::vector<uint8_t>(GetBuiltinFontImage(), GetBuiltinFontImage() + GetBuiltinFontSize()));
    const int mine = font.FindGlyph('B'), theirs = builtin.FindGlyph('B');
    ASSERT_GE(theirs, 0);
    EXPECT_EQ(font.GetAdvance(mine), builtin.GetAdvance(theirs));
    EXPECT_EQ(std::memcmp(font.GetPath(mine), builtin.GetPath(theirs), 64), 0);
    for (int g = 0; g < builtin.GetGlyphCount(); ++g)
        CheckPath(builtin.GetPath(g), g);
}

TEST(FontConv, RefusesBadInput) {
    EXPECT_EQ(RunTool(kSource), 2);                                   // no output named
    EXPECT_EQ(RunTool("--bogus " + kSource + " " + kOut), 2);         // unknown option
    EXPECT_EQ(RunTool("--codes 9-1 " + kSource + " " + kOut), 1);     // backwards range
    EXPECT_EQ(RunTool("--codes x " + kSource + " " + kOut), 1);       // not a number
    EXPECT_EQ(RunTool("/nonexistent/font.ttf " + kOut), 1);           // no such font
    EXPECT_EQ(RunTool(kSource + " /nonexistent/folder/out.mvec"), 1); // cannot write
}
