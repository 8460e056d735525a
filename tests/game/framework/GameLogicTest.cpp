// The root: fixed steps from frame times, the pause, the registry and the game clock.

#include "EntityTestSupport.h"

#include "core/script/TWindowScript.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/system/TClock.h"
#include "core/window/TScreen.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameState.h"

namespace TS50::test {
namespace {

using GameLogicTest = EntityTest;

// Logs "save" when it remembers its position and "update" for each step.
class Stepper : public KEntityUpdate {
public:
    explicit Stepper(TLog* log) : m_log(log) {}
    // Replaces the saving instead of adding to it, so this entity remembers no previous position.
    // That is enough here, where only the order of calls is checked.
    void SavePrevPosition() override { m_log->push_back("save"); }
    // The step length goes into the text, so a step of any other length would not be counted as
    // "update16".
    void OnUpdate(int32_t ms) override { m_log->push_back("update" + std::to_string(ms)); }

private:
    TLog* m_log;
};

TEST_F(GameLogicTest, FramesBecomeFixedStepsWithACappedBacklog) {
    // In the first row 10 + 10 = 20 gives one step and leaves 4, then 14, then 24 gives a step and
    // leaves 8. The cap applies to the sum: 15 + 500 becomes 80, five steps with nothing left,
    // whereas capping the frame alone would leave 15. At speed 2 the frame of 30 adds 60 to the 8
    // left over, which makes four steps and leaves 4.
    struct Case {
        float speed;
        std::vector<int> frames;
        std::vector<int> steps;        // steps run by each frame
        std::vector<int> accumulators; // what each frame leaves over
    } cases[] = {
        {1.0f, {10, 10, 10, 10, 10, 10, 10}, {0, 1, 0, 1, 1, 0, 1}, {10, 4, 14, 8, 2, 12, 6}},
        {1.0f, {500}, {5}, {0}}, // capped to 80 ms, then five steps
        {1.0f, {15, 500}, {0, 5}, {15, 0}},
        {2.0f, {10, 10, 30}, {1, 1, 4}, {4, 8, 4}},
        {2.0f, {100}, {5}, {0}},
        {1.5f, {10, 10}, {0, 1}, {10, 4}}, // the speed counts by its integer part
        {0.0f, {10, 1000}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A new root for each case, made outside the registry, starts with an empty accumulator.
        auto root = Make<KGameLogic>();
        TLog steps;
        root->AddChild(Make<Stepper>(&steps), 0);
        root->SetSpeed(c.speed);
        std::vector<int> ran, left;
        for (int frame : c.frames) {
            steps.clear();
            root->Update(frame);
            // The log also holds a "save" for each step, so its size would count every step twice.
            ran.push_back(static_cast<int>(std::count(steps.begin(), steps.end(), "update16")));
            left.push_back(root->GetAccumulator());
        }
        EXPECT_EQ(ran, c.steps) << "speed " << c.speed;
        EXPECT_EQ(left, c.accumulators) << "speed " << c.speed;
    }
}

TEST_F(GameLogicTest, EachStepSavesPositionsBeforeItUpdatesAndDrawingBlendsTheRest) {
    auto root = Make<KGameLogic>();
    root->AddChild(Make<Stepper>(&log), 0);
    root->Update(40);
    EXPECT_EQ(log, (TLog{"save", "update16", "save", "update16"}));
    // A frame of 40 holds two steps and leaves 8, half a step. The clock below counts whole steps,
    // 32, and not the 40 that have passed.
    EXPECT_FLOAT_EQ(root->GetInterpolation(), 8.0f / 16.0f);
    EXPECT_EQ(root->GetClock(), 32);
}

class PauseTest : public GameLogicTest {
protected:
    // The manager takes the script as a bare pointer, so the fixture keeps the script itself. The
    // screen and the dialog are handed over and never deleted here.
    void SetUp() override {
        manager = std::make_unique<TWindowManager>();
        script = std::make_unique<TWindowScript>();
        manager->SetScript(script.get());
        screen = new TScreen();
        screen->SetFill(false);
        manager->SetScreenWindow(screen);
        dialog = new TModalWindow();
        manager->PushModal(dialog);
    }
    void TearDown() override {
        GameLogicTest::TearDown();
        // The manager goes before the script it points to. Leaving this to the members'
        // destructors would reverse the order, as the script is declared last.
        manager.reset();
        script.reset();
        // The game clock outlives the roots, so a pause left on it would carry over into the next
        // test.
        KGameLogic::GetGameClock()->Resume();
    }
    std::unique_ptr<TWindowManager> manager;
    std::unique_ptr<TWindowScript> script;
    TScreen* screen = nullptr;
    TModalWindow* dialog = nullptr;
};

TEST_F(PauseTest, PausingStopsTheClocksAndTheTreeButNotTheFrames) {
    auto root = KGameLogic::GetInstance();
    auto stepper = Make<Stepper>(&log);
    root->AddChild(stepper, 0);
    int fired = 0;
    root->AddMessage(
        1, "", [&] { ++fired; }, 20);

    root->PauseAnimations(true);
    EXPECT_TRUE(KGameLogic::GetGameClock()->IsPaused());
    EXPECT_TRUE(dialog->GetClock()->IsPaused());
    EXPECT_EQ(root->GetState()->GetCurrent(), 1);
    // These frames add up to 800 ms, far beyond the message's delay of 20, so only the pause can
    // hold it back.
    for (int i = 0; i < 50; ++i)
        root->Update(16);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "save"), 50); // a paused tree still draws still
    EXPECT_EQ(std::count(log.begin(), log.end(), "update16"), 0);
    EXPECT_FALSE(root->DispatchMouseDown(0, 0));

