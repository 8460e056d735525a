// Frame time of many alpha-blended 32 x 32 quads drawn from sixteen images packed into one texture
// atlas (quad i shows image i mod 16, each drawn through its proxy texture), through the renderer on
// the OpenGL device (headless with SDL_VIDEODRIVER=offscreen). The floor: the same quads already in
// one static vertex buffer, drawn with one raw OpenGL call per frame with the same states.
//
// For each quad count it prints the median milliseconds per frame, the device draw calls per frame,
// the quad vertices per second and the ratio to the floor. Goal: one draw call per frame and at most
// 1.2 times the floor.
// Usage: bench_render_atlas [frames per case, 100 unless given] [quad counts...]
#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/files/TFileSystem.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDrawState.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureAtlasData.h"
#include "core/render/TVertexSet.h"
#include "core/system/TThread.h"
#include "platform/gl/TGlDevice.h"
#include "platform/gl/TGlFunctions.h"
#include "platform/posix/TPosixFileSystem.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace TS50;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kQuadSize = 32;
constexpr int kImages = 16;
constexpr uint32_t kSeed = 20261214;

// The OpenGL device, counting the draw calls that reach it.
class TCountingGlDevice : public TGlDevice {
public:
    using TGlDevice::TGlDevice;
    // Counts only the calls that come through the device interface. The raw calls that RunFloor
    // makes through its own function table bypass this override.
    TGfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) override {
        ++draws;
        return TGlDevice::DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    }
    long draws = 0;
};

// Top-left corners of the quads, from the seeded generator.
std::vector<TVec2> MakePositions(int count) {
    // Reseeding on each call makes the runs repeatable, and a smaller set is the beginning of a
    // larger one.
    std::mt19937 random(kSeed);
    // The range leaves room for a whole quad: left edges lie in 0 to 768 and top edges in 0 to
    // 568, so no quad is clipped by the screen and each one costs the same fill.
    std::uniform_real_distribution<float> x(0.0f, kWidth - kQuadSize);
    std::uniform_real_distribution<float> y(0.0f, kHeight - kQuadSize);
    std::vector<TVec2> positions;
    for (int i = 0; i < count; ++i) {
        // x is drawn in a statement of its own because C++ does not fix the order in which
        // function arguments are evaluated. With both draws inside the call, a compiler could swap
        // the coordinates.
        const float left = x(random);
        positions.emplace_back(left, y(random));
    }
    return positions;
}

// Takes its own copy, since sorting reorders the values. An even count averages the middle two: 1,
// 2, 4, 9 gives 3. The list must not be empty, which holds here because main asks for at least one
// frame and each run keeps that many times.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Elapsed(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Owns the counting device, sets up the renderer singleton around it and times the two kinds of
// frame. Both kinds share BeginFrame and EndFrame, so clearing, presenting and waiting cost the
// same on each side of the ratio. An OpenGL context must be current before construction, and
// IsValid must be true before either run.
class AtlasBench {
public:
    AtlasBench(SDL_Window* window, int frames) : m_frames(frames) {
        m_device = std::make_shared<TCountingGlDevice>(window);
        m_renderer = TRenderer::GetInstance();
        m_renderer->GetImpl().SetDevice(m_device);
        TDxTextureData::ChooseFormats(*m_device);
        m_renderer->GetImpl().SetScreenSize(kWidth, kHeight);
        // Options are passed as text, so these two repeat kWidth and kHeight by hand and must
        // change together with them.
        m_renderer->SetOption("width", "800");
        m_renderer->SetOption("height", "600");
        m_renderer->SetOption("initcache", "1");
        m_renderer->SetOption("fps", "0");
        m_renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
        m_renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        const char* missing = nullptr;
        // m_gl is a separate function table for the raw calls of the floor and for Finish. Loading
        // it is tried only once the device itself is valid.
        m_valid = m_device->IsValid() && m_gl.Load(&missing);
    }

    ~AtlasBench() {
        // Members are destroyed only after this body, so without the reset the bench's reference
        // would keep the device alive past the renderer instance.
        m_device.reset();
        TRenderer::DestroyInstance();
    }

    bool IsValid() const { return m_valid; }

