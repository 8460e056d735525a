// The settings' declarations: the table itself, reads through a declared key, and the sources,
// where a setting named by its text instead of its declared key fails the test with the place.

#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// Folders handed to Matches are resolved against this root, and the places it reports are written
// relative to it.
const fs::path kSourceRoot = TS_SOURCE_DIR;

// Reads in binary so no byte is translated on the way. A file that cannot be opened gives an empty
// text, which matches nothing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where a pattern's first group matches in the files below the folders with the extensions: one
// "file:line: text" per match.
std::vector<std::string> Matches(const std::vector<const char*>& folders,
                                 const std::set<std::string>& extensions, const std::regex& pattern) {
    std::vector<std::string> found;
    for (const char* folder : folders) {
        // The iterator throws when a folder is absent, so a renamed folder fails the test instead
        // of passing with nothing searched.
        for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / folder)) {
            // The extension keeps its dot and is compared with its case, so callers pass ".cpp"
            // and not "cpp".
            if (!entry.is_regular_file() || !extensions.count(entry.path().extension().string())) continue;
            const std::string text = ReadFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
                const auto line = std::count(text.begin(), text.begin() + it->position(0), '\n') + 1;
                found.push_back(fs::relative(entry.path(), kSourceRoot).string() + ":" +
                                std::to_string(line) + ": " + (*it)[1].str());
            }
        }
    }
    return found;
}

std::string Listing(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The settings outlive a single test, so they are cleared on both sides: values set by an earlier
// test would hide the declared defaults.
class SettingKeysTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(SettingKeysTest, EveryKeyIsDeclaredOnceWithADefaultOfItsTypeAndAMeaning) {
    std::set<std::string> texts;
    for (const TSettingKey* key : kSettingKeys) {
        SCOPED_TRACE(key->name);
        EXPECT_TRUE(texts.insert(key->name).second) << "declared twice";
        EXPECT_STRNE(key->meaning, "");
        const str value = key->defaultValue;
        switch (key->type) {
        case TSettingType::kFlag:
            EXPECT_TRUE(value == str("0") || value == str("1"));
            break;
        // The default must survive a trip through a number and back: "007" would return as "7" and
        // fail, and so would an empty text.
        case TSettingType::kInteger:
            EXPECT_EQ(str::FromInt(value.ToInt()), value);
            break;
        default:
            break;
        }
    }
}

TEST_F(SettingKeysTest, KeysAreFoundByTheirTextAndNumberedFamiliesByTheirMembers) {
    const struct {
        const char* text;
        // A null here means that no declared key answers to the text. A family takes its bare name
        // or the name followed by digits, so a trailing "x" is refused, as is a number after a key
        // that is no family.
        const TSettingKey* expected;
    } cases[] = {
        {"nojit", &Setting::kNoJit},
        {"hvgamemodename", &Setting::kHvGameModeName},
        {"hvgamemodename12", &Setting::kHvGameModeName},
        {"hvgamemodename1x", nullptr},
        {"nojit2", nullptr},
        {"NoJit", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSettingKey(c.text), c.expected) << c.text;
    EXPECT_STREQ(Setting::kHvGameMedalName.Numbered(2).CStr(), "hvgamemedalname2");
}

TEST_F(SettingKeysTest, ADeclaredKeyReadsItsDefaultUntilSet) {
    EXPECT_STREQ(GetSetting(Setting::kWindowTitle).CStr(), "Tumbleset Application");
    EXPECT_FALSE(HasSetting(Setting::kWindowTitle));
    EXPECT_FALSE(GetSettingBool(Setting::kNoJit));
    EXPECT_EQ(GetSettingInt(Setting::kVirtualVram), 0);
    // Setting an empty text must hide the default "Tumbleset Application"; a lookup that took
    // empty for absent would bring it back.
    SetSetting(Setting::kWindowTitle, "");
    EXPECT_TRUE(HasSetting(Setting::kWindowTitle));
    EXPECT_STREQ(GetSetting(Setting::kWindowTitle).CStr(), "") << "an empty value is a value";
    SetSetting(Setting::kVirtualVram, "54525952");
    EXPECT_EQ(GetSettingInt(Setting::kVirtualVram), 54525952);
    SetSetting("nojit", "1");
    EXPECT_TRUE(GetSettingBool(Setting::kNoJit)) << "the text and the key are one setting";
}

// Code names settings by their declared keys: a key's text in a call is a key that escaped the table.
TEST_F(SettingKeysTest, TheProgramNamesNoSettingByItsText) {
    // Matches a string literal as the first argument, even on the line after the parenthesis. The
    // tests folder is not among those searched, which lets tests such as the one above use "nojit"
    // directly.
    const std::regex call(
        R"re(\b(?:GetSetting|GetSettingBool|GetSettingInt|HasSetting|SetSetting)\(\s*("[^"]*"))re");
    const std::vector<std::string> found = Matches({"core", "platform", "game"}, {".h", ".cpp"}, call);
    EXPECT_TRUE(found.empty()) << "declare these in core/system/SettingKeys.h and use Setting::k...:"
                               << Listing(found);
}

// Scripts and the settings file can only name keys by their text: each must be declared.
TEST_F(SettingKeysTest, ScriptsAndTheSettingsFileNameOnlyDeclaredKeys) {
    std::vector<std::string> undeclared;
    const std::regex scriptRead(R"re(\b(?:GetConfig|IsEnabled)\(\s*["']([^"']*)["'])re");
    // The name is what follows the last ": " of a match, so "scripts/a.lua:12: nojit" gives
    // "nojit". This depends on the form that Matches builds.
    for (const std::string& match : Matches({"scripts", "content"}, {".lua"}, scriptRead))
        if (!FindSettingKey(match.substr(match.rfind(": ") + 2).c_str())) undeclared.push_back(match);
    // Takes opening tags without attributes; closing tags start with a slash and do not match, so
    // each such element counts once.
    const std::regex element(R"re(<([A-Za-z_][\w]*)>)re");
    for (const std::string& match : Matches({"assets"}, {".xml"}, element)) {
        // Matches filters by extension alone, so the other XML files below assets are dropped here
        // by their path.
        if (match.find("settings.xml") == std::string::npos) continue;
        const std::string name = match.substr(match.rfind(": ") + 2);
        // The root element wraps the settings and is no key itself.
        if (name != "settings" && !FindSettingKey(name.c_str())) undeclared.push_back(match);
    }
    EXPECT_TRUE(undeclared.empty()) << "declare these in core/system/SettingKeys.h:" << Listing(undeclared);
}

} // namespace
} // namespace TS50
