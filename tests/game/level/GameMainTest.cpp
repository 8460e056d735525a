// The game's main entity over fixture levels: the level screen set up in its order under the tutorial
// entity, the shop on most levels holding the level paused, where a finished level leads, the
// developer keys, and what is left once the level screen is gone.
#include "core/script/TWindowScript.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "game/floor/KBackground.h"
#include "game/floor/KMap.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelHud.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// A shop or between-levels screen that counts its builds and may hold the level paused.
class TPanel : public KLevelPanel {
public:
    void Init() override { ++inits; }
    // The test flips holds while the panel is open, so the answer may change between two calls.
    bool HoldsLevelPaused() const override { return holds; }
    int inits = 0;
    bool holds = false;
};

// Counts its loads, so a test can tell that a lesson was loaded and not merely made.
class TStepTutorial : public KLevelStepTutorial {
public:
    void Load() override { ++loads; }
    int loads = 0;
};

// Replaces the makers of the shop, the between-levels screen and the lessons, as well as the
// transition, with recorders. Each test can then see what the main entity asked for without the
// real screens.
class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLevelParts& parts = KLevelParts::Get();
        parts.transition = [this](const str& name) { transitions.emplace_back(name.CStr()); };
        // Keeps the panel as well as returning it, so shop is the one built last.
        parts.shop = [this](std::weak_ptr<KStage>) { return shop = std::make_shared<TPanel>(); };
        // The checks inside run whenever the screen is asked for. At that moment the level screen
        // must still be there, because the hook reads the stage and its data through main.
        parts.betweenLevels = [this](int player, std::weak_ptr<KStage> stage, std::weak_ptr<KGameData> data) {
            EXPECT_EQ(stage.lock(), main->GetStage());
            EXPECT_EQ(data.lock(), main->GetStage()->GetGameData());
            EXPECT_EQ(player, -1) << "nobody is current";
            return town = std::make_shared<TPanel>();
        };
        parts.stepTutorial = [this](int level, std::weak_ptr<KStage>) {
            taught.push_back(level);
            return std::make_shared<TStepTutorial>();
        };
        // The levels the tests build, apart from the one a test writes for itself. They share one
        // set of globals, which the setup test reads back from the stage.
        for (int level : {1, 2, 3, 4, 5, 13, 14})
            rig.WriteLevelFile(level, "<playerdata/><globalGame><walkingSpeed>2</walkingSpeed>"
                                      "<timeoutshowmedal>400</timeoutshowmedal></globalGame>");
        rig.Load();
    }
    void TearDown() override { main.reset(); }

    // As the game window builds a level: the earlier level's tree goes first.
    void Build(double level) {
        // Both the fixture's pointer and the shared instances must go before the next level, or
        // parts of the old tree would live on into it. The level number is set before Init(),
        // which picks the level from it, and the entity already hangs under the root by then.
        main.reset();
        KGameLogic::ClearInstances();
        rig.SetGlobalNumber("gCurrentLevel", level);
        main = std::make_shared<KGameMain>();
        rig.Root()->AddChild(main, 0);
        main->Init();
    }
    // Looked up at each call, because every Build() brings a new tutorial and a kept pointer would
    // go stale.
    static std::shared_ptr<KTutorial> Tutorial() { return KTutorial::PeekInstance(); }
    // Needs a level screen: after a retry GetStage() is null, and this would dereference it.
    int StageState() const { return main->GetStage()->GetState()->GetCurrent(); }
    // The level's functions are called by name through the tutorial.
    bool Call(const char* function) { return Tutorial()->CallFunction(function); }

    TGameRig rig{"gamemain"};
    std::shared_ptr<KGameMain> main;
    std::shared_ptr<TPanel> shop, town;
    std::vector<std::string> transitions;
    std::vector<int> taught;
};

