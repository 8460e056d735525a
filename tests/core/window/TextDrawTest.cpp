#include <gtest/gtest.h>

#include "core/asset/PngCodec.h"
#include "core/files/TFileSystem.h"
#include "core/window/BuiltinFont.h"
#include "core/window/TTextGraphic.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/window/PixelTexture.h"
#include "tests/core/window/TextFonts.h"

#include <cstdlib>
#include <fstream>
#include <string>

using namespace TS50;

namespace {

// The stored picture of the sample text. Set TS_REGENERATE_TEXT_PNG=1 to rewrite it from the
// current drawing (then look at it before committing).
const std::string kGoldenPath = std::string(TS_SOURCE_DIR) + "/tests/data/text/rich_text.png";

class TextDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        fonts.Add("__DEFAULT",
                  std::vector<uint8_t>(GetBuiltinFontImage(), GetBuiltinFontImage() + GetBuiltinFontSize()));
    }

    static int Ink(const textfonts::TPixelTexture& texture, uint32_t background) {
        int count = 0;
        for (uint32_t p : texture.pixels)
            count += p != background;
        return count;
    }

    // The inked pixels' bounding box (left, top, right, bottom, exclusive).
    static TRect InkBox(const textfonts::TPixelTexture& texture) {
        TRect box(texture.width, texture.height, 0, 0);
        for (int y = 0; y < texture.height; ++y)
            for (int x = 0; x < texture.width; ++x)
                if (texture.pixels[y * texture.width + x] >> 24) {
                    box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }

    textfonts::TTestFonts fonts;
};

} // namespace

TEST_F(TextDrawTest, SampleTextMatchesTheStoredPicture) {
    const char* markup = "<font size='26' color='203080'>Rich <b>text</b></font> and <i>italic</i><br>"
                         "<font size='14' color='#C02020'>small red, </font>"
                         "<a id='buy' color='00A000'><u>a link</u></a> then <a id='x'>another</a><br>"
                         "<outline color='f0c000' size='2'>Outlined</outline> <font face='T' size='20'>box "
                         "font</font><cursor><br><right>right \xE2\x82\xAC 12.50</right>";
    auto text = CreateTextGraphic(markup, 290, 130, 0, "__DEFAULT", 18, TVec4(0, 0, 0, 1));
    ASSERT_GE(text->GetLineCount(), 4);
    // Hover the first link so that it shows its hover colour.
    ASSERT_STREQ(text->GetLinkAt(90, 40).CStr(), "buy");
    text->SetHoverLink(90, 40);

    auto target = std::make_shared<textfonts::TPixelTexture>(300, 130, 0xFFFFFFFFu);
    text->Draw(TVec2(4, 4), 126, 1.0f, 1.0f, target);
    EXPECT_EQ(target->locks, 1);
    EXPECT_EQ(target->unlocks, 1);

    if (const char* regenerate = std::getenv("TS_REGENERATE_TEXT_PNG"); regenerate && *regenerate == '1') {
        std::ofstream(kGoldenPath, std::ios::app).close(); // disk paths resolve only when the file exists
        ASSERT_TRUE(SavePng(("::" + kGoldenPath).c_str(), target->width, target->height, target->width * 4,
                            reinterpret_cast<const unsigned char*>(target->pixels.data())));
        GTEST_SKIP() << "rewrote " << kGoldenPath;
    }
    unsigned char* stored = nullptr;
    int width = 0, height = 0;
    bool alpha = false;
    ASSERT_TRUE(LoadPng(("::" + kGoldenPath).c_str(), stored, width, height, alpha)) << kGoldenPath;
    ASSERT_EQ(width, target->width);
    ASSERT_EQ(height, target->height);
    int differing = 0;
    for (int i = 0; i < width * height; ++i) {
        const uint32_t want = static_cast<uint32_t>(stored[4 * i]) | stored[4 * i + 1] << 8 |
                              stored[4 * i + 2] << 16 | static_cast<uint32_t>(stored[4 * i + 3]) << 24;
        differing += want != target->pixels[i];
    }
    FreePngPixels(stored);
    EXPECT_EQ(differing, 0) << "pixels differ from " << kGoldenPath;
}

