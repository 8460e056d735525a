/*
 * Checks how draw requests are gathered into batches, by reading the calls that a recording device
 * received. A test opens a 2D or 3D block, draws, closes the block and then compares the recorded
 * calls, their vertex bytes and their arguments. Batched primitives reach the device when the
 * texture, effect or kind of list changes, when the buffer is full or when the block ends; others
 * go out at once. The device's record grows across frames, so a test that draws several scenes
 * clears it between them.
 */
#include "tests/support/RendererTest.h"

#include "core/render/TDrawState.h"
#include "core/render/TEffect.h"
#include "core/render/TProxyTexture.h"

#include <cstring>

using namespace TS50;
using namespace TS50::support;

namespace {

class DrawCacheTest : public RendererTest {
protected:
    // A failed assertion here only leaves this helper, so the test body would still run on.
    void Begin() {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
    }
    // Closing the block sends out whatever is still batched, so most tests look at the draws after
    // this call.
    void End() {
        renderer->End2d();
        renderer->EndDraw();
    }
    // The vertex counts of the draws, from their primitive counts.
    std::vector<int> DrawnVertexCounts() const {
        // The last argument of a plain draw is the vertex stride: 144 bytes of data with a stride
        // of 24 give 6 vertices. This does not suit indexed draws, whose arguments end with the
        // index list.
        std::vector<int> counts;
        for (const TGfxCall& call : Draws())
            counts.push_back(static_cast<int>(call.data.size() / call.args.back()));
        return counts;
    }
    // Copies the bytes out rather than casting, as the recorded data has no promised alignment for
    // a vertex. The draw must hold 2D vertices and the index must lie within its data.
    static T2dVertex VertexAt(const TGfxCall& draw, int index) {
        T2dVertex v;
        std::memcpy(&v, draw.data.data() + index * sizeof(T2dVertex), sizeof(v));
        return v;
    }
};

} // namespace

TEST_F(DrawCacheTest, QuadsWithOneTextureBecomeOneTriangleList) {
    auto texture = MakeTexture(32, 32);
    Begin();
    DrawQuad(texture, 0, 0);
    DrawQuad(texture, 100, 0);
    EXPECT_TRUE(Draws().empty()); // still batched
    End();

    const std::vector<TGfxCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, "DrawPrimitiveUP");
    EXPECT_EQ(draws[0].args[0], 4); // triangle list
    EXPECT_EQ(draws[0].args[1], 4); // four triangles
    ASSERT_EQ(draws[0].data.size(), 12 * sizeof(T2dVertex));
    // Each fan (v0, v1, v2, v3) is rewritten as (v0, v1, v2, v0, v2, v3).
    const float xs[12] = {0, 32, 32, 0, 32, 0, 100, 132, 132, 100, 132, 100};
    const float ys[12] = {0, 0, 32, 0, 32, 32, 0, 0, 32, 0, 32, 32};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(VertexAt(draws[0], i).x, xs[i]) << i;
        EXPECT_EQ(VertexAt(draws[0], i).y, ys[i]) << i;
    }
}

TEST_F(DrawCacheTest, DrawsFollowTextureChanges) {
    auto a = MakeTexture(32, 32);
    auto b = MakeTexture(32, 32);
    auto page = MakeTexture(64, 64);
    // Both proxies cover a 32 x 32 half of the same page, so a split between them cannot come from
    // a different page.
    auto left = TProxyTexture::Create("left", page, TRect(0, 0, 32, 32), false);
    auto right = TProxyTexture::Create("right", page, TRect(32, 0, 64, 32), false);
    ASSERT_TRUE(left && right);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<TTexture>> sequence;
        std::vector<int> vertexCounts;
    };
    // Each quad adds 6 vertices, so the run a, a, b, b, b gives 12 and then 18. Going back to an
    // earlier texture opens a third batch, since draws keep their order. Quads without a texture
    // share a batch like any others.
    const Case cases[] = {
        {"two textures", {a, b}, {6, 6}},
        {"back and forth", {a, b, a}, {6, 6, 6}},
        {"runs", {a, a, b, b, b}, {12, 18}},
        {"no texture", {nullptr, nullptr, a}, {12, 6}},
        // A proxy is its own binding key, even over the same page.
        {"proxies of one page", {left, right}, {6, 6}},
        {"one proxy", {left, left}, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->ClearCalls();
        Begin();
        for (const auto& texture : c.sequence)
            DrawQuad(texture, 0, 0);
        End();
        EXPECT_EQ(DrawnVertexCounts(), c.vertexCounts);
    }
}

