// The level screen's developer keys and the replay toggle: nothing without the setting "cheat"; with
// it, overlays, forced results, the game's speed, extra score, medals, the venue's score list (into
// the desktop's file when one is there) and the running clock.
#include "core/script/TWindowScript.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/system/TKeyCode.h"
#include "game/floor/KMap.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelParts.h"
#include "game/level/KReplay.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/progress/KGameGlobal.h"
#include "game/sprites/KGameTextSprite.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// A developer box of the tutorial file: a picture and the text the game fills.
std::string DeveloperBox(const char* id) {
    // The id is the name GetPopup is asked for, and the text's drawSpec is the name by which
    // Message finds the text inside the box.
    return std::string("<state id='") + id +
           "'><location><x>512</x><y>110</y></location><popupdata><background>pics/box</background>"
           "<text "
           "drawSpec='tab_textInfo'><sizeRect><w>100</w><h>20</h></sizeRect></text></popupdata></state>";
}

// Presses developer keys on a freshly loaded level and checks what they leave behind in the stage,
// the tutorial's pop-ups, the game speed, the stored user values and the script globals. SetUp
// writes the levels and pop-ups the keys rely on and replaces the two ways out of a level with
// recorders. Level then gives a test a new stage tied to a new tutorial, and Message reads the
// text a key has put on show. The setting "cheat" is read when a key is pressed, so tests set it
// themselves.
class DeveloperKeysTest : public ::testing::Test {
public:
    void SetUp() override {
        rig.WriteImage("pics/box.png", 8, 8, 0xFFFFFFFFu);
        rig.List("pics/box", "image");
        rig.WriteFile("tutorial.xml",
                      "<file><tutorial>" + DeveloperBox("CHEAT_TAB") + DeveloperBox("TIME_BOX") +
                          "<state id='WIN'><pauseGame/><popupdata><background>pics/box</background>"
                          "</popupdata></state></tutorial></file>");
        // The three thresholds are far enough apart that a score tells which one a key used: 1000
        // for the goal, 2000 for expert and 3000 for super expert.
        for (int level : {4, 13, 14})
            rig.WriteLevelFile(level, "<playerdata/><goal>1000</goal><expert>2000</expert>"
                                      "<superexpert>3000</superexpert>");
        // The help text and the score list take their places from these two specs, and the tests
        // check these same coordinates.
        rig.DrawSpec("pos_help_cheat", 700, 100);
        rig.DrawSpec("pos_scores", 20, 100);
        rig.Load();
        // Screen changes are noted here and not carried out, so a key that leaves the level does
        // not take the stage away from the test.
        KLevelParts::Get().transition = [this](const str& name) { transitions.emplace_back(name.CStr()); };
        // The program's way into a level (scripts/mainloop.lua), noted as a transition of its own.
        rig.Script()->DoLuaString("function playLevel( level ) gPlayed = level end");
    }

    std::shared_ptr<KStage> Level(int level) {
        // Old state goes first: noted transitions, the game roots and the tutorial with its
        // children. The new tutorial must be loaded and the stage must exist before the two can be
        // joined by SetGameEntity.
        transitions.clear();
        KGameLogic::ClearInstances();
        // Peek does not create an instance, so it may return null; there is then nothing to empty.
        if (auto tutorial = KTutorial::PeekInstance()) tutorial->GetChildren()->clear();
        KTutorial::DestroyInstance();
        KTutorial::GetInstance()->Load();
        std::shared_ptr<KStage> stage = rig.LoadLevel(level);
        KTutorial::GetInstance()->SetGameEntity(stage);
        rig.Customers()->customersLeft = true;
        return stage;
    }
    static std::string Message(const char* popup = "CHEAT_TAB") {
        const std::shared_ptr<KEntityDisplay> box = KTutorial::GetInstance()->GetPopup(popup);
        // GetPopup can return a box that is not on show, so being a child of the tutorial is what
        // counts as visible. "(hidden)" and "(none)" keep a box that is not shown apart from one
        // without a text.
        if (!box || box->GetParent() != KTutorial::GetInstance()) return "(hidden)";
        auto text = std::dynamic_pointer_cast<KGameTextSprite>(box->FindChild("tab_textInfo", -1));
        return text ? text->GetText().CStr() : "(none)";
    }
    static float Speed() { return KGameLogic::GetInstance()->GetSpeed(); }

    TGameRig rig{"developerkeys"};
    std::vector<std::string> transitions;
};

