// The game window: it drives the game-logic root with its modal window's clock and draws the
// entity tree with the fraction of a step left over.
#include "ShellTestSupport.h"

#include "core/system/TClock.h"
#include "core/window/TWindowAnim.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameLogic.h"
#include "game/shell/KWindow.h"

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

} // namespace
} // namespace TS50::test
