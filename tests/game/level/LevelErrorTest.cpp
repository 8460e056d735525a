// Level files that cannot be read: each is told once in the level-error dialog, whose title, message
// and script reach the scripts' showPopUp as the values they are, whatever characters a file's name
// holds; the level is set up all the same, without what the file would have brought.
#include "core/script/TWindowScript.h"
#include "game/level/KStage.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

struct Shown {
    std::string title, message, script;
};

class LevelErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the game's scripts do with a queued pop-up, recorded.
        Lua("gShown = {} function showPopUp(title, text, script) table.insert(gShown, {title, text, script}) "
            "end");
    }
    std::string Lua(const std::string& text, const char* answer = nullptr) {
        rig.Script()->DoLuaString(text.c_str());
        return answer ? rig.Script()->GetGlobalString(answer).CStr() : "";
    }
    // Runs the queued commands, as the scripts' message loop does, and answers what they showed.
    std::vector<Shown> RunQueue() {
        queued = std::stoi(Lua("queued = tostring(#gCommandQueue) "
                               "for _, command in ipairs(gCommandQueue) do command() end gCommandQueue = {}",
                               "queued"));
        std::vector<Shown> shown;
        const int count = std::stoi(Lua("count = tostring(#gShown)", "count"));
        for (int i = 1; i <= count; ++i) {
            const std::string at = "gShown[" + std::to_string(i) + "]";
            shown.push_back({Lua("v = " + at + "[1]", "v"), Lua("v = " + at + "[2]", "v"),
                             Lua("v = " + at + "[3]", "v")});
        }
        Lua("gShown = {}");
        return shown;
    }

    TGameRig rig{"levelerror"};
    int queued = 0;
};

TEST_F(LevelErrorTest, EachUnreadableLevelFileIsToldOnceAndTheLevelStillRuns) {
    const std::string strange = "odd\"name\\with\nbreak";
    rig.WriteFile("levels/level6.xml", "<level><playerdata/><customers><group>");
    // The line break as a character reference: XML folds a written one into a space.
    rig.WriteFile("levels/level7.xml", "<level><includes><i>odd\"name\\with&#10;break</i></includes>"
                                       "<playerdata/></level>");
    rig.WriteFile("levels/level8.xml", "<level><goal>5</goal><customersData><t/></customersData></level>");
    rig.WriteFile("levels/maplevel5.xml", "<map><mapobjects><safe/></mapobjects></map>");
    rig.WriteFile("levels/level9.xml",
                  "<level><globalGame><walkingSpeed>2</walkingSpeed></globalGame><playerdata/></level>");
    rig.Load();
    rig.KeepMissingLevelFiles();

    struct Case {
        int level;
        std::string messageStart, messageEnd;
    };
    const Case cases[] = {
        {5, "Failed to open file", " on assets/levels/level5.xml"},
        {6, "Error reading Element value.", " on assets/levels/level6.xml"},
        {7, "Failed to open file", " on assets/levels/" + strange + ".xml"},
        {8, "The level has no \"playerdata\"", " on assets/levels/level8.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::shared_ptr<KStage> stage = rig.LoadLevel(c.level);
        const std::vector<Shown> shown = RunQueue();
        EXPECT_EQ(queued, 1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Level Error");
        EXPECT_EQ(shown[0].message.rfind(c.messageStart, 0), 0u) << shown[0].message;
        EXPECT_TRUE(shown[0].message.ends_with(c.messageEnd)) << shown[0].message;
        EXPECT_EQ(shown[0].script, "scripts/dialogerror.lua");
        ASSERT_TRUE(stage->GetMap() && stage->GetGameData());
        rig.Step();
        EXPECT_EQ(stage->GetClock(), 16) << "the level runs";
    }
    // A file that cannot be read brings nothing, not even its map; one read up to its fault keeps
    // what came before.
    EXPECT_TRUE(rig.MapObjects()->entries.empty());
    rig.LoadLevel(5);
    RunQueue();
    EXPECT_TRUE(rig.MapObjects()->entries.empty()) << "the map file is read after the level file";
    EXPECT_TRUE(rig.Customers()->groups.empty());
    rig.LoadLevel(8);
    RunQueue();
    EXPECT_EQ(rig.Customers()->GetCustomerTypes().size(), 1u);

    rig.LoadLevel(9);
    EXPECT_TRUE(RunQueue().empty()) << "a readable level shows nothing";
}

} // namespace

// A level read whole but without a walking speed above 0 would leave a player character who never
// moves: it is told like any other fault of the file, and the level plays at the starting speed.
TEST_F(LevelErrorTest, ALevelWithoutAWalkingSpeedIsToldAndPlaysAtTheStartingSpeed) {
    const struct {
        int level;
        const char* body;
    } cases[] = {{4, "<level><playerdata/></level>"},
                 {6, "<level><globalGame><walkingSpeed>0</walkingSpeed></globalGame><playerdata/></level>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        rig.WriteFile("levels/level" + std::to_string(c.level) + ".xml", c.body);
    }
    rig.Load();
    rig.KeepMissingLevelFiles();
    for (const auto& c : cases) {
        rig.LoadLevel(c.level);
        const std::vector<Shown> shown = RunQueue();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Level Error");
        EXPECT_NE(shown[0].message.find("walkingSpeed"), std::string::npos) << shown[0].message;
        EXPECT_FLOAT_EQ(rig.Player()->GetWalkingSpeed(), KLevelPlayer::kDefaultWalkingSpeed);
    }
}
