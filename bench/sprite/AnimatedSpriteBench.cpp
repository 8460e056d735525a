// Frame time of many animated sprites playing a looping timeline of one sheet (64 frames of 32 x 32,
// half transparent; sprite i runs its timeline from its own start, so neighbours show different
// frames), drawn as the children of one root sprite through the renderer on the OpenGL device
// (headless with SDL_VIDEODRIVER=offscreen). Beside it, the plain-quads figure of the quads
// benchmark for the same count: the same 32 x 32 quads at the same places, one texture, handed to
// the renderer as ready vertices.
//
// It prints the median milliseconds per frame of both, the device draw calls per frame and the
// ratio. Goal: sprites cost at most 1.2 times the plain quads.
// Usage: bench_sprite_animated [frames per case, at least 100]
#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/files/TFileSystem.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawState.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TVertexSet.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/system/TClock.h"
#include "core/system/TThread.h"
#include "core/system/TTimeSource.h"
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
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace TS50;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kQuadSize = 32;
constexpr int kFrames = 64; // 8 x 8 frames on a 256 x 256 sheet
constexpr int kFrameTime = 50;
constexpr uint32_t kSeed = 20261214; // the quads benchmark's

// The time that clocks read, moved by the benchmark: 16 ms per frame drawn.
uint32_t gNow = 0;
uint32_t ReadNow() {
    return gNow;
}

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

// Top-left corners from the seeded generator, in the quads benchmark's order of draws.
std::vector<TVec2> MakePositions(int count) {
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<float> x(0.0f, kWidth - kQuadSize);
    std::uniform_real_distribution<float> y(0.0f, kHeight - kQuadSize);
    std::vector<TVec2> positions;
    for (int i = 0; i < count; ++i) {
        const float left = x(random);
        positions.emplace_back(left, y(random));
    }
    return positions;
}