TEST_F(TextDrawTest, ScaleAndFractionalScroll) {
    // One glyph at scale 2 covers twice the width and height it covers at scale 1.
    auto text = CreateTextGraphic("W", 100, 100, 0, "T", 20, TVec4(0, 0, 0, 1));
    auto one = std::make_shared<textfonts::TPixelTexture>(100, 100);
    auto two = std::make_shared<textfonts::TPixelTexture>(100, 100);
    text->SetOverwriteMode(true);
    text->Draw(TVec2(0, 0), 100, 1.0f, 1.0f, one);
    text->Draw(TVec2(0, 0), 100, 2.0f, 1.0f, two);
    const TRect a = InkBox(*one), b = InkBox(*two);
    // The ink starts at 1.5 pixels at scale 1 (touching one more column) and at 3 at scale 2.
    EXPECT_EQ(a.right - a.left, 11);
    EXPECT_EQ(a.bottom - a.top, 12);
    EXPECT_EQ(b.right - b.left, 20);
    EXPECT_EQ(b.bottom - b.top, 24);

    // A first visible line of 0.5 moves the text up by half the base size times the scale.
    auto scrolled = std::make_shared<textfonts::TPixelTexture>(100, 100);
    text->SetFirstVisibleLine(0.5f);
    text->Draw(TVec2(0, 40), 100, 2.0f, 1.0f, scrolled);
    EXPECT_EQ(InkBox(*scrolled).top, b.top + 40 - 20);

    // A negative scale draws nothing; a texture that cannot be locked is left alone.
    auto untouched = std::make_shared<textfonts::TPixelTexture>(100, 100);
    text->Draw(TVec2(0, 0), 100, -1.0f, 1.0f, untouched);
    untouched->refuseLock = true;
    text->Draw(TVec2(0, 0), 100, 1.0f, 1.0f, untouched);
    EXPECT_EQ(Ink(*untouched, 0), 0);
}

TEST_F(TextDrawTest, RotationTurnsTheTextAboutItsOrigin) {
    // "W" has ink from (1.5, 3) to (11.5, 15) unturned; a quarter turn about (0, 0) maps (x, y) to
    // (-y, x): x from -15 to -3, y from 1.5 to 11.5, here moved by the position (50, 50).
    auto text = CreateTextGraphic("W", 100, 100, 0, "T", 20, TVec4(0, 0, 0, 1));
    text->SetRotation(90, 0, 0);
    auto target = std::make_shared<textfonts::TPixelTexture>(100, 100);
    text->SetOverwriteMode(true);
    text->Draw(TVec2(50, 50), 100, 1.0f, 1.0f, target);
    const TRect box = InkBox(*target);
    EXPECT_EQ(box.left, 35);
    EXPECT_EQ(box.right, 47);
    EXPECT_EQ(box.top, 51);
    EXPECT_EQ(box.bottom, 62);
}

TEST_F(TextDrawTest, SoftHyphenShowsOnlyAtItsBreak) {
    auto draw = [](int width) {
        auto text = CreateTextGraphic("ab\xC2\xAD"
                                      "cd",
                                      width, 100, 0, "T", 20, TVec4(0, 0, 0, 1));
        auto target = std::make_shared<textfonts::TPixelTexture>(100, 100);
        text->SetOverwriteMode(true);
        text->Draw(TVec2(0, 0), 100, 1.0f, 1.0f, target);
        return target;
    };
    // The hyphen glyph is a bar from 11 to 9 pixels above the baseline, over the letters, which
    // stand 8 pixels high: only the hyphen inks the row 10 pixels above the baseline.
    auto whole = draw(100), broken = draw(30);
    const int baseline = 15; // line top 0, ascent 60 quarter pixels
    auto inkAt = [](const textfonts::TPixelTexture& t, int x, int y) {
        return t.pixels[y * t.width + x] >> 24;
    };
    EXPECT_EQ(inkAt(*whole, 24, baseline - 10), 0u);     // "c" follows "b"
    EXPECT_GT(inkAt(*broken, 24, baseline - 10), 0u);    // the hyphen after "b"
    EXPECT_GT(inkAt(*broken, 5, baseline + 20 - 5), 0u); // "c" on the next line
}
