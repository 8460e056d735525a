// The 3D shading effects over the recording device: what each hands the back end (light slots,
// ambient colour, material, shade and cull modes), saving and loading through the effect message,
// the inking pass's bands, and the silhouette's crossing and quad rules in numbers.
#include "core/model/ModelEffects.h"
#include "core/model/T3dEffect.h"
#include "core/model/TInkingEffect.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSilhouette.h"
#include "core/model/TToonShadingEffect.h"
#include "core/model/proto/effect.pb.h"
#include "tests/support/RendererTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace TS50;

namespace {

// A light told apart by its red.
TLight Light(float red, bool enabled = true) {
    TLight light;
    light.diffuse = {red, 0, 0, 0};
    light.enabled = enabled;
    return light;
}

// The red of each pending light slot, in order.
std::vector<float> SlotReds(const TRendererImpl& impl) {
    std::vector<float> reds;
    for (const TLight& light : const_cast<TRendererImpl&>(impl).GetPendingStates().lights)
        reds.push_back(light.diffuse.r);
    return reds;
}

TGfxMaterial Material(float r, float g, float b) {
    TGfxMaterial material;
    material.diffuse = {r, g, b, 1};
    material.specular = {0.5f, 0.5f, 0.5f, 1};
    material.power = 8;
    return material;
}

std::shared_ptr<TEffect> RoundTrip(const TEffect& effect) {
    TsProtoBuf::Effect saved;
    effect.SaveToMessage(saved);
    TsProtoBuf::Effect parsed;
    EXPECT_TRUE(parsed.ParseFromString(saved.SerializeAsString()));
    return TEffect::CreateFromMessage("models/x", parsed);
}

// The levels an Effect message holds, as field numbers, the next pass nested: "1 2 4 7{1 2 4 6}".
std::string Levels(const TsProtoBuf::Effect& m) {
    std::string text;
    auto add = [&text](bool present, const char* number) {
        if (!present) return;
        if (!text.empty()) text += ' ';
        text += number;
    };
    add(m.has_abstract_effect(), "1");
    add(m.has_basic_effect(), "2");
    add(m.has_effect_2d(), "3");
    add(m.has_effect_3d(), "4");
    add(m.has_toon_shading_effect(), "5");
    add(m.has_inking_effect(), "6");
    if (m.has_next_pass()) text += " 7{" + Levels(m.next_pass()) + "}";
    return text;
}

// A lit vertex at p whose normal points along p (sign +1: facing away from an eye at the origin) or
// against it (-1: facing the eye), so that its facing value is exactly the sign.
TLitVertex Facing(float x, float y, float z, float sign) {
    TVec3 n(x, y, z);
    n.Normalize();
    return TLitVertex{x, y, z, sign * n.x, sign * n.y, sign * n.z, 0, 0};
}

class ShadingEffectTest : public support::RendererTest {
protected:
    void SetUp() override {
        support::RendererTest::SetUp();
        InstallModelEffectFactories();
    }

    // Inside a 3D block, where world, view and projection are the identity.
    void Begin3d() {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin3d());
    }
    void End3d() {
        renderer->End3d();
        renderer->EndDraw();
    }

    TRendererImpl& Impl() { return renderer->GetImpl(); }
};

using SilhouetteTest = ShadingEffectTest;

} // namespace

// --- What the effects hand the back end ----------------------------------------------------------------

TEST_F(ShadingEffectTest, OwnLightsComeFirstWithoutGapsThenTheScenesUpToTheLimit) {
    renderer->GetState().scene.lights = {Light(0.1f), Light(0.2f, false), Light(0.3f), Light(0.4f)};
    T3dEffect lit;
    lit.Lights()[0] = Light(0.6f);
    lit.Lights()[2] = Light(0.7f);
    Impl().GetPendingStates().lights.clear();
    EXPECT_TRUE(lit.Apply(Impl(), renderer->GetState()));
    EXPECT_EQ(SlotReds(Impl()), (std::vector<float>{0.6f, 0.7f, 0.1f, 0.3f}));

    // Toon shading sets three slots at most.
    TToonShadingEffect toon;
    toon.Lights()[1] = Light(0.8f);
    Impl().GetPendingStates().lights.clear();
    EXPECT_TRUE(toon.Apply(Impl(), renderer->GetState()));
    EXPECT_EQ(SlotReds(Impl()), (std::vector<float>{0.8f, 0.1f, 0.3f}));
    // With no light of its own the scene's fill the slots; slots beyond are not touched.
    Impl().GetPendingStates().lights = {Light(0.9f), Light(0.9f), Light(0.9f), Light(0.9f)};
    T3dEffect plain;
    plain.Apply(Impl(), renderer->GetState());
    EXPECT_EQ(SlotReds(Impl()), (std::vector<float>{0.1f, 0.3f, 0.4f, 0.9f}));
}

