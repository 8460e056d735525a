// The settings table: reads and defaults, change notification, the settings file, the start-up
// program paths and the developer cheat lock.

#include "core/system/Settings.h"
#include "core/base/TEngineServices.h"
#include "core/files/FilePaths.h"
#include "core/files/TFileSystem.h"
#include "core/system/TCipher.h"
#include "core/system/XmlText.h"
#include "tests/core/files/FixtureTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// Just enough of the system for the settings file: existence checks and a program path.
class TFakeFileSystem : public TFileSystem {
public:
    bool Access(const std::string& path, int) override { return fs::exists(path); }
    const uint8_t* MapFile(const std::string&, uint64_t&) override { return nullptr; }
    void UnmapFile(const uint8_t*, uint64_t) override {}
    std::string DesktopFolder() override { return {}; }
    std::string DataHome() override { return {}; }
    std::string ExecutablePath() override { return m_exePath; }
    std::string m_exePath;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override {
        SetSettingChangeHandler(nullptr);
        ClearSettings();
    }
};

TEST_F(SettingsTest, ReadsWithDefaultsAndExactKeys) {
    EXPECT_STREQ(GetSetting("width", "640").CStr(), "640");
    EXPECT_FALSE(HasSetting("width"));
    SetSetting("width", "800");
    SetSetting("title", "");
    EXPECT_STREQ(GetSetting("width", "640").CStr(), "800");
    EXPECT_STREQ(GetSetting("Width", "640").CStr(), "640");
    EXPECT_STREQ(GetSetting("title", "default").CStr(), ""); // present but empty
    EXPECT_TRUE(HasSetting("title"));

    const std::pair<const char*, bool> flags[] = {{"1", true},     {"2", true},    {"-1", true},
                                                  {"true", false}, {"yes", false}, {"0", false},
                                                  {"", false},     {"12abc", true}};
    for (const auto& [value, expected] : flags) {
        SetSetting("flag", value);
        EXPECT_EQ(GetSettingBool("flag"), expected) << value;
    }
    EXPECT_FALSE(GetSettingBool("absent"));
}

TEST_F(SettingsTest, ChangesReachTheHandler) {
    std::vector<std::string> seen;
    SetSettingChangeHandler([&](const str& key, const str& value) {
        seen.push_back(std::string(key.CStr()) + "=" + value.CStr());
        EXPECT_STREQ(GetSetting(key).CStr(), value.CStr()); // stored before the handler runs
    });
    SetSetting("memorymax", "1000");
    SetSetting("encryptionkey", "key"); // recomputes "cheatmode" without telling the handler
    SetSettingChangeHandler(nullptr);
    SetSetting("viewportscale", "2");
    EXPECT_EQ(seen, (std::vector<std::string>{"memorymax=1000", "encryptionkey=key"}));
    EXPECT_STREQ(GetSetting("cheatmode").CStr(), "0");
}

TEST_F(SettingsTest, SettingsFileSetsOneValuePerChildElement) {
    static const std::string good = "<settings ignored=\"1\"><width>800</width><fullscreen/>"
                                    "<nested><inner>x</inner></nested><width>1024</width></settings>";
    static const std::string broken = "<settings><height>600</height>";
    RegisterMemoryFile("good.xml", good.data(), uint32_t(good.size()));
    RegisterMemoryFile("broken.xml", broken.data(), uint32_t(broken.size()));

    ASSERT_TRUE(LoadSettingsFile("good.xml"));
    EXPECT_STREQ(GetSetting("width").CStr(), "1024"); // document order: the later element wins
    EXPECT_TRUE(HasSetting("fullscreen"));
    EXPECT_FALSE(GetSettingBool("fullscreen"));
    EXPECT_STREQ(GetSetting("nested", "none").CStr(), "");
    EXPECT_FALSE(HasSetting("inner"));
    EXPECT_FALSE(HasSetting("ignored"));
    EXPECT_STREQ(GetSetting("cheatmode").CStr(), "0");

    EXPECT_FALSE(LoadSettingsFile("broken.xml"));
    EXPECT_FALSE(HasSetting("height"));
    EXPECT_FALSE(LoadSettingsFile("missing.xml"));
    RegisterMemoryFile("good.xml", nullptr, 0);
    RegisterMemoryFile("broken.xml", nullptr, 0);
}

