/*
 * Checks how markup becomes lines and runs, using test fonts whose glyph widths are round numbers.
 * The fixture's Make builds a text graphic, and the wrapping and tag tests compare the summary
 * that Describe writes with an expected string. The other tests read lines, runs and box values
 * directly for alignment, colours, links, paging and limits. The last one counts font look-ups to
 * see when a layout takes place.
 */
#include <gtest/gtest.h>

#include "core/window/TTextGraphic.h"
#include "core/window/TTextLine.h"
#include "tests/core/window/TextFonts.h"

#include <algorithm>
#include <sstream>
#include <string>

using namespace TS50;

namespace {

const TVec4 kBlack(0, 0, 0, 1);

// Lines as "H<height> <run> <run> / ...", each run "<first>-<last>:<startX>-<endX>" (or "()" for
// a run without characters) followed by b(old), i(talic), u(nderline), c(ursor), F(allback font)
// and "@" with the link id.
std::string Describe(const TTextGraphic& text) {
    // Indices count characters of the markup, tags included, so the gaps between the runs of a
    // line show where tags, breaking spaces or hidden soft hyphens stood. Positions are written in
    // pixels.
    std::ostringstream out;
    for (size_t l = 0; l < text.GetLines().size(); ++l) {
        const TTextLine& line = *text.GetLines()[l];
        out << (l ? " / " : "") << "H" << line.height;
        for (const TTextRun& run : line.runs) {
            out << " ";
            // A tag starts a new run, so a tag before any text, or next to another tag, leaves a
            // run whose last index is below its first.
            if (run.last < run.first)
                out << "()";
            else
                out << run.first << "-" << run.last << ":" << run.startX << "-" << run.endX;
            // The letters follow in this fixed order without separators, so an expected string
            // must say "bu" and not "ub".
            out << (run.bold ? "b" : "") << (run.italic ? "i" : "") << (run.underline ? "u" : "")
                << (run.cursor ? "c" : "") << (run.ownFont ? "F" : "");
            if (!run.linkId.IsEmpty()) out << "@" << run.linkId.CStr();
        }
    }
    return out.str();
}

class TextLayoutTest : public ::testing::Test {
protected:
    // The default box is far larger than most of the texts, so a line wraps only when a test
    // passes a smaller width.
    std::unique_ptr<TTextGraphic> Make(const std::string& markup, int width = 1000, int height = 1000,
                                       int flags = 0, const char* face = "T", int size = 20) {
        return CreateTextGraphic(markup.c_str(), width, height, flags, face, size, kBlack);
    }
    // Runs point to fonts held here. The graphics are locals of the test bodies, so they are gone
    // before the fixture destroys this member.
    textfonts::TTestFonts fonts;
};

struct TLayoutCase {
    const char* name;
    // Owns its text because some cases join pieces or repeat a character to build the markup.
    std::string markup;
    int width;
    int flags;
    const char* face;
    // In the format that Describe writes.
    std::string expected;
};

} // namespace

