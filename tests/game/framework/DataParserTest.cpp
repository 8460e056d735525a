// The CSV dialect: splitting, comments, line ends, the line-length cut, and the writer.

#include "UserFolderSupport.h"

#include "game/framework/KDataParser.h"

namespace TS50::test {
namespace {

using Fields = std::vector<std::string>;
using Table = std::vector<Fields>;

Fields AsStrings(const KDataParser::Row& row) {
    Fields fields;
    for (const str& field : row)
        fields.emplace_back(field.CStr());
    return fields;
}

TEST(DataParserSplit, FollowsTheQuotingRulesExactly) {
    struct Case {
        const char* line;
        Fields fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"", {}},
        {" a , b ", {" a ", " b "}}, // white space stays
        {"\"a,b\",c", {"a,b", "c"}},
        {"x,\"a,b\"", {"x", "a,b"}},               // quoted to the end of the line
        {"x,\"a\"", {"x", "\"a\""}},               // no comma after the quote: an ordinary character
        {"\"say \"\"hi\"\"\",z", {"say hi", "z"}}, // doubled quotes vanish
        {"\",abc\",d", {"", "abc", "d"}},          // a quote and a comma close the field at once
        {"pre\"a,b\",c", {"prea,b", "c"}},         // text before the opening quote belongs to it
        {"a,\"unclosed,rest", {"a", "unclosed,rest"}},
        {"\xC3\xA9t\xC3\xA9,\xE2\x82\xAC", {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsStrings(KDataParser::SplitLine(c.line)), c.fields) << c.line;
}

class DataParserTest : public UserFolderTest {
protected:
    Table Read(const std::string& bytes) {
        WriteUserFile("table.csv", bytes);
        KDataParser parser;
        parser.ReadFile("user:table.csv");
        Table table;
        for (const auto& row : *parser.GetRows())
            table.push_back(AsStrings(row));
        return table;
    }
};

TEST_F(DataParserTest, CommentsEmptyLinesAndLineEnds) {
    const Table expected{{"name", "x"}, {" *x"}, {"a,b", "c"}, {"last"}};
    EXPECT_EQ(Read("name,x\n*anything,at,all\n\n\r\n *x\n\"a,b\",c\nlast"), expected);
    EXPECT_EQ(Read("name,x\r\n*anything,at,all\r\n\r\n\r\n *x\r\n\"a,b\",c\r\nlast\r\n"), expected);
    // Carriage returns inside a line go too; a line of UTF-8 loses its line feed like any other.
    EXPECT_EQ(Read("a\rb,c\n\xC3\xA9\n"), (Table{{"ab", "c"}, {"\xC3\xA9"}}));
}

TEST_F(DataParserTest, ALongLineIsCutAfter2047Bytes) {
    const std::string line(3000, 'x');
    const Table table = Read(line + "\nend\n");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], Fields{line.substr(0, 2047)});
    EXPECT_EQ(table[1], Fields{line.substr(2047)});
    EXPECT_EQ(table[2], Fields{"end"});
}

TEST_F(DataParserTest, ReadsAppendAndAMissingFileAddsNothing) {
    WriteUserFile("one.csv", "a\n");
    WriteUserFile("two.csv", "b\n");
    KDataParser parser;
    const auto rows = parser.GetRows();
    parser.ReadFile("user:one.csv");
    parser.ReadFile("user:missing.csv");
    parser.ReadFile("user:two.csv");
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(AsStrings((*rows)[1]), Fields{"b"});
}

TEST_F(DataParserTest, WritesJoinedFieldsWithLineFeedsAndReadsThemBack) {
    const KDataParser::Rows rows{{"seed", "5"}, {"a", "", "b"}};
    ASSERT_TRUE(KDataParser::WriteFile("user:out.csv", rows));
    EXPECT_EQ(ReadUserFile("out.csv"), "seed,5\na,,b\n");
    EXPECT_EQ(KDataParser::JoinFields({}), str(""));

    KDataParser parser;
    parser.ReadFile("user:out.csv");
    EXPECT_EQ(*parser.GetRows(), rows);

    // A file stands where the folder would be.
    EXPECT_FALSE(KDataParser::WriteFile("user:out.csv/inner.csv", rows));
}

} // namespace
} // namespace TS50::test
