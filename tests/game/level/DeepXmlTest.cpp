// XML nested deeper than the XML reader's recursion can take, as each of the program's readers
// meets it: a document 200,000 levels deep is refused before the reader sees it, with a log line
// naming it, and the reader fails as it fails on any unreadable document; the same document nested
// exactly as deep as allowed is read as usual.
#include "core/files/FilePaths.h"
#include "core/online/THiscoreReply.h"
#include "core/online/TMetricsPost.h"
#include "core/script/TWindowScript.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimationXmlReader.h"
#include "core/system/Settings.h"
#include "core/system/XmlText.h"
#include "game/floor/KMap.h"
#include "game/level/KGameData.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

// What a readable level file needs besides the part under test.
constexpr const char* kSpeedAndPlayer =
    "<globalGame><walkingSpeed>2</walkingSpeed></globalGame><playerdata/>";

// Elements nested depth levels deep, closed again.
std::string Branch(int depth) {
    std::string text;
    text.reserve(size_t(depth) * 7);
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text;
}

class DeepXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the game's scripts do with a queued pop-up: its message is kept.
        rig.Script()->DoLuaString(
            "gShown = '' function showPopUp(title, text) gShown = gShown .. text .. '|' end");
        rig.Load();
    }
    // The messages of the pop-ups the queued commands showed, each followed by '|'.
    std::string Shown() {
        rig.Script()->DoLuaString("for _, command in ipairs(gCommandQueue) do command() end gCommandQueue = "
                                  "{} shown = gShown gShown = ''");
        return rig.Script()->GetGlobalString("shown").CStr();
    }

    TGameRig rig{"deepxml"};
};

TEST_F(DeepXmlTest, EveryReaderRefusesTooDeepADocumentAsUnreadableAndReadsOneAtTheLimit) {
    struct Reader {
        const char* what;
        // The reader's document with the branch among its root's children.
        std::function<std::string(const std::string& branch)> document;
        // Hands the text to the reader; true when it read what the document says.
        std::function<bool(const std::string& text)> read;
        // What the refusal's log line names.
        std::string name;
        // How the reader says it failed: a log line, the messages of the pop-ups it shows (each
        // followed by '|'), or neither.
        std::string logged, shown;
    };
    const Reader readers[] = {
        {"settings file",
         [](const std::string& branch) {
             return "<settings><deepxmltest>yes</deepxmltest>" + branch + "</settings>";
         },
         [](const std::string& text) {
             SetSetting("deepxmltest", "");
             RegisterMemoryFile("deep-settings.xml", text.data(), uint32_t(text.size()));
             const bool loaded = LoadSettingsFile("deep-settings.xml");
             RegisterMemoryFile("deep-settings.xml", nullptr, 0);
             return loaded && GetSetting("deepxmltest") == "yes";
         },
         "deep-settings.xml", "", ""},
        {"high-score reply",
         [](const std::string& branch) {
             return "<hiscore><scores><score name='Ada'/></scores>" + branch + "</hiscore>";
         },
         [](const std::string& text) {
             TScoreTable table;
             int accountRow = 0;
             str message;
             return THiscoreReply(text.c_str()).ReadScores(table, accountRow, message, false) &&
                    table.entries.size() == 1 && table.entries[0].name == "Ada";
         },
         "high-score reply", "HiScore XML parsing error!", ""},
        {"level file",
         // The body of the root element "level", which the rig writes around it.
         [](const std::string& branch) { return "<goal>300</goal>" + std::string(kSpeedAndPlayer) + branch; },
         [this](const std::string& body) {
             rig.WriteLevelFile(2, body);
             return rig.LoadLevel(2)->GetGameData()->GetGoals().at(0) == 300;
         },
         "assets/levels/level2.xml", "", "Error on assets/levels/level2.xml|"},
        {"stored previous map",
         [](const std::string& branch) {
             return "<map><mapobjects><chair4/></mapobjects>" + branch + "</map>";
         },
         [this](const std::string& text) {
             KGameGlobal::GetInstance()->SetUserString("maplevel2.xml", text.c_str());
             rig.WriteLevelFile(3, kSpeedAndPlayer);
             rig.LoadLevel(3);
             const auto& placed = rig.MapObjects()->entries;
             return placed.size() == 1 && placed[0].name == "chair4";
         },
         "stored previous map", "", ""},
        {"animation file",
         [](const std::string& branch) {
             return "<sequence><img name='sheet.png'/><framelist><frame x='0' y='0' w='8' "
                    "h='8'/></framelist>" +
                    branch + "</sequence>";
         },
         [](const std::string& text) {
             auto texture = std::make_shared<TAnimatedTexture>("user:anims/deep.xml");
             return TAnimationXmlReader(*texture, false).Read(text.data(), text.size());
         },
         "user:anims/deep.xml", "Animation user:anims/deep.xml does not contain a sequence node", ""},
        {"post settings",
         [](const std::string& branch) {
             return "<postsettings><disablepostmetrics until='-1'/>" + branch + "</postsettings>";
         },
         [](const std::string& text) {
             return TMetricsPost::IsPostingDisabledBy(text.data(), text.size(), 20250101);
         },
         TMetricsPost::kPostSettingsFile, "", ""},
    };
    // Below the root: the deepest element of the first document is exactly at the limit.
    const std::string atLimit = Branch(kXmlMaxNesting - 1);
    const std::string tooDeep = Branch(200000 - 1);
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.what);
        const std::string refused =
            "XML: " + reader.name + " refused: its elements nest deeper than 512 levels";
        EXPECT_TRUE(reader.read(reader.document(atLimit)));
        EXPECT_EQ(Shown(), "") << "nothing to tell";
        EXPECT_EQ(rig.LogCount(refused), 0u);

        const size_t failures = reader.logged.empty() ? 0 : rig.LogCount(reader.logged);
        EXPECT_FALSE(reader.read(reader.document(tooDeep)));
        EXPECT_GE(rig.LogCount(refused), 1u) << rig.Log(); // the level screen reads its file twice
        if (!reader.logged.empty()) {
            EXPECT_EQ(rig.LogCount(reader.logged), failures + 1) << rig.Log();
        }
        EXPECT_EQ(Shown(), reader.shown);
    }
}

} // namespace
