// The 2D particle renderer's quads as they reach a recording device: their corners, turns and
// colours, the index pattern, draws split at the 16-bit index limit, the six-vertex mode, and one
// draw per run of equal frames of an animated texture.
#include "tests/support/RendererTest.h"

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/particle/T2dParticleRenderer.h"
#include "core/particle/TLuaParticleSystem.h"
#include "core/particle/TParticleCollection.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TexturePixelOwner.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/system/TThread.h"

#include <cstring>
#include <fstream>

using namespace TS50;
using namespace TS50::support;

namespace {

struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

std::vector<Vertex> VerticesOf(const TGfxCall& draw) {
    std::vector<Vertex> vertices(draw.data.size() / sizeof(T2dVertex));
    std::memcpy(vertices.data(), draw.data.data(), vertices.size() * sizeof(T2dVertex));
    return vertices;
}

// The particle's members: position, up, scale, colour, frame.
struct Particle {
    float x = 0, y = 0, upX = 0, upY = -1, scale = 1, r = 1, g = 1, b = 1, a = 1, frame = 0;
};

class ParticleRendererTest : public RendererTest {
protected:
    // Particles made in order; the newest is drawn first.
    void Make(const std::vector<Particle>& particles, int capacity = 0) {
        collection.Allocate(capacity ? capacity : static_cast<int>(particles.size()),
                            T2dParticleRenderer::kMemberFloats);
        for (const Particle& p : particles) {
            float* record = collection.Record(collection.Create());
            const float floats[10] = {p.x, p.y, p.upX, p.upY, p.scale, p.r, p.g, p.b, p.a, p.frame};
            for (int f = 0; f < 10; ++f)
                record[f * TParticleCollection::kFloatStride] = floats[f];
        }
    }

    std::vector<TGfxCall> Render(T2dParticleRenderer& particles, float alpha = 1.0f,
                                 TVec3 origin = {100, 50, 0}) {
        EXPECT_TRUE(renderer->BeginDraw());
        EXPECT_TRUE(renderer->Begin2d());
        device->ClearCalls();
        particles.Draw(origin, alpha, collection);
        renderer->End2d();
        renderer->EndDraw();
        return Draws();
    }

