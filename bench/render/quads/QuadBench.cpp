// Frame time of many alpha-blended, linearly filtered 32 x 32 quads drawn through the renderer on the
// OpenGL device, against two raw OpenGL floors over the same quads already in one static vertex
// buffer: one call per frame (the floor of the one-texture case), and a texture bind and a draw per
// quad from sixteen textures (the floor of the interleaved case, which needs a draw per quad).
//
// The quad positions come from the generator that bench/render/quads/peer/main.lua uses too, so that
// the peer engine draws the same picture (see bench/README.md).
//
// For each case it prints the median milliseconds per frame with the 25th and 75th percentiles, the
// device draw calls per frame, the quad vertices submitted per second and the ratio of the median to
// its floor. The kinds of frame take turns within each round, so that a change in the machine's load
// touches all of them alike.
//
// Usage: bench_render_quads [frames per case, 100 unless given] [quad counts...] [--case NAME]
// --case runs only floor, floor16, 1 or 16 (to profile one path).
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TVertexSet.h"
#include "platform/gl/TGlDevice.h"
#include "platform/gl/TGlFunctions.h"
#include "platform/gl/TGlTexture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace TS50;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kQuadSize = 32;
constexpr int kTextures = 16;
constexpr uint32_t kSeed = 20261214;

// The OpenGL device, counting the draw calls that reach it.
class TCountingGlDevice : public TGlDevice {
public:
    using TGlDevice::TGlDevice;
    TGfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) override {
        ++draws;
        return TGlDevice::DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    }
    long draws = 0;
};

// A 32-bit linear congruential generator whose steps are exact in doubles, so that a Lua script
// gets the same numbers.
class TPositionGenerator {
public:
    explicit TPositionGenerator(uint32_t seed) : m_state(seed) {}
    // The next number in [0, 1).
    double Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state / 4294967296.0;
    }

private:
    uint32_t m_state;
};

// Quad i, as a fan of four vertices, sits at the generator's i-th pair of numbers.
std::vector<T2dVertex> MakeQuads(int count) {
    TPositionGenerator random(kSeed);
    std::vector<T2dVertex> fans;
    fans.reserve(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        const float left = static_cast<float>(random.Next() * (kWidth - kQuadSize));
        const float top = static_cast<float>(random.Next() * (kHeight - kQuadSize));
        const float s = kQuadSize;
        fans.push_back({left, top, 0.1f, 0xFFFFFFFF, 0, 0});
        fans.push_back({left + s, top, 0.1f, 0xFFFFFFFF, 1, 0});
        fans.push_back({left + s, top + s, 0.1f, 0xFFFFFFFF, 1, 1});
        fans.push_back({left, top + s, 0.1f, 0xFFFFFFFF, 0, 1});
    }
    return fans;
}

// Half-transparent textures of different colours.
std::vector<std::shared_ptr<TTexture>> MakeTextures(int count) {
    std::vector<std::shared_ptr<TTexture>> textures;
    for (int t = 0; t < count; ++t) {
        std::shared_ptr<TTexture> texture =
            TSurfaceTexture::CreateEmpty(kQuadSize, kQuadSize, true, TTextureKind::kPlain, true, true);
        uint32_t* pixels = nullptr;
        int pitch = 0;
        if (texture && texture->Lock(pixels, pitch, TTexture::kLockWriteOnly)) {
            for (int y = 0; y < kQuadSize; ++y)
                for (int x = 0; x < kQuadSize; ++x)
                    pixels[y * pitch + x] =
                        0x80000000u | static_cast<uint32_t>(t * 0x0F0F0F + x * 0x040000 + y * 4);
            texture->Unlock();
        }
        textures.push_back(texture);
    }
    return textures;
}

// The median and quartiles of a case's frame times.
struct TSummary {
    double median = 0;
    double low = 0;
    double high = 0;
};

TSummary Summarise(std::vector<double> values) {
    TSummary summary;
    if (values.empty()) return summary;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    summary.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    summary.low = values[n / 4];
    summary.high = values[(3 * n) / 4];
    return summary;
}