    // From Lua, with the truth value of the argument.
    ASSERT_EQ(script->DoLuaString("PauseAnimations(nil)"), 0);
    EXPECT_FALSE(KGameLogic::GetGameClock()->IsPaused());
    EXPECT_FALSE(dialog->GetClock()->IsPaused());
    EXPECT_EQ(root->GetState()->GetCurrent(), 0);
    // The root's clock stayed at 0 during the pause. The first step brings it to 16, short of the
    // 20 at which the message is due, and the second to 32, where it fires.
    root->Update(16);
    root->Update(16);
    EXPECT_EQ(fired, 1);
    // In Lua only nil and false are false, so 0 pauses.
    ASSERT_EQ(script->DoLuaString("PauseAnimations(0)"), 0);
    EXPECT_EQ(root->GetState()->GetCurrent(), 1);
}

TEST_F(PauseTest, PausingStopsTheSoundEffects) {
    TSoundManager sound(nullptr, false);
    auto effect = std::make_shared<TSoundInstance>(nullptr, false);
    effect->AttachData();
    sound.AddInstance(effect);
    // Resuming must leave a sound alone; only the pause below removes it.
    KGameLogic::GetInstance()->PauseAnimations(false);
    EXPECT_EQ(sound.GetInstanceCount(), 1u);
    KGameLogic::GetInstance()->PauseAnimations(true);
    EXPECT_EQ(sound.GetInstanceCount(), 0u);
    // The test's own reference keeps the effect alive after the manager has dropped it, so its
    // state can still be read.
    EXPECT_TRUE(effect->IsKilled());
}

TEST_F(PauseTest, LuaReachesTheCurrentRootOnly) {
    auto first = KGameLogic::GetInstance();
    KGameLogic::ClearInstances();
    ASSERT_EQ(script->DoLuaString("PauseAnimations(true)"), 0); // no root: nothing happens
    // The local reference keeps the old root alive outside the registry, which makes it possible
    // to see that Lua did not touch it.
    EXPECT_EQ(first->GetState()->GetCurrent(), 0);
    auto second = KGameLogic::GetInstance();
    ASSERT_EQ(script->DoLuaString("PauseAnimations(true)"), 0);
    EXPECT_EQ(first->GetState()->GetCurrent(), 0);
    EXPECT_EQ(second->GetState()->GetCurrent(), 1);
}

TEST_F(GameLogicTest, AnEmptiedRegistryGivesAFreshRootOnTheSameGameClock) {
    auto first = KGameLogic::GetInstance();
    EXPECT_EQ(KGameLogic::GetInstance(), first);
    first->AddChild(Make<KEntityDisplay>(), 0);
    const auto clock = KGameLogic::GetGameClock();
    std::weak_ptr<KGameLogic> gone = first;
    // With this reference gone the registry holds the last one. If the child or anything else held
    // the root strongly, the weak pointer would not expire.
    first.reset();
    KGameLogic::ClearInstances();
    EXPECT_TRUE(gone.expired());
    // Peeking reports that there is no root, where GetInstance would make one.
    EXPECT_EQ(KGameLogic::PeekInstance(), nullptr);
    auto second = KGameLogic::GetInstance();
    EXPECT_TRUE(second->GetChildren()->empty());
    EXPECT_EQ(KGameLogic::GetGameClock(), clock);
}

// A message that empties the registry in the middle of a step does not pull the root away
// under the step.
TEST_F(GameLogicTest, AStepSurvivesTheRegistryBeingEmptied) {
    auto root = KGameLogic::GetInstance();
    // With delay 0 this fires in the first of the two steps that a frame of 40 contains, so the
    // root still has a step to run after the registry has let go of it.
    root->AddMessage(
        1, "", [] { KGameLogic::ClearInstances(); }, 0);
    std::weak_ptr<KGameLogic> weak = root;
    KGameLogic* held = root.get();
    root.reset(); // only the registry holds it now
    // The root has to keep itself alive until this call returns. Afterwards the bare pointer
    // dangles, so only the weak one may be used.
    held->Update(40);
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace TS50::test