    TParticleCollection collection;
};

TEST_F(ParticleRendererTest, DrawsEachParticleAsAQuadAroundItsPosition) {
    T2dParticleRenderer particles;
    particles.SetTexture(MakeTexture(32, 16));
    Make({Particle{}});
    const std::vector<TGfxCall> draws = Render(particles);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].op, "DrawIndexedPrimitiveUP");
    // A 32 x 16 quad centred on the origin less half a pixel, the texture upright.
    const std::vector<Vertex> v = VerticesOf(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    const float expected[4][4] = {
        {83.5f, 41.5f, 0, 0}, {115.5f, 41.5f, 1, 0}, {83.5f, 57.5f, 0, 1}, {115.5f, 57.5f, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
    }
    // Type 4 (list), two triangles over the quad's vertices in the fixed pattern.
    EXPECT_EQ(draws[0].args[0], 4);
    EXPECT_EQ(draws[0].args[3], 2);
    EXPECT_EQ(std::vector<int64_t>(draws[0].args.begin() + 6, draws[0].args.end()),
              (std::vector<int64_t>{0, 1, 2, 1, 3, 2}));
}

TEST_F(ParticleRendererTest, UpVectorTurnsAndScalesTheQuadAndColourCarriesTheAlphaFactor) {
    T2dParticleRenderer particles;
    particles.SetTexture(MakeTexture(32, 16));
    Particle turned;
    turned.upX = 1; // a quarter turn: the texture's top points to +x
    turned.upY = 0;
    Particle grown;
    grown.x = 200;
    grown.scale = 2;
    grown.upY = -2; // twice as long: twice again
    Particle tinted;
    tinted.x = 400;
    tinted.r = 1, tinted.g = 0.5f, tinted.b = 0.25f;
    Make({turned, grown, tinted});
    const std::vector<Vertex> v = VerticesOf(Render(particles, 0.5f, {0.5f, 0.5f, 0}).at(0));
    ASSERT_EQ(v.size(), 12u);
    // Newest first: tinted, grown, turned.
    EXPECT_EQ(v[0].color, 0x7FFF7F3Fu);
    EXPECT_EQ(v[4].color, 0x7FFFFFFFu);
    EXPECT_FLOAT_EQ(v[5].x - v[4].x, 128.0f);
    EXPECT_FLOAT_EQ(v[6].y - v[4].y, 64.0f);
    // The turned quad's top edge (corners 0 and 1) runs down the right side.
    EXPECT_FLOAT_EQ(v[8].x, 8.0f);
    EXPECT_FLOAT_EQ(v[8].y, -16.0f);
    EXPECT_FLOAT_EQ(v[9].x, 8.0f);
    EXPECT_FLOAT_EQ(v[9].y, 16.0f);
    EXPECT_FLOAT_EQ(v[10].x, -8.0f);
}

TEST_F(ParticleRendererTest, AnEmptyCollectionLeavesTheEffectAlone) {
    T2dParticleRenderer particles;
    const float additive = 2;
    particles.SetOption("blendmode", &additive, 1);
    particles.SetOption("other", &additive, 1);
    EXPECT_EQ(particles.GetBlendMode(), 2);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    renderer->Get2dEffect()->RenderModeSet(kBlendInverseMultiply);
    particles.Draw(TVec3(0, 0, 0), 1.0f, collection);
    EXPECT_EQ(renderer->Get2dEffect()->GetRenderMode(), 3);
    renderer->End2d();
    renderer->EndDraw();
    EXPECT_TRUE(Draws().empty());

    Make({Particle{}});
    EXPECT_EQ(Render(particles).size(), 1u);
    EXPECT_EQ(renderer->Get2dEffect()->GetRenderMode(), 0) << "the mode goes back to 0 after the draw";
}

// A script's blend mode is taken by its number, truncated; a number no mode has is refused with a
// log line and the mode before stays.
TEST_F(ParticleRendererTest, BlendModesFromScriptsAreCheckedWhereTheyArrive) {
    const struct {
        float value;
        TBlendMode expected;
        bool logged;
    } cases[] = {
        {6.0f, kBlendAdaptive, false}, {4.9f, kBlendMultiply, false}, {7.0f, kBlendMultiply, true},
        {-1.0f, kBlendMultiply, true}, {1e12f, kBlendMultiply, true}, {0.0f, kBlendAlpha, false},
    };
    T2dParticleRenderer particles;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const size_t before = Occurrences(LogText(), "Particle renderer: no blend mode");
        particles.SetOption("blendmode", &c.value, 1);
        EXPECT_EQ(particles.GetBlendMode(), c.expected);
        EXPECT_EQ(Occurrences(LogText(), "Particle renderer: no blend mode"), before + (c.logged ? 1 : 0));
    }
}

TEST_F(ParticleRendererTest, ManyParticlesAreSplitIntoDrawsThatSixteenBitIndicesAddress) {
    T2dParticleRenderer particles;
    particles.SetTexture(MakeTexture(4, 4));
    Make(std::vector<Particle>(12000));
    const std::vector<TGfxCall> draws = Render(particles);
    int quads = 0;
    for (const TGfxCall& draw : draws) {
        const int64_t vertexCount = draw.args[2];
        EXPECT_LE(vertexCount, 65536);
        for (size_t i = 6; i < draw.args.size(); ++i)
            ASSERT_LT(draw.args[i], vertexCount);
        quads += static_cast<int>(draw.args[3] / 2);
    }
    EXPECT_GE(draws.size(), 2u);
    EXPECT_EQ(quads, 12000);
}

TEST_F(ParticleRendererTest, SeparateQuadsAreDrawnWithoutIndices) {
    SetSetting("brokenindexedverts", "1");
    T2dParticleRenderer particles;
    particles.SetTexture(MakeTexture(32, 16));
    Make({Particle{}, Particle{}});
    const std::vector<TGfxCall> draws = Render(particles);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, "DrawPrimitiveUP");
    const std::vector<Vertex> v = VerticesOf(draws[0]);
    ASSERT_EQ(v.size(), 12u);
    // Two triangles of three vertices each: (0, 1, 2) and (1, 3, 2) of the indexed quad.
    EXPECT_FLOAT_EQ(v[3].x, v[1].x);
    EXPECT_FLOAT_EQ(v[3].y, v[1].y);
    EXPECT_FLOAT_EQ(v[4].x, 115.5f);
    EXPECT_FLOAT_EQ(v[4].y, 57.5f);
    EXPECT_EQ(v[4].u, 1.0f);
    EXPECT_EQ(v[4].v, 1.0f);
    EXPECT_FLOAT_EQ(v[5].x, v[2].x);
}