double Elapsed(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

class QuadBench {
public:
    explicit QuadBench(SDL_Window* window) {
        m_device = std::make_shared<TCountingGlDevice>(window);
        m_renderer = TRenderer::GetInstance();
        TRendererImpl& impl = m_renderer->GetImpl();
        impl.SetDevice(m_device);
        TDxTextureData::ChooseFormats(*m_device);
        impl.SetScreenSize(kWidth, kHeight);
        m_renderer->SetOption("width", "800");
        m_renderer->SetOption("height", "600");
        m_renderer->SetOption("initcache", "1");
        m_renderer->SetOption("fps", "0");
        m_renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
        m_renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        const char* missing = nullptr;
        m_valid = m_device->IsValid() && m_gl.Load(&missing);
        if (m_valid) {
            m_gl.GenVertexArrays(1, &m_floorArray);
            m_gl.GenBuffers(1, &m_floorBuffer);
        }
    }

    ~QuadBench() {
        if (m_floorBuffer) m_gl.DeleteBuffers(1, &m_floorBuffer);
        if (m_floorArray) m_gl.DeleteVertexArrays(1, &m_floorArray);
        m_device.reset();
        TRenderer::DestroyInstance();
    }

    bool IsValid() const { return m_valid; }

    // One frame through the renderer: its milliseconds, and the device draw calls in drawCalls.
    double RendererFrame(const std::vector<T2dVertex>& fans,
                         const std::vector<std::shared_ptr<TTexture>>& textures, long& drawCalls) {
        const int quads = static_cast<int>(fans.size() / 4);
        const auto start = std::chrono::steady_clock::now();
        BeginFrame();
        const long before = m_device->draws;
        std::shared_ptr<T2dEffect> effect = m_renderer->Get2dEffect();
        for (int i = 0; i < quads; ++i) {
            effect->SetTexture(textures[i % textures.size()]);
            m_renderer->DrawVertices(6, TVertexSet(&fans[static_cast<size_t>(i) * 4], 4));
        }
        m_renderer->End2d();
        EndFrame();
        drawCalls = m_device->draws - before;
        return Elapsed(start);
    }

    // Puts the quads, as one triangle list, into the floors' static buffer and vertex array.
    void LoadFloor(const std::vector<T2dVertex>& fans) {
        std::vector<T2dVertex> list;
        list.reserve(fans.size() / 4 * 6);
        for (size_t q = 0; q < fans.size(); q += 4)
            for (int corner : {0, 1, 2, 0, 2, 3})
                list.push_back(fans[q + corner]);
        const TSavedBindings saved = Save();
        m_gl.BindVertexArray(m_floorArray);
        m_gl.BindBuffer(GL_ARRAY_BUFFER, m_floorBuffer);
        m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(T2dVertex)),
                        list.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(T2dVertex);
        for (GLuint location : {0u, 1u, 2u})
            m_gl.EnableVertexAttribArray(location);
        m_gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        m_gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                 reinterpret_cast<const void*>(12));
        m_gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        Restore(saved);
        m_floorCount = static_cast<GLsizei>(list.size());
    }

    // A floor: the list already in the static buffer, the same program and states. With one
    // texture, one raw call for all quads; with several, a bind and a draw per quad.
    double FloorFrame(const std::vector<std::shared_ptr<TTexture>>& textures) {
        std::vector<GLuint> names;
        for (const std::shared_ptr<TTexture>& texture : textures)
            names.push_back(NameOf(texture));
        T2dVertex nothing[4] = {};
        const auto start = std::chrono::steady_clock::now();
        BeginFrame();
        // One empty quad through the renderer sets the program, texture and blend states.
        m_renderer->Get2dEffect()->SetTexture(textures[0]);
        m_renderer->DrawVertices(6, TVertexSet(nothing, 4));
        m_renderer->GetDrawCache().Flush();
        const TSavedBindings saved = Save();
        m_gl.BindVertexArray(m_floorArray);
        if (names.size() == 1) {
            m_gl.DrawArrays(GL_TRIANGLES, 0, m_floorCount);
        } else {
            const GLsizei quads = m_floorCount / 6;
            for (GLsizei i = 0; i < quads; ++i) {
                m_gl.BindTexture(GL_TEXTURE_2D, names[static_cast<size_t>(i) % names.size()]);
                m_gl.DrawArrays(GL_TRIANGLES, i * 6, 6);
            }
        }
        Restore(saved);
        m_renderer->End2d();
        EndFrame();
        return Elapsed(start);
    }

