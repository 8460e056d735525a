// The credits window: lines turned into column text, the header colour, the credits file spread
// over three columns (a last line without a line feed and overlong lines included), the scrolling
// clock and the columns' places.
#include "core/system/TTimeSource.h"
#include "core/window/TTextGraphic.h"
#include "game/menus/TCredits.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/window/StyleDescription.h"
#include "tests/support/TAssetFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace TS50::test {
namespace {

const str kWhite = "ffffffff";

std::string Text(const TCredits& credits, TCredits::TColumn column) {
    return credits.GetColumn(column)->GetText().CStr();
}

uint32_t gNow = 0;
uint32_t Now() {
    return gNow;
}

class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        TTimeSource::SetReader(&Now);
    }
    void TearDown() override { TTimeSource::SetReader(nullptr); }

    // A credits window 800 x 40 with 16-pixel text (two blank lines after the text) over a file.
    std::unique_ptr<TCredits> Make(const std::string& fileText, const std::string& fields = "") {
        assets.Write("credits.txt", fileText);
        assets.Index();
        description = std::make_unique<StyleDescription>(
            "w=800, h=40, fontsize=16, file='credits.txt', headercolor={1, 0.5, 0, 1}" + fields);
        auto credits = std::make_unique<TCredits>();
        credits->Init(description->Style());
        return credits;
    }

    support::TAssetFolder assets{"credits"};
    std::unique_ptr<StyleDescription> description;
};

TEST(CreditsLine, ConvertLineDropsTheSpaceAroundAndMarksHeaders) {
    const str header = "ff7f00ff";
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"  [Design]  ", "<font color='ff7f00ff'>Design</font>\n"},
        {"\tMira Sol\r\n", "Mira Sol\n"},
        {"Art [and] sound\t \v\f", "Art <font color='ff7f00ff'>and</font> sound\n"},
        {"Opal \xEF\xBB\xBF", "Opal\n"}, // a byte-order mark at the end is white space too
        {"", "\n"},
        {" \t ", "\n"},
        {"a]b[c", "a</font>b<font color='ff7f00ff'>c\n"},
        {"Ray\xC0\x8A Tom", "Ray Tom\n"}, // an overlong line feed stays out of the column
        // Brackets and tags past a line's first two are shown as written.
        {"[A] [B] <b>C\\", "<font color='ff7f00ff'>A</font> [B] \\<b>C\\\\\n"},
        {"<i>x</i>[y]", "<i>x</i>[y]\n"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(TCredits::ConvertLine(c.line, header).CStr(), c.expected) << c.line;
}

TEST(CreditsLine, HeaderColourIsFourTruncatedHexPairs) {
    const float orange[4] = {1, 0.5f, 0, 1};
    EXPECT_EQ(TCredits::FormatHeaderColor(orange), str("ff7f00ff"));
    const float beyond[4] = {2, -1, 0.1f, 0.999f};
    EXPECT_EQ(TCredits::FormatHeaderColor(beyond), str("ff0019fe"));
}

TEST_F(CreditsTest, EachLineGoesToItsColumnsAndTheTextComesTwice) {
    auto credits = Make("[Design]\r\n"
                        "Art|Mira Sol\n"
                        "\n"
                        "Music|Tom|Ray\n"
                        "Thanks"); // the last line has no line feed
    const std::string open = "<font color='ff7f00ff'>";
    // One starting line break, a line per file line, then two blank lines (40 / 16).
    const std::string left = "\n\nArt\n\nMusic\n\n\n\n";
    const std::string right = "\n\nMira Sol\n\nTom|Ray\n\n\n\n";
    const std::string centre = "\n" + open + "Design</font>\n\n\n\nThanks\n\n\n";
    EXPECT_EQ(Text(*credits, TCredits::kLeft), left + left);
    EXPECT_EQ(Text(*credits, TCredits::kRight), right + right);
    EXPECT_EQ(Text(*credits, TCredits::kCentre), centre + centre);
    EXPECT_EQ(credits->GetHeaderColor(), str("ff7f00ff"));
    // One pass is one copy of the text.
    EXPECT_GT(credits->GetLoopLength(), 0);
}

