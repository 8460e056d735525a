// The game window: it drives the game-logic root with its modal window's clock and draws the
// entity tree with the fraction of a step left over; the level's window builds its level on a fresh
// tree, leaving nothing of the level before.
#include "ShellTestSupport.h"

#include "core/system/TClock.h"
#include "core/window/TWindowAnim.h"
#include "game/floor/KMap.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/TFxSpriteAnimTask.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "game/shell/KGame.h"
#include "game/shell/KWindow.h"
#include "game/sprites/KFxFactory.h"

namespace TS50::test {
namespace {

// Counts its steps and keeps the interpolation it was last drawn with.
class StepCounter : public KEntityUpdate {
public:
    void OnUpdate(int32_t) override { ++steps; }
    void DrawSelf(float interpolation) override { drawnAt = interpolation; }
    int steps = 0;
    float drawnAt = -1.0f;
};

class GameWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        KGameLogic::ClearInstances();
        counter = std::make_shared<StepCounter>();
        KGameLogic::GetInstance()->AddChild(counter, 0);
        manager->RegisterWindowType(
            "GameWindow", +[]() -> TWindow* { return new KWindow(); });
        script->DoLuaString("PushModal('game') MakeDialog{ GameWindow{ name='play', w=1024, h=768 } }");
        modal = manager->GetTopModal();
        window = static_cast<KWindow*>(modal->FindChildWindow("play", -1));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        counter.reset();
        KGameLogic::ClearInstances();
        ShellTest::TearDown();
    }

    std::shared_ptr<StepCounter> counter;
    TModalWindow* modal = nullptr;
    KWindow* window = nullptr;
};

TEST_F(GameWindowTest, InitSchedulesTheUpdateOnTheModalClockAndTakesTheFocus) {
    ASSERT_NE(window->GetWindowAnim(), nullptr);
    EXPECT_TRUE(window->GetWindowAnim()->IsScheduled());
    EXPECT_EQ(modal->GetFocusWindow(), window);
    EXPECT_STREQ(window->GetTypeName(), "TWindow");
}

TEST_F(GameWindowTest, EachUpdateAdvancesTheRootByTheClocksElapsedTime) {
    const std::shared_ptr<TClock> clock = modal->GetClock();
    clock->Reset(window->GetLastTime() + 40);
    EXPECT_TRUE(window->Update());
    // 40 ms: two steps of 16, 8 left over.
    EXPECT_EQ(counter->steps, 2);
    EXPECT_EQ(KGameLogic::GetInstance()->GetAccumulator(), 8);

    clock->Reset(window->GetLastTime() + 8);
    window->Update();
    EXPECT_EQ(counter->steps, 3);
    EXPECT_EQ(KGameLogic::GetInstance()->GetAccumulator(), 0);
}

TEST_F(GameWindowTest, DrawingDrawsTheEntityTreeWithTheLeftOverFraction) {
    StartRenderer();
    modal->GetClock()->Reset(window->GetLastTime() + 20);
    window->Update();
    manager->InvalidateScreen();
    manager->Draw();
    EXPECT_FLOAT_EQ(counter->drawnAt, 4.0f / 16.0f);
}

class LevelWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        assets->Write("levels/level7.xml", "<level><playerdata/></level>");
        assets->Index();
        manager->RegisterWindowType("GameWindow", &KGame::Create);
        script->SetGlobalNumber("gCurrentLevel", 7);
    }
    void TearDown() override {
        KGameLogic::ClearInstances();
        KGameGlobal::DestroyInstance();
        // The floor's light went through the effect cache.
        KFxFactory::ReleaseInstance();
        TFxSpriteAnimTask::DestroyInstance();
        ShellTest::TearDown();
    }
    // A game window as the level's screen makes it, and the main entity it built.
    KGameMain* OpenLevel(const char* name) {
        script->DoLuaString(
            str::Printf("PushModal('%s') MakeDialog{ GameWindow{ name='play', w=1024, h=768 } }", name));
        TWindow* window = manager->GetTopModal()->FindChildWindow("play", -1);
        EXPECT_TRUE(window && window->IsA(KGame::ClassId()));
        const std::shared_ptr<KGameLogic> root = KGameLogic::PeekInstance();
        return root ? dynamic_cast<KGameMain*>(root->FindChild("gameMain", 2).get()) : nullptr;
    }
};

TEST_F(LevelWindowTest, ASecondGameWindowLeavesNothingOfTheFirstLevelAlive) {
    KGameMain* first = OpenLevel("game");
    ASSERT_TRUE(first && first->GetStage());
    EXPECT_EQ(first->GetStage()->GetLevelNumber(), 7);
    EXPECT_TRUE(KGameGlobal::GetInstance()->IsInGame());
    EXPECT_STREQ(manager->GetTopModal()->FindChildWindow("play", -1)->GetTypeName(), "KGame");
    // The first level's tree: its root, main entity, tutorial, level screen and the level's parts.
    std::vector<std::weak_ptr<const void>> level{KGameLogic::PeekInstance(), first->GetSharedThis(),
                                                 KTutorial::GetInstance(), first->GetStage()};
    for (const auto& [layer, child] : *first->GetStage()->GetChildren())
        level.push_back(child);
    ASSERT_EQ(level.size(), 9u);

    KGameMain* second = OpenLevel("again");
    ASSERT_TRUE(second && second->GetStage());
    for (size_t i = 0; i < level.size(); ++i)
        EXPECT_TRUE(level[i].expired()) << i;
    EXPECT_EQ(second->GetParent(), KGameLogic::PeekInstance());
}

} // namespace
} // namespace TS50::test