// Renderers made with and without "brokenindexedverts" live side by side and share the process's
// vertex storage: each draws its own layout, whichever was made and drew first, also when the
// other sized the storage for fewer particles than it draws.
TEST_F(ParticleRendererTest, RenderersOfBothLayoutsShareTheStorageInEitherOrder) {
    static constexpr float kQuadUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    static constexpr float kSeparateUv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    // count particles 40 pixels apart, drawn by one renderer: one draw of its layout, every quad
    // around its own particle.
    auto expectLayout = [this](T2dParticleRenderer& particles, bool separate, int count) {
        std::vector<Particle> list(count);
        for (int i = 0; i < count; ++i)
            list[i].x = 40.0f * static_cast<float>(i);
        Make(list);
        const std::vector<TGfxCall> draws = Render(particles, 1.0f, {0.5f, 0.5f, 0});
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].op, separate ? "DrawPrimitiveUP" : "DrawIndexedPrimitiveUP");
        const int perQuad = separate ? 6 : 4;
        const std::vector<Vertex> v = VerticesOf(draws[0]);
        ASSERT_EQ(v.size(), static_cast<size_t>(count * perQuad));
        if (!separate) {
            std::vector<int64_t> indices;
            for (int q = 0; q < count; ++q)
                for (int k : {0, 1, 2, 1, 3, 2})
                    indices.push_back(q * 4 + k);
            EXPECT_EQ(std::vector<int64_t>(draws[0].args.begin() + 6, draws[0].args.end()), indices);
        }
        for (int q = 0; q < count; ++q) {
            const float centre = 40.0f * static_cast<float>(count - 1 - q); // newest first
            for (int k = 0; k < perQuad; ++k) {
                const Vertex& vertex = v[static_cast<size_t>(q * perQuad + k)];
                const float* uv = separate ? kSeparateUv[k] : kQuadUv[k];
                ASSERT_FLOAT_EQ(vertex.x, centre + (uv[0] - 0.5f) * 32.0f) << "quad " << q << " vertex " << k;
                ASSERT_EQ(vertex.u, uv[0]) << "quad " << q << " vertex " << k;
                ASSERT_EQ(vertex.v, uv[1]) << "quad " << q << " vertex " << k;
            }
        }
    };
    for (const bool separateFirst : {false, true}) {
        SCOPED_TRACE(separateFirst ? "six-vertex renderer first" : "indexed renderer first");
        SetSetting("brokenindexedverts", separateFirst ? "1" : "0");
        T2dParticleRenderer first;
        SetSetting("brokenindexedverts", separateFirst ? "0" : "1");
        T2dParticleRenderer second;
        first.SetTexture(MakeTexture(32, 16));
        second.SetTexture(MakeTexture(32, 16));
        // The first sizes the storage for 10 particles (room for 20 quads of its layout).
        expectLayout(first, separateFirst, 10);
        expectLayout(second, !separateFirst, 20);
        expectLayout(first, separateFirst, 20);
        expectLayout(second, !separateFirst, 3);
    }
}

