// Frame time of a particle effect updated and drawn on the OpenGL device, at about 1,000, 10,000
// and 100,000 live particles, beside the peer engine's particle system drawing the same effect
// (bench/sprite/particles/peer, see bench/README.md).
//
// The effect is bench_sprite_particles' sparks: emitted at a steady rate on a circle of radius 6,
// thrown up at random speeds, pulled down by gravity, sized at random, coloured along a three-colour
// ramp that fades to transparent, expired after 1.2 s. Each particle is an 8x8 sprite, alpha
// blended, at 800x600.
//
// A frame is one 12 ms update of the system, then a frame drawn through the renderer: clear, the
// particles, present, and glFinish (the frame is done only when the rasteriser is). Before the
// timed frames the system runs 150 updates (1.8 s) so that it is in its steady state. Prints, for
// each count, the live particles and the median milliseconds per frame with the 25th and 75th
// percentiles, and the median of the update alone and of the drawing alone.
//
// Usage: bench_sprite_particle_frames [frames, 100 unless given] [particle counts...]
#include "core/particle/TLuaParticleSystem.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleRenderer.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/system/TThread.h"
#include "platform/gl/TGlDevice.h"
#include "platform/gl/TGlFunctions.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace TS50;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kStepMs = 12;
constexpr double kLifeSeconds = 1.2;
constexpr int kSprite = 8;

str EffectScript(double rate, int capacity) {
    return str::Printf("pAge = Allocate(1)\n"
                       "SetUpGravity(240)\n"
                       "SetNumParticles(%d)\n"
                       "pPosition:Init(f2dRadius(6))\n"
                       "pVelocity:Init(fRange(Vec2(-70, -220), Vec2(70, -150)))\n"
                       "pScale:Init(fRange(Value(0.6), Value(1.2)))\n"
                       "pColor:Init(Color(1, 0.95, 0.4, 1))\n"
                       "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
                       "pAge:Anim(pAge + fAge())\n"
                       "pColor:Anim(fFade(pAge, Color(1, 0.95, 0.4, 1), 500, Color(1, 0.5, 0.1, 0.8), 700, "
                       "Color(0.7, 0.1, 0.1, 0)))\n"
                       "Anim(fExpire(fGreater(pAge, 1200)))\n"
                       "local rate = NewParticleGenerator()\n"
                       "function Update(seconds) CreateParticles(rate(%f, seconds * 1000)) end\n",
                       capacity, rate);
}

// A white dot with a soft edge; the peer makes the same texels.
std::shared_ptr<TTexture> MakeSprite() {
    std::shared_ptr<TTexture> texture =
        TSurfaceTexture::CreateEmpty(kSprite, kSprite, true, TTextureKind::kPlain, true, true);
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (texture && texture->Lock(pixels, pitch, TTexture::kLockWriteOnly)) {
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                const int dx = 2 * x - 7, dy = 2 * y - 7;
                const int alpha = std::max(0, 255 - (dx * dx + dy * dy) * 4);
                pixels[y * pitch + x] = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu;
            }
        texture->Unlock();
    }
    return texture;
}

struct TSummary {
    double median = 0, low = 0, high = 0;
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

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int frames = 100;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (i == 1)
            frames = std::max(1, std::atoi(argv[i]));
        else if (std::atoi(argv[i]) > 0)
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) counts = {1000, 10000, 100000};
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("particles", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    RegisterCurrentThread();
    {
        auto device = std::make_shared<TGlDevice>(window);
        TGlFunctions gl;
        const char* missing = nullptr;
        if (!device->IsValid() || !gl.Load(&missing) || !TDxTextureData::ChooseFormats(*device)) {
            std::fprintf(stderr, "no usable OpenGL device\n");
            return 1;
        }
        TRenderer* renderer = TRenderer::GetInstance();
        renderer->GetImpl().SetDevice(device);
        renderer->GetImpl().SetScreenSize(kWidth, kHeight);
        renderer->SetOption("width", "800");
        renderer->SetOption("height", "600");
        renderer->SetOption("initcache", "1");
        renderer->SetOption("fps", "0");
        renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
        renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        const uint32_t key[4] = {1, 2, 3, 4};
        TParticleRandom::SetFixedSeed(key);
        const std::shared_ptr<TTexture> sprite = MakeSprite();

        std::printf("%d frames per count, %dx%d, %dx%d sprite, %u ms updates\n", frames, kWidth, kHeight,
                    kSprite, kSprite, kStepMs);
        std::printf("%-9s %8s %10s %21s %10s %10s\n", "particles", "live", "ms/frame", "(25%..75%)", "update",
                    "draw");
        for (int target : counts) {
            const double rate = target / kLifeSeconds;
            const int capacity = target + target / 10 + 64;
            TLuaParticleSystem system;
            if (!system.Init(EffectScript(rate, capacity))) return 1;
            system.GetRenderer().SetTexture(sprite);
            for (int i = 0; i < 150; ++i)
                system.Update(kStepMs);
            std::vector<double> total, updates, draws;
            long live = 0;
            // The first frame warms up.
            for (int frame = 0; frame <= frames; ++frame) {
                const auto start = std::chrono::steady_clock::now();
                system.Update(kStepMs);
                const double updated = Since(start);
                renderer->BeginDraw();
                device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF101018u, 1.0f, 0);
                renderer->Begin2d();
                system.Render(TVec3(kWidth / 2.0f, kHeight - 100.0f, 0));
                renderer->End2d();
                renderer->EndDraw();
                device->Present();
                gl.Finish();
                const double ms = Since(start);
                if (frame == 0) continue;
                total.push_back(ms);
                updates.push_back(updated);
                draws.push_back(ms - updated);
                live += system.GetCollection().GetLiveCount();
            }
            const TSummary t = Summarise(total);
            char spread[32];
            std::snprintf(spread, sizeof(spread), "(%.3f..%.3f)", t.low, t.high);
            std::printf("%-9d %8ld %10.3f %21s %10.3f %10.3f\n", target, live / frames, t.median, spread,
                        Summarise(updates).median, Summarise(draws).median);
            std::fflush(stdout);
        }
        TParticleRandom::SetFixedSeed(nullptr);
        TRenderer::DestroyInstance();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