TEST_F(ShadingEffectTest, AmbientMaterialAndShadeModeReachTheBackEndAtEveryDraw) {
    TRenderStateCache& pending = Impl().GetPendingStates();
    float* scene = renderer->GetState().scene.ambient;
    T3dEffect lit;
    lit.SetMaterial(Material(0.2f, 0.4f, 0.6f));
    lit.SetShadeMode(T3dEffect::kShadeFlat);
    lit.SetAmbientColor(TVec4(0.5f, 0.5f, 0.5f, 1));
    for (const float level : {0.25f, 0.75f}) {
        scene[0] = scene[1] = scene[2] = level;
        lit.Apply(Impl(), renderer->GetState());
        EXPECT_EQ(pending.ambient[0], level); // the scene's, as it is now
    }
    EXPECT_EQ(pending.material.diffuse.g, 0.4f);
    EXPECT_EQ(pending.material.power, 8.0f);
    EXPECT_EQ(pending.shadeMode, 1);
    EXPECT_EQ(pending.cullMode, kCullCounterClockwise);
    EXPECT_EQ(pending.depthTest, kSwitchOn);
    EXPECT_EQ(pending.addressU[0], TBasicEffect::kAddressWrap);
    lit.SetUseOwnAmbient(true);
    lit.Apply(Impl(), renderer->GetState());
    EXPECT_EQ(pending.ambient[0], 0.5f);

    // Toon shading: its path, its shading texture, and the ambient colour left as it was unless it
    // has its own.
    auto ramp = MakeTexture(4, 1);
    TToonShadingEffect toon;
    toon.SetShadingTexture(ramp);
    toon.SetMaterial(Material(1, 0, 0));
    pending.ambient[0] = 0.125f;
    toon.Apply(Impl(), renderer->GetState());
    EXPECT_EQ(pending.ambient[0], 0.125f);
    EXPECT_EQ(pending.shadeMode, 3);
    EXPECT_EQ(pending.shadingTexture, ramp);
    EXPECT_EQ(pending.material.diffuse.r, 1.0f);
    toon.SetUseOwnAmbient(true);
    toon.SetAmbientColor(TVec4(0.375f, 0, 0, 1));
    toon.Apply(Impl(), renderer->GetState());
    EXPECT_EQ(pending.ambient[0], 0.375f);
}

TEST_F(ShadingEffectTest, InkingTakesTheInkForMaterialAndAmbientAndDrawsItself) {
    TInkingEffect ink;
    ink.SetInkColor(TVec4(0.2f, 0.4f, 0.6f, 1));
    ink.SetMaterial(Material(1, 1, 1));
    ink.SetShadeMode(T3dEffect::kShadeGouraud);
    ink.SetCullMode(kCullClockwise);
    ink.NeedsFlush();
    EXPECT_FALSE(ink.Apply(Impl(), renderer->GetState()));
    EXPECT_TRUE(ink.NeedsFlush()); // its material and ambient changed
    const TRenderStateCache& pending = Impl().GetPendingStates();
    for (const TGfxColorValue& c : {pending.material.diffuse, pending.material.ambient,
                                    pending.material.specular, pending.material.emissive})
        EXPECT_TRUE(c.r == 0.2f && c.g == 0.4f && c.b == 0.6f && c.a == 1.0f);
    EXPECT_EQ(pending.material.power, 0.0f);
    EXPECT_EQ(pending.ambient[1], 0.4f);
    EXPECT_EQ(pending.shadeMode, 1);
    EXPECT_EQ(pending.cullMode, kCullNone);
    EXPECT_TRUE(ink.GetUseOwnAmbient());
    ink.Apply(Impl(), renderer->GetState());
    EXPECT_FALSE(ink.NeedsFlush()); // nothing changed the second time
}

