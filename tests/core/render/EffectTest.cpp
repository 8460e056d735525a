/*
 * Checks the render settings an effect holds, how they reach the back end and how they survive
 * being stored. Setters mark an effect as changed, and applying it copies its settings into the
 * back end's pending states. For storage, an effect is written to a message and CreateFromMessage
 * picks a class from the levels present, restores the settings and the next passes, and looks up
 * the texture relative to the model file. The 3D class comes from a factory shared by the whole
 * program, which the fixture clears after each test.
 */
#include "tests/support/RendererTest.h"

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/model/proto/effect.pb.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TEffect.h"

#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

class EffectTest : public RendererTest {
protected:
    // The factory is static and would outlive the test that installed it. A later test that
    // expects no 3D class would then get one.
    void TearDown() override {
        TEffect::SetFactory(TEffect::TFactoryKind::k3d, nullptr);
        RendererTest::TearDown();
    }
};

// Saves the effect, sends it through the wire format and builds it again.
std::shared_ptr<TEffect> RoundTrip(const TEffect& effect, const str& modelFile = "model.z3d") {
    TsProtoBuf::Effect saved;
    effect.SaveToMessage(saved);
    TsProtoBuf::Effect parsed;
    EXPECT_TRUE(parsed.ParseFromString(saved.SerializeAsString()));
    return TEffect::CreateFromMessage(modelFile, parsed);
}

// A stand-in for a 3D effect class.
class FakeEffect3d : public TBasicEffect {
public:
    // The tests recognise the created class by this name.
    const char* GetClassName() const override { return "FakeEffect3d"; }
};

// A free function, because the factory is installed as a function pointer.
std::shared_ptr<TEffect> MakeFake3d() {
    return std::make_shared<FakeEffect3d>();
}

} // namespace

TEST_F(EffectTest, BlendModeSetsTheAlphaTest) {
    struct Case {
        int mode;
        uint8_t reference;
    };
    // Modes 1 and 5 turn the reference to 0 and the others to 1. A new effect already has mode 0,
    // so setting that mode does not count as a change.
    const Case cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TEffect effect;
        effect.RenderModeSet(static_cast<TBlendMode>(c.mode));
        EXPECT_EQ(effect.GetAlphaTestRef(), c.reference);
        EXPECT_EQ(effect.IsChanged(), c.mode != 0);
    }
    TEffect effect;
    effect.RenderModeSet(TEffect::kBlendOpaque);
    // Going back from opaque must raise the reference again, so it follows the latest mode and
    // does not stay at 0.
    effect.RenderModeSet(TEffect::kBlendAlpha);
    EXPECT_EQ(effect.GetAlphaTestRef(), 1);
}

TEST_F(EffectTest, NeedsFlushAnswersEachChangeOnce) {
    auto first = std::make_shared<TEffect>();
    auto second = std::make_shared<TEffect>();
    EXPECT_FALSE(first->NeedsFlush());
    first->RenderModeSet(TEffect::kBlendAdditive);
    EXPECT_TRUE(first->NeedsFlush());
    // Asking also clears the mark, so a second question without a change in between answers no. A
    // caller that ignores the first answer loses it.
    EXPECT_FALSE(first->NeedsFlush());
    first->RenderModeSet(TEffect::kBlendAdditive);
    EXPECT_FALSE(first->NeedsFlush());

    first->SetNextPass(second);
    EXPECT_TRUE(first->NeedsFlush());
    // The change is made on the second pass but asked of the first: the answer covers the whole
    // chain, and asking clears it there too.
    second->SetDepthTest(true);
    EXPECT_TRUE(first->NeedsFlush());
    EXPECT_FALSE(first->NeedsFlush());
}

