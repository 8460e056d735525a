// Frame time of many alpha-blended, textured 32 x 32 quads drawn through the renderer on the OpenGL
// device (headless with SDL_VIDEODRIVER=offscreen), against a floor: the same quads already in one
// static vertex buffer, drawn with one raw OpenGL call per frame with the same states.
//
// For each case it prints the median milliseconds per frame, the device draw calls per frame, the
// quad vertices submitted per second and the ratio to the floor of the same quad count.
// Usage: bench_render_quads [frames per case, at least 100]
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TVertexSet.h"
#include "platform/gl/TGlDevice.h"
#include "platform/gl/TGlFunctions.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace TS50;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kQuadSize = 32;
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

// Quad i sits at a position drawn from the seeded generator.
std::vector<T2dVertex> MakeQuads(int count) {
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<float> x(0.0f, kWidth - kQuadSize);
    std::uniform_real_distribution<float> y(0.0f, kHeight - kQuadSize);
    std::vector<T2dVertex> fans;
    fans.reserve(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        const float left = x(random);
        const float top = y(random);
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
            TSurfaceTexture::CreateEmpty(kQuadSize, kQuadSize, true, 0, true, true);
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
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
    }

    ~QuadBench() {
        if (m_floorBuffer) m_gl.DeleteBuffers(1, &m_floorBuffer);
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

    // Puts the quads, as one triangle list, into a static buffer for FloorFrame.
    void LoadFloor(const std::vector<T2dVertex>& fans) {
        std::vector<T2dVertex> list;
        list.reserve(fans.size() / 4 * 6);
        for (size_t q = 0; q < fans.size(); q += 4)
            for (int corner : {0, 1, 2, 0, 2, 3})
                list.push_back(fans[q + corner]);
        if (!m_floorBuffer) m_gl.GenBuffers(1, &m_floorBuffer);
        m_gl.BindBuffer(GL_ARRAY_BUFFER, m_floorBuffer);
        m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(T2dVertex)),
                        list.data(), GL_STATIC_DRAW);
        m_floorCount = static_cast<GLsizei>(list.size());
    }

    // The floor: the list already in the static buffer, one raw call, the same states.
    double FloorFrame(const std::shared_ptr<TTexture>& texture) {
        T2dVertex nothing[4] = {};
        const auto start = std::chrono::steady_clock::now();
        BeginFrame();
        // One empty quad through the renderer sets the program, texture and blend states.
        m_renderer->Get2dEffect()->SetTexture(texture);
        m_renderer->DrawVertices(6, TVertexSet(nothing, 4));
        m_renderer->GetDrawCache().Flush();
        m_gl.BindBuffer(GL_ARRAY_BUFFER, m_floorBuffer);
        const GLsizei stride = sizeof(T2dVertex);
        m_gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        m_gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                 reinterpret_cast<const void*>(12));
        m_gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        m_gl.DrawArrays(GL_TRIANGLES, 0, m_floorCount);
        m_renderer->End2d();
        EndFrame();
        return Elapsed(start);
    }

private:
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
    static double Elapsed(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    std::shared_ptr<TCountingGlDevice> m_device;
    TRenderer* m_renderer = nullptr;
    TGlFunctions m_gl;
    bool m_valid = false;
    GLuint m_floorBuffer = 0;
    GLsizei m_floorCount = 0;
};

} // namespace

int main(int argc, char** argv) {
    const int frames = std::max(100, argc > 1 ? std::atoi(argv[1]) : 100);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window =
        SDL_CreateWindow("quads", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    int status = 0;
    {
        QuadBench bench(window);
        if (!bench.IsValid()) {
            std::fprintf(stderr, "no usable OpenGL device\n");
            return 1;
        }
        std::printf("%d frames per case, %dx%d, alpha-blended %dx%d quads, seed %u\n", frames, kWidth,
                    kHeight, kQuadSize, kQuadSize, kSeed);
        std::printf("%-8s %-9s %12s %12s %16s %10s\n", "quads", "textures", "ms/frame", "draws/frame",
                    "vertices/s", "x floor");
        const std::vector<std::shared_ptr<TTexture>> textures = MakeTextures(16);
        const std::vector<std::shared_ptr<TTexture>> one(textures.begin(), textures.begin() + 1);
        for (int quads : {1000, 10000, 50000}) {
            const std::vector<T2dVertex> fans = MakeQuads(quads);
            bench.LoadFloor(fans);
            // The three kinds of frame take turns, so that a change in the machine's load touches all
            // of them alike; the first round warms up.
            std::vector<double> floorTimes, oneTimes, sixteenTimes;
            long oneDraws = 0, sixteenDraws = 0;
            for (int round = 0; round <= frames; ++round) {
                const double floorMs = bench.FloorFrame(textures[0]);
                const double oneMs = bench.RendererFrame(fans, one, oneDraws);
                const double sixteenMs = bench.RendererFrame(fans, textures, sixteenDraws);
                if (round == 0) continue;
                floorTimes.push_back(floorMs);
                oneTimes.push_back(oneMs);
                sixteenTimes.push_back(sixteenMs);
            }
            const double floor = Median(floorTimes);
            auto row = [&](const char* label, double ms, long draws) {
                const double verticesPerSecond = ms > 0 ? quads * 4 / (ms / 1000.0) : 0.0;
                std::printf("%-8d %-9s %12.3f %12ld %16.0f %10.2f\n", quads, label, ms, draws,
                            verticesPerSecond, floor > 0 ? ms / floor : 0.0);
            };
            row("floor", floor, 1);
            row("1", Median(oneTimes), oneDraws);
            row("16", Median(sixteenTimes), sixteenDraws);
            std::fflush(stdout);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