// Font "T" at size 20: letters are 40 quarter pixels, the space 20, the soft hyphen 24; the first
// glyph of a line starts one pixel (4 quarter pixels) in.
TEST_F(TextLayoutTest, MarkupGivesRunsLinesAndHeights) {
    const std::string shy = "\xC2\xAD";    // soft hyphen
    const std::string eAcute = "\xC3\xA9"; // only in the fallback font
    // Worked widths: "ab" ends at 4 + 40 + 40 = 84 quarter pixels, which is 21 pixels, and "ab cd"
    // at 184, which is 46. The soft hyphen and the accented letter take two bytes each but one
    // index. A character found in no font stays inside its run but adds no width, so "a", byte 1,
    // "b" gives 0-2 and still ends at 21. That literal is split because the hex escape would
    // otherwise take in the "b".
    const TLayoutCase cases[] = {
        {"plain", "ab", 1000, 0, "T", "H20 0-1:0-21"},
        {"bold between plain", "x<b>y</b>z", 1000, 0, "T", "H20 0-0:0-11 4-4:11-21b 9-9:21-31"},
        {"tag matched by its start", "a<bold>b", 1000, 0, "T", "H20 0-0:0-11 7-7:11-21b"},
        {"unknown tag skipped", "a<zzz>b", 1000, 0, "T", "H20 0-0:0-11 6-6:11-21"},
        {"escaped tag is text", "\\<b>", 1000, 0, "T", "H20 0-3:0-31"},
        {"backslash at the end is shown", "a\\", 1000, 0, "T", "H20 0-1:0-21"},
        {"unclosed tag is text", "a<b", 1000, 0, "T", "H20 0-2:0-31"},
        // A player's name "<b>\w\" as markup: six glyphs, in one plain run.
        {"escaped outside text shows every character", TTextGraphic::EscapeMarkup("<b>\\w\\").CStr(), 1000, 0,
         "T", "H20 0-8:0-61"},
        {"overlong tag ends at 128 characters", "<" + std::string(200, 'z'), 1000, 0, "T",
         "H20 () 129-200:0-721"},
        {"br pad", "a<br pad='10'>b", 1000, 0, "T", "H30 0-0:0-11 / H20 14-14:0-11"},
        {"line feed", "a\nb", 1000, 0, "T", "H20 0-1:0-11 / H20 2-2:0-11"},
        {"center block", "<center>ab</center>cd", 1000, 0, "T", "H0 () / H20 8-9:0-21 / H20 19-20:0-21"},
        {"only tags", "<b></b>", 1000, 0, "T", "H0 () ()b ()"},
        {"cursor marks the run before it", "ab<cursor>", 1000, 0, "T", "H20 0-1:0-21c ()"},
        {"cursor alone keeps the line height", "<cursor>", 1000, 0, "T", "H20 ()c ()"},
        {"italic lead-in", "a<i>b", 1000, 0, "T", "H20 0-0:0-11 4-4:11-22i"},
        {"tab", "a<tab pos='50'>b", 1000, 0, "T", "H20 0-0:0-11 15-15:50-60"},
        {"font face and size", "<font face='F' size='40'>x</font>", 1000, 0, "T", "H40 () 25-25:0-21 ()"},
        {"wide outline", "<outline size='3' track='wide'>a", 1000, 0, "T", "H26 () 31-31:0-17"},
        {"wrap at space", "ab cd", 25, 0, "T", "H20 0-1:0-21 / H20 3-4:0-21"},
        {"no wrap flag", "ab cd", 25, TTextGraphic::kNoWrap, "T", "H20 0-4:0-46"},
        {"long word breaks before the char that does not fit", "abc", 15, 0, "T",
         "H20 0-0:0-11 / H20 1-1:0-11 / H20 2-2:0-11"},
        {"a line keeps its first char", "ab", 5, 0, "T", "H20 0-0:0-11 / H20 1-1:0-11"},
        {"soft hyphen breaks visibly", "ab" + shy + "cd", 30, 0, "T", "H20 0-2:0-27 / H20 3-4:0-21"},
        {"soft hyphen hidden otherwise", "ab" + shy + "cd", 1000, 0, "T", "H20 0-1:0-21 3-4:21-41"},
        {"space after soft hyphen wins", "ab" + shy + "c de", 40, 0, "T",
         "H20 0-1:0-21 3-3:21-31 / H20 5-6:0-21"},
        {"fallback font and back", "a" + eAcute + "b", 1000, 0, "T", "H20 0-0:0-11 1-1:11-21F 2-2:21-31"},
        {"char in no font is skipped",
         "a\x01"
         "b",
         1000, 0, "T", "H20 0-2:0-21"},
        {"face without glyphs uses the fallback", "xa", 1000, 0, "Empty", "H20 () 0-1:0-11F"},
        {"face with zero ascent and descent", "aa", 1000, 0, "Flat", "H20 0-1:0-321"},
        {"unknown face lays out nothing", "ab", 1000, 0, "Nope", "H0 0-1:0-0"},
    };
    // A failed expectation does not end the loop, so one run reports each wrong case by its name.
    for (const TLayoutCase& c : cases) {
        auto text = Make(c.markup, c.width, 1000, c.flags, c.face);
        EXPECT_EQ(Describe(*text), c.expected) << c.name;
    }
}