// An effect names its texture; the candidates are the asset cached under the name, the one beside
// the script, then a file found for either. The first that exists and loads without failing
// answers, texture or not; when it is no texture the renderer keeps its texture.
TEST_F(ParticleRendererTest, AnEffectsTextureIsTheFirstCandidateThatLoads) {
    RegisterCurrentThread();
    folder.MountEngineFolders();
    // An asset of another kind, loaded on first use.
    class TNote : public TAsset {
    public:
        explicit TNote(bool loads) : m_loads(loads) {}
        bool DoLoad() override { return m_loads; }

    private:
        bool m_loads;
    };
    std::vector<uint32_t> white(4 * 4, 0xFFFFFFFFu);
    ASSERT_TRUE(SavePng("user:fx/spark.png", 4, 4, 16, reinterpret_cast<const unsigned char*>(white.data())));
    std::ofstream(folder / "user/fx/broken.png") << "no picture";
    std::ofstream(folder / "user/fx/effect.lua") << "SetTexture('spark.png')";

    struct Case {
        const char* what;
        // What is registered under "spark.png" first: nothing, or an asset of another kind.
        enum { kNothing, kNote, kFailingNote, kFailedTexture } cached;
        const char* expected; // the texture's file, or "" for none
    };
    const Case cases[] = {
        {"nothing cached: the file beside the script", Case::kNothing, "user:fx/spark.png"},
        {"another kind of asset answers the name", Case::kNote, ""},
        {"another kind of asset that fails to load", Case::kFailingNote, "user:fx/spark.png"},
        {"a texture whose load failed", Case::kFailedTexture, "user:fx/spark.png"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TAssetManager manager;
        manager.SetAssetCreator("png", [](const str& request) { return TTexture::Get(request); });
        std::shared_ptr<TAsset> cached;
        if (test.cached == Case::kNote || test.cached == Case::kFailingNote)
            cached = std::make_shared<TNote>(test.cached == Case::kNote);
        if (test.cached == Case::kFailedTexture) cached = TTexture::Get("user:fx/broken.png");
        if (cached) manager.RegisterAsset("spark.png", cached, false);
        T2dParticleRenderer particles;
        TLuaParticleSystem system(&particles);
        ASSERT_TRUE(system.Init("user:fx/effect.lua"));
        const std::shared_ptr<TTexture>& texture = particles.GetTexture();
        EXPECT_EQ(texture ? std::string(texture->GetSourceName().CStr()) : "", test.expected);
        if (cached) EXPECT_NE(cached->GetLoadState(), kNotLoaded) << "every candidate tried is loaded";
    }
}

TEST_F(ParticleRendererTest, AnimatedTexturesDrawOneRunPerFrame) {
    RegisterCurrentThread();
    folder.MountEngineFolders();
    TAssetManager manager;
    TAnimatedTextureLink::BindDefault();
    // Frame 0 is 8 x 8 with its registration point at its centre, frame 1 is 16 x 8 registered at
    // its left edge's middle.
    std::vector<uint32_t> sheet(24 * 8, 0xFFFFFFFFu);
    ASSERT_TRUE(
        SavePng("user:sheet.png", 24, 8, 24 * 4, reinterpret_cast<const unsigned char*>(sheet.data())));
    std::ofstream(folder / "user/glow.xml") << "<sequence name='glow'><img name='sheet.png'/><framelist>"
                                               "<frame x='0' y='0' w='8' h='8' regx='4' regy='4'/>"
                                               "<frame x='8' y='0' w='16' h='8' regx='0' regy='4'/>"
                                               "</framelist></sequence>";
    std::shared_ptr<TAnimatedTexture> glow = TAnimatedTexture::Get("user:glow.xml", true);
    ASSERT_TRUE(glow);
    T2dParticleRenderer particles;
    particles.SetTexture(glow);

    auto frames = [](std::vector<float> numbers) {
        std::vector<Particle> list;
        for (float n : numbers) {
            Particle p;
            p.frame = n;
            list.push_back(p);
        }
        return list;
    };
    // 9 is no frame of the animation: that particle is not drawn.
    Make(frames({0, 1, 0, 1, 9}));
    EXPECT_EQ(Render(particles).size(), 4u);
    Make(frames({0, 0, 1.5f, 1}));
    const std::vector<TGfxCall> sorted = Render(particles, 1.0f, {0.5f, 0.5f, 0});
    ASSERT_EQ(sorted.size(), 2u);
    // Frame 1 lines up with frame 0's placement: it is shifted by reg0 - reg1 = (4, 0) plus half
    // its extra width, so that its registration point, its left edge, lands on the particle.
    const std::vector<Vertex> wide = VerticesOf(sorted[0]);
    ASSERT_EQ(wide.size(), 8u);
    EXPECT_FLOAT_EQ(wide[0].x, 0.0f);
    EXPECT_FLOAT_EQ(wide[1].x, 16.0f);
    EXPECT_FLOAT_EQ(wide[0].z, 1.0f);
    const std::vector<Vertex> square = VerticesOf(sorted[1]);
    EXPECT_FLOAT_EQ(square[0].x, -4.0f);
    EXPECT_FLOAT_EQ(square[1].x, 4.0f);
    TAnimatedTextureLink::UnbindDefault();
}

} // namespace
