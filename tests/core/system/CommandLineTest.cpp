/*
 * Checks how TCommandLine joins arguments into one string and reads switches back out of it. Join
 * puts quotes around arguments that contain spaces, and the readers then search that string for a
 * switch and take the text after it. The getters return whether the switch was found and hand the
 * value over through a reference, so a true result can still come with an empty or zero value.
 */
#include "core/system/TCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs in order into standard strings, which the test library can compare and print.
Pairs Options(const char* commandLine) {
    Pairs pairs;
    for (const auto& [key, value] : TCommandLine::ParseOptions(str(commandLine)))
        pairs.emplace_back(key.CStr(), value.CStr());
    return pairs;
}
} // namespace

TEST(CommandLine, OptionsPairs) {
    struct Case {
        const char* commandLine;
        Pairs expected;
    };
    // A value runs to the next "&", and a space ends it only if no "&" follows: "a=1 b=2" gives 1,
    // but "a=1 -x&b=2" gives "1 -x". If the whole argument is quoted, the closing quote ends the
    // last value. Text without "=" yields no pair.
    const Case cases[] = {
        {"options=a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"options=a=1 b=2", {{"a", "1"}}},
        {"options=noequals", {}},
        {"options= a=1", {}},
        {"-x options=width=800&height=600 -y", {{"width", "800"}, {"height", "600"}}},
        {"options=a=&b=2", {{"a", ""}, {"b", "2"}}},
        {"options=a=1&", {{"a", "1"}}},
        {"no options here", {}},
        {"options=a=1&b=2 -x", {{"a", "1"}, {"b", "2"}}},
        {"options=a=1 options=b=2", {{"a", "1"}}},           // only the first is read
        {"options=a=1 -x&b=2", {{"a", "1 -x"}, {"b", "2"}}}, // the first "&" ends the value, not the space
        {"-y \"options=name=Ann Lee&x=1\" -z", {{"name", "Ann Lee"}, {"x", "1"}}}, // one quoted argument
        {"\"options=a=b c\" -z", {{"a", "b c"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Options(c.commandLine), c.expected) << c.commandLine;
}

TEST(CommandLine, CheatCode) {
    // Preset so that the next check can show that a missing switch leaves the caller's value
    // alone.
    str code("unchanged");
    EXPECT_FALSE(TCommandLine::GetCheatCode(str("-x"), code));
    EXPECT_STREQ(code.CStr(), "unchanged");
    ASSERT_TRUE(TCommandLine::GetCheatCode(str("--cheat abc123 -x"), code));
    EXPECT_STREQ(code.CStr(), "abc123");
    // A switch without a value still counts as found and overwrites the earlier code with an empty
    // one.
    ASSERT_TRUE(TCommandLine::GetCheatCode(str("-y --cheat"), code));
    EXPECT_STREQ(code.CStr(), "");
    ASSERT_TRUE(TCommandLine::GetCheatCode(str("--cheat "), code));
    EXPECT_STREQ(code.CStr(), "");
}

TEST(CommandLine, WordsAndFolders) {
    str word;
    ASSERT_TRUE(TCommandLine::GetWord(str("-url=http://example.org/x --stringtest"), "-url=", word));
    EXPECT_STREQ(word.CStr(), "http://example.org/x");
    EXPECT_TRUE(TCommandLine::Has(str("-url=a --stringtest"), "--stringtest"));
    EXPECT_FALSE(TCommandLine::Has(str("--stringtes"), "--stringtest"));

    str folder;
    // Here the quotes stand after the "=", whereas Join puts them before the switch; both forms
    // have to work.
    ASSERT_TRUE(TCommandLine::GetWorkingFolder(str("-wd=\"/tmp/a b\" -x"), folder));
    EXPECT_STREQ(folder.CStr(), "/tmp/a b");
    ASSERT_TRUE(TCommandLine::GetWorkingFolder(str("-wd=/tmp/ab -x"), folder));
    EXPECT_STREQ(folder.CStr(), "/tmp/ab");

    uint32_t handle = 7;
    // The value is read as hex without a prefix, in either case, and the first of two switches
    // wins.
    ASSERT_TRUE(TCommandLine::GetHostWindow(str("-wnd=1a2B -wnd=ff"), handle));
    EXPECT_EQ(handle, 0x1a2bu);
    // Text that is not hex still returns true and sets the handle to 0, so the caller must check
    // for 0 itself.
    ASSERT_TRUE(TCommandLine::GetHostWindow(str("-wnd=zz"), handle));
    EXPECT_EQ(handle, 0u);

    str program;
    // A tab ends the value just as a space does.
    ASSERT_TRUE(TCommandLine::GetHostProgram(str("-host=/usr/bin/browser\t-x"), program));
    EXPECT_STREQ(program.CStr(), "/usr/bin/browser");
    const std::string longHost = "-host=" + std::string(300, 'b');
    ASSERT_TRUE(TCommandLine::GetHostProgram(str(longHost.c_str()), program));
    // The 300 characters are cut to 259 and the call still returns true, so the caller is not told
    // about the loss.
    EXPECT_EQ(program.Length(), 259);
}

TEST(CommandLine, JoinQuotesArgumentsWithSpaces) {
    const char* argv[] = {"prog", "-a", "two words", "", "options=x=1"};
    // The program name is left out, and the empty argument becomes a pair of quotes because it
    // would otherwise vanish from the line.
    EXPECT_STREQ(TCommandLine::Join(5, argv).CStr(), "-a \"two words\" \"\" options=x=1");
    EXPECT_STREQ(TCommandLine::Join(1, argv).CStr(), "");
}

// A switch given as one argument holding a space, the normal POSIX way, keeps its whole value.
TEST(CommandLine, SwitchValuesWithSpacesSurviveJoining) {
    const char* argv[] = {"prog", "-wd=/tmp/a b/e2e", "-url=http://x/a b", "-host=/opt/my browser",
                          "options=k=v w"};
    // Join quotes each of these arguments whole, as in "-wd=/tmp/a b/e2e" with the opening quote
    // before the dash, so each reader must stop at the closing quote instead of at the space.
    const str line = TCommandLine::Join(5, argv);
    str value;
    ASSERT_TRUE(TCommandLine::GetWorkingFolder(line, value));
    EXPECT_STREQ(value.CStr(), "/tmp/a b/e2e");
    ASSERT_TRUE(TCommandLine::GetWord(line, "-url=", value));
    EXPECT_STREQ(value.CStr(), "http://x/a b");
    ASSERT_TRUE(TCommandLine::GetHostProgram(line, value));
    EXPECT_STREQ(value.CStr(), "/opt/my browser");
    EXPECT_EQ(Options(line.CStr()), (Pairs{{"k", "v w"}}));
}