TEST_F(CreditsTest, AnOverlongLineStaysOneLine) {
    const std::string name(1500, 'o');
    auto credits = Make(name + "\nEnd\n");
    const std::string centre = "\n" + name + "\nEnd\n\n\n";
    EXPECT_EQ(Text(*credits, TCredits::kCentre), centre + centre);
}

TEST_F(CreditsTest, OnlyTheFirst1024LinesAreRead) {
    std::string file;
    for (int i = 0; i < 1030; ++i)
        file += "L" + std::to_string(i) + "\n";
    auto credits = Make(file);
    const std::string centre = Text(*credits, TCredits::kCentre);
    EXPECT_NE(centre.find("\nL1023\n"), std::string::npos);
    EXPECT_EQ(centre.find("L1024"), std::string::npos);
    // One starting line break, 1,024 lines and two blank lines, twice, in every column.
    for (auto column : {TCredits::kLeft, TCredits::kRight, TCredits::kCentre}) {
        const std::string text = Text(*credits, column);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * (1 + 1024 + 2)) << column;
    }
}

TEST_F(CreditsTest, AMissingFileScrollsBlankColumns) {
    description = std::make_unique<StyleDescription>("w=800, h=40, fontsize=16, file='nowhere.txt'");
    TCredits credits;
    credits.Init(description->Style());
    for (auto column : {TCredits::kLeft, TCredits::kRight, TCredits::kCentre})
        EXPECT_EQ(Text(credits, column), "\n\n\n\n\n\n");
    EXPECT_EQ(credits.GetHeaderColor(), kWhite);
}

TEST_F(CreditsTest, TheTextWaitsForTheIntroPauseThenLoopsOverTheLoopTime) {
    auto credits = Make("One\nTwo\nThree\n", ", time=60000, intropause=2000");
    const float length = static_cast<float>(credits->GetLoopLength());
    ASSERT_GT(length, 0.0f);
    EXPECT_EQ(credits->ScrollOffset(1999), 0.0f);
    EXPECT_EQ(credits->ScrollOffset(2000), 0.0f);
    EXPECT_FLOAT_EQ(credits->ScrollOffset(32000), length / 2);
    EXPECT_EQ(credits->ScrollOffset(62000), 0.0f);
    EXPECT_LT(credits->ScrollOffset(61999), length);
    EXPECT_GT(credits->ScrollOffset(61999), length - 1);

    // The clock starts at the first draw; the columns then draw from the scrolled line.
    gNow = 5000;
    credits->Draw();
    EXPECT_EQ(credits->GetColumn(TCredits::kCentre)->GetFirstVisibleLine(), 0.0f);
    gNow = 5000 + 32000;
    credits->Draw();
    for (auto column : {TCredits::kLeft, TCredits::kRight, TCredits::kCentre})
        EXPECT_FLOAT_EQ(credits->GetColumn(column)->GetFirstVisibleLine(), length / 2 / 16);
}

TEST_F(CreditsTest, ZeroTimeOrFontSizeKeepsTheTextStill) {
    for (const char* fields : {", time=0", ", time=1000, fontsize=0"}) {
        auto credits = Make("One\n", fields);
        gNow = 100;
        credits->Draw();
        gNow = 700;
        credits->Draw();
        EXPECT_EQ(credits->GetColumn(TCredits::kLeft)->GetFirstVisibleLine(), 0.0f) << fields;
    }
}

TEST_F(CreditsTest, TheCentreFillsTheWindowAndTheSidesFlankItsMiddle) {
    auto credits = Make("x|y\n", ", columnwidth=300, columngap=40");
    EXPECT_EQ(credits->ColumnLeft(TCredits::kLeft), 80);
    EXPECT_EQ(credits->ColumnLeft(TCredits::kRight), 420);
    EXPECT_EQ(credits->ColumnLeft(TCredits::kCentre), 0);
    EXPECT_EQ(credits->GetColumn(TCredits::kLeft)->GetBoxWidth(), 300);
    EXPECT_EQ(credits->GetColumn(TCredits::kCentre)->GetBoxWidth(), 800);
}

} // namespace
} // namespace TS50::test
