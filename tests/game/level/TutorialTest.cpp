// The tutorial entity over fixture tutorial files: what the file's states, texts and buttons become,
// the state machine and its pauses, timed hides on the pop-up's own clock, the shadows of two
// pop-ups, and the game's own file defining every pop-up the game shows by name.
#include "game/floor/KShadow.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KTutorial.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
#include "game/ui/KPopUpTutorial.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// A button of the file, with the pictures the fixture lists.
std::string Button(const std::string& spec, const std::string& inner) {
    return "<button drawSpec='" + spec +
           "'><graphics><normal>pics/button</normal><rollOver>pics/button</rollOver><press>pics/button</"
           "press>"
           "</graphics><label><name>go</name><text><size>10</size><sizeRect><w>50</w><h>20</h></sizeRect>"
           "</text></label>" +
           inner + "</button>";
}

class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.WriteImage("pics/card.png", 8, 8, 0xFFFFFFFFu);
        rig.WriteImage("pics/button.png", 8, 8, 0xFFFFFFFFu);
        rig.WriteImage("backgrounds/dialogs/backgroundalpha.png", 8, 8, 0x80000000u);
        rig.List("pics/card", "image");
        rig.List("pics/button", "image");
        rig.List("backgrounds/dialogs/backgroundalpha", "image");
        rig.DrawSpec("a_title", 7, 9);
        rig.DrawSpec("popup_b", 300, 200);
        // The game entity the tutorial pauses and resumes.
        rig.Root()->AddChild(game, 0);
    }
    void TearDown() override {
        if (tutorial) tutorial->GetChildren()->clear();
        KTutorial::DestroyInstance();
    }

    // The file below the asset root, then the tutorial under the root, loaded.
    void Load(const std::string& states) {
        rig.WriteFile("tutorial.xml", "<file><tutorial>" + states + "</tutorial></file>");
        rig.Load();
        tutorial = KTutorial::GetInstance();
        rig.Root()->AddChild(tutorial, 0);
        tutorial->SetGameEntity(game);
        tutorial->RegisterFunction("count", [this] { ++calls; });
        tutorial->Load();
    }
    std::shared_ptr<KTutorial::sStateData> State(const char* id) const { return tutorial->GetStateData(id); }
    bool Shown(const char* id) const {
        const std::shared_ptr<KEntityDisplay> popup = tutorial->GetPopup(id);
        return popup && popup->GetParent() == tutorial;
    }
    bool GamePaused() const { return game->GetState()->GetCurrent() == KEntityUpdate::kPaused; }
    // A click on a named button of a pop-up: its clicked state runs what the file gave it.
    void Click(const char* popup, const char* button) {
        auto found = std::dynamic_pointer_cast<KButton>(tutorial->GetPopup(popup)->FindChild(button, -1));
        ASSERT_TRUE(found) << button;
        found->GetButtonState()->SetState(KButton::kClicked);
    }

    TGameRig rig{"tutorial"};
    std::shared_ptr<KEntityUpdate> game = std::make_shared<KEntityUpdate>();
    std::shared_ptr<KTutorial> tutorial;
    int calls = 0;
};

