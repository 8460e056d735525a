// Tweens on a host's timed messages, the subtree hit test, the value helpers and the position
// blend between steps.

#include "EntityTestSupport.h"

#include "game/framework/HitTestChildren.h"
#include "game/framework/KMessages.h"
#include "game/framework/StepInterpolation.h"
#include "game/framework/Tweens.h"
#include "game/framework/ValueHelpers.h"

#include <cmath>

namespace TS50::test {
namespace {

using TweenTest = EntityTest;

struct FadeCase {
    float alpha, step, upper, lower;
    int count, steps;
    std::vector<int> turns; // the firings (from 1) at which a bound was reached
    bool running;           // a fade message is still scheduled at the end
};

// Fades with interval 0, so that the host's every step is one firing.
TEST_F(TweenTest, FadeLegsTurnAtTheBoundsAndCountDown) {
    const FadeCase cases[] = {
        {1.0f, 0.035f, 1.0f, 0.5f, -1, 46, {1, 16, 31, 46}, true}, // 15 firings per leg after the first
        {0.5f, 0.125f, 1.0f, 0.0f, 1, 10, {4}, false},
        {0.5f, 0.125f, 1.0f, 0.0f, 2, 20, {4, 12}, false},
        {0.5f, 0.125f, 1.0f, 0.0f, 0, 10, {4}, false},          // 0 runs one leg
        {0.3f, 0.1f, 0.0f, 1.0f, -1, 5, {1, 2, 3, 4, 5}, true}, // upper below lower: pinned at 1
    };
    for (const FadeCase& c : cases) {
        auto host = Make<KEntityUpdate>();
        auto sprite = Make<PictureStub>("s");
        sprite->alpha = c.alpha;
        TweenFadeInOut(*host, sprite, 0, c.step, c.upper, c.lower, c.count);
        std::vector<int> turns;
        for (int firing = 1; firing <= c.steps; ++firing) {
            const int sets = sprite->alphaSets;
            host->Update(16);
            if (sprite->alphaSets != sets && (sprite->alpha == c.upper || sprite->alpha == c.lower))
                turns.push_back(firing);
        }
        host->Update(16); // lets a finished run's last message go
        EXPECT_EQ(turns, c.turns) << c.step << " " << c.count;
        EXPECT_EQ(!host->GetMessages()->GetActive().empty(), c.running) << c.step << " " << c.count;
    }
}

TEST_F(TweenTest, AFadeFiresEveryIntervalOfHostTimeFromTheFiringBefore) {
    auto host = Make<KEntityUpdate>();
    auto sprite = Make<PictureStub>("s");
    TweenFadeInOut(*host, sprite, 60, 0.035f, 1.0f, 0.5f, -1);
    std::vector<std::pair<int, float>> changes;
    sprite->alpha = 0.9f; // so that the first firing changes it
    float last = sprite->alpha;
    for (int i = 0; i < 8; ++i) {
        host->Update(16);
        if (sprite->alpha != last) changes.emplace_back(host->GetClock(), last = sprite->alpha);
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, 64); // the first step beyond 60
    EXPECT_FLOAT_EQ(changes[0].second, 0.935f);
    EXPECT_EQ(changes[1].first, 128); // 60 after 64, first passed at 128
}

TEST_F(TweenTest, AReachedBoundEndsEveryFadeOnTheHostButOnlyTheTurningRunGoesOn) {
    auto host = Make<KEntityUpdate>();
    auto quick = Make<PictureStub>("quick"), slow = Make<PictureStub>("slow");
    quick->alpha = 0.9f;
    slow->alpha = 0.5f;
    TweenFadeInOut(*host, quick, 0, 0.1f, 1.0f, 0.0f, -1);
    TweenFadeInOut(*host, slow, 0, 0.01f, 1.0f, 0.0f, -1);
    host->Update(16); // quick reaches 1.0 and turns; slow takes its step in the same pass
    EXPECT_FLOAT_EQ(slow->alpha, 0.51f);
    for (int i = 0; i < 5; ++i)
        host->Update(16);
    EXPECT_FLOAT_EQ(slow->alpha, 0.51f);
    EXPECT_FLOAT_EQ(quick->alpha, 0.5f);
}

TEST_F(TweenTest, AMoveStepsAtOnceAndThenEveryHostStepUntilRemoved) {
    auto host = Make<KEntityUpdate>();
    auto target = Make<KEntityDisplay>();
    target->SetPosition(TVec2(10, 100));
    TweenMove(target, *host, TVec2(0, -1), 0.05f);
    EXPECT_FLOAT_EQ(target->GetPosition().y, 99.2f);
    for (int i = 0; i < 3; ++i)
        host->Update(16);
    EXPECT_NEAR(target->GetPosition().y, 96.8f, 1e-4);
    EXPECT_FLOAT_EQ(target->GetPosition().x, 10.0f);
    host->RemoveMessage(kTweenMove);
    host->Update(16);
    host->Update(16);
    EXPECT_NEAR(target->GetPosition().y, 96.8f, 1e-4);

    // The host moving itself is not kept alive by its own run.
    std::weak_ptr<KEntityUpdate> self;
    {
        auto mover = Make<KEntityUpdate>();
        self = mover;
        TweenMove(mover, *mover, TVec2(1, 0), 1.0f);
        mover->Update(16);
    }
    EXPECT_TRUE(self.expired());
}

TEST_F(TweenTest, AScaleGrowsAndShrinksByFactorsTurningOnTheRunningScale) {
    struct Case {
        int count;
        std::vector<std::pair<float, int>> runs; // factor and how many times in a row
    } cases[] = {
        {1, {{1.125f, 5}, {0.875f, 1}}},
        {2, {{1.125f, 5}, {0.875f, 10}, {1.125f, 1}}},
        {0, {}},
    };
    for (const Case& c : cases) {
        auto host = Make<KEntityUpdate>();
        auto sprite = Make<PictureStub>("s");
        TweenScale(sprite, *host, 0.125f, 1.5f, 0.5f, c.count, 1.0f);
        for (int i = 0; i < 40; ++i)
            host->Update(16);
        std::vector<float> expected;
        for (const auto& [factor, times] : c.runs)
            expected.insert(expected.end(), times, factor);
        EXPECT_EQ(sprite->factors, expected) << c.count;
        EXPECT_TRUE(host->GetMessages()->GetActive().empty()) << c.count;
    }
    auto host = Make<KEntityUpdate>();
    auto sprite = Make<PictureStub>("s");
    TweenScale(sprite, *host, 0.125f, 1.5f, 0.5f, -1, 1.0f);
    for (int i = 0; i < 100; ++i)
        host->Update(16);
    EXPECT_EQ(sprite->factors.size(), 101u);
}

TEST_F(TweenTest, HitTestsFindTheTopmostPictureUnderThePoint) {
    auto root = Make<KEntityUpdate>();
    auto parent = Make<PictureStub>("parent", 100, 100);
    auto low = Make<PictureStub>("low", 50, 50), high = Make<PictureStub>("high", 50, 50);
    auto early = Make<PictureStub>("early", 10, 10), late = Make<PictureStub>("late", 10, 10);
    auto grandchild = Make<PictureStub>("grandchild", 5, 5);
    root->AddChild(parent, 0);
    parent->AddChild(low, 1);
    parent->AddChild(high, 2);
    parent->AddChild(early, 0);
    parent->AddChild(late, 0);
    parent->SetPosition(TVec2(100, 100));
    high->SetPosition(TVec2(20, 20));
    early->SetPosition(TVec2(80, 0));
    late->SetPosition(TVec2(80, 0));
    low->AddChild(grandchild, 0); // at the top-left of low
    auto plain = Make<KEntityDisplay>();
    plain->SetPosition(TVec2(-100, -100));
    parent->AddChild(plain, 9); // covers everything but shows no picture

    struct Case {
        float x, y;
        const char* hit; // "" for none
    } cases[] = {
        {130, 130, "high"}, // low and high overlap
        {185, 105, "late"}, // equal layers: the later one
        {102, 102, "grandchild"}, {195, 195, "parent"}, {99, 100, ""},
    };
    for (const Case& c : cases) {
        auto hit = HitTestChildren(c.x, c.y, 0, root);
        EXPECT_EQ(hit ? std::string(hit->GetName().CStr()) : "", c.hit) << c.x << "," << c.y;
    }
    // A hidden picture is not hit, but its children still are.
    high->SetVisible(false);
    parent->SetVisible(false);
    EXPECT_EQ(HitTestChildren(130, 130, 0, root), low);
    EXPECT_EQ(HitTestChildren(195, 195, 0, root), nullptr);
    EXPECT_EQ(HitTestChildren(195, 195, 0, std::weak_ptr<KEntityDisplay>()), nullptr);
}

TEST(ValueHelpers, TextToNumbersAndStrings) {
    EXPECT_FLOAT_EQ(ParseFloat("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(ParseFloat("  -1e2x"), -100.0f);
    EXPECT_FLOAT_EQ(ParseFloat("no number"), 0.0f);
    EXPECT_FLOAT_EQ(ParseFloat(nullptr), 0.0f);
    EXPECT_EQ(MakeStr("\xC3\xA9t\xC3\xA9"), str("\xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(MakeStr(nullptr).IsEmpty());
}

TEST(StepInterpolation, BlendsBetweenStepsUnlessThePictureJumped) {
    struct Case {
        TVec2 previous, current;
        float t;
        TVec2 drawn;
    } cases[] = {
        {{100, 100}, {110, 100}, 0.5f, {105, 100}},
        {{100, 100}, {131, 100}, 0.5f, {131, 100}}, // more than 30 pixels: shown at once
        {{100, 100}, {130, 100}, 0.5f, {115, 100}}, // exactly 30 still slides
        {{100, 100}, {100, 69}, 0.25f, {100, 69}},
        {{0, 0}, {16, -16}, 0.0f, {0, 0}},
        {{0, 0}, {16, -16}, 0.75f, {12, -12}},
    };
    for (const Case& c : cases) {
        const TVec2 drawn = InterpolateStepPosition(c.previous, c.current, c.t);
        EXPECT_FLOAT_EQ(drawn.x, c.drawn.x);
        EXPECT_FLOAT_EQ(drawn.y, c.drawn.y);
    }
}

} // namespace
} // namespace TS50::test