TEST_F(DrawCacheTest, EffectChangesAndPassesBreakTheBatch) {
    auto texture = MakeTexture(32, 32);
    Begin();
    DrawQuad(texture, 0, 0);
    renderer->Get2dEffect()->RenderModeSet(TEffect::kBlendAdditive);
    DrawQuad(texture, 0, 0);
    // Setting the mode it already has must not split the batch, so the last two quads go out
    // together as 12 vertices after the first 6.
    renderer->Get2dEffect()->RenderModeSet(TEffect::kBlendAdditive); // no change
    DrawQuad(texture, 0, 0);
    End();
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<int>{6, 12}));

    // Two passes draw the same vertices twice, each pass in its own batch.
    device->ClearCalls();
    auto first = std::make_shared<TEffect>();
    // The pass is linked before the effect is set on the renderer. The single triangle then gives
    // two draws of 3 vertices, one for each pass.
    first->SetNextPass(std::make_shared<TEffect>());
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    renderer->SetEffect(first);
    TColorVertex triangle[3] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}};
    renderer->DrawVertices(4, TVertexSet(triangle, 3));
    renderer->End3d();
    renderer->EndDraw();
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<int>{3, 3}));
}

TEST_F(DrawCacheTest, IndexedListsAreOffsetAndKeptApartFromPlainLists) {
    T2dVertex vertices[8] = {};
    const uint16_t firstIndices[6] = {0, 1, 2, 4, 5, 7};
    const uint16_t secondIndices[3] = {0, 2, 1};
    Begin();
    renderer->Get2dEffect()->SetTexture(nullptr);
    // Vertices 3 and 6 are not referenced by the indices but are still sent, so the next list
    // starts at vertex 8 and not at 6.
    renderer->DrawIndexedVertices(4, TVertexSet(vertices, 8), firstIndices, 6);
    renderer->DrawIndexedVertices(4, TVertexSet(vertices, 3), secondIndices, 3);
    // A plain list carries no indices, so it cannot join the indexed batch although texture and
    // effect are the same.
    renderer->DrawVertices(4, TVertexSet(vertices, 6));
    End();

    const std::vector<TGfxCall> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[0].op, "DrawIndexedPrimitiveUP");
    EXPECT_EQ(draws[0].args[2], 11); // vertices
    EXPECT_EQ(draws[0].args[3], 3);  // triangles
    // The first six arguments describe the draw and the indices follow. The second list 0, 2, 1 is
    // moved by the 8 vertices before it and becomes 8, 10, 9; together there are 11 vertices and 9
    // / 3 = 3 triangles.
    const std::vector<int64_t> indices(draws[0].args.begin() + 6, draws[0].args.end());
    EXPECT_EQ(indices, (std::vector<int64_t>{0, 1, 2, 4, 5, 7, 8, 10, 9}));
    EXPECT_EQ(draws[1].op, "DrawPrimitiveUP");
    EXPECT_EQ(draws[1].data.size(), 6 * sizeof(T2dVertex));
}

TEST_F(DrawCacheTest, OtherPrimitivesAreDrawnAtOnce) {
    T2dVertex fan[5] = {};
    Begin();
    // Type 6 is a fan: 5 vertices make 5 - 2 = 3 triangles. The draw is checked before the block
    // ends, which shows that it did not wait in a batch.
    renderer->DrawVertices(6, TVertexSet(fan, 5));
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].args[0], 6);
    EXPECT_EQ(Draws()[0].args[1], 3);
    End();

    // A four-vertex fan is a quad only for 2D vertices.
    device->ClearCalls();
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    renderer->SetEffect(std::make_shared<TEffect>());
    TLitVertex litFan[4] = {};
    // Lit vertices keep the fan type and are not rewritten into a list. The stride of 32 shows
    // that the vertex format is passed on unchanged.
    renderer->DrawVertices(6, TVertexSet(litFan, 4));
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].args[0], 6);
    EXPECT_EQ(Draws()[0].args[2], 32);
    renderer->End3d();
    renderer->EndDraw();
    // The count stays at one, so closing the block does not send the fan a second time.
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(DrawCacheTest, AFullBufferIsDrawnAndStartedAgain) {
    // 2 MiB of 24-byte vertices would be more than a batch may hold.
    const int quads = TDrawCache::kMaxVertices / 6 + 1;
    auto texture = MakeTexture(32, 32);
    Begin();
    for (int i = 0; i < quads; ++i)
        DrawQuad(texture, 0, 0);
    EXPECT_EQ(renderer->GetDrawCache().GetMaxVertexCount(), TDrawCache::kMaxVertices);
    End();
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<int>{(quads - 1) * 6, 6}));
}