// One row of the key table. The name labels failures, and check runs only in the pass with the
// setting on; the pass without it makes the same checks for every key.
struct sKeyCase {
    int key;
    const char* name;
    // What the key did to a fresh level 4.
    std::function<void(KStage&, DeveloperKeysTest&)> check;
};

TEST_F(DeveloperKeysTest, EachKeyActsOnlyWithCheatAndOtherKeysGoOn) {
    // Function keys have consecutive codes, so F6 is kKeyF1 + 5. F12, 'M' and '-' are missing here
    // because they have tests of their own, which need more than one press.
    const std::vector<sKeyCase> cases = {
        {kKeyF1, "F1",
         [](KStage& s, DeveloperKeysTest&) {
             // A failed ASSERT leaves only this lambda, which is enough to keep the lines below
             // from using a null text.
             ASSERT_TRUE(s.GetHelpText());
             EXPECT_EQ(s.GetHelpText()->GetParent(), s.GetMap());
             EXPECT_EQ(s.GetHelpText()->GetLayer(), 9999);
             EXPECT_EQ(s.GetHelpText()->GetPosition(), TVec2(700, 100));
         }},
        {kKeyF1 + 1, "F2",
         [](KStage& s, DeveloperKeysTest&) { EXPECT_TRUE(s.GetMap()->FindChild("showGrid", -1)); }},
        {kKeyF1 + 2, "F3",
         [](KStage& s, DeveloperKeysTest&) {
             EXPECT_TRUE(s.GetMap()->FindChild("showAllMapObstacles", -1));
         }},
        {kKeyF1 + 5, "F6",
         [](KStage&, DeveloperKeysTest& t) { EXPECT_EQ(t.Message(), "Map objetcs saved."); }},
        {kKeyF1 + 7, "F8",
         [](KStage&, DeveloperKeysTest& t) {
             EXPECT_EQ(t.transitions, std::vector<std::string>{"goMetaMap"});
             // The -1 is the default passed in, so getting it back means that leaving an
             // unfinished level stored nothing under this name.
             EXPECT_EQ(KGameGlobal::GetInstance()->GetUserInt("lastLevel", -1), -1) << "no result to store";
         }},
        {kKeyF1 + 8, "F9",
         [](KStage& s, DeveloperKeysTest&) { EXPECT_TRUE(s.IsResultShown() && !s.IsWon()); }},
        {kKeyF1 + 9, "F10",
         [](KStage& s, DeveloperKeysTest&) { EXPECT_EQ(s.GetGameData()->GetScore(), 1000); }},
        {kKeyF1 + 10, "F11",
         [](KStage& s, DeveloperKeysTest&) { EXPECT_EQ(s.GetGameData()->GetScore(), 2000); }},
        {'Q', "Q",
         [](KStage& s, DeveloperKeysTest& t) {
             EXPECT_TRUE(s.IsWon());
             EXPECT_EQ(s.GetGameData()->GetScore(), 1000);
             // The win goes on to level 4 + 1 through the script's playLevel, so the transition
             // hook must stay unused.
             EXPECT_TRUE(t.transitions.empty());
             EXPECT_EQ(t.rig.GetGlobalNumber("gCurrentLevel"), 5);
             EXPECT_EQ(t.rig.GetGlobalNumber("gPlayed"), 5) << "the next level opens as its door opens it";
         }},
        {'W', "W", [](KStage& s, DeveloperKeysTest&) { EXPECT_EQ(s.GetGameData()->GetScore(), 2000); }},
        {'E', "E", [](KStage& s, DeveloperKeysTest&) { EXPECT_EQ(s.GetGameData()->GetScore(), 3000); }},
        {'+', "+",
         [](KStage&, DeveloperKeysTest& t) {
             EXPECT_EQ(t.Speed(), 2.0f);
             EXPECT_EQ(t.Message(), "speed X2");
         }},
        {'*', "*",
         [](KStage&, DeveloperKeysTest& t) {
             // The speed was 1 before the key as well, so it is the message that shows the key did
             // something.
             EXPECT_EQ(t.Speed(), 1.0f);
             EXPECT_EQ(t.Message(), "speed normal");
         }},
        {'/', "/", [](KStage& s, DeveloperKeysTest&) { EXPECT_EQ(s.GetGameData()->GetScore(), 200); }},
        {'3', "3",
         [](KStage&, DeveloperKeysTest&) {
             EXPECT_GT(KTutorial::GetInstance()->GetChildren()->size(), 1u) << "the banner and its slide";
         }},
        {'T', "T",
         [](KStage&, DeveloperKeysTest& t) {
             // The box gets its time from an update, not from the key press, so one step has to
             // run first.
             t.rig.Step();
             EXPECT_EQ(t.Message("TIME_BOX"), "00:00");
         }},
    };
    for (bool cheat : {false, true}) {
        // Written in both passes, so that the pass without cheat does not depend on what the
        // setting held before.
        SetSetting(Setting::kCheat, cheat ? "1" : "0");
        for (const sKeyCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cheat ? " with cheat" : " without cheat"));
            // A new level for each key keeps effects from adding up: the expected scores all count
            // from 0.
            const std::shared_ptr<KStage> stage = Level(4);
            KGameLogic::GetInstance()->SetSpeed(1.0f);
            // Counted before the key is pressed, since the comparison below is about what the key
            // adds, not about an empty tutorial.
            const size_t tutorialChildren = KTutorial::GetInstance()->GetChildren()->size();
            // The return value says whether the key was taken; false lets it go on to others.
            EXPECT_EQ(stage->OnKeyDown(c.key), cheat);
            if (cheat) {
                c.check(*stage, *this);
                continue;
            }
            EXPECT_FALSE(stage->GetHelpText());
            EXPECT_FALSE(stage->GetMap()->FindChild("showGrid", -1));
            EXPECT_FALSE(stage->IsResultShown());
            EXPECT_EQ(stage->GetGameData()->GetScore(), 0);
            EXPECT_EQ(Speed(), 1.0f);
            EXPECT_TRUE(transitions.empty());
            EXPECT_EQ(KTutorial::GetInstance()->GetChildren()->size(), tutorialChildren);
        }
        const std::shared_ptr<KStage> stage = Level(4);
        // Checked in both passes, as cheat must not make the stage swallow keys it has no use for.
        // 'L' belongs here too: the replay toggle takes it, not the stage.
        for (int other : std::vector<int>{'A', 'L', '0', '6', kKeyF1 + 3, kKeyF1 + 4, kKeyF1 + 6, kKeyEscape,
                                          kKeyControl})
            EXPECT_FALSE(stage->OnKeyDown(other)) << other;
    }
}