// A lit pass, then two inking passes of different inks: the surface is drawn lit once, and each
// inking pass draws only coloured bands of its own ink, under a pixel projection that is undone.
TEST_F(ShadingEffectTest, AnInkedMeshIsFilledOnceAndOutlinedInEachInk) {
    // One triangle whose first corner faces the eye and whose others turn away: one band.
    auto triangle =
        TMeshImpl::Create("tri", {Facing(0, 0, 1, -1), Facing(0.4f, 0, 1, 1), Facing(0, 0.4f, 1, 1)},
                          {0, 1, 2}, Gfx::PT_TRIANGLELIST);
    ASSERT_TRUE(triangle);
    auto lit = std::make_shared<T3dEffect>();
    auto first = std::make_shared<TInkingEffect>();
    first->SetInkColor(TVec4(1, 0, 0, 1));
    auto second = std::make_shared<TInkingEffect>();
    second->SetInkColor(TVec4(0, 0, 1, 1));
    first->SetNextPass(second);
    lit->SetNextPass(first);

    Begin3d();
    TMat4 projection;
    projection[0][0] = 0.5f; // any projection: it is undone after the bands
    renderer->SetProjectionMatrix(projection);
    renderer->SetEffect(lit);
    device->ClearCalls();
    triangle->Draw();
    renderer->GetDrawCache().Flush();
    const TMat4 after = renderer->CopyProjectionMatrix();
    End3d();

    const std::vector<TGfxCall> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].args[5], 32); // the lit surface: lit vertices, drawn once
    for (size_t pass = 1; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        const TGfxCall& bands = draws[pass];
        const int stride = static_cast<int>(bands.op == "DrawPrimitiveUP" ? bands.args[2] : bands.args[5]);
        ASSERT_EQ(stride, 24);
        ASSERT_EQ(bands.data.size(), 6u * 24);
        for (size_t offset = 0; offset < bands.data.size(); offset += 24) {
            uint32_t color;
            std::memcpy(&color, bands.data.data() + offset + 12, 4);
            EXPECT_EQ(color, pass == 1 ? 0xFFFF0000u : 0xFF0000FFu);
        }
    }
    EXPECT_EQ(after[0][0], 0.5f);

    // Only lit vertices have the normals the bands come from: other kinds draw nothing.
    const TColorVertex colored[3] = {};
    device->ClearCalls();
    Begin3d();
    first->Draw(renderer->GetState(), Gfx::PT_TRIANGLELIST, TVertexSet(colored, 3), nullptr, 0);
    EXPECT_FALSE(renderer->GetDrawCache().IsPending());
    End3d();
    EXPECT_TRUE(Draws().empty());
}

// --- Saving and loading ----------------------------------------------------------------------------

TEST_F(ShadingEffectTest, EachClassWritesItsLevelsAndReadsBackAsTheSameChain) {
    auto lit = std::make_shared<T3dEffect>();
    lit->SetMaterial(Material(0.25f, 0.5f, 0.75f));
    lit->SetShadeMode(T3dEffect::kShadeFlat);
    lit->SetUseOwnAmbient(true);
    lit->SetAmbientColor(TVec4(0.2f, 0.2f, 0.2f, 1));
    auto ink = std::make_shared<TInkingEffect>();
    ink->SetInkColor(TVec4(0.8f, 0.6f, 0.4f, 1));
    ink->SetLineWidth(2.5f);
    lit->SetNextPass(ink);
    TsProtoBuf::Effect saved;
    lit->SaveToMessage(saved);
    EXPECT_EQ(Levels(saved), "1 2 4 7{1 2 4 6}");
    EXPECT_FALSE(saved.next_pass().inking_effect().has_effect_3d());

    std::shared_ptr<TEffect> loaded = RoundTrip(*lit);
    ASSERT_TRUE(loaded);
    ASSERT_STREQ(loaded->GetClassName(), "T3dEffect");
    const auto& again = static_cast<const T3dEffect&>(*loaded);
    EXPECT_EQ(again.GetShadeMode(), T3dEffect::kShadeFlat);
    EXPECT_TRUE(again.GetUseOwnAmbient());
    EXPECT_NEAR(again.GetMaterial().diffuse.b, 0.75f, 1.0f / 255);
    EXPECT_NEAR(again.GetAmbientColor().x, 0.2f, 1.0f / 255);
    EXPECT_TRUE(again.GetDepthTest() && again.GetDepthWrite());
    ASSERT_TRUE(again.GetNextPass());
    ASSERT_STREQ(again.GetNextPass()->GetClassName(), "TInkingEffect");
    const auto& inkAgain = static_cast<const TInkingEffect&>(*again.GetNextPass());
    EXPECT_EQ(inkAgain.GetLineWidth(), 2.5f);
    EXPECT_NEAR(inkAgain.GetInkColor().x, 0.8f, 1.0f / 255);

    // Toon shading without textures names none, and loads without them.
    TToonShadingEffect toon;
    toon.SetMaterial(Material(0, 1, 0));
    TsProtoBuf::Effect toonSaved;
    toon.SaveToMessage(toonSaved);
    EXPECT_EQ(Levels(toonSaved), "1 5");
    EXPECT_FALSE(toonSaved.toon_shading_effect().has_texture());
    EXPECT_FALSE(toonSaved.toon_shading_effect().has_shading_texture());
    std::shared_ptr<TEffect> toonAgain = RoundTrip(toon);
    ASSERT_TRUE(toonAgain && toonAgain->IsA(&TToonShadingEffect::GetTypeTag));
    EXPECT_FALSE(toonAgain->GetTexture());
    EXPECT_FALSE(static_cast<TToonShadingEffect&>(*toonAgain).GetShadingTexture());
    EXPECT_EQ(static_cast<TToonShadingEffect&>(*toonAgain).GetMaterial().diffuse.g, 1.0f);
}