TEST_F(EffectTest, ApplyHandsTheStatesToTheBackEnd) {
    TBasicEffect effect;
    effect.RenderModeSet(TEffect::kBlendMultiply);
    effect.SetCullMode(TEffect::kCullClockwise);
    effect.SetDepthWrite(true);
    effect.SetAlphaWrite(false);
    effect.SetFilter(TBasicEffect::kFilterPoint);
    effect.SetAddressMode(TBasicEffect::kAddressWrap, TBasicEffect::kAddressMirror);
    // Apply fills the pending states, which can be read here without drawing anything.
    EXPECT_TRUE(effect.Apply(renderer->GetImpl(), renderer->GetState()));
    const TRenderStateCache& pending = renderer->GetImpl().GetPendingStates();
    EXPECT_EQ(pending.blendMode, 4);
    EXPECT_EQ(pending.cullMode, 2);
    EXPECT_EQ(pending.depthWrite, 1);
    // The depth test was not set above and stays off although depth writing is on, so the two
    // switches are independent. The blend switch and alpha test below are likewise on without
    // having been set here.
    EXPECT_EQ(pending.depthTest, 0);
    EXPECT_EQ(pending.alphaWrite, 0);
    EXPECT_EQ(pending.blendSwitch, 1);
    EXPECT_EQ(pending.alphaTest, 1);
    EXPECT_EQ(pending.filter, 0);
    EXPECT_EQ(pending.addressU[0], 1);
    EXPECT_EQ(pending.addressV[0], 2);
}

TEST_F(EffectTest, EveryBlendModeSurvivesSaveAndLoad) {
    for (int mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        T2dEffect effect;
        effect.RenderModeSet(static_cast<TBlendMode>(mode));
        // The settings are chosen to differ from the defaults where possible, so that a field left
        // out of the message would show. U and V get different address modes, which would reveal a
        // swap.
        effect.SetCullMode(TEffect::kCullCounterClockwise);
        effect.SetDepthTest(true);
        effect.SetBlendSwitch(false);
        effect.SetFilter(TBasicEffect::kFilterPoint);
        effect.SetAddressMode(TBasicEffect::kAddressMirror, TBasicEffect::kAddressWrap);
        std::shared_ptr<TEffect> loaded = RoundTrip(effect);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->IsA(&T2dEffect::GetTypeTag));
        auto& basic = static_cast<TBasicEffect&>(*loaded);
        EXPECT_EQ(basic.GetRenderMode(), mode);
        EXPECT_EQ(basic.GetCullMode(), TEffect::kCullCounterClockwise);
        EXPECT_TRUE(basic.GetDepthTest());
        // Depth writing was left off while the depth test was turned on, so reading one field into
        // the other would be noticed.
        EXPECT_FALSE(basic.GetDepthWrite());
        EXPECT_FALSE(basic.GetBlendSwitch());
        EXPECT_EQ(basic.GetFilter(), TBasicEffect::kFilterPoint);
        EXPECT_EQ(basic.GetAddressU(), TBasicEffect::kAddressMirror);
        EXPECT_EQ(basic.GetAddressV(), TBasicEffect::kAddressWrap);
    }
    // Modes without a stored value, and stored values without a mode, read back as none.
    TEffect unknown;
    // Mode 9 has no stored counterpart. It does not come back as 9 or as the default mode 0, but
    // as -1, meaning none.
    unknown.RenderModeSet(static_cast<TBlendMode>(9));
    EXPECT_EQ(RoundTrip(unknown)->GetRenderMode(), -1);
    TsProtoBuf::Effect old;
    old.mutable_abstract_effect()->set_blend_mode(TsProtoBuf::BLEND_OTHER);
    EXPECT_EQ(TEffect::CreateFromMessage("", old)->GetRenderMode(), -1);
}

TEST_F(EffectTest, PassesAndClassesAreRebuilt) {
    auto first = std::make_shared<TEffect>();
    auto second = Create2dEffect();
    second->RenderModeSet(TEffect::kBlendAdditive);
    // The base class comes first and a 2D effect second, so the rebuilt chain must choose a class
    // for each pass separately.
    first->SetNextPass(second);
    std::shared_ptr<TEffect> loaded = RoundTrip(*first);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(loaded->GetClassName(), "TEffect");
    ASSERT_TRUE(loaded->GetNextPass());
    EXPECT_STREQ(loaded->GetNextPass()->GetClassName(), "T2dEffect");
    EXPECT_EQ(loaded->GetNextPass()->GetRenderMode(), TEffect::kBlendAdditive);
    EXPECT_FALSE(loaded->GetNextPass()->GetNextPass());

    // A clone shares the next pass and keeps its class.
    std::shared_ptr<TEffect> clone = second->Clone();
    EXPECT_STREQ(clone->GetClassName(), "T2dEffect");
    // The clone's next pass is compared by pointer: a later change to that pass is seen through
    // the original and through the clone.
    EXPECT_EQ(first->Clone()->GetNextPass(), second);
}

