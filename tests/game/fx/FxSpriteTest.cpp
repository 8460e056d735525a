// Effect sprites: emitters that follow the drawn sprite, the task that advances drawn effects in
// steps of 12 ms and drops finished ones, the effect cache, and "CreateFx" placing effects under
// the parent its function holds.
#include "FxTestSupport.h"

#include "core/script/TScript.h"
#include "game/fx/FxScript.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::test;

namespace {

// Drives effects through the fixture's DrawOnce and Advance: a draw records where the sprite
// stands and lets the effect run, and Advance moves the test clock and steps the shared task.
// Results are read from the Lua globals of the effect's script, its particles or the task's count.
// The order matters, since an effect that has not been drawn stays in the task but does not
// update.
class FxSpriteTest : public FxTest {};

TEST_F(FxSpriteTest, EmittersFollowTheDrawnSprite) {
    auto sprite = TFxSprite::Create(0, "");
    EXPECT_EQ(sprite->GetLocus().GetValue(), TVec2(400, 300)) << "until first drawn";
    DrawOnce(*sprite);
    EXPECT_EQ(sprite->GetLocus().GetValue(), TVec2(0, 0));
    // Up is negative y, as y grows downwards on the screen.
    EXPECT_EQ(sprite->GetUp().GetValue(), TVec2(0, -1));
    // The third row of the transform holds the translation, as (x, y, 1).
    sprite->GetDrawState().transform[2] = TVec3(100, 50, 1);
    sprite->GetDrawState().transform.Rotate(3.14159265f / 2);
    DrawOnce(*sprite);
    EXPECT_EQ(sprite->GetLocus().GetValue(), TVec2(100, 50));
    // The quarter turn carries up from (0, -1) to (-1, 0) and leaves the translation alone. The
    // angle is a rounded float, so the components are compared with a tolerance.
    EXPECT_NEAR(sprite->GetUp().GetValue().x, -1.0f, 1e-6f);
    EXPECT_NEAR(sprite->GetUp().GetValue().y, 0.0f, 1e-6f);

    // A particle made after the draw starts where the sprite stands.
    assets.Write("fx/emit.lua",
                 "SetNumParticles(4) pPosition:Init(dLocus) "
                 "function Update(s) if not gMade then CreateParticles(1) gMade = true end end");
    // Indexed again because this script was written after SetUp built its index.
    assets.Index();
    auto emitter = TFxSprite::Create(0, "fx/emit.lua");
    emitter->GetDrawState().transform[2] = TVec3(30, 40, 1);
    // The draw has to come before the step: it passes the translation on to dLocus, from which the
    // script's first update then places its single particle.
    DrawOnce(*emitter);
    Advance(12);
    const TParticleCollection& particles = emitter->GetSystem().GetCollection();
    ASSERT_EQ(particles.GetLiveCount(), 1);
    // The components of a position do not lie side by side in a record: x is at 0 and y is
    // kFloatStride floats further on.
    const float* record = particles.Record(particles.FirstLive());
    EXPECT_EQ(record[0], 30.0f);
    EXPECT_EQ(record[TParticleCollection::kFloatStride], 40.0f);
}

TEST_F(FxSpriteTest, OnlyDrawnEffectsAdvanceInWholeStepsOfTwelveMilliseconds) {
    auto sprite = TFxSprite::Create(0, "fx/count.lua");
    ASSERT_EQ(TFxSpriteAnimTask::PeekInstance()->GetCount(), 1u);
    // The task reports that it still has work although nothing was updated, since an undrawn
    // effect waits in it and is not dropped.
    EXPECT_TRUE(Advance(100));
    EXPECT_EQ(Global(*sprite, "gUpdates"), 0) << "not drawn yet";
    DrawOnce(*sprite);
    // Totals run on from row to row. 30 ms makes two steps and the spare 6 ms are lost: carried
    // over, they would turn the next 18 ms into 24 and the total into 4, not 3. 100 ms would hold
    // eight steps but adds just four, so a long gap is not caught up. 5 ms and 11 ms add nothing,
    // although together they exceed 12.
    const struct {
        uint32_t elapsed;
        double total;
    } steps[] = {{30, 2}, {18, 3}, {100, 7}, {5, 7}, {11, 7}};
    for (const auto& step : steps) {
        Advance(step.elapsed);
        EXPECT_EQ(Global(*sprite, "gUpdates"), step.total) << step.elapsed;
    }
}

TEST_F(FxSpriteTest, FinishedEffectsLeaveTheirParentAndTheTask) {
    auto parent = TSprite::Create(0);
    auto child = TFxSprite::Create(0, "fx/count.lua");
    parent->AddChild(child);
    EXPECT_TRUE(Advance(15));
    child->GetSystem().SetDone();
    // The local pointer still owns the child, so it leaves the parent because its system is done,
    // not because the sprite has died.
    EXPECT_FALSE(Advance(15)) << "no effect left";
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_EQ(TFxSpriteAnimTask::PeekInstance()->GetCount(), 0u);

    // A sprite that is gone drops out too.
    TFxSprite::Create(0, "fx/count.lua");
    // The pointer returned by Create was discarded, which destroys the sprite, as the task does
    // not keep it alive. The step finds it gone and has nothing left to run.
    EXPECT_FALSE(Advance(15));

    // An effect that does not start is never entered.
    EXPECT_FALSE(TFxSprite::Create(0, "")->LoadFx("fx/missing.lua", false));
    EXPECT_EQ(TFxSpriteAnimTask::PeekInstance()->GetCount(), 0u);
}

TEST_F(FxSpriteTest, TheCacheRestartsAReleasedSpriteInsteadOfMakingANewOne) {
    std::shared_ptr<KFxFactory> factory = KFxFactory::GetInstance();
    // The factory hands out weak pointers, so each result is locked before use.
    const std::shared_ptr<TFxSprite> first = factory->Create("fx/count.lua").lock();
    const std::shared_ptr<TFxSprite> second = factory->Create("fx/count.lua").lock();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    DrawOnce(*first);
    Advance(24);
    EXPECT_EQ(Global(*first, "gUpdates"), 2);

    factory->Release(first);
    // A released sprite is reused for the same script. Its drawn flag is cleared, so it must be
    // drawn again before it advances, and running the script anew sets gUpdates from 2 back to 0.
    const std::shared_ptr<TFxSprite> third = factory->Create("fx/count.lua").lock();
    EXPECT_EQ(third, first);
    EXPECT_FALSE(first->IsDrawn());
    EXPECT_EQ(Global(*first, "gUpdates"), 0) << "the effect started again";
    // Releasing keeps the entry and the third request reused it, so three requests leave two
    // sprites.
    EXPECT_EQ(factory->GetCacheSize(), 2u);
    EXPECT_NE(factory->Create("fx/other.lua").lock(), first);
}

TEST_F(FxSpriteTest, CreateFxPlacesEffectsUnderTheParentItHolds) {
    assets.Write("animations/fluidfx/customersit/sparkle.lua", "SetNumParticles(2)");
    // The first call names no folder and falls back on the default one, where sparkle.lua was
    // written. Clearing gParent must not matter to the later calls, and an argument that is not a
    // table is passed over without failing the script.
    assets.Write("fx/place.lua", "CreateFx({spec = 'sparkle.lua'}) "
                                 "gParent = nil "
                                 "CreateFx({spec = 'count.lua', folder = 'fx/', x = 5, y = 6, layer = 2.7}) "
                                 "CreateFx({spec = 'count.lua', folder = 'fx/', layer = -1.5}) "
                                 "CreateFx('not a table') "
                                 "gKept = CreateFx");
    assets.Index();
    auto parent = TSprite::Create(0);
    ASSERT_TRUE(RunFxScript("fx/place.lua", parent));
    const auto& children = parent->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    // Children are ordered by layer, not by call: the last effect placed comes first. Fractions
    // are cut towards zero, so -1.5 becomes -1, where rounding down would give -2, and 2.7 becomes
    // 2.
    EXPECT_EQ(children[0]->GetLayer(), -1);
    EXPECT_EQ(children[1]->GetLayer(), 0);
    EXPECT_EQ(children[2]->GetLayer(), 2);
    EXPECT_EQ(children[1]->GetDrawState().transform[2], TVec3(0, 0, 1));
    EXPECT_EQ(children[2]->GetDrawState().transform[2], TVec3(5, 6, 1));
    EXPECT_EQ(TFxSpriteAnimTask::PeekInstance()->GetCount(), 3u) << "the default folder's file ran";

    // An effect's own script places effects under the effect.
    assets.Write("fx/nested.lua", "SetNumParticles(2) CreateFx({spec = 'count.lua', folder = 'fx/'})");
    assets.Index();
    // The script already runs inside Create, so the nested effect is in place when Create returns.
    auto outer = TFxSprite::Create(0, "fx/nested.lua");
    ASSERT_EQ(outer->GetChildren().size(), 1u);
    EXPECT_TRUE(outer->GetChildren()[0]->IsA(&TFxSprite::ClassId));
}

TEST_F(FxSpriteTest, AKeptCreateFxOfAParentThatIsGonePlacesNothing) {
    auto parent = TSprite::Create(0);
    auto script = std::make_unique<TScript>();
    BindCreateFx(script->GetLuaState(), parent);
    ASSERT_EQ(script->DoLuaString("gKept = CreateFx"), 0);
    // This drops the last owner. The bound function must not keep the parent alive, or both calls
    // below would still place an effect.
    parent.reset();
    EXPECT_EQ(script->DoLuaString("gKept({spec = 'count.lua', folder = 'fx/'}) "
                                  "CreateFx({spec = 'count.lua', folder = 'fx/'})"),
              0);
    // The task comes into being with the first effect, so a null instance proves more than a count
    // of zero would.
    EXPECT_EQ(TFxSpriteAnimTask::PeekInstance(), nullptr) << "no effect was started";
}

TEST_F(FxSpriteTest, PausingTheGameHoldsEveryEffect) {
    auto running = TFxSprite::Create(0, "fx/count.lua");
    TFxSpriteAnimTask* task = TFxSpriteAnimTask::PeekInstance();
    ASSERT_TRUE(task && task->IsScheduled());
    std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
    root->PauseAnimations(true);
    EXPECT_FALSE(task->IsScheduled());
    auto started = TFxSprite::Create(0, "fx/count.lua");
    // The second effect joins the existing task, so the raw pointer taken above stays valid and
    // the pause covers both effects.
    EXPECT_EQ(TFxSpriteAnimTask::PeekInstance(), task);
    EXPECT_FALSE(task->IsScheduled()) << "an effect started during the pause waits too";
    root->PauseAnimations(false);
    EXPECT_TRUE(task->IsScheduled());
    // The clock has not moved during the test; on resuming, the next run is set one full interval
    // from now.
    EXPECT_EQ(task->GetWakeTime(), int(gFxNow + TFxSpriteAnimTask::kInterval));
}

// The game's own upgrade effects run: each makes particles within its first tenth of a second.
// (A script that only places other effects has no particles of its own.)
TEST_F(FxSpriteTest, TheUpgradeEffectsMakeParticles) {
    const std::filesystem::path folder =
        std::filesystem::path(TS_SOURCE_DIR) / "content/animations/fluidfx/upgrade";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".lua") {
            const std::string name =
                "animations/fluidfx/upgrade/" + std::filesystem::relative(entry.path(), folder).string();
            std::ifstream in(entry.path());
            const std::string text(std::istreambuf_iterator<char>(in), {});
            // Every script is copied, including those without particles of their own, so that a
            // script placing another by name can find it.
            assets.Write(name, text);
            if (text.find("SetNumParticles") != std::string::npos) names.push_back(name);
        }
    assets.Index();
    // Guards the loop below, which would pass without checking anything if the folder were empty.
    ASSERT_GE(names.size(), 15u);
    for (const std::string& name : names) {
        auto effect = TFxSprite::Create(0, name.c_str());
        DrawOnce(*effect);
        // Ten separate steps of 12 ms are needed: a single Advance(120) would be cut to four
        // updates.
        for (int i = 0; i < 10; ++i)
            Advance(12);
        EXPECT_GT(effect->GetSystem().GetCollection().GetLiveCount(), 0) << name;
    }
}

} // namespace
