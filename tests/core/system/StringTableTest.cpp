// The string table: reading spreadsheet XML (plain and "ZXML"), filling texts, text test mode and
// the Flash label lists.

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TStringTable.h"
#include "tests/core/files/FixtureTree.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace TS50 {
namespace {

// Each row holds a label in its first cell and the text in its second. The odd rows matter as much
// as the usual ones: a label without text, rows without any data, a label given twice, and an
// empty label, which the argument "%" finds in the filling test. Changing a row means changing the
// expected texts below.
const std::string kWorkbook = R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles><Style ss:ID="Default"/></Styles>
 <Worksheet ss:Name="Strings"><Table>
  <Row><Cell><Data ss:Type="String">SCORE</Data></Cell><Cell><Data ss:Type="String">Score: %1%</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">PCT</Data></Cell><Cell><Data ss:Type="String">100%%</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">BAD</Data></Cell><Cell><Data ss:Type="String">%6%</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">ZERO</Data></Cell><Cell><Data ss:Type="String">%0%</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">NAME</Data></Cell><Cell><Data ss:Type="String">Ann</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">HELLO</Data></Cell><Cell><Data ss:Type="String">Hello %NAME%</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">ARGS</Data></Cell><Cell><Data ss:Type="String">%2%-%5%-%1%</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">ENT</Data></Cell><Cell><Data ss:Type="String">&lt;b&gt; &amp; &quot;q&quot; &apos;&#233;&#x263A;&#10;&bogus;</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">NOTEXT</Data></Cell></Row>
  <Row><Cell ss:Index="2"/></Row>
  <Row><Cell><Data ss:Type="String">DUP</Data></Cell><Cell><Data ss:Type="String">first</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">DUP</Data></Cell><Cell><Data ss:Type="String">second</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String"></Data></Cell><Cell><Data ss:Type="String">empty label</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">LONE</Data></Cell><Cell><Data ss:Type="String">100%</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">LONE2</Data></Cell><Cell><Data ss:Type="String">50% off</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">Hi</Data></Cell><Cell><Data ss:Type="String">Hi you &#233;</Data></Cell></Row>
  <Row><Cell/></Row>
 </Table></Worksheet>
</Workbook>
)";