TEST_F(DeveloperKeysTest, F12ScoresTheSuperExpertThresholdOnceAndF1AndMToggle) {
    SetSetting(Setting::kCheat, "1");
    const std::shared_ptr<KStage> stage = Level(4);
    EXPECT_TRUE(stage->OnKeyDown(kKeyF12));
    EXPECT_TRUE(stage->IsWon());
    EXPECT_EQ(stage->GetGameData()->GetScore(), 3000);
    EXPECT_EQ(KGameGlobal::GetInstance()->GetUserInt("stars_level4", -1), 3);
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), 5);
    // Lowered to 10 so that a second scoring would show; with the score left at 3000 it would go
    // unnoticed.
    stage->GetGameData()->SetCurrentScore(10);
    EXPECT_TRUE(stage->OnKeyDown(kKeyF12));
    EXPECT_EQ(stage->GetGameData()->GetScore(), 10) << "the result is shown already";
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), 5) << "the level moves on once";

    // F8 after the win stores the result again.
    KGameGlobal::GetInstance()->SetUserInt("lastLevel", 0);
    stage->OnKeyDown(kKeyF1 + 7);
    EXPECT_EQ(KGameGlobal::GetInstance()->GetUserInt("lastLevel", -1), 4);

    for (int key : std::vector<int>{kKeyF1, 'M'}) {
        SCOPED_TRACE(key);
        stage->OnKeyDown(key);
        // Holding the text here keeps it alive after the stage lets go of it, so its missing
        // parent can still be checked.
        const std::shared_ptr<KGameTextSprite> text =
            key == 'M' ? stage->GetScoresText() : stage->GetHelpText();
        ASSERT_TRUE(text);
        stage->OnKeyDown(key);
        EXPECT_FALSE(key == 'M' ? stage->GetScoresText() : stage->GetHelpText());
        EXPECT_FALSE(text->GetParent()) << "taken off the floor";
    }
}

TEST_F(DeveloperKeysTest, MinusStopsAtZero) {
    SetSetting(Setting::kCheat, "1");
    const std::shared_ptr<KStage> stage = Level(4);
    KGameLogic::GetInstance()->SetSpeed(1.0f);
    // The first press goes from 1 to 0; the second would go below zero if the speed had no lower
    // bound, yet it still shows the message.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        stage->OnKeyDown('-');
        EXPECT_EQ(Speed(), 0.0f);
        EXPECT_EQ(Message(), "speed X0");
    }
}

