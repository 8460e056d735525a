// Values over time: when an interpolator delivers, its end and its endless form, the ease curve,
// and the clock animation that steps frames with it and then leaves.
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "game/floor/KClockAnim.h"
#include "game/floor/KInterpolator.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// Steps hangs a KInterpolator under a host entity and drives the host in updates of 16 ms, so
// values can only arrive at multiples of 16. The callbacks write each value, with the host's clock
// at that moment, to deliveries and the clock of the end to completions, and the tests compare
// both lists with hand-worked times. The clock animation is watched through its sprite's frame
// number and through whether it still has a parent.
struct Delivery {
    int32_t clock;
    float progress;
};

// An interpolator under a host, stepped 16 ms at a time; each value is the progress it was given.
struct Steps {
    // The value function returns the progress unchanged, so a delivery shows what the interpolator
    // computed. The callbacks capture this: a Steps must stay where it was built, because a copy's
    // interpolator would still write to the first one's lists.
    Steps(int32_t duration, int32_t period) {
        interpolator = std::make_shared<KInterpolator<float>>(
            duration, period, [](float progress) { return progress; },
            [this](float progress) {
                deliveries.push_back({host->GetClock(), progress});
            },
            [this] { completions.push_back(host->GetClock()); });
        host->AddChild(interpolator, 0);
    }
    void Take(int count) {
        for (int i = 0; i < count; ++i)
            host->Update(16);
    }
    std::shared_ptr<KEntityUpdate> host = std::make_shared<KEntityUpdate>();
    std::shared_ptr<KInterpolator<float>> interpolator;
    std::vector<Delivery> deliveries;
    std::vector<int32_t> completions;
};

TEST(InterpolatorTest, ValuesComeOncePerPeriodAndTheLastAtTheEnd) {
    Steps run(1000, 100);
    run.Take(70);
    ASSERT_EQ(run.deliveries.size(), 10u) << "nine on the way, one at the end";
    // Each time is the first multiple of 16 at or past a multiple of 100: 100 gives 7 * 16 = 112,
    // 200 gives 13 * 16 = 208, and 400 is met exactly. The lateness does not add up: a period
    // counted from 112 would give 224, not 208.
    const int32_t expected[] = {112, 208, 304, 400, 512, 608, 704, 800, 912};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(run.deliveries[i].clock, expected[i]) << i;
        EXPECT_FLOAT_EQ(run.deliveries[i].progress, expected[i] / 1000.0f) << i;
    }
    // The end falls on 63 * 16 = 1008, the first update past 1000. The last progress is compared
    // exactly, since 1008 / 1000 would overshoot to 1.008.
    EXPECT_EQ(run.deliveries[9].clock, 1008);
    EXPECT_EQ(run.deliveries[9].progress, 1.0f);
    EXPECT_EQ(run.completions, (std::vector<int32_t>{1008}));
    EXPECT_TRUE(run.host->GetChildren()->empty()) << "it leaves at the end of that pass";
}

TEST(InterpolatorTest, PeriodsOfNothingEverythingAndTooMuch) {
    Steps everyStep(100, 0);
    everyStep.Take(10);
    ASSERT_EQ(everyStep.deliveries.size(), 7u) << "six updates and the end";
    EXPECT_FLOAT_EQ(everyStep.deliveries[0].progress, 0.16f);

    Steps onlyTheEnd(100, 500);
    onlyTheEnd.Take(10);
    ASSERT_EQ(onlyTheEnd.deliveries.size(), 1u);
    EXPECT_EQ(onlyTheEnd.deliveries[0].progress, 1.0f);

    // Duration 0 means no end, so there is no fraction to give. 100 updates are 1600 ms, and 1600
    // / 32 makes 50 values, numbered 0 to 49.
    Steps endless(0, 32);
    endless.Take(100);
    ASSERT_EQ(endless.deliveries.size(), 50u) << "it never ends";
    EXPECT_EQ(endless.deliveries[0].progress, 0.0f) << "the count of values is the progress";
    EXPECT_EQ(endless.deliveries[49].progress, 49.0f);
    EXPECT_TRUE(endless.completions.empty());

    // The first 160 ms reach only the value at 112. The 1600 ms after the removal would run past
    // the end at 1008, so a late value or completion would show.
    Steps removed(1000, 100);
    removed.Take(10);
    removed.host->RemoveChild(removed.interpolator);
    removed.Take(100);
    EXPECT_EQ(removed.deliveries.size(), 1u) << "taken out early: no last value";
    EXPECT_TRUE(removed.completions.empty());
}