TEST_F(GameMainTest, TheLevelScreenIsSetUpInItsOrderUnderTheTutorial) {
    // The level number travels as a script number. 5.9 becomes level 5, and the whole number is
    // written back to the global.
    Build(5.9);
    const std::shared_ptr<KStage> stage = main->GetStage();
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->GetLevelNumber(), 5) << "truncated";
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), 5);
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentVenue"), 1);
    EXPECT_EQ(main->GetName(), str("gameMain"));
    EXPECT_EQ(main->GetParent(), rig.Root());
    // gameMain > tutorial > {stage at 0, background at 5}
    ASSERT_EQ(Tutorial()->GetParent(), main);
    EXPECT_EQ(Tutorial()->GetLayer(), 0);
    EXPECT_EQ(stage->GetParent(), Tutorial());
    EXPECT_EQ(main->GetBackground()->GetParent(), Tutorial());
    EXPECT_EQ(main->GetBackground()->GetLayer(), 5);
    EXPECT_EQ(Tutorial()->GetGameEntity(), stage);
    // Its parts, in the order they were attached, all at layer 0.
    std::vector<const KEntityDisplay*> parts;
    for (const auto& [layer, child] : *stage->GetChildren()) {
        EXPECT_EQ(layer, 0);
        parts.push_back(child.get());
    }
    EXPECT_EQ(parts,
              (std::vector<const KEntityDisplay*>{stage->GetMap().get(), stage->GetPlayerHandler().get(),
                                                  stage->GetCustomerHandler().get(), stage->GetHud().get(),
                                                  stage->GetGameData().get()}));
    EXPECT_EQ(rig.Player()->created, 1);
    // The file's walkingSpeed of 2 becomes 2 / 10 = 0.2, which has no exact binary form, hence the
    // float comparison.
    EXPECT_FLOAT_EQ(rig.Player()->GetWalkingSpeed(), 0.2f) << "walkingSpeed / 10, in pixels per ms";
    EXPECT_EQ(stage->GetMedalShowTime(), 400);
    EXPECT_EQ(stage->GetMedalHideTime(), 0) << "a missing global";
    EXPECT_EQ(stage->GetLastScoredKind(), KStage::kNoScoreKind);
    EXPECT_FALSE(stage->IsCheat());
    ASSERT_TRUE(stage->GetTutorial()) << "level 5 teaches";
    EXPECT_EQ(static_cast<TStepTutorial*>(stage->GetTutorial().get())->loads, 1);

    // Customers still to come keep the level going.
    rig.Customers()->customersLeft = true;
    rig.Step();
    EXPECT_EQ(stage->GetClock(), 0) << "paused behind the shop";
    // The test shop's holds is false here, so letting the tutorial run also sets the level going.
    SetGamePaused(Tutorial(), false);
    rig.Step();
    // Exactly one step of 16 ms, which shows that the step taken while paused was not counted.
    EXPECT_EQ(stage->GetClock(), 16) << "the level runs";
    EXPECT_GT(rig.Customers()->progressUpdates, 0) << "the day's progress is told every step";

    Build(4);
    EXPECT_FALSE(main->GetStage()->GetTutorial());
    // taught is not cleared between builds, so it would hold a second entry had level 4 asked for
    // a lesson.
    EXPECT_EQ(taught, std::vector<int>{5});
}