private:
    // The GL bindings the floors change, put back afterwards: the device keeps track of what it
    // bound and does not expect others to change it.
    struct TSavedBindings {
        GLint array = 0;
        GLint texture = 0;
        GLint buffer = 0;
        GLint unit = GL_TEXTURE0;
    };
    TSavedBindings Save() {
        TSavedBindings saved;
        m_gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved.array);
        m_gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved.buffer);
        m_gl.GetIntegerv(GL_ACTIVE_TEXTURE, &saved.unit);
        m_gl.ActiveTexture(GL_TEXTURE0);
        m_gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &saved.texture);
        return saved;
    }
    void Restore(const TSavedBindings& saved) {
        m_gl.BindVertexArray(static_cast<GLuint>(saved.array));
        m_gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved.texture));
        m_gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(saved.buffer));
        m_gl.ActiveTexture(static_cast<GLenum>(saved.unit));
    }

    // The GL texture behind a surface texture (drawn once through the renderer before, so that its
    // pixels and sampler states are in GL).
    GLuint NameOf(const std::shared_ptr<TTexture>& texture) {
        auto* gl = dynamic_cast<TGlTexture*>(TRendererImpl::ResolveTexture(texture).device.get());
        return gl ? gl->Name() : 0;
    }

    void BeginFrame() {
        m_renderer->BeginDraw();
        m_device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF202020u, 1.0f, 0);
        m_renderer->Begin2d();
    }
    void EndFrame() {
        m_renderer->EndDraw();
        m_device->Present();
        m_gl.Finish(); // the frame is done only when the rasteriser is
    }

    std::shared_ptr<TCountingGlDevice> m_device;
    TRenderer* m_renderer = nullptr;
    TGlFunctions m_gl;
    bool m_valid = false;
    GLuint m_floorArray = 0;
    GLuint m_floorBuffer = 0;
    GLsizei m_floorCount = 0;
};

struct TOptions {
    int frames = 100;
    std::vector<int> quadCounts;
    std::string only;
};

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
            options.only = argv[++i];
        } else if (!framesGiven) {
            options.frames = std::max(1, std::atoi(argv[i]));
            framesGiven = true;
        } else if (std::atoi(argv[i]) > 0) {
            options.quadCounts.push_back(std::atoi(argv[i]));
        }
    }
    if (options.quadCounts.empty()) options.quadCounts = {1000, 10000, 50000};
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const TOptions options = ParseOptions(argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // A shown window, as the peer's is: presenting then copies the picture as it does there.
    SDL_Window* window = SDL_CreateWindow("quads", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    {
        QuadBench bench(window);
        if (!bench.IsValid()) {
            std::fprintf(stderr, "no usable OpenGL device\n");
            return 1;
        }
        std::printf("%d frames per case, %dx%d, alpha-blended, linearly filtered %dx%d quads, seed %u\n",
                    options.frames, kWidth, kHeight, kQuadSize, kQuadSize, kSeed);
        std::printf("%-8s %-9s %10s %21s %12s %14s %8s\n", "quads", "case", "ms/frame", "(25%..75%)",
                    "draws/frame", "vertices/s", "x floor");
        const std::vector<std::shared_ptr<TTexture>> textures = MakeTextures(kTextures);
        const std::vector<std::shared_ptr<TTexture>> one(textures.begin(), textures.begin() + 1);
        for (int quads : options.quadCounts) {
            const std::vector<T2dVertex> fans = MakeQuads(quads);
            bench.LoadFloor(fans);
            struct TCase {
                const char* name;
                std::vector<double> times;
                long draws = 0;
            };
            TCase cases[4] = {{"floor", {}}, {"floor16", {}}, {"1", {}}, {"16", {}}};
            auto wanted = [&](const TCase& c) { return options.only.empty() || options.only == c.name; };
            // The first round warms up (and puts every texture into GL before the floors bind them).
            for (int round = 0; round <= options.frames; ++round) {
                double ms[4] = {};
                if (wanted(cases[2])) ms[2] = bench.RendererFrame(fans, one, cases[2].draws);
                if (wanted(cases[3]) || round == 0)
                    ms[3] = bench.RendererFrame(fans, textures, cases[3].draws);
                if (wanted(cases[0])) ms[0] = bench.FloorFrame(one);
                if (wanted(cases[1])) ms[1] = bench.FloorFrame(textures);
                if (round == 0) continue;
                for (int c = 0; c < 4; ++c)
                    if (wanted(cases[c])) cases[c].times.push_back(ms[c]);
            }
            cases[0].draws = 1;
            cases[1].draws = quads;
            const TSummary floors[2] = {Summarise(cases[0].times), Summarise(cases[1].times)};
            for (int c = 0; c < 4; ++c) {
                if (!wanted(cases[c])) continue;
                const TSummary s = Summarise(cases[c].times);
                // The one-texture cases against the one-call floor, the sixteen-texture ones against
                // the per-quad floor.
                const double floor = floors[c % 2].median;
                const double verticesPerSecond = s.median > 0 ? quads * 4 / (s.median / 1000.0) : 0.0;
                char spread[32];
                std::snprintf(spread, sizeof(spread), "(%.3f..%.3f)", s.low, s.high);
                std::printf("%-8d %-9s %10.3f %21s %12ld %14.0f %8.2f\n", quads, cases[c].name, s.median,
                            spread, cases[c].draws, verticesPerSecond, floor > 0 ? s.median / floor : 0.0);
            }
            std::fflush(stdout);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
