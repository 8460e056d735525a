// Effect entities: the effect's render origin follows the entity, destroying a pooled entity frees
// its effect for the next request, and timed effects leave their parent after its own time.
#include "FxTestSupport.h"

#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameState.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"

using namespace TS50;
using namespace TS50::test;

namespace {

// Builds effect entities with the creation helpers and reads back the TFxSprite each one holds,
// because position, draw state and completion show up there and not on the entity alone. No test
// runs the effect task; time passes through the parent's Update calls alone.
class FxEntityTest : public FxTest {
protected:
    static bool HasChild(const std::shared_ptr<KEntityDisplay>& parent,
                         const std::shared_ptr<KEntityDisplay>& child) {
        // The children come as key and entity pairs, so the search compares the mapped pointer: it
        // asks for this very object, not an equal one.
        for (const auto& entry : *parent->GetChildren())
            if (entry.second == child) return true;
        return false;
    }
};

TEST_F(FxEntityTest, TheRenderOriginFollowsTheEntity) {
    auto parent = std::make_shared<KEntityDisplay>();
    parent->SetPosition(TVec2(100, 50));
    std::shared_ptr<KFxSprite> effect = CreateFxSprite("fx/count.lua", true, TVec2(3, 4));
    ASSERT_TRUE(effect->GetFx());
    EXPECT_EQ(effect->GetPosition(), TVec2(3, 4));
    parent->AddChild(effect, 0);
    effect->SetPosition(TVec2(10, 0));
    // Parent (100, 50) plus the entity's own (10, 0) gives (110, 50), and this holds before
    // anything has been drawn.
    EXPECT_EQ(effect->GetFx()->GetRenderOrigin(), TVec3(110, 50, 0));
    parent->SetPosition(TVec2(0, 0));
    // After the parent moves, the origin is read again only once a frame has been drawn through
    // it: (0, 0) plus (10, 0).
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    parent->Draw(0.5f);
    renderer->End2d();
    renderer->EndDraw();
    EXPECT_EQ(effect->GetFx()->GetRenderOrigin(), TVec3(10, 0, 0));
    EXPECT_TRUE(effect->GetFx()->IsDrawn());
}

TEST_F(FxEntityTest, APooledEntityFreesItsEffectForTheNextRequest) {
    // These pointers outlive the entities, so both effects can still be inspected after the block,
    // and a new sprite cannot turn up at the same address and pass for an old one.
    std::shared_ptr<TFxSprite> pooledFx, keptFx;
    {
        auto pooled = CreateFxSprite("fx/count.lua", true, TVec2(0, 0));
        auto kept = CreateFxSprite("fx/count.lua", false, TVec2(0, 0));
        pooledFx = pooled->GetFx();
        keptFx = kept->GetFx();
        ASSERT_NE(pooledFx, keptFx);
    }
    // Both effects end with their entities, whatever the flag was; the flag shows only in which of
    // them a later request gets back.
    EXPECT_TRUE(pooledFx->GetSystem().IsDone());
    EXPECT_TRUE(keptFx->GetSystem().IsDone());
    auto next = CreateFxSprite("fx/count.lua", true, TVec2(0, 0));
    EXPECT_EQ(next->GetFx(), pooledFx) << "restarted";
    EXPECT_FALSE(pooledFx->GetSystem().IsDone());
    EXPECT_NE(CreateFxSprite("fx/count.lua", true, TVec2(0, 0))->GetFx(), keptFx) << "still taken";
}

TEST_F(FxEntityTest, TimedEffectsLeaveTheirParentAfterItsOwnTime) {
    auto parent = std::make_shared<KEntityUpdate>();
    auto forever = CreateFxSpriteTimed("fx/count.lua", -1, true, 3, true, parent, TVec2(0, 0), nullptr);
    auto timed = CreateFxSpriteTimed("fx/count.lua", 2000, true, 0, true, parent, TVec2(0, 0), nullptr);
    int calls = 0;
    auto called =
        CreateFxSpriteTimed("fx/count.lua", 100, true, 0, true, parent, TVec2(0, 0), [&] { ++calls; });
    EXPECT_EQ(forever->GetLayer(), 3);

    parent->GetState()->SetState(KEntityUpdate::kPaused);
    // 200 steps of 16 ms are 3200 ms, well past both delays, so a clock that ran during the pause
    // would remove the timed effect and run the callback.
    for (int i = 0; i < 200; ++i)
        parent->Update(16);
    EXPECT_TRUE(HasChild(parent, timed)) << "a paused parent's time stands still";
    EXPECT_EQ(calls, 0);
    parent->GetState()->SetState(KEntityUpdate::kRunning);
    // 125 steps of 16 ms bring the clock to exactly 2000 ms, where the effect is still attached;
    // the next step, to 2016 ms, removes it.
    for (int i = 0; i < 125; ++i)
        parent->Update(16);
    EXPECT_TRUE(HasChild(parent, timed)) << "due at 2000 ms, fired once the clock is past it";
    parent->Update(16);
    EXPECT_FALSE(HasChild(parent, timed));
    EXPECT_TRUE(HasChild(parent, forever));
    EXPECT_TRUE(HasChild(parent, called)) << "a callback replaces the removal";
    // The callback was due at 100 ms and the clock has gone on to 2016 ms, so a count of 1 also
    // shows that it does not repeat.
    EXPECT_EQ(calls, 1);

    // A parent that is not an updated entity takes the effect but schedules nothing.
    auto plain = std::make_shared<KEntityDisplay>();
    auto attached = CreateFxSpriteTimed("fx/count.lua", 0, true, 0, true, plain, TVec2(0, 0), nullptr);
    EXPECT_TRUE(HasChild(plain, attached));
    // Without a parent the entity is still created and returned, and its owner is the caller.
    EXPECT_TRUE(CreateFxSpriteTimed("fx/count.lua", 0, false, 0, true, nullptr, TVec2(0, 0), nullptr));
}

TEST_F(FxEntityTest, AttachingAListSkipsItsGaps) {
    auto parent = std::make_shared<KEntityDisplay>();
    auto a = CreateFxSprite("fx/count.lua", true, TVec2(0, 0));
    auto b = CreateFxSprite("fx/count.lua", true, TVec2(0, 0));
    KFxFactory::AttachEffects({a, nullptr, b}, parent);
    ASSERT_EQ(parent->GetChildren()->size(), 2u);
    // The null entry takes no place among the children, and the first effect of the list stays in
    // front.
    EXPECT_EQ(parent->GetChildren()->begin()->second, a);
    EXPECT_EQ(b->GetLayer(), 0);
}

} // namespace