TEST_F(GameMainTest, MostLevelsOpenWithTheShopWhichHoldsTheLevelPaused) {
    struct Case {
        int level;
        bool shop;
    } const cases[] = {{1, false}, {2, false}, {13, false}, {3, true}, {14, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Forgets the panel of the case before, so that the comparison below can match only a
        // panel made for this level.
        shop.reset();
        Build(c.level);
        EXPECT_EQ(static_cast<bool>(main->GetDynamicShop()), c.shop);
        EXPECT_EQ(StageState(), c.shop ? KEntityUpdate::kPaused : KEntityUpdate::kRunning);
        // The remaining checks need a shop. The last case has one, and the code after the loop
        // relies on that: it goes on with level 14 and its open shop.
        if (!c.shop) continue;
        EXPECT_EQ(main->GetDynamicShop(), shop);
        EXPECT_EQ(shop->GetParent(), Tutorial());
        EXPECT_EQ(shop->GetName(), str("dynamicshop"));
        EXPECT_EQ(shop->inits, 1);
    }
    shop->holds = true;
    // The call to run the game is the same both times; only the panel's answer differs, so the
    // answer alone decides whether the level runs.
    SetGamePaused(Tutorial(), false);
    EXPECT_EQ(StageState(), KEntityUpdate::kPaused) << "the open shop keeps the level paused";
    shop->holds = false;
    SetGamePaused(Tutorial(), false);
    EXPECT_EQ(StageState(), KEntityUpdate::kRunning);
}

TEST_F(GameMainTest, AFinishedLevelLeadsOnToTheNextTheTownTheSameOrTheMap) {
    Build(3);
    // The child stands for the pop-up's contents, so that emptying the pop-up can be seen.
    auto win = std::make_shared<KEntityDisplay>();
    win->AddChild(std::make_shared<KEntityDisplay>(), 0);
    Tutorial()->AddPopup("WIN", win, false);
    EXPECT_TRUE(Call("goNextLevel"));
    ASSERT_TRUE(town) << "after every third level";
    EXPECT_TRUE(transitions.empty());
    EXPECT_EQ(town->GetParent(), Tutorial());
    EXPECT_EQ(town->GetPosition(), TVec2(512, 384));
    EXPECT_EQ(town->GetName(), str("metastructure"));
    EXPECT_EQ(town->inits, 1);
    // The town takes the place the level screen held as the tutorial's game entity.
    EXPECT_EQ(Tutorial()->GetGameEntity(), town);
    EXPECT_TRUE(win->GetChildren()->empty()) << "the win pop-up is emptied";

    Build(4);
    Call("goNextLevel");
    Call("goMetaMapYes");
    // The retry comes last because it lets the level screen go. The first two calls leave it in
    // place, so all three are made from the same level.
    Call("goRetryLevel");
    EXPECT_EQ(transitions, (std::vector<std::string>{"goGame", "goMetaMap", "goGame"}));
    EXPECT_FALSE(main->GetStage()) << "a retry lets the level screen go";
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), 4) << "a level not won is retried as it is";
}

// A win after a venue's last level moves the level and the venue on; a retry steps both back, so
// that the level runs again with its own venue's music and rules.
TEST_F(GameMainTest, ARetryAfterWinningAVenuesLastLevelRunsItInItsOwnVenue) {
    // Level 12 is not among the levels SetUp writes, so it is added here before Build().
    rig.WriteLevelFile(12, "<playerdata/>");
    double venueAtTransition = 0;
    // Samples the venue at the moment of the transition. Setting it back only afterwards would not
    // do, since the level that follows starts from that value.
    KLevelParts::Get().transition = [&](const str&) {
        venueAtTransition = rig.GetGlobalNumber("gCurrentVenue");
    };
    Build(12);
    // The win moves level 12 to 13 and venue 1 to 2; the retry has to undo both.
    main->GetStage()->WinLevel(0, true);
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), 13);
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentVenue"), 2);
    Call("goRetryLevel");
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), 12);
    EXPECT_EQ(venueAtTransition, 1);
}