    // Median ms per frame, with the draw calls of one frame.
    double RunAtlas(const std::vector<TVec2>& positions,
                    const std::vector<std::shared_ptr<TTexture>>& proxies, long& drawsPerFrame) {
        // The states are built before the clock starts, so the times cover drawing and not this
        // setup.
        std::vector<TDrawState> states;
        for (const TVec2& at : positions) {
            states.emplace_back(at, 1.0f, 1.0f, TDrawState::kOriginAtPivot);
            states.back().origin = TVec2(0, 0);
        }
        std::vector<double> times;
        // Runs one frame more than asked for: 100 frames means 101 passes and 100 kept times.
        for (int frame = 0; frame < m_frames + 1; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            BeginFrame();
            // Read after BeginFrame and compared after EndFrame, so draws that are held back until
            // End2d or EndDraw are counted too. The caller receives the count of the last frame.
            const long before = m_device->draws;
            for (size_t i = 0; i < states.size(); ++i)
                proxies[i % proxies.size()]->Draw(states[i]);
            m_renderer->End2d();
            EndFrame();
            drawsPerFrame = m_device->draws - before;
            if (frame > 0) times.push_back(Elapsed(start)); // the first frame warms up
        }
        return Median(times);
    }

    // The floor: the quads already in a static buffer, one raw call per frame.
    double RunFloor(const std::vector<TVec2>& positions, const std::shared_ptr<TTexture>& page) {
        std::vector<T2dVertex> list;
        const float s = kQuadSize;
        for (const TVec2& p : positions) {
            // Every floor quad samples the same corner of the page, a quarter of its width and
            // height. On a 128 x 128 page that is 32 x 32 texels, one texel per pixel.
            const T2dVertex corners[4] = {{p.x, p.y, 0.1f, 0xFFFFFFFF, 0, 0},
                                          {p.x + s, p.y, 0.1f, 0xFFFFFFFF, 0.25f, 0},
                                          {p.x + s, p.y + s, 0.1f, 0xFFFFFFFF, 0.25f, 0.25f},
                                          {p.x, p.y + s, 0.1f, 0xFFFFFFFF, 0, 0.25f}};
            // Two triangles share the diagonal from corner 0 to corner 2. Four corners become six
            // list entries, so 1000 quads give 6000 vertices for the single call.
            for (int corner : {0, 1, 2, 0, 2, 3})
                list.push_back(corners[corner]);
        }
        // The floor's own vertex array and buffer; the bindings it changes are put back afterwards,
        // since the device keeps track of what it bound.
        GLint savedArray = 0;
        GLint savedBuffer = 0;
        m_gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedArray);
        m_gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &savedBuffer);
        GLuint array = 0;
        GLuint buffer = 0;
        m_gl.GenVertexArrays(1, &array);
        m_gl.GenBuffers(1, &buffer);
        m_gl.BindVertexArray(array);
        m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(T2dVertex)),
                        list.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(T2dVertex);
        for (GLuint location : {0u, 1u, 2u})
            m_gl.EnableVertexAttribArray(location);
        // Each pointer call records the buffer bound at that moment in the vertex array, so the
        // buffer must be bound first and later frames need to bind only the array. The offsets
        // follow T2dVertex: three position floats take bytes 0 to 11, the colour 12 to 15 and the
        // texture coordinates start at 16.
        m_gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        // GL_BGRA matches how a 0xAARRGGBB colour lies in little-endian memory (blue first), and
        // GL_TRUE scales each byte from 0..255 to 0..1.
        m_gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                 reinterpret_cast<const void*>(12));
        m_gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        m_gl.BindVertexArray(static_cast<GLuint>(savedArray));
        m_gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(savedBuffer));
        // All four corners are at the same point, so this quad covers no pixels and only carries
        // the state changes.
        T2dVertex nothing[4] = {};
        std::vector<double> times;
        for (int frame = 0; frame < m_frames + 1; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            BeginFrame();
            // One empty quad through the renderer sets the program, texture and blend states.
            m_renderer->Get2dEffect()->SetTexture(page);
            m_renderer->DrawVertices(6, TVertexSet(nothing, 4));
            // The raw call below uses whatever program and states are bound, so the empty quad has
            // to reach the device first and not wait in the draw cache.
            m_renderer->GetDrawCache().Flush();
            // Read again in each frame, after the flush, because the renderer's own drawing may
            // have changed the binding since the last one.
            m_gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedArray);
            m_gl.BindVertexArray(array);
            m_gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.size()));
            m_gl.BindVertexArray(static_cast<GLuint>(savedArray));
            m_renderer->End2d();
            EndFrame();
            if (frame > 0) times.push_back(Elapsed(start));
        }
        m_gl.DeleteVertexArrays(1, &array);
        m_gl.DeleteBuffers(1, &buffer);
        return Median(times);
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

    int m_frames;
    std::shared_ptr<TCountingGlDevice> m_device;
    TRenderer* m_renderer = nullptr;
    TGlFunctions m_gl;
    bool m_valid = false;
};