TEST(InterpolatorTest, TheEaseCurveMeetsItsEndsAndMiddle) {
    // The first element names std::pair because bare braces alone give the loop no type to deduce.
    // The numbers fit a parabola in each half: 2 * 0.25 * 0.25 = 0.125 of the way at a quarter,
    // mirrored to 0.875 at three quarters.
    for (auto [t, x] : {std::pair{0.0f, 0.0f}, {0.25f, 12.5f}, {0.5f, 50.0f}, {0.75f, 87.5f}, {1.0f, 100.0f}})
        EXPECT_FLOAT_EQ(EaseInOut(TVec2(0, 0), TVec2(100, 0), t).x, x) << t;
    EXPECT_EQ(EaseInOut(TVec2(10, 20), TVec2(30, -20), 0.5f), TVec2(20, 0));
}

TEST(InterpolatorTest, AClockShowsAFramePerTenthAndLeavesAfterItsTime) {
    TGameRig rig("clock");
    std::string xml = "<sequence><img/><framelist>";
    for (int i = 0; i < 10; ++i)
        xml += "<frame x='" + std::to_string(4 * i) + "' y='0' w='4' h='4'/>";
    rig.WriteImage("animations/filmstrip/clockanim.png", 40, 4, 0xFFC9973Bu);
    rig.WriteFile("animations/filmstrip/clockanim.xml", xml + "</framelist></sequence>");
    rig.List("animations/filmstrip/clockanim.xml", "animation");
    rig.Load();

    auto clock = std::make_shared<KClockAnim>(1000);
    rig.Root()->AddChild(clock, 0);
    clock->Start("animations/filmstrip/clockanim.xml");
    const std::shared_ptr<TAnimatedSprite> frames = clock->GetSprite()->GetAnimation();
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->GetFrameCount(), 10);
    std::vector<std::pair<int32_t, int>> changes;
    int shown = frames->GetFrame();
    // 70 is only a limit; the loop stops once the clock has no parent. That is after step 63,
    // which is why the root's clock reads 1008 below.
    for (int step = 1; step <= 70 && clock->GetParent(); ++step) {
        rig.Step();
        if (frames->GetFrame() != shown) changes.emplace_back(step * 16, shown = frames->GetFrame());
    }
    ASSERT_EQ(changes.size(), 10u);
    EXPECT_EQ(changes.front(), (std::pair{112, 1}));
    EXPECT_EQ(changes[8], (std::pair{912, 9}));
    EXPECT_EQ(changes[9], (std::pair{1008, 10})) << "the end asks for frame 10";
    EXPECT_FALSE(clock->GetParent()) << "gone after the step that reaches 1008 ms";
    EXPECT_EQ(frames->GetAnimatedTexture()->GetCurrentFrame(), 9)
        << "frame 10 does not exist, so 9 stays shown";
    EXPECT_EQ(rig.Root()->GetClock(), 1008);
}

TEST(InterpolatorTest, APausedParentHoldsTheClock) {
    auto parent = std::make_shared<KEntityUpdate>();
    auto clock = std::make_shared<KClockAnim>(100);
    parent->AddChild(clock, 0);
    clock->Start("");
    parent->GetState()->SetState(KEntityUpdate::kPaused);
    // These 320 ms are over three times the clock's 100, so it would be gone if paused time
    // counted. Afterwards 7 updates bring 112 ms; 6 would bring only 96.
    for (int i = 0; i < 20; ++i)
        parent->Update(16);
    EXPECT_EQ(clock->GetParent(), parent);
    parent->GetState()->SetState(KEntityUpdate::kRunning);
    for (int i = 0; i < 7; ++i)
        parent->Update(16);
    EXPECT_FALSE(clock->GetParent());
}

} // namespace