// The quads benchmark's vertices: four per quad, the whole texture on each.
std::vector<T2dVertex> MakeQuads(const std::vector<TVec2>& positions) {
    std::vector<T2dVertex> fans;
    const float s = kQuadSize;
    for (const TVec2& p : positions) {
        fans.push_back({p.x, p.y, 0.1f, 0xFFFFFFFF, 0, 0});
        fans.push_back({p.x + s, p.y, 0.1f, 0xFFFFFFFF, 1, 0});
        fans.push_back({p.x + s, p.y + s, 0.1f, 0xFFFFFFFF, 1, 1});
        fans.push_back({p.x, p.y + s, 0.1f, 0xFFFFFFFF, 0, 1});
    }
    return fans;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Elapsed(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Half-transparent pixels in a colour of each frame's own.
std::vector<uint32_t> SheetPixels() {
    const int side = 8 * kQuadSize;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int frame = (y / kQuadSize) * 8 + x / kQuadSize;
            pixels.push_back(
                0x80000000u |
                static_cast<uint32_t>(frame * 0x030507 + (x % kQuadSize) * 0x040000 + (y % kQuadSize) * 4));
        }
    return pixels;
}

// "user:anims/bench.xml": the sheet's frames, registered at their centres, and a looping timeline.
void WriteAnimation() {
    const std::vector<uint32_t> sheet = SheetPixels();
    std::filesystem::create_directories(std::filesystem::path(ResolvePath("user:anims/", false).CStr()));
    SavePng("user:anims/bench.png", 8 * kQuadSize, 8 * kQuadSize, 8 * kQuadSize * 4,
            reinterpret_cast<const unsigned char*>(sheet.data()));
    std::string xml = "<sequence><img name='bench.png'/><framelist>";
    for (int i = 0; i < kFrames; ++i)
        xml += "<frame x='" + std::to_string(i % 8 * kQuadSize) + "' y='" +
               std::to_string(i / 8 * kQuadSize) + "' w='32' h='32' regx='16' regy='16'/>";
    xml += "</framelist><timeline name='main' frametime='" + std::to_string(kFrameTime) + "'>";
    for (int i = 0; i < kFrames; ++i)
        xml += "<keyframe frame='" + std::to_string(i + 1) + "'/>";
    xml += "<keyframe jumpto='0'/></timeline></sequence>";
    std::ofstream(ResolvePath("user:anims/bench.xml", false).CStr(), std::ios::binary) << xml;
}

class SpriteBench {
public:
    explicit SpriteBench(SDL_Window* window) {
        m_device = std::make_shared<TCountingGlDevice>(window);
        m_renderer = TRenderer::GetInstance();
        m_renderer->GetImpl().SetDevice(m_device);
        TDxTextureData::ChooseFormats(*m_device);
        m_renderer->GetImpl().SetScreenSize(kWidth, kHeight);
        m_renderer->SetOption("width", "800");
        m_renderer->SetOption("height", "600");
        m_renderer->SetOption("initcache", "1");
        m_renderer->SetOption("fps", "0");
        m_renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
        m_renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        const char* missing = nullptr;
        m_valid = m_device->IsValid() && m_gl.Load(&missing);
    }

    ~SpriteBench() {
        m_device.reset();
        TRenderer::DestroyInstance();
    }

    bool IsValid() const { return m_valid; }

    // One frame of the tree; its milliseconds, and the device draw calls in draws.
    double SpriteFrame(TSprite& root, long& draws) {
        gNow += 16;
        const TDrawState identity(TVec2(0, 0), 1.0f, 1.0f, 0);
        const auto start = std::chrono::steady_clock::now();
        BeginFrame();
        const long before = m_device->draws;
        root.Draw(identity);
        m_renderer->End2d();
        EndFrame();
        draws = m_device->draws - before;
        return Elapsed(start);
    }

    // The quads benchmark's frame for one texture: ready vertices handed to the renderer.
    double QuadFrame(const std::vector<T2dVertex>& fans, const std::shared_ptr<TTexture>& texture,
                     long& draws) {
        const int quads = static_cast<int>(fans.size() / 4);
        const auto start = std::chrono::steady_clock::now();
        BeginFrame();
        const long before = m_device->draws;
        std::shared_ptr<T2dEffect> effect = m_renderer->Get2dEffect();
        for (int i = 0; i < quads; ++i) {
            effect->SetTexture(texture);
            m_renderer->DrawVertices(6, TVertexSet(&fans[static_cast<size_t>(i) * 4], 4));
        }
        m_renderer->End2d();
        EndFrame();
        draws = m_device->draws - before;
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

    std::shared_ptr<TCountingGlDevice> m_device;
    TRenderer* m_renderer = nullptr;
    TGlFunctions m_gl;
    bool m_valid = false;
};

// count animated sprites under one root; sprite i starts its timeline (i mod 64) frame times late.
std::shared_ptr<TSprite> MakeSprites(const std::shared_ptr<TAnimatedTexture>& animation,
                                     const std::shared_ptr<TClock>& clock,
                                     const std::vector<TVec2>& positions) {
    auto root = TSprite::Create(0);
    std::vector<std::shared_ptr<TAnimatedSprite>> sprites(positions.size());
    for (int offset = 0; offset < kFrames; ++offset) {
        gNow += kFrameTime;
        for (size_t i = offset; i < positions.size(); i += kFrames) {
            auto sprite = TAnimatedSprite::Create(0);
            sprite->SetTexture(animation);
            sprite->SetAnimationClock(clock);
            sprite->GetDrawState() = TDrawState(
                TVec2(positions[i].x + kQuadSize / 2, positions[i].y + kQuadSize / 2), 1.0f, 1.0f, 0);
            sprite->PlayAnimation("main");
            sprites[i] = sprite;
        }
    }
    for (const auto& sprite : sprites)
        root->AddChild(sprite, true);
    return root;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = std::max(100, argc > 1 ? std::atoi(argv[1]) : 100);
    RegisterCurrentThread();
    TTimeSource::SetReader(&ReadNow);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sprite-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TPosixFileSystem::BindDefault();
    SetFolderRoots(folder.c_str(), (folder / "common").c_str(), (folder / "desktop/").c_str());

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window =
        SDL_CreateWindow("sprites", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    int status = 0;
    {
        TAssetManager manager;
        SpriteBench bench(window);
        WriteAnimation();
        std::shared_ptr<TAnimatedTexture> animation =
            bench.IsValid() ? TAnimatedTexture::Get("user:anims/bench.xml", true) : nullptr;
        if (!animation || animation->GetFrameCount() != kFrames || !animation->FindAnimation("main")) {
            std::fprintf(stderr, "no usable OpenGL device or animation\n");
            status = 1;
        } else {
            // The plain quads' texture: half-transparent pixels like the frames'.
            std::shared_ptr<TTexture> quadTexture =
                TSurfaceTexture::CreateEmpty(kQuadSize, kQuadSize, true, TTextureKind::kPlain, true, true);
            uint32_t* pixels = nullptr;
            int pitch = 0;
            if (quadTexture && quadTexture->Lock(pixels, pitch, TTexture::kLockWriteOnly)) {
                for (int y = 0; y < kQuadSize; ++y)
                    for (int x = 0; x < kQuadSize; ++x)
                        pixels[y * pitch + x] = 0x80000000u | static_cast<uint32_t>(x * 0x040000 + y * 4);
                quadTexture->Unlock();
            }
            std::shared_ptr<TClock> clock = TClock::Create();
            clock->Resume();
            std::printf("%d frames per case, %dx%d, alpha-blended %dx%d quads, seed %u; sprites play a "
                        "looping timeline of %d frames of one sheet at %d ms\n",
                        frames, kWidth, kHeight, kQuadSize, kQuadSize, kSeed, kFrames, kFrameTime);
            std::printf("%-8s %-9s %12s %12s %10s\n", "count", "case", "ms/frame", "draws/frame", "x quads");
            for (int count : {1000, 10000}) {
                const std::vector<TVec2> positions = MakePositions(count);
                const std::vector<T2dVertex> fans = MakeQuads(positions);
                std::shared_ptr<TSprite> root = MakeSprites(animation, clock, positions);
                // The two kinds of frame take turns, so that a change in the machine's load touches
                // both alike; the first round warms up.
                std::vector<double> quadTimes, spriteTimes;
                long quadDraws = 0, spriteDraws = 0;
                for (int round = 0; round <= frames; ++round) {
                    const double quadMs = bench.QuadFrame(fans, quadTexture, quadDraws);
                    const double spriteMs = bench.SpriteFrame(*root, spriteDraws);
                    if (round == 0) continue;
                    quadTimes.push_back(quadMs);
                    spriteTimes.push_back(spriteMs);
                }
                const double quads = Median(quadTimes);
                const double sprites = Median(spriteTimes);
                std::printf("%-8d %-9s %12.3f %12ld %10s\n", count, "quads", quads, quadDraws, "1.00");
                std::printf("%-8d %-9s %12.3f %12ld %10.2f\n", count, "sprites", sprites, spriteDraws,
                            quads > 0 ? sprites / quads : 0.0);
                std::fflush(stdout);
            }
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    TTimeSource::SetReader(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