// Sixteen half-transparent 32 x 32 images written as files and packed into one atlas.
std::shared_ptr<TTextureAtlas> BuildAtlas(std::vector<std::shared_ptr<TTexture>>& proxies) {
    auto atlas = TTextureAtlas::Create("");
    for (int t = 0; t < kImages; ++t) {
        std::vector<uint32_t> pixels;
        // Rows are written top to bottom without padding, which is why SavePng gets a pitch of 32
        // * 4 = 128 bytes. The factor t shifts the colour so that the images differ; for image 0,
        // the pixel at x = 1, y = 1 is 0x80040004.
        for (int y = 0; y < kQuadSize; ++y)
            for (int x = 0; x < kQuadSize; ++x)
                pixels.push_back(0x80000000u | static_cast<uint32_t>(t * 0x0F0F0F + x * 0x040000 + y * 4));
        const str name = str::Printf("user:image%d.png", t);
        SavePng(name, kQuadSize, kQuadSize, kQuadSize * 4,
                reinterpret_cast<const unsigned char*>(pixels.data()));
        atlas->AddFile(name);
    }
    // The textures are looked up only after the atlas is closed, by the same names as were added.
    // They are stored in image order, which is what lets RunAtlas pick image i mod 16 by index.
    atlas->Close(true);
    for (int t = 0; t < kImages; ++t)
        proxies.push_back(TTexture::Find(str::Printf("user:image%d.png", t)));
    return atlas;
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 1, so a run always has a time to take
    // the median of.
    const int frames = std::max(1, argc > 1 ? std::atoi(argv[1]) : 100);
    std::vector<int> quadCounts;
    for (int i = 2; i < argc; ++i)
        if (std::atoi(argv[i]) > 0) quadCounts.push_back(std::atoi(argv[i]));
    if (quadCounts.empty()) quadCounts = {1000, 10000, 50000};
    RegisterCurrentThread();
    // The process id in the name keeps the image files of runs at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("atlas-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TPosixFileSystem::BindDefault();
    SetFolderRoots(folder.c_str(), (folder / "common").c_str(), (folder / "desktop/").c_str());

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window =
        SDL_CreateWindow("atlas", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    // Turns off waiting for the display's refresh, which would otherwise round frame times up to
    // its interval. It acts on the current context, so it comes after the context is created.
    SDL_GL_SetSwapInterval(0);
    int status = 0;
    {
        // The inner scope ends before the context is deleted. Its objects go in reverse order:
        // atlas, proxies, bench, then manager, so the textures are released while the device and
        // context still exist.
        TAssetManager manager;
        AtlasBench bench(window, frames);
        std::vector<std::shared_ptr<TTexture>> proxies;
        std::shared_ptr<TTextureAtlas> atlas = bench.IsValid() ? BuildAtlas(proxies) : nullptr;
        // The figures mean something only if all images share one page and each lookup gave a
        // proxy into it. Several pages or separate textures would force texture changes between
        // quads. A null atlas, from an invalid bench, fails the first test.
        const bool packed =
            atlas && atlas->GetData().pages.size() == 1 &&
            std::all_of(proxies.begin(), proxies.end(), [](const std::shared_ptr<TTexture>& p) {
                return p && p->IsA(&TProxyTexture::GetTypeTag);
            });
        if (!packed) {
            std::fprintf(stderr, "no usable OpenGL device or atlas\n");
            status = 1;
        } else {
            std::printf("%d frames per case, %dx%d, alpha-blended %dx%d quads from %d images in one %dx%d "
                        "atlas page, "
                        "seed %u\n",
                        frames, kWidth, kHeight, kQuadSize, kQuadSize, kImages,
                        atlas->GetData().pages[0]->GetWidth(), atlas->GetData().pages[0]->GetHeight(), kSeed);
            std::printf("%-8s %-9s %12s %12s %16s %10s\n", "quads", "case", "ms/frame", "draws/frame",
                        "vertices/s", "x floor");
            for (int quads : quadCounts) {
                const std::vector<TVec2> positions = MakePositions(quads);
                const double floor = bench.RunFloor(positions, atlas->GetData().pages[0]);
                // The 1 stands for the raw call alone; the empty quad that sets the states is not
                // included.
                std::printf("%-8d %-9s %12.3f %12d %16s %10s\n", quads, "floor", floor, 1, "-", "1.00");
                long draws = 0;
                const double ms = bench.RunAtlas(positions, proxies, draws);
                // Counts four corners per quad, not the six entries of a triangle list: 50000
                // quads in 2 ms are 200000 / 0.002 = 100 million vertices per second.
                const double verticesPerSecond = ms > 0 ? quads * 4 / (ms / 1000.0) : 0.0;
                std::printf("%-8d %-9s %12.3f %12ld %16.0f %10.2f\n", quads, "atlas16", ms, draws,
                            verticesPerSecond, floor > 0 ? ms / floor : 0.0);
                std::fflush(stdout);
            }
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    std::error_code ignored;
    // With an error code, a failed removal neither throws nor changes the exit status.
    std::filesystem::remove_all(folder, ignored);
    return status;
}