TEST_F(EffectTest, TheMostDerivedLevelChoosesTheClass) {
    TsProtoBuf::Effect message;
    EXPECT_FALSE(TEffect::CreateFromMessage("", message)); // nothing present

    message.mutable_basic_effect();
    // A basic level alone names no class that can be built, so the result is null and the log says
    // why.
    EXPECT_FALSE(TEffect::CreateFromMessage("", message));
    EXPECT_NE(
        LogText().find("An un-subclassed TBasicEffect was found in the z3d file.  TBasicEffects cannot be "
                       "instantiated."),
        std::string::npos);

    message.mutable_effect_3d();
    message.mutable_effect_2d();
    // With both levels present the 3D one decides. When it has no factory the result is null;
    // there is no fallback to the 2D class.
    EXPECT_FALSE(TEffect::CreateFromMessage("", message)); // no 3D class installed
    // The same message now succeeds, so the missing factory was the reason for the null above.
    TEffect::SetFactory(TEffect::TFactoryKind::k3d, &MakeFake3d);
    std::shared_ptr<TEffect> built = TEffect::CreateFromMessage("", message);
    ASSERT_TRUE(built);
    EXPECT_STREQ(built->GetClassName(), "FakeEffect3d");

    // An absent level reads as its defaults: switches off, modes none.
    TsProtoBuf::Effect bare;
    bare.mutable_effect_2d();
    std::shared_ptr<TEffect> defaults = TEffect::CreateFromMessage("", bare);
    ASSERT_TRUE(defaults);
    // These values differ from a newly made effect, which starts with mode 0 and the blend switch
    // on: loading overwrites the constructor's defaults even when the level is absent.
    EXPECT_EQ(defaults->GetRenderMode(), -1);
    EXPECT_EQ(defaults->GetCullMode(), -1);
    EXPECT_FALSE(defaults->GetBlendSwitch());
    EXPECT_EQ(static_cast<TBasicEffect&>(*defaults).GetFilter(), -1);
}

TEST_F(EffectTest, TexturesAreLookedUpBesideTheModelFirst) {
    // The "user:" paths used below need the mounted folders, and the models directory is created
    // before an image is written into it.
    folder.MountEngineFolders();
    std::filesystem::create_directories(folder / "user" / "models");
    TAssetManager manager;
    const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    // A lambda without a return value, as ASSERT_TRUE requires. A row of the 2 x 2 image takes 2 *
    // 4 = 8 bytes.
    auto write = [&](const char* name) {
        ASSERT_TRUE(SavePng(name, 2, 2, 8, reinterpret_cast<const unsigned char*>(pixels)));
    };
    write("user:models/wood.png");
    write("user:stone.png");

    struct Case {
        const char* modelFile;
        const char* texture;
        const char* found;
    };
    // The bare name "wood.png" exists only beside the model, so it is found through the model's
    // folder. The second name has its own "user:" prefix and is found outside that folder. The
    // third is in neither place.
    const Case cases[] = {
        {"user:models/chair.z3d", "wood.png", "user:models/wood.png"},
        {"user:models/chair.z3d", "user:stone.png", "user:stone.png"},
        {"user:models/chair.z3d", "missing.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        TsProtoBuf::Effect message;
        message.mutable_effect_2d();
        message.mutable_basic_effect()->set_texture(c.texture);
        std::shared_ptr<TEffect> effect = TEffect::CreateFromMessage(c.modelFile, message);
        // A missing texture does not stop the effect from being built; it just has none.
        ASSERT_TRUE(effect);
        std::shared_ptr<TTexture> texture = effect->GetTexture();
        if (!c.found) {
            EXPECT_FALSE(texture);
            continue;
        }
        ASSERT_TRUE(texture);
        EXPECT_EQ(std::string(texture->GetSourceName().CStr()), c.found);

        // Saved again, the texture keeps the name it was found under.
        TsProtoBuf::Effect saved;
        effect->SaveToMessage(saved);
        // For the first case "wood.png" went in and "user:models/wood.png" comes out, so the saved
        // name no longer depends on the folder of the model.
        EXPECT_EQ(saved.basic_effect().texture(), c.found);
    }
}