TEST_F(DeveloperKeysTest, TheScoreListHoldsTheVenuesLevelsAndIsWrittenOnlyIntoAnExistingFile) {
    SetSetting(Setting::kCheat, "1");
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    // Level 12 has a score but must not appear in the list made on level 14, which starts at 13.
    // Level 14 has no stored score and is listed with 0.
    globals->SetUserInt("score_level12", 999);
    globals->SetUserInt("score_level13", 1500);
    const std::filesystem::path desktop = rig.Assets() / "desktop";
    const std::filesystem::path file = desktop / "scores.txt";
    // Clears away what may be left of the file; removing one that does not exist is no error.
    std::filesystem::remove(file);

    std::shared_ptr<KStage> stage = Level(14);
    // Lines end in a carriage return and a line feed, the last one included, and the file is
    // compared with the same text.
    const std::string expected = "[SCORE LEVELS]\r\nLvl 13: 1500\r\nLvl 14: 0\r\n";
    EXPECT_EQ(std::string(stage->ScoreListText().CStr()), expected);
    stage->OnKeyDown('M');
    ASSERT_TRUE(stage->GetScoresText());
    EXPECT_EQ(std::string(stage->GetScoresText()->GetText().CStr()), expected);
    EXPECT_EQ(stage->GetScoresText()->GetPosition(), TVec2(20, 100));
    EXPECT_FALSE(std::filesystem::exists(file)) << "no file is made";

    std::filesystem::create_directories(desktop);
    // The temporary stream is closed at the end of this statement, so "old" is in the file before
    // the key is pressed.
    std::ofstream(file) << "old";
    // The list is still on show from above, so the first press takes it away and the second brings
    // it back. The file must then hold the list alone, with "old" replaced and nothing appended.
    stage->OnKeyDown('M');
    stage->OnKeyDown('M');
    EXPECT_EQ(TTestFolder::ReadText(file), expected);
}

TEST_F(DeveloperKeysTest, TheTimeBoxShowsTheRunningLevelClockAndStopsWhilePaused) {
    SetSetting(Setting::kCheat, "1");
    const std::shared_ptr<KStage> stage = Level(13);
    rig.Customers()->customersLeft = true;
    stage->OnKeyDown('T');
    // A step's update sees the clock before the step: 3750 steps end at 59,984 ms.
    rig.Step(3750);
    EXPECT_EQ(Message("TIME_BOX"), "00:59");
    rig.Step(1);
    // This step's update sees the 3750 steps before it: 3750 times 16 ms is 60,000 ms, the first
    // full minute.
    EXPECT_EQ(Message("TIME_BOX"), "01:00");
    SetGamePaused(KTutorial::GetInstance(), true);
    // 200 steps are 3200 ms; a clock that kept running would show 01:03.
    rig.Step(200);
    EXPECT_EQ(Message("TIME_BOX"), "01:00");
}

TEST_F(DeveloperKeysTest, TheReplayToggleTellsItIsOffOnlyWithCheat) {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    tutorial->Load();
    tutorial->CreateReplay();
    tutorial->CreateReplay();
    const std::shared_ptr<KReplay> toggle = tutorial->GetReplayToggle();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->GetParent(), tutorial);
    EXPECT_EQ(tutorial->GetChildren()->size(), 1u) << "a second toggle replaces the first";

    EXPECT_FALSE(tutorial->DispatchKeyDown('L')) << "without the setting \"cheat\"";
    EXPECT_EQ(Message(), "(hidden)");
    SetSetting(Setting::kCheat, "1");
    // With cheat on, a key other than 'L' still passes through, so the toggle does not claim the
    // whole keyboard.
    EXPECT_FALSE(tutorial->DispatchKeyDown('K'));
    EXPECT_TRUE(tutorial->DispatchKeyDown('L'));
    EXPECT_EQ(Message(), "Replay Off");

    // Without the pop-up the key is still taken.
    KTutorial::DestroyInstance();
    // This toggle was never added to a tutorial, and the instance that held the pop-up has been
    // given up. The setting is still on, so the key counts as taken although there is no box to
    // write in.
    auto bare = std::make_shared<KReplay>();
    EXPECT_TRUE(bare->OnKeyDown('L'));
}

} // namespace