// Tags read after a break point and then taken back with the break are read again on the next
// line: the words moved there keep the style they had before those tags.
TEST_F(TextLayoutTest, ABreakTakesBackTheStyleOfTheTagsAfterIt) {
    const std::string shy = "\xC2\xAD";
    // At width 50 "ab cd" ends at 46 and fits, but the "e" would end at 56. The line therefore
    // goes back to the space, although the tag after "cd" has already been read. The second line
    // starts at index 3 with "cd" in the old style, and the tag then takes effect for "ef".
    const struct {
        const char* name;
        std::string markup;
        std::string expected;
    } cases[] = {
        {"bold", "ab cd<b>ef", "H20 0-1:0-21 / H20 3-4:0-21 8-9:21-41b"},
        {"italic", "ab cd<i>ef", "H20 0-1:0-21 / H20 3-4:0-21 8-9:21-42i"},
        {"underline", "ab cd<u>ef", "H20 0-1:0-21 / H20 3-4:0-21 8-9:21-41u"},
        {"link", "ab cd<a id='x'>ef", "H20 0-1:0-21 / H20 3-4:0-21 15-16:21-41@x"},
        {"closing tags", "<b><u>ab cd</u></b>ef", "H20 () ()b 6-7:0-21bu / H20 9-10:0-21bu ()b 19-20:21-41"},
        {"soft hyphen", "ab" + shy + "cd<b>ef", "H20 0-2:0-27 / H20 3-4:0-21 8-9:21-41b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(*Make(c.markup, 50)), c.expected) << c.name;

    // Clicking the word kept before the link presses nothing.
    auto text = Make("ab cd<a id='x'>ef", 50);
    // Lines are 20 high, so y 25 is on the second one. There "cd" covers 0 to 21 and the linked
    // "ef" 21 to 41.
    EXPECT_STREQ(text->GetLinkAt(5, 25).CStr(), "");
    EXPECT_STREQ(text->GetLinkAt(30, 25).CStr(), "x");
}

TEST_F(TextLayoutTest, BaselineIsTheLargestRunAscent) {
    // Ascent in quarter pixels: (font ascent + 0.15 em) x scale.
    auto text = Make("a<font size='40'>b</font>c");
    // The font tag changes the size within the line and does not end it. The lines below index the
    // first line, so a wrong count must stop the test here.
    ASSERT_EQ(text->GetLineCount(), 1);
    EXPECT_EQ(text->GetLines()[0]->baseline, 120); // (12 + 3) x 8
    // The height comes from the largest size on the line, 40, and not from the last run, which is
    // back at 20.
    EXPECT_EQ(text->GetLines()[0]->height, 40);
    // At size 20 the scale is half of that at size 40: (12 + 3) x 4 = 60.
    EXPECT_EQ(text->GetLines()[0]->runs[0].ascent, 60);
}

// A line is placed by an anchor x and a shift from it. In a box 100 wide the anchor is 0, 50 or 99
// (the last pixel). "ab" is 21 wide, so the shift is 1.5, then 1.5 - 10.5 = -9 when centred and
// 1.5 - 21 = -19.5 at the right. With both flags set, centring wins.
TEST_F(TextLayoutTest, AlignmentPlacesLines) {
    struct {
        const char* markup;
        int flags;
        int x0;
        float shift0;
    } cases[] = {
        {"ab", 0, 0, 1.5f},
        {"ab", TTextGraphic::kCenter, 50, -9.0f},
        {"ab", TTextGraphic::kRight, 99, -19.5f},
        {"ab", TTextGraphic::kCenter | TTextGraphic::kRight, 50, -9.0f},
        {"<right>ab", TTextGraphic::kCenter, 50, 1.5f}, // the tag's own line keeps the box alignment
    };
    for (const auto& c : cases) {
        auto text = Make(c.markup, 100, 100, c.flags);
        const TTextLine& line = *text->GetLines()[0];
        EXPECT_EQ(line.x, c.x0) << c.markup << " " << c.flags;
        // A line without glyphs ends at 0 and its shift is one pixel less. In the last case the
        // right tag ends an empty first line, which therefore has 1.5 - 1 = 0.5.
        EXPECT_FLOAT_EQ(line.shift, c.shift0 + (line.runs.back().endX == 0 ? -1.0f : 0.0f)) << c.markup;
    }

    // An alignment tag sets the alignment of the lines after it until another one ends a line.
    auto block = Make("<center>ab</center>cd<right>ef", 100, 100);
    // Each alignment tag here ends the line it stands on, which gives an empty line before the
    // first tag, then "ab", "cd" and "ef". Closing the centre block takes "cd" back to the left
    // edge.
    ASSERT_EQ(block->GetLineCount(), 4);
    EXPECT_EQ(block->GetLines()[1]->x, 50);
    EXPECT_FLOAT_EQ(block->GetLines()[1]->shift, -9.0f);
    EXPECT_EQ(block->GetLines()[2]->x, 0);
    EXPECT_EQ(block->GetLines()[3]->x, 99);
}

TEST_F(TextLayoutTest, VerticalPlacement) {
    auto top = Make("a\nb", 100, 100);
    // Two lines of 20 pixels.
    EXPECT_EQ(top->GetContentHeight(), 40);
    EXPECT_EQ(top->GetTop(), 0);
    EXPECT_FLOAT_EQ(top->GetVerticalShift(), 0);
    auto middle = Make("a\nb", 100, 100, TTextGraphic::kVerticalCenter | TTextGraphic::kBottom);
    // The top is the anchor in the box, 100 / 2 = 50, and the shift moves the text up by half its
    // height of 40. Vertical centring wins over the bottom flag.
    EXPECT_EQ(middle->GetTop(), 50);
    EXPECT_FLOAT_EQ(middle->GetVerticalShift(), -20);
    auto bottom = Make("a\nb", 100, 100, TTextGraphic::kBottom);
    // The anchor is the box's lower edge, and the shift is the whole height of the text.
    EXPECT_EQ(bottom->GetTop(), 100);
    EXPECT_FLOAT_EQ(bottom->GetVerticalShift(), -40);
}

TEST_F(TextLayoutTest, FontColorsAndLinkColors) {
    auto text = Make("<font color='#11223344'>a</font><font color='11223344'>b</font>"
                     "<a id='go' color='ff0000'>c</a><outline color='#00FF00'>d");
    const auto& runs = text->GetLines()[0]->runs;
    // Each tag starts a run, so runs 0, 2, 4 and 6 are the empty ones before "a", "b", "c" and
    // "d", which are runs 1, 3, 5 and 7.
    ASSERT_EQ(runs.size(), 8u);
    // "#" and eight digits is not read with alpha: the low 24 bits give the colour.
    const TVec4 hashed = runs[1].color;
    EXPECT_FLOAT_EQ(hashed.x, 0x22 / 255.0f);
    EXPECT_FLOAT_EQ(hashed.y, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(hashed.z, 0x44 / 255.0f);
    EXPECT_FLOAT_EQ(hashed.w, 1.0f);
    // Without "#" the eight digits are red, green, blue and alpha: 11, 22, 33, 44.
    const TVec4 withAlpha = runs[3].color;
    EXPECT_FLOAT_EQ(withAlpha.x, 0x11 / 255.0f);
    EXPECT_FLOAT_EQ(withAlpha.w, 0x44 / 255.0f);
    EXPECT_EQ(std::string(runs[5].linkId.CStr()), "go");
    // A link tag's colour is kept as the colour for hovering.
    EXPECT_FLOAT_EQ(runs[5].linkHoverColor.x, 1.0f);
    EXPECT_FLOAT_EQ(runs[5].linkHoverColor.y, 0.0f);
    // The closing tag ends the link, so the empty run after it has no id.
    EXPECT_TRUE(runs[6].linkId.IsEmpty());
    EXPECT_FLOAT_EQ(runs[7].outlineColor.y, 1.0f);
    // An outline tag that names only a colour gets a size of 2.
    EXPECT_FLOAT_EQ(runs[7].outlineSize, 2.0f);
}

TEST_F(TextLayoutTest, LinksAreFoundUnderPoints) {
    // "go " ends at 26 pixels, the link "here" runs to 66; the line starts half a pixel in.
    auto text = Make("go <a id='BtnOk'>here</a> now", 200, 100);
    // With the half pixel of shift the link's right edge lies at 66.5, so x 66 hits it and x 67
    // does not. The line covers y from 0 up to but not including 20.
    struct {
        float x, y;
        const char* link;
    } cases[] = {{30, 5, "BtnOk"}, {66, 19, "BtnOk"}, {10, 5, ""}, {67, 5, ""}, {30, 20, ""}, {30, -1, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(text->GetLinkAt(c.x, c.y).CStr(), c.link) << c.x << "," << c.y;

    // The result tells whether the hovered link changed: moving along the same link gives false,
    // and moving off it gives true. Nothing is left to clear after that, so ClearHoverLink returns
    // false.
    EXPECT_TRUE(text->SetHoverLink(30, 5));
    EXPECT_FALSE(text->SetHoverLink(40, 5));
    EXPECT_STREQ(text->GetHoverLink().CStr(), "BtnOk");
    EXPECT_TRUE(text->SetHoverLink(5, 5));
    EXPECT_FALSE(text->ClearHoverLink());
}

TEST_F(TextLayoutTest, LastPageStartAndBounds) {
    std::string tenLines = "a";
    for (int i = 1; i < 10; ++i)
        tenLines += "\na";
    auto text = Make(tenLines, 100, 70);
    EXPECT_EQ(text->GetLineCount(), 10);
    EXPECT_EQ(text->GetLastPageStart(1.0f), 7);
    EXPECT_EQ(text->GetLastPageStart(0.1f), 0);
    text->SetPadding(10);
    // The padding takes room from the box, so only two lines fit and the page starts one line
    // later.
    EXPECT_EQ(text->GetLastPageStart(1.0f), 8);

    TRect bounds;
    auto wide = Make("ab\nabcd", 100, 100, TTextGraphic::kBottom);
    wide->GetTextBounds(bounds, 2.0f);
    EXPECT_EQ(bounds.left, 3);   // 2 x (0 + 1.5)
    EXPECT_EQ(bounds.right, 85); // 2 x (41 + 1.5)
    EXPECT_EQ(bounds.top, 20);   // 100 + 2 x -40
    EXPECT_EQ(bounds.bottom, 100);
}

TEST_F(TextLayoutTest, StacksIgnorePushesPastTheirRoom) {
    std::string deep;
    // Pushes a size and an alignment 40 times each, which is more than the stacks hold.
    for (int i = 0; i < 40; ++i)
        deep += "<font size='30'><center>";
    deep += "ab";
    // Closes five more times than was opened, so the stacks are also popped when they are empty. A
    // pop that went below the base or a leftover entry would show in the size or place of the "c"
    // that follows.
    for (int i = 0; i < 45; ++i)
        deep += "</font></center>";
    deep += "c";
    auto text = Make(deep);
    const TTextLine& last = *text->GetLines().back();
    ASSERT_FALSE(last.runs.empty());
    EXPECT_EQ(last.height, 20); // back to the base font
    EXPECT_EQ(last.x, 0);       // and the box's own alignment
}

// Sizes and strokes in markup are held to what a screen can show: glyphs up to 2048 pixels,
// outlines up to 64, pads within 8192 either way and tab positions up to 8192.
TEST_F(TextLayoutTest, MarkupSizesAreHeldToWhatAScreenShows) {
    // The tab is held in quarter pixels, so the limit of 8192 pixels appears as 8192 x 4. An
    // outline with a wide track adds its size above and below the line, 20 + 2 x 64 = 148, while
    // without the track the height stays 20. Negative and non-numeric outline sizes count as 0. A
    // pad may make the height negative.
    const struct {
        const char* markup;
        int height;
        float outline;
        int tab;
    } cases[] = {
        {"<font size='999999999999'>a", 2048, 0, 0},
        {"<font size='-40'>a", 0, 0, 0},
        {"<outline size='999999999999' track='wide'>a", 20 + 2 * 64, 64, 0},
        {"<outline size='6180'>a", 20, 64, 0},
        {"<outline size='-3' track='wide'>a", 20, 0, 0},
        {"<outline size='nan' track='wide'>a", 20, 0, 0},
        {"a<br pad='99999999'>", 20 + 8192, 0, 0},
        {"a<br pad='-99999999'>", 20 - 8192, 0, 0},
        {"a<tab pos='99999999'>b", 20, 0, 8192 * 4},
    };
    for (const auto& c : cases) {
        auto text = Make(c.markup);
        const TTextLine& line = *text->GetLines()[0];
        EXPECT_EQ(line.height, c.height) << c.markup;
        float outline = 0;
        int tab = 0;
        // The run before a tag does not carry the tag's values, so all the runs are searched: the
        // largest outline and the first tab position that is not zero are taken.
        for (const TTextRun& run : line.runs) {
            outline = std::max(outline, run.outlineSize);
            tab = tab ? tab : run.tabPosition;
        }
        EXPECT_FLOAT_EQ(outline, c.outline) << c.markup;
        EXPECT_EQ(tab, c.tab) << c.markup;
    }
}

TEST_F(TextLayoutTest, RelayoutOnlyOnChange) {
    // Every layout looks its fonts up: counting the look-ups counts the layouts.
    int lookUps = 0;
    // The source is shared by all text graphics. The replacement returns the same test fonts as
    // before, so counting leaves the layout as it was.
    TTextGraphic::SetFontSource([&](const str& face) {
        ++lookUps;
        return fonts.Find(face.CStr());
    });
    auto text = Make("ab");
    ASSERT_GT(lookUps, 0);
    lookUps = 0;
    // The same text, the same face and a full turn, which equals no rotation, must each leave the
    // finished layout alone.
    text->SetText("ab");
    text->SetFont("T");
    text->SetRotation(360.0f, 0, 0);
    EXPECT_EQ(lookUps, 0);

    text->SetFont("F");
    EXPECT_GT(lookUps, 0);
    EXPECT_EQ(text->GetLines()[0]->runs[0].font, fonts.Find("F"));
    // An empty face name selects the default face.
    text->SetFont("");
    EXPECT_STREQ(text->GetFace().CStr(), "__DEFAULT");
}