// Writes the number as four bytes, lowest first, whatever the byte order of the machine:
// 0x01020304 becomes 04 03 02 01.
std::string Word(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

// The "ZXML" form: magic, compressed length, text length, zlib stream.
std::string Compress(const std::string& text) {
    // compressBound gives the worst-case size for the buffer. compress then overwrites packedSize
    // with the size it really used.
    uLongf packedSize = compressBound(uLong(text.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    // Without the cut, the unused end of the buffer would be counted in the header's compressed
    // length and follow the stream as zero bytes.
    packed.resize(packedSize);
    return "ZXML" + Word(uint32_t(packed.size())) + Word(uint32_t(text.size())) + packed;
}

// Hands the bytes to the table directly, without the file layer, so a test can load damaged or
// partial data without registering a file. The length is passed along, so zero bytes inside
// compressed data do not end it.
bool LoadBytes(TStringTable& table, const std::string& bytes) {
    return table.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
}

// MISSING has no row in the workbook, so the plain and the packed table must also agree on what
// they lack.
const char* const kLabels[] = {"SCORE",  "PCT", "BAD", "ZERO", "NAME",  "HELLO", "ARGS",   "ENT",
                               "NOTEXT", "DUP", "",    "LONE", "LONE2", "Hi",    "MISSING"};

class StringTableTest : public ::testing::Test {
protected:
    // The mode is taken from this setting at the first fill, so it has to be set before a test
    // asks a table for a text.
    void SetUp() override { SetSetting("stringtest", "0"); }

    std::string Log() const { return traceLog.Text(); }

    // The folder is declared before the log capture because the capture's path lies inside it.
    // Members are built in this order and destroyed in reverse, so the capture ends while the
    // folder object still exists.
    support::TTestFolder folder{"strings"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

TEST_F(StringTableTest, FillsTextsAndEscapes) {
    TStringTable table;
    ASSERT_TRUE(LoadBytes(table, kWorkbook));
    struct Case {
        const char* label;
        std::vector<const char*> args;
        const char* expected;
    };
    // A number between percent signs picks an argument from 1 to 5, a name picks another label's
    // text, and a double percent gives one. So "%2%-%5%-%1%" with a to e becomes "b-e-a". A part
    // that cannot be filled turns the whole result into "#####", not just its own place. In ENT
    // the number 233 becomes the two UTF-8 bytes C3 A9, while the unknown entity stays as written.
    const Case cases[] = {
        {"SCORE", {"120"}, "Score: 120"},
        {"SCORE", {}, "Score: "},
        {"PCT", {}, "100%"},
        {"BAD", {}, "#####"}, // only five arguments
        {"ZERO", {}, "#####"},
        {"HELLO", {}, "Hello Ann"},
        {"SCORE", {"%NAME%"}, "Score: Ann"},           // an argument naming a label
        {"SCORE", {"%HELLO%"}, "Score: Hello %NAME%"}, // inserted unfilled
        {"SCORE", {"%%"}, "Score: %"},
        {"SCORE", {"%"}, "Score: empty label"}, // "%" names the empty label
        {"SCORE", {"%MISSING%"}, "#####"},
        {"SCORE", {"%x"}, "#####"},
        {"ARGS", {"a", "b", "c", "d", "e"}, "b-e-a"},
        {"ENT", {}, "<b> & \"q\" '\xC3\xA9\xE2\x98\xBA\n&bogus;"},
        {"NOTEXT", {}, ""},
        {"DUP", {}, "second"},  // the last row wins
        {"LONE", {}, "100%"},   // a lone "%" at the end stands for itself
        {"LONE2", {}, "#####"}, // " off" is taken as a label
        {"MISSING", {}, "#####"},
    };
    for (const Case& c : cases) {
        // Arguments a case leaves out stay empty, which is why SCORE without any gives "Score: ".
        // A case may list at most five, since a sixth would be written past the array.
        str args[5];
        for (size_t i = 0; i < c.args.size(); ++i)
            args[i] = c.args[i];
        EXPECT_STREQ(table.GetString(c.label, args[0], args[1], args[2], args[3], args[4]).CStr(), c.expected)
            << c.label;
    }
    // A label without text still counts as present, though its text reads as empty. Labels are
    // compared with their case.
    EXPECT_TRUE(table.HasString("NOTEXT"));
    EXPECT_FALSE(table.HasString("score"));
    // BAD has a row, yet it is logged like a label without one, because its text cannot be filled.
    // LONE returns its text unchanged but still leaves a message about the unmatched percent sign.
    std::string log = Log();
    EXPECT_NE(log.find(" ##### : Missing string for label 'BAD'"), std::string::npos);
    EXPECT_NE(log.find(" ##### : Missing string for label 'MISSING'"), std::string::npos);
    EXPECT_NE(log.find("Non-matched percent (%) escape found in string LONE, '100%'"), std::string::npos);

    // Without an empty label, the argument "%" cannot be filled.
    TStringTable other;
    // Bare rows are enough for the loader: neither the workbook around them nor the cells inside
    // are needed.
    ASSERT_TRUE(LoadBytes(other, R"(<Row><Data>SCORE</Data><Data>Score: %1%</Data></Row>)"));
    EXPECT_STREQ(other.GetString("SCORE", "%").CStr(), "#####");
}

TEST_F(StringTableTest, CompressedAndPlainFilesLoadTheSameTable) {
    // Static strings keep the registered bytes valid even if a failed assertion leaves the test
    // before its last lines.
    static const std::string plain = kWorkbook;
    static const std::string packed = Compress(kWorkbook);
    RegisterMemoryFile("strings.xml", plain.data(), uint32_t(plain.size()));
    RegisterMemoryFile("strings_z.xml", packed.data(), uint32_t(packed.size()));
    TStringTable fromPlain, fromPacked;
    ASSERT_TRUE(fromPlain.Load("strings.xml"));
    // The file was registered in lower case, so this also checks that the name is found whatever
    // its case.
    ASSERT_TRUE(fromPacked.Load("Strings_Z.xml"));
    for (const char* label : kLabels) {
        EXPECT_EQ(fromPlain.HasString(label), fromPacked.HasString(label)) << label;
        EXPECT_STREQ(fromPlain.GetString(label, "1").CStr(), fromPacked.GetString(label, "1").CStr())
            << label;
    }
    RegisterMemoryFile("strings.xml", nullptr, 0);
    RegisterMemoryFile("strings_z.xml", nullptr, 0);
}

TEST_F(StringTableTest, DamagedCompressedTablesAreRefused) {
    const std::string good = Compress(kWorkbook);
    // The header takes 12 bytes: four for the magic and four for each length. What follows is the
    // bare zlib stream, which the cases below put behind headers of their own.
    const std::string stream = good.substr(12);
    const uint32_t packed = uint32_t(stream.size()), text = uint32_t(kWorkbook.size());
    std::string corrupt = stream;
    // One byte in the middle changes while the size stays, so both lengths in the header remain
    // right and the damage shows only in the stream itself.
    corrupt[corrupt.size() / 2] ^= 0x5a;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one thing and keeps the rest consistent. The stream cut in half, for
    // example, states the halved length too, so the bounds check on the file passes and unpacking
    // has to notice the loss. The stated text length is tried both ways: half the real size, and
    // the largest 32-bit number.
    const Case cases[] = {
        {"header cut short", "ZXML" + Word(packed)},
        {"compressed length past the file", "ZXML" + Word(packed + 1) + Word(text) + stream},
        {"text longer than the stated length", "ZXML" + Word(packed) + Word(text / 2) + stream},
        {"stream cut short", "ZXML" + Word(packed / 2) + Word(text) + stream.substr(0, packed / 2)},
        {"corrupt stream", "ZXML" + Word(packed) + Word(text) + corrupt},
        {"impossible text length", "ZXML" + Word(packed) + Word(0xffffffffu) + stream},
    };
    for (const Case& c : cases) {
        TStringTable table;
        // The table starts with a row of its own, so a refused load can be seen to add nothing and
        // to leave the earlier content in place.
        ASSERT_TRUE(LoadBytes(table, "<Row><Data>KEEP</Data><Data>kept</Data></Row>"));
        EXPECT_FALSE(LoadBytes(table, c.bytes)) << c.what;
        EXPECT_FALSE(table.HasString("SCORE")) << c.what;
        EXPECT_STREQ(table.GetString("KEEP").CStr(), "kept") << c.what;
    }

    // Copied into a static because the cases end with the test. Index 1 is the case whose
    // compressed length reaches one byte past the data, so keep it in place when adding cases.
    static const std::string damaged = cases[1].bytes;
    RegisterMemoryFile("broken.xml", damaged.data(), uint32_t(damaged.size()));
    TStringTable table;
    EXPECT_FALSE(table.LoadFile("broken.xml"));
    EXPECT_NE(Log().find("Damaged string table refused: broken.xml"), std::string::npos);
    RegisterMemoryFile("broken.xml", nullptr, 0);
}

TEST_F(StringTableTest, LoadReplacesAndLoadFileAdds) {
    static const std::string first =
        "<Row><Data>A</Data><Data>one</Data></Row><Row><Data>B</Data><Data>two</Data></Row>";
    static const std::string second =
        "<Row><Data>B</Data><Data>zwei</Data></Row><Row><Data>C</Data><Data>drei</Data></Row>";
    RegisterMemoryFile("first.xml", first.data(), uint32_t(first.size()));
    RegisterMemoryFile("second.xml", second.data(), uint32_t(second.size()));
    TStringTable table;
    ASSERT_TRUE(table.Load("first.xml"));
    // LoadFile merges: B is in both files and takes the later text, while A stays from the first.
    ASSERT_TRUE(table.LoadFile("second.xml"));
    EXPECT_STREQ(table.GetString("A").CStr(), "one");
    EXPECT_STREQ(table.GetString("B").CStr(), "zwei");

    // Load starts from an empty table, so A, which the second file lacks, is gone.
    ASSERT_TRUE(table.Load("second.xml"));
    EXPECT_FALSE(table.HasString("A"));
    // A failed LoadFile leaves the table as it was.
    EXPECT_FALSE(table.LoadFile("missing.xml"));
    EXPECT_STREQ(table.GetString("C").CStr(), "drei");

    // A failed Load has already emptied the table, so C is lost as well, unlike after the failed
    // LoadFile above.
    EXPECT_FALSE(table.Load("missing.xml"));
    EXPECT_FALSE(table.HasString("C"));
    EXPECT_STREQ(table.GetString("C").CStr(), "#####");
    RegisterMemoryFile("first.xml", nullptr, 0);
    RegisterMemoryFile("second.xml", nullptr, 0);
}

TEST_F(StringTableTest, TextTestModeMasksEveryCharacterButSpaces) {
    // This must come before the first fill in the process. The test therefore needs a process in
    // which no other test has filled a text in plain mode.
    SetSetting("stringtest", "1");
    TStringTable table;
    ASSERT_TRUE(LoadBytes(table, kWorkbook));
    // The text is "Hi you" and one accented letter. That letter takes two bytes in UTF-8 but gives
    // a single x, so the mask counts characters and not bytes.
    EXPECT_STREQ(table.GetString("Hi").CStr(), "xx xxx x");
    SetSetting("stringtest", "0"); // read once: the mode stays
    EXPECT_STREQ(table.GetString("NAME").CStr(), "xxx");
}

// The mode is the process's, not a table's: a table made after the first fill keeps it. Run in a
// child process of its own, since the first fill of this process decides.
TEST_F(StringTableTest, TextTestModeIsReadOncePerProcess) {
    // The child reports through its exit code: it is 0 when both tables give "Ann", the second one
    // although the setting was changed to "1" in between.
    EXPECT_EXIT(
        {
            TStringTable first;
            LoadBytes(first, kWorkbook);
            const bool plainFirst = first.GetString("NAME") == str("Ann");
            SetSetting("stringtest", "1");
            TStringTable second;
            LoadBytes(second, kWorkbook);
            std::exit(plainFirst && second.GetString("NAME") == str("Ann") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StringTableTest, FlashLabels) {
    TStringTable named;
    // flash01_02 would qualify by the numbered form tested further down, but it is left out while
    // the table has labels that begin with FLASH_.
    ASSERT_TRUE(LoadBytes(named, "<Row><Data>FLASH_B</Data></Row><Row><Data>flash01_02</Data></Row>"
                                 "<Row><Data>FLASH_A</Data></Row><Row><Data>OTHER</Data></Row>"));
    // The entry already in the list shows that found labels are appended, in sorted order and not
    // in row order.
    std::vector<str> labels{"kept"};
    named.GetFlashStrings(labels);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_STREQ(labels[1].CStr(), "FLASH_A");
    EXPECT_STREQ(labels[2].CStr(), "FLASH_B");

    TStringTable numbered;
    std::string rows;
    for (const char* label : {"flash01_02", "flash", "f", "", "flashy", "flash 3", "other", "flash7"})
        rows += std::string("<Row><Data>") + label + "</Data></Row>";
    // With no FLASH_ label in the table, the numbered form applies. It accepts "flash" with a
    // number after it, also behind a space, and shorter beginnings of the word down to the empty
    // label. "flashy" fails on the letter after the word.
    ASSERT_TRUE(LoadBytes(numbered, rows));
    // The call appends, so the labels of the first table have to go first.
    labels.clear();
    numbered.GetFlashStrings(labels);
    std::vector<std::string> got;
    for (const str& label : labels)
        got.emplace_back(label.CStr());
    // The order is by character, so the space in "flash 3" sorts before the digits of
    // "flash01_02".
    EXPECT_EQ(got, (std::vector<std::string>{"", "f", "flash", "flash 3", "flash01_02", "flash7"}));
}

} // namespace
} // namespace TS50