TEST_F(GameMainTest, OnceTheLevelScreenIsGoneItsFunctionsAndKeysDoNothing) {
    // With cheat on, the developer keys would normally work, so their refusal below can come only
    // from the missing level screen.
    SetSetting(Setting::kCheat, "1");
    // The level screen can go in two ways, through a retry or through the script function
    // resetObjects, and both must leave the same state.
    for (const char* gone : {"goRetryLevel", "resetObjects"}) {
        SCOPED_TRACE(gone);
        Build(3);
        if (std::string(gone) == "resetObjects")
            rig.Script()->DoLuaString("resetObjects()");
        else
            Call(gone);
        ASSERT_FALSE(main->GetStage());
        // The retry itself recorded a transition, so the list is emptied before checking that the
        // later calls add none.
        transitions.clear();
        town.reset();
        // The functions are still found, so each call returns true, yet none may have an effect.
        for (const char* function : {"goNextLevel", "goRetryLevel", "goMetaMapYes"})
            EXPECT_TRUE(Call(function));
        EXPECT_FALSE(main->OnKeyDown(KGameMain::kKeyF5));
        EXPECT_FALSE(main->OnKeyDown(KGameMain::kKeyF7));
        EXPECT_TRUE(transitions.empty());
        EXPECT_FALSE(town);
        EXPECT_FALSE(main->GetEditor());
    }
}

TEST_F(GameMainTest, F5SwitchesTheEditorAndF7WinsIntoTheTownOnlyWithCheat) {
    Build(4);
    auto on = std::make_shared<KEntityDisplay>(), off = std::make_shared<KEntityDisplay>();
    Tutorial()->AddPopup("EDIT_MODE", on, false);
    Tutorial()->AddPopup("EDIT_MODE_OF", off, false);
    // Sent through the root as real key presses are. The keys may be passed on unused, but no
    // editor may open.
    for (int key : {KGameMain::kKeyF5, KGameMain::kKeyF7})
        EXPECT_FALSE(rig.Root()->DispatchKeyDown(key) && main->GetEditor()) << key;
    EXPECT_FALSE(main->GetEditor());
    EXPECT_FALSE(town) << "without the setting \"cheat\"";

    SetSetting(Setting::kCheat, "1");
    rig.Root()->DispatchKeyDown(KGameMain::kKeyF5);
    const std::shared_ptr<KEntityInput> editor = main->GetEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->GetParent(), main);
    // The editor is put between the main entity and the tutorial: gameMain > editor > tutorial.
    // The second F5 has to restore the first shape, with the tutorial directly under gameMain and
    // the level running again.
    EXPECT_EQ(Tutorial()->GetParent(), editor) << "the editor sees input before the level";
    EXPECT_EQ(on->GetParent(), Tutorial());
    EXPECT_EQ(StageState(), KEntityUpdate::kPaused);

    rig.Root()->DispatchKeyDown(KGameMain::kKeyF5);
    EXPECT_FALSE(main->GetEditor());
    EXPECT_FALSE(editor->GetParent());
    EXPECT_EQ(Tutorial()->GetParent(), main);
    EXPECT_EQ(off->GetParent(), Tutorial());
    EXPECT_EQ(StageState(), KEntityUpdate::kRunning);

    // goNextLevel from level 4 leads straight to the next game, but F7 shows the town whatever the
    // level.
    EXPECT_TRUE(main->OnKeyDown(KGameMain::kKeyF7));
    EXPECT_TRUE(town);
}

TEST_F(GameMainTest, LeavingTheLevelLeavesAFreshTutorialAndNoScriptFunctionBehind) {
    Build(2);
    // Weak pointers only: a strong one kept here would hold the tree alive and make the check
    // below fail.
    const std::weak_ptr<KStage> stage = main->GetStage();
    const std::weak_ptr<KMap> map = main->GetStage()->GetMap();
    const std::weak_ptr<KTutorial> tutorial = Tutorial();
    const std::weak_ptr<KGameMain> old = main;
    main.reset();
    KGameLogic::ClearInstances();
    EXPECT_TRUE(old.expired() && stage.expired() && map.expired() && tutorial.expired());
    // The old tutorial has expired, so the one found now is a new one, with no children.
    ASSERT_TRUE(Tutorial());
    EXPECT_TRUE(Tutorial()->GetChildren()->empty());
    // Lua's type() gives the string "nil" for a name that is not defined, so the function must
    // have been removed from the script's globals.
    rig.Script()->DoLuaString("kind = type(resetObjects)");
    EXPECT_EQ(rig.Script()->GetGlobalString("kind"), str("nil"));
}

} // namespace