// The XML reader steps over a whole UTF-8 sequence on its lead byte. A text that ends inside one
// must not carry it past the end of the text: here, past the zero byte that ends it, into what
// follows (in a file without it: past the buffer).
TEST_F(SettingsTest, TextEndingInsideACharacterIsReadNoFurther) {
    using namespace std::string_literals;
    static const std::string cut = "<?xml ?><settings>\xcc\0<behind>1</behind></settings>"s;
    RegisterMemoryFile("cut.xml", cut.data(), uint32_t(cut.size()));
    EXPECT_FALSE(LoadSettingsFile("cut.xml"));
    EXPECT_FALSE(HasSetting("behind"));
    RegisterMemoryFile("cut.xml", nullptr, 0);

    // Every lead byte that announces more bytes than are left is replaced; whole characters stay.
    const struct {
        std::string bytes, safe;
    } cases[] = {
        {"<s>\xcc"s, "<s>?"},
        {"<s>\xe2\x82"s, "<s>?\x82"},
        {"<s>\xf0\x9f\x98"s, "<s>?\x9f\x98"},
        {"<s>\xe2\x82\xac"s, "<s>\xe2\x82\xac"},
        {"<s>a\0\xcc"s, "<s>a"},
        {""s, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeXmlText(c.bytes.data(), c.bytes.size()), c.safe);
}

TEST_F(SettingsTest, StartupSettingsComeFromTheProgramFolder) {
    support::TTestFolder program;
    testing::WriteBytes(program.Path() / "assets/settings.xml", "<s><gamename>Shop</gamename></s>");
    TFakeFileSystem fileSystem;
    fileSystem.m_exePath = program / "bin-game";
    TFileSystem* previous = TFileSystem::Peek();
    TEngineServices::Get().fileSystem.Bind(&fileSystem);
    fs::path startup = fs::current_path();

    LoadAssetSettings();
    EXPECT_EQ(std::string(GetSetting("exepath").CStr()), program / "bin-game");
    EXPECT_EQ(std::string(GetSetting("programdir").CStr()), program.Path().string() + "/");
    EXPECT_EQ(std::string(GetSetting("startupdir").CStr()), startup.string());
    EXPECT_EQ(fs::current_path(), program.Path());
    EXPECT_STREQ(GetSetting("gamename").CStr(), "Shop");

    fs::current_path(startup);
    TEngineServices::Get().fileSystem.Bind(previous);
}

TEST_F(SettingsTest, CheatModeNeedsTheCodeForThisMachine) {
    const str key = "c2VjcmV0a2V5";
    str code, emptyCode;
    {
        TCipher cipher(key);
        code = cipher.EncryptString("MACHINE-ONE");
        emptyCode = cipher.EncryptString("");
    }
    struct Case {
        const char* computer;
        str cheatCode;
        str encryptionKey;
        const char* expected;
    };
    const Case cases[] = {
        {"MACHINE-ONE", code, key, "1"},
        {"MACHINE-TWO", code, key, "0"},
        {"MACHINE-ONE", code, "", "0"},
        {"MACHINE-ONE", "", key, "0"},
        // A code that deciphers to nothing never matches, not even a missing identifier.
        {"", "not a code", key, "0"},
        {"", emptyCode, key, "0"},
    };
    for (const Case& c : cases) {
        ClearSettings();
        SetSetting("computerid", c.computer);
        SetSetting("encryptionkey", c.encryptionKey);
        SetSetting("cheatcode", c.cheatCode);
        EXPECT_STREQ(GetSetting("cheatmode").CStr(), c.expected) << c.computer << " " << c.cheatCode.CStr();
    }
}

// Readers on other threads always see a whole value while the main thread writes.
TEST_F(SettingsTest, ReadersOnOtherThreadsSeeWholeValues) {
    SetSetting("volume", "short");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                std::string value = GetSetting("volume").CStr();
                if (value != "short" && value != "a much longer value that needs a new buffer") ++torn;
            }
        });
    for (int i = 0; i < 2000; ++i)
        SetSetting("volume", i % 2 ? "short" : "a much longer value that needs a new buffer");
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace TS50