TEST_F(ShadingEffectTest, TheMostDerivedLevelChoosesTheClassAndAbsentLevelsReadAsTheirDefaults) {
    auto parse = [](const std::string& bytes) {
        TsProtoBuf::Effect message;
        EXPECT_TRUE(message.ParseFromString(bytes));
        return TEffect::CreateFromMessage("", message);
    };
    // Fields 4 and 6: inking.
    std::shared_ptr<TEffect> inking = parse(std::string("\x22\x00\x32\x00", 4));
    ASSERT_TRUE(inking);
    EXPECT_STREQ(inking->GetClassName(), "TInkingEffect");
    // Without line width the width is 0, not the constructor's 3; without field 1 the states are off
    // and the modes unknown.
    EXPECT_EQ(static_cast<TInkingEffect&>(*inking).GetLineWidth(), 0.0f);
    EXPECT_FALSE(inking->GetDepthTest() || inking->GetDepthWrite() || inking->GetBlendSwitch());
    EXPECT_EQ(inking->GetRenderMode(), -1);
    EXPECT_EQ(inking->GetCullMode(), kCullUnknown);
    // Fields 3 and 4: 3D.
    std::shared_ptr<TEffect> lit = parse(std::string("\x1a\x00\x22\x00", 4));
    ASSERT_TRUE(lit);
    EXPECT_STREQ(lit->GetClassName(), "T3dEffect");
    EXPECT_EQ(static_cast<T3dEffect&>(*lit).GetShadeMode(), -1);
    // A shade mode out of the enum's range (7) is dropped on parsing: -1 too.
    std::shared_ptr<TEffect> seven = parse(std::string("\x22\x02\x10\x07", 4));
    ASSERT_TRUE(seven);
    EXPECT_EQ(static_cast<T3dEffect&>(*seven).GetShadeMode(), -1);
}

TEST_F(ShadingEffectTest, ClonesCopyEveryMemberAndShareTheNextPass) {
    auto next = std::make_shared<TEffect>();
    T3dEffect lit;
    lit.Lights()[3] = Light(0.5f);
    lit.SetMaterial(Material(0.1f, 0.2f, 0.3f));
    lit.SetNextPass(next);
    std::shared_ptr<TEffect> copy = lit.Clone();
    ASSERT_STREQ(copy->GetClassName(), "T3dEffect");
    const auto& litCopy = static_cast<const T3dEffect&>(*copy);
    EXPECT_EQ(litCopy.Lights()[3], lit.Lights()[3]);
    EXPECT_EQ(litCopy.GetMaterial().diffuse.b, 0.3f);
    EXPECT_EQ(copy->GetNextPass(), next);

    TInkingEffect ink;
    ink.SetLineWidth(7);
    EXPECT_EQ(static_cast<TInkingEffect&>(*ink.Clone()).GetLineWidth(), 7.0f);
    TToonShadingEffect toon;
    auto ramp = MakeTexture(4, 1);
    toon.SetShadingTexture(ramp);
    EXPECT_EQ(static_cast<TToonShadingEffect&>(*toon.Clone()).GetShadingTexture(), ramp);
}

// --- The silhouette --------------------------------------------------------------------------------