TEST_F(TutorialTest, TheFileBecomesStatesWithTheirPopupsTextsAndButtons) {
    Load("<state id='A'><pauseGame/><timeToShow>3000</timeToShow>"
         "  <transitons><t stym='next'>B</t><t stym='next'>C</t><t stym='other'></t></transitons>"
         "  <popupdata><background>pics/card</background>"
         "    <text><label>_hello</label><sizeRect><w>100</w><h>40</h></sizeRect><flags><kHAlignCenter/>"
         "      <kVAlignCenter>7</kVAlignCenter><kNoWrap>0</kNoWrap><kVAlignTop/></flags></text>"
         "    <text drawSpec='a_title'><label>TITLE_TUTORIAL</label><color>255,0,51,255,junk</color>"
         "      <location><x>500</x><y>500</y></location></text>" +
         Button("a_next", "<function id='count'/><transition>next</transition>") +
         Button("a_call", "<function id='count'/>") + Button("a_lost", "<function id='nobody'/>") +
         "  </popupdata></state>"
         "<state id='A'><timeToShow>5</timeToShow></state>"
         "<state id='B' drawSpec='popup_b'><pauseGame>2</pauseGame><location><x>1</x><y>2</y></location>"
         "  <popupdata><background>pics/card</background></popupdata></state>"
         "<state id='C'><pauseGame>1</pauseGame><location><x>100</x><y>50</y></location>"
         "  <popupdata><background>pics/card</background></popupdata></state>"
         "<state id='D'><clickOk></clickOk><arrows><a id='1'/></arrows></state>"
         "<other id='E'><popupdata/></other>");

    // Flags, times and transitions; the first of a duplicate state or event wins.
    struct Case {
        const char* id;
        bool pause;
        int showTime;
        bool popup;
    } const cases[] = {
        {"A", true, 3000, true}, {"B", false, 0, true}, {"C", true, 0, true}, {"D", false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(State(c.id));
        EXPECT_EQ(State(c.id)->pauseGame, c.pause);
        EXPECT_EQ(State(c.id)->showTime, c.showTime);
        EXPECT_EQ(static_cast<bool>(State(c.id)->popup), c.popup);
    }
    EXPECT_TRUE(State("D")->clickOk) << "present and empty";
    EXPECT_FALSE(State("E")) << "only \"state\" elements are states";
    EXPECT_EQ(State("A")->transitions.at("next"), str("B"));

    // The pop-up: named after the state in lower case, or after its draw specification, which
    // places it; otherwise at the state's location. Every pop-up has its shadow.
    const std::shared_ptr<KEntityDisplay> a = tutorial->GetPopup("A");
    EXPECT_EQ(a->GetName(), str("a"));
    EXPECT_EQ(tutorial->GetPopup("B")->GetName(), str("popup_b"));
    EXPECT_EQ(tutorial->GetPopup("B")->GetPosition(), TVec2(300, 200));
    EXPECT_EQ(tutorial->GetPopup("C")->GetPosition(), TVec2(100, 50));
    ASSERT_TRUE(std::dynamic_pointer_cast<KPopUpTutorial>(a)->GetShadow());

    // Texts: keys with the state's prefix but for the shared title, alignment flags that are
    // present and empty or hold a non-zero number, a colour's first four numbers.
    std::vector<std::shared_ptr<KGameTextSprite>> texts;
    for (const auto& [layer, child] : *a->GetChildren())
        if (auto text = std::dynamic_pointer_cast<KGameTextSprite>(child)) texts.push_back(text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetText(), str("A_hello")) << "no string table: the key shows";
    EXPECT_EQ(texts[0]->GetLayoutFlags(), 5);
    EXPECT_EQ(texts[1]->GetText(), str("TITLE_TUTORIAL"));
    EXPECT_EQ(texts[1]->GetName(), str("a_title"));
    EXPECT_EQ(texts[1]->GetPosition(), TVec2(7, 9)) << "the draw specification, not the location";
    EXPECT_FLOAT_EQ(texts[1]->GetColour().x, 1.0f);
    EXPECT_FLOAT_EQ(texts[1]->GetColour().z, 0.2f);
    EXPECT_FLOAT_EQ(texts[1]->GetColour().w, 1.0f);

    // Buttons: a transition "next" replaces the function; a function alone runs; an unknown one
    // does nothing.
    tutorial->ShowPopup("A");
    Click("A", "a_lost");
    Click("A", "a_call");
    EXPECT_EQ(calls, 1);
    Click("A", "a_next");
    EXPECT_EQ(calls, 1) << "\"next\" only hides the pop-up";
    rig.Step();
    EXPECT_FALSE(Shown("A"));
}

TEST_F(TutorialTest, TheMachineMovesByNextAndPausesAndResumesTheGame) {
    Load("<state id='IDLE'><transitons><t stym='start'>S1</t></transitons></state>"
         "<state id='S1'><pauseGame/><transitons><t stym='next'>S2</t></transitons>"
         "  <popupdata><background>pics/card</background></popupdata></state>"
         "<state id='S2'><transitons><t stym='next'>S3</t></transitons>"
         "  <popupdata><background>pics/card</background></popupdata></state>"
         "<state id='S3'><pauseGame/><timeToShow>3000</timeToShow><transitons><t stym='next'>NOWHERE</t>"
         "  </transitons><popupdata><background>pics/card</background></popupdata></state>");
    EXPECT_EQ(tutorial->GetCurrentState(), str("IDLE"));
    tutorial->FireTransition("start");
    EXPECT_EQ(tutorial->GetCurrentState(), str("S1")) << "the file defines IDLE";
    EXPECT_TRUE(Shown("S1"));
    EXPECT_TRUE(GamePaused());

    // From a pausing state to one that does not pause: the game stays paused.
    tutorial->HidePopup("S1");
    EXPECT_EQ(tutorial->GetCurrentState(), str("S2"));
    rig.Step();
    EXPECT_FALSE(Shown("S1"));
    EXPECT_TRUE(Shown("S2"));
    EXPECT_TRUE(GamePaused());

    // S3 hides itself after 3 s of the tutorial's time, which runs while the game is paused; its
    // "next" names no state, which leaves the machine idle and resumes the game.
    tutorial->HidePopup("S2");
    EXPECT_EQ(tutorial->GetCurrentState(), str("S3"));
    rig.RunFor(2990);
    EXPECT_TRUE(Shown("S3"));
    EXPECT_TRUE(GamePaused());
    rig.RunFor(48);
    EXPECT_FALSE(Shown("S3"));
    EXPECT_EQ(tutorial->GetCurrentState(), str("IDLE"));
    EXPECT_FALSE(GamePaused());

    // Hidden by hand first, the timed hide is gone: shown again later, it stays.
    tutorial->ShowPopup("S3");
    tutorial->HidePopup("S3");
    rig.Step();
    tutorial->ShowPopup("S3");
    rig.RunFor(2990);
    EXPECT_TRUE(Shown("S3")) << "the first timed hide did not carry over";
}

TEST_F(TutorialTest, WithoutAnIdleStateTransitionsDoNothingAndUnknownNamesAreHarmless) {
    Load("<state id='S1'><pauseGame/><popupdata><background>pics/card</background></popupdata></state>");
    tutorial->FireTransition("next");
    EXPECT_EQ(tutorial->GetCurrentState(), str("IDLE"));
    EXPECT_FALSE(tutorial->ShowPopup("NOWHERE"));
    EXPECT_FALSE(tutorial->GetPopup("NOWHERE"));
    tutorial->GoToState("NOWHERE");
    EXPECT_EQ(tutorial->GetCurrentState(), str("IDLE"));

    // A pop-up shown by name pauses; hiding an unknown name hides nothing and resumes nothing.
    tutorial->ShowPopup("S1");
    tutorial->HidePopup("NOWHERE");
    rig.Step();
    EXPECT_TRUE(Shown("S1"));
    EXPECT_TRUE(GamePaused());
    tutorial->HidePopup("S1");
    rig.Step();
    EXPECT_FALSE(Shown("S1"));
    EXPECT_FALSE(GamePaused());
}

TEST_F(TutorialTest, ASecondPopupHidesTheShadowOfTheFirstUntilItGoes) {
    Load("<state id='A'><popupdata><background>pics/card</background></popupdata></state>"
         "<state id='B'><popupdata><background>pics/card</background></popupdata></state>"
         "<state id='editPopUp'><popupdata><background>pics/card</background></popupdata></state>");
    const auto shadowOf = [this](const char* id) {
        return std::dynamic_pointer_cast<KPopUpTutorial>(tutorial->GetPopup(id))->GetShadow();
    };
    EXPECT_FALSE(shadowOf("editPopUp")) << "the editor's pop-up has none";
    tutorial->ShowPopup("A");
    EXPECT_TRUE(shadowOf("A")->IsVisible());
    tutorial->ShowPopup("B");
    EXPECT_FALSE(shadowOf("A")->IsVisible());
    EXPECT_TRUE(shadowOf("B")->IsVisible());
    tutorial->HidePopup("B");
    EXPECT_TRUE(shadowOf("A")->IsVisible());
    EXPECT_EQ(tutorial->GetShownPopup(), str("B"));
    EXPECT_EQ(tutorial->GetPreviousPopup(), str("A"));
}

TEST_F(TutorialTest, AMissingOrBrokenFileLeavesNoStates) {
    for (const char* file : {"", "<file><tutorial><state id='A'>"}) {
        SCOPED_TRACE(file);
        rig.WriteFile("tutorial.xml", file);
        rig.Load();
        tutorial = KTutorial::GetInstance();
        tutorial->Load();
        EXPECT_FALSE(tutorial->GetPopup("WIN"));
        EXPECT_FALSE(tutorial->GetStateData("A"));
    }
}

// On level 4 the between-levels screen's own tutorial gets one step from the tutorial entity, once
// in the entity's life.
TEST_F(TutorialTest, OnLevelFourTheBetweenLevelsTutorialGetsOneStep) {
    struct TSteps : KEntityUpdate {
        void OnUpdate(int32_t milliseconds) override { steps.push_back(milliseconds); }
        std::vector<int32_t> steps;
    };
    struct TTown : KLevelPanel {
        std::shared_ptr<KEntityUpdate> GetTutorialEntity() const override { return tutorial; }
        std::shared_ptr<TSteps> tutorial = std::make_shared<TSteps>();
    };
    Load("");
    auto town = std::make_shared<TTown>();
    town->SetName("metastructure");
    tutorial->AddChild(town, 0);
    rig.SetGlobalNumber("gCurrentLevel", 5);
    rig.Step();
    EXPECT_TRUE(town->tutorial->steps.empty()) << "not on level 5";
    rig.SetGlobalNumber("gCurrentLevel", 4.5);
    rig.Step(3);
    EXPECT_EQ(town->tutorial->steps, std::vector<int32_t>{16});
}

// The game's own file: every pop-up the game shows by name has one, the result cards pause the
// level, and the texts the level screen fills are there to be found.
TEST_F(TutorialTest, TheGamesFileDefinesEveryNamedPopup) {
    std::ifstream file(std::filesystem::path(TS_SOURCE_DIR) / "assets" / "tutorial.xml");
    std::stringstream text;
    text << file.rdbuf();
    rig.WriteFile("tutorial.xml", text.str());
    rig.Load();
    tutorial = KTutorial::GetInstance();
    tutorial->Load();
    EXPECT_EQ(rig.LogCount("no states"), 0u) << rig.Log();
    for (const char* id : {"INTRO", "WIN", "LOSE", "TIME_BOX", "METAMAP_CONFIRM", "EDIT_MODE", "EDIT_MODE_OF",
                           "editPopUp", "CHEAT_TAB", "REPLAY_BOX"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(tutorial->GetPopup(id));
    }
    EXPECT_TRUE(State("WIN")->pauseGame && State("LOSE")->pauseGame);
    EXPECT_FALSE(State("METAMAP_CONFIRM")->pauseGame)
        << "its \"no\" must not resume the level under a result";
    for (const char* name :
         {"win_title", "win_subtitle", "win_body", "score_goal", "score_expert", "score_super_expert"})
        EXPECT_TRUE(
            std::dynamic_pointer_cast<KGameTextSprite>(tutorial->GetPopup("WIN")->FindChild(name, -1)))
            << name;
    for (const char* name : {"lose_title", "lose_subtitle", "lose_body", "score_goal"})
        EXPECT_TRUE(tutorial->GetPopup("LOSE")->FindChild(name, -1)) << name;
    EXPECT_TRUE(tutorial->GetPopup("METAMAP_CONFIRM")->FindChild("meta_confirm_title", -1));
    for (const char* id : {"TIME_BOX", "CHEAT_TAB", "REPLAY_BOX"})
        EXPECT_TRUE(tutorial->GetPopup(id)->FindChild("tab_textInfo", -1)) << id;
    EXPECT_TRUE(tutorial->GetPopup("editPopUp")->FindChild("tab_textedit", -1));
}

} // namespace