TEST_F(DrawCacheTest, NothingIsDrawnBeforeTheCacheIsSized) {
    // The fixture's pointer refers to the destroyed instance after this, so it is fetched again at
    // once. Setting only the device and the screen size leaves the cache without its buffer size;
    // drawing must then do nothing, while the block still opens normally.
    TRenderer::DestroyInstance();
    renderer = TRenderer::GetInstance();
    renderer->GetImpl().SetDevice(device);
    renderer->GetImpl().SetScreenSize(800, 600);
    device->ClearCalls();
    Begin();
    DrawQuad(MakeTexture(32, 32), 0, 0);
    End();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(DrawCacheTest, CoordinatesAreMappedIntoPaddedSurfaces) {
    TGfxCaps caps;
    device->GetCaps(caps);
    // The flag is added to the caps the device already reports, so the rest stay as they were.
    // This has to happen before the texture is made, because the padding is decided with its
    // surface.
    caps.textureCaps |= Gfx::PTEXTURECAPS_POW2;
    device->SetCaps(caps);
    auto texture = MakeTexture(48, 24); // on a 64 x 32 surface
    Begin();
    DrawQuad(texture, 0, 0);
    End();
    const std::vector<TGfxCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Vertex 2 is the corner opposite the origin. Its coordinates of 1 are scaled by 48 / 64 and
    // 24 / 32, which are both 0.75; a coordinate of 0 stays 0.
    const T2dVertex far = VertexAt(draws[0], 2);
    EXPECT_FLOAT_EQ(far.u, 0.75f);
    EXPECT_FLOAT_EQ(far.v, 0.75f);
    EXPECT_FLOAT_EQ(VertexAt(draws[0], 0).u, 0.0f);
}

TEST_F(DrawCacheTest, PreparingFollowsPixelsNotNames) {
    auto slow = MakeTexture(32, 32, TTextureKind::kSlow);
    // A slow texture has nothing the device can bind, so preparing it gives null, while a fast one
    // comes back as the same object.
    EXPECT_FALSE(renderer->PrepareTexture(slow));
    auto fast = MakeTexture(32, 32);
    EXPECT_EQ(renderer->PrepareTexture(fast), fast);

    // A quad of a slow texture is drawn without one.
    Begin();
    DrawQuad(slow, 0, 0);
    End();
    ASSERT_EQ(Draws().size(), 1u);
    // The final 0 is a null texture on stage 0. The quad is still drawn, and no texture bound
    // earlier can show on it.
    EXPECT_EQ(device->Lines("SetTexture").back(), "SetTexture 0 0");
}

TEST_F(DrawCacheTest, TexturesDrawThemselvesThroughTheRenderer) {
    auto texture = MakeTexture(32, 32);
    Begin();
    texture->DrawAt(100, 100, 1.0f, 1.0f, 0.0f, 0);
    // The third argument-free look at the result is in the checks below: 0.5 ends up as the vertex
    // alpha and 1.0 leaves the size at 32 pixels.
    TDrawState additive(TVec2(200, 100), 0.5f, 1.0f, 0);
    additive.blendMode = TEffect::kBlendAdditive;
    texture->Draw(additive);
    // The draw's own blend mode is put back afterwards.
    EXPECT_EQ(renderer->Get2dEffect()->GetRenderMode(), TEffect::kBlendAlpha);
    texture->DrawAt(300, 100, 1.0f, 1.0f, 0.0f, 0);
    End();

    // The additive draw stands alone between two alpha draws. The third quad cannot join the
    // first, because order matters when blending.
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<int>{6, 6, 6}));
    // The texture's device pixels are what stage 0 gets.
    const auto* storage = dynamic_cast<TDxTextureData*>(&texture->GetData());
    ASSERT_TRUE(storage && storage->GetDeviceTexture());
    const std::string bound =
        "SetTexture 0 " + std::to_string(reinterpret_cast<intptr_t>(storage->GetDeviceTexture().get()));
    // One binding serves all three draws: a change of blend mode does not send the same texture
    // again.
    EXPECT_EQ(device->Lines("SetTexture"), std::vector<std::string>{bound});
    // The half-transparent quad is centred on its position.
    const T2dVertex first = VertexAt(Draws()[1], 0);
    // The left edge is 200 - 32 / 2 = 184. The alpha is 0.5 * 255 = 127.5, cut down to 127.
    EXPECT_EQ(first.x, 184.0f);
    EXPECT_EQ(first.color >> 24, 127u);
}