// World, view and projection the identity: the eye at the origin, points mapped to the 800 x 600
// viewport by x' = (x + 1) / 2 x 800, y' = (1 - y) / 2 x 600.
TEST_F(SilhouetteTest, EdgesCrossWhereTheFacingValueIsZeroAndBecomeBandsOfTheLineWidth) {
    Begin3d();
    // A faces the eye (-1), B and C face away (+1): the edges A-B and C-A cross at their middles,
    // (0.2, 0, 1) and (0, 0.2, 1), which land on pixels (480, 300) and (400, 240).
    const TLitVertex triangle[3] = {Facing(0, 0, 1, -1), Facing(0.4f, 0, 1, 1), Facing(0, 0.4f, 1, 1)};
    TSilhouette silhouette(10, TVec4(0.2f, 0.4f, 0.6f, 1));
    std::span<const T2dVertex> edges = silhouette.BuildEdges(triangle, 3, nullptr, 0);
    ASSERT_EQ(edges.size(), 6u);
    // The band runs along (-0.8, -0.6): its sides lie 5 pixels either way, along (0.6, -0.8).
    const float expected[6][2] = {{477, 304}, {483, 296}, {403, 236}, {403, 236}, {397, 244}, {477, 304}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(edges[i].x, expected[i][0], 1e-3f);
        EXPECT_NEAR(edges[i].y, expected[i][1], 1e-3f);
        EXPECT_NEAR(edges[i].z, 1.0f, 1e-6f); // the projected depth
        EXPECT_EQ(edges[i].color, TColor(TVec4(0.2f, 0.4f, 0.6f, 1)).argb);
        EXPECT_EQ(edges[i].u, 0.0f);
    }
    // Zero width: the band has no breadth.
    std::span<const T2dVertex> thin = TSilhouette(0, TVec4(0, 0, 0, 1)).BuildEdges(triangle, 3, nullptr, 0);
    ASSERT_EQ(thin.size(), 6u);
    EXPECT_EQ(thin[0].x, thin[1].x);
    EXPECT_EQ(thin[0].y, thin[1].y);
    End3d();
}

TEST_F(SilhouetteTest, OnlyTrianglesWithTwoCrossingsMakeBands) {
    Begin3d();
    const TLitVertex mesh[7] = {
        Facing(0, 0, 1, -1),
        Facing(0.4f, 0, 1, 1),
        Facing(0, 0.4f, 1, 1),
        Facing(0.3f, -0.3f, 1, 1),
        Facing(-0.4f, 0, 1, -1),
        Facing(0, -0.4f, 1, -1),
        TLitVertex{0, 0, 0, 0, 0, 1, 0, 0}, // at the eye: its facing value is not a number
    };
    const struct {
        const char* name;
        std::vector<uint16_t> indices;
        size_t edgeVertices;
    } cases[] = {
        {"one silhouette triangle", {0, 1, 2}, 6},
        {"facing the eye all round", {0, 4, 5}, 0},
        {"facing away all round", {1, 2, 3}, 0},
        {"a corner at the eye never crosses", {6, 1, 0}, 0},
        {"two triangles", {0, 1, 2, 1, 0, 3}, 12},
        {"a corner beyond the vertices is passed over", {0, 1, 7, 0, 1, 2}, 6},
        {"a last partial triangle is ignored", {0, 1, 2, 0, 1}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSilhouette silhouette(2, TVec4(0, 0, 0, 1));
        EXPECT_EQ(silhouette.BuildEdges(mesh, 7, c.indices.data(), static_cast<int>(c.indices.size())).size(),
                  c.edgeVertices);
    }
    // Without indices, consecutive triples: six vertices are two triangles.
    const TLitVertex pairs[6] = {mesh[0], mesh[1], mesh[2], mesh[0], mesh[2], mesh[3]};
    EXPECT_EQ(TSilhouette(2, TVec4(0, 0, 0, 1)).BuildEdges(pairs, 6, nullptr, 0).size(), 12u);
    EXPECT_EQ(TSilhouette(2, TVec4(0, 0, 0, 1)).BuildEdges(pairs, 0, nullptr, 0).size(), 0u);

    // Two triangles on one edge compute the same crossing on it, so that their bands join.
    TSilhouette silhouette(2, TVec4(0, 0, 0, 1));
    const uint16_t shared[6] = {0, 1, 2, 1, 0, 3};
    std::span<const T2dVertex> bands = silhouette.BuildEdges(mesh, 7, shared, 6);
    ASSERT_EQ(bands.size(), 12u);
    // The first band starts on edge 0-1; the second, whose first crossing is on edge 1-0, too.
    EXPECT_NEAR((bands[0].x + bands[1].x) / 2, (bands[6].x + bands[7].x) / 2, 1e-3f);
    EXPECT_NEAR((bands[0].y + bands[1].y) / 2, (bands[6].y + bands[7].y) / 2, 1e-3f);
    End3d();
}
