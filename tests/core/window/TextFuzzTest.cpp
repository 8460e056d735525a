/*
 * Feeds the text graphic 3000 random pieces of markup and checks that layout, the queries and
 * drawing all cope with them. RandomMarkup joins table pieces and raw bytes, then damages the
 * result. The test lays each string out in a small box, checks that line heights and run indices
 * stay in range, and calls the link, bounds and paging queries. One text in ten is also scrolled,
 * turned and drawn into a small pixel target.
 */
#include <gtest/gtest.h>

#include "core/window/TTextGraphic.h"
#include "tests/core/window/PixelTexture.h"
#include "tests/core/window/TextFonts.h"

#include <random>
#include <string>

using namespace TS50;

namespace {

// Pieces that exercise the markup reader; random bytes and cuts do the rest.
const char* const kPieces[] = {"<b>",
                               "</b>",
                               "<i>",
                               "</i>",
                               "<u>",
                               "</u>",
                               "<br>",
                               "<br pad='7'>",
                               "</p>",
                               "<cursor>",
                               "<center>",
                               "</center>",
                               "<left>",
                               "</left>",
                               "<right>",
                               "</right>",
                               "<font size='30'>",
                               "<font size=\"-5\">",
                               "<font color='ff00ff80'>",
                               "<font face='F'>",
                               "<font face='Nope'>",
                               "<font face='Empty'>",
                               "</font>",
                               "<outline size='3' track='wide'>",
                               "<outline track='narrow'>",
                               "</outline>",
                               "<tab pos='40'>",
                               "<tab pos='-9999'>",
                               "<a id='x'>",
                               "<a color='#12'>",
                               "</a>",
                               "<",
                               ">",
                               "\\",
                               "\\<",
                               "'",
                               "\"",
                               "=",
                               " ",
                               "  ",
                               "\n",
                               "\xC2\xAD",
                               "\xC3\xA9",
                               "W",
                               "g",
                               "word",
                               "abcdefghijklmnop",
                               "\xE2\x82\xAC",
                               "\xFF",
                               "\xC3",
                               "<font size='100000'>",
                               "<outline size='1e30'>",
                               "<tab pos='2147483647'>"};

// Joins up to 40 pieces, about one in five a raw byte and the rest from the table, then applies up
// to three mutations in turn. The raw byte may be zero, and whoever reads the result through
// c_str() sees the text only up to there.
std::string RandomMarkup(std::mt19937& random) {
    std::string text;
    const int pieces = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 5 == 0)
            text += static_cast<char>(random() % 256);
        else
            text += kPieces[random() % (sizeof(kPieces) / sizeof(kPieces[0]))];
    }
    // Mutations: cut, duplicate a stretch, or flip a byte.
    if (!text.empty() && random() % 3 == 0) text.erase(random() % text.size(), random() % 8);
    // The text is tested for emptiness again because the cut above may have removed all of it, and
    // a remainder by a size of zero is undefined. The copied stretch goes in front of itself:
    // "abcd" with at 1 and two characters becomes "abcbcd".
    if (!text.empty() && random() % 3 == 0) {
        const size_t at = random() % text.size();
        text.insert(at, text.substr(at, random() % 16));
    }
    // Flips one of the eight bits of one byte, which can break a UTF-8 sequence or turn a tag's
    // bracket into another character.
    if (!text.empty() && random() % 4 == 0)
        text[random() % text.size()] ^= static_cast<char>(1 << (random() % 8));
    return text;
}

} // namespace

TEST(TextFuzz, RandomMarkupLaysOutAndDrawsSafely) {
    textfonts::TTestFonts fonts;
    // The fixed seed makes the same build repeat the same inputs, so a failing case can be run
    // again.
    std::mt19937 random(20261214);
    auto target = std::make_shared<textfonts::TPixelTexture>(64, 48);
    for (int i = 0; i < 3000; ++i) {
        const std::string markup = RandomMarkup(random);
        // The width runs from 0 to 119, so boxes without any width are laid out too.
        const int width = static_cast<int>(random() % 120);
        // Covers every combination of the five lowest flag bits.
        const int flags = static_cast<int>(random() % 32);
        auto text = CreateTextGraphic(markup.c_str(), width, 60, flags, i % 2 ? "T" : "F", 1 + random() % 40,
                                      TVec4(1, 0, 0, 1));
        // The length is measured on the text as layout receives it, up to the first zero byte, and
        // not on the whole std::string.
        const int length = static_cast<int>(str(markup.c_str()).Length());
        for (const auto& line : text->GetLines()) {
            // The table's only pad is positive. A large negative pad would bring a line's height
            // below zero.
            ASSERT_GE(line->height, 0) << markup;
            for (const TTextRun& run : line->runs) {
                ASSERT_GE(run.first, 0) << markup;
                // A run without characters has its last index below its first, so for an empty
                // text last must be at most -1, which is length - 1.
                ASSERT_LE(run.last, length - 1) << markup;
            }
        }
        // The results of these queries are not looked at; the calls only have to return for
        // whatever was laid out.
        text->GetLinkAt(static_cast<float>(random() % 100), static_cast<float>(random() % 100));
        TRect bounds;
        text->GetTextBounds(bounds, 1.5f);
        text->GetLastPageStart(1.0f);
        if (i % 10 == 0) {
            text->SetFirstVisibleLine(static_cast<float>(random() % 3) * 0.5f);
            text->SetRotation(static_cast<float>(random() % 360), 5, 5);
            // Positions start at -10 and reach past the 48 rows and 64 columns of the target, so
            // glyphs are also drawn across its edges and outside it.
            text->Draw(TVec2(static_cast<float>(random() % 80) - 10, static_cast<float>(random() % 60) - 10),
                       48, 0.5f + static_cast<float>(random() % 4) * 0.5f, 1.0f, target);
        }
    }
}