// Quads in the device's quad order batch on their own, apart from lists; a large set with nothing
// before it goes to the device at once. Either way a padded surface's coordinates are mapped in the
// draw, never in the caller's vertices.
TEST_F(DrawCacheTest, QuadsBatchApartFromListsAndKeepTheCallersVertices) {
    auto texture = MakeTexture(32, 32);
    std::vector<T2dVertex> small(12);
    // Each vertex carries its own index as x, so a lost or reordered vertex shows in the
    // comparison below.
    for (int i = 0; i < 12; ++i)
        small[i].x = static_cast<float>(i);
    Begin();
    renderer->Get2dEffect()->SetTexture(texture);
    // Two calls with 8 and 4 vertices are expected as one batch of three quads, which makes 12
    // vertices and 6 triangles.
    renderer->DrawQuads(TVertexSet(small.data(), 8));
    renderer->DrawQuads(TVertexSet(small.data() + 8, 4));
    renderer->DrawVertices(4, TVertexSet(small.data(), 6));
    End();
    std::vector<TGfxCall> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[0].op, "DrawIndexedPrimitiveUP");
    EXPECT_EQ(draws[0].args[2], 12); // vertices
    EXPECT_EQ(draws[0].args[3], 6);  // triangles
    std::vector<int64_t> pattern;
    for (int q = 0; q < 3; ++q)
        for (int k : {0, 1, 2, 1, 3, 2})
            pattern.push_back(q * 4 + k);
    EXPECT_EQ(std::vector<int64_t>(draws[0].args.begin() + 6, draws[0].args.end()), pattern);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(VertexAt(draws[0], i).x, static_cast<float>(i)) << i;
    EXPECT_EQ(draws[1].op, "DrawPrimitiveUP");

    TGfxCaps caps;
    device->GetCaps(caps);
    caps.textureCaps |= Gfx::PTEXTURECAPS_POW2;
    // The plain texture was made before this change and keeps its surface; only the one made next
    // is padded. The loop can so compare both kinds under the same caps.
    device->SetCaps(caps);
    auto padded = MakeTexture(48, 24); // on a 64 x 32 surface
    for (const auto& used : {texture, padded}) {
        SCOPED_TRACE(used == padded ? "padded" : "plain");
        // Exactly the number of vertices from which a set may skip the batch, with nothing waiting
        // before it. This covers the path that does not go through the batch's own copy of the
        // vertices.
        std::vector<T2dVertex> large(TDrawCache::kDirectQuadVertices);
        for (T2dVertex& v : large)
            v.u = v.v = 1.0f;
        device->ClearCalls();
        Begin();
        renderer->Get2dEffect()->SetTexture(used);
        renderer->DrawQuads(TVertexSet(large.data(), static_cast<int>(large.size())));
        End();
        draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[2], static_cast<int64_t>(large.size()));
        const T2dVertex last = VertexAt(draws[0], static_cast<int>(large.size()) - 1);
        EXPECT_FLOAT_EQ(last.u, used == padded ? 0.75f : 1.0f);
        EXPECT_FLOAT_EQ(last.v, used == padded ? 0.75f : 1.0f);
        // The caller's coordinate is still 1 even where the device received 0.75, so the same
        // vertices can be drawn again without being scaled twice.
        EXPECT_EQ(large.back().u, 1.0f);
    }
}
