// Particles updated and drawn per millisecond by a particle system running a typical effect: sparks
// emitted at a steady rate (random position, velocity and size), pulled down by gravity, moved,
// aged, coloured along a three-colour ramp and expired after 1.2 s. The rate keeps about 1,000,
// 10,000 and 100,000 particles alive.
//
// Beside it, the same effect hand-written in C++ the way a native particle engine would keep it
// (an array of particle structs, dead ones swapped out), drawing its random numbers from the same
// kind of generator. The goal: the particle system's update costs at most twice the native one.
//
// Updates are 12 ms steps in the steady state. Drawing builds the quads and hands them to the
// renderer over the null device, so that the figure is the engine's own work, not a GPU's.
// Figures are the best of several runs of thread CPU time, so that other load does not show.
// Usage: bench_sprite_particles [runs, at least 3]
#include "core/base/TMersenneTwister.h"
#include "core/base/TRect.h"
#include "core/particle/TLuaParticleSystem.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleRenderer.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/system/TThread.h"
#include "platform/record/TNullDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace TS50;

namespace {

constexpr uint32_t kStepMs = 12;
constexpr float kLifeMs = 1200.0f;

double ThreadMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The effect, with its rate per second and its number of records.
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

// The same effect in plain C++.
class NativeSparks {
public:
    NativeSparks(double rate, int capacity) : m_rate(rate) { m_particles.reserve(capacity); }

    void Update(uint32_t ms) {
        const float seconds = static_cast<float>(ms) / 1000.0f;
        // The rate counter of the Lua library.
        m_accumulator += ms;
        const double due = std::floor(m_accumulator / 1000 * m_rate);
        m_accumulator -= std::floor(due * 1000 / m_rate);
        for (int i = 0; i < static_cast<int>(due); ++i)
            Emit();
        const float gravity = 240.0f * seconds;
        for (size_t i = 0; i < m_particles.size();) {
            Particle& p = m_particles[i];
            p.vy += gravity;
            p.x += p.vx * seconds;
            p.y += p.vy * seconds;
            p.age += static_cast<float>(ms);
            Ramp(p);
            if (p.age > kLifeMs) {
                p = m_particles.back();
                m_particles.pop_back();
            } else {
                ++i;
            }
        }
    }

    size_t GetCount() const { return m_particles.size(); }

private:
    struct Particle {
        float x, y, upX, upY, scale, r, g, b, a, frame, vx, vy, age;
    };

    float Uniform() { return static_cast<float>(m_random.Next() * 2.3283063671497593e-10); }

    void Emit() {
        if (m_particles.size() == m_particles.capacity()) return;
        Particle p{0, 0, 0, -1, 1, 1, 0.95f, 0.4f, 1, 0, 0, 0, 0};
        const float angle = static_cast<float>(2.0 * Uniform() * 3.1415927410125732);
        p.x = 6 * std::cos(angle);
        p.y = 6 * std::sin(angle);
        p.vx = -70 + Uniform() * 140;
        p.vy = -220 + Uniform() * 70;
        p.scale = 0.6f + Uniform() * 0.6f;
        m_particles.push_back(p);
    }

    static void Ramp(Particle& p) {
        static const float kColours[3][4] = {
            {1, 0.95f, 0.4f, 1}, {1, 0.5f, 0.1f, 0.8f}, {0.7f, 0.1f, 0.1f, 0}};
        static const float kDurations[2] = {500, 700};
        float t = std::max(p.age, 0.0f);
        int k = 0;
        while (k < 2 && !(kDurations[k] > t)) {
            t -= kDurations[k];
            ++k;
        }
        float* colour = &p.r;
        if (k == 2) {
            for (int j = 0; j < 4; ++j)
                colour[j] = kColours[2][j];
            return;
        }
        const float ratio = t / kDurations[k];
        for (int j = 0; j < 4; ++j)
            colour[j] = kColours[k][j] + ratio * (kColours[k + 1][j] - kColours[k][j]);
    }

    double m_rate;
    double m_accumulator = 0;
    std::vector<Particle> m_particles;
    TMersenneTwister m_random;
};

// Runs `work` repeatedly for about `budget` ms of thread time; answers the best ms per call.
template <class Work> double BestMilliseconds(int runs, double budget, Work work) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        int calls = 0;
        const double start = ThreadMilliseconds();
        double elapsed = 0;
        while (elapsed < budget / runs || calls < 3) {
            work();
            ++calls;
            elapsed = ThreadMilliseconds() - start;
        }
        best = std::min(best, elapsed / calls);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = std::max(3, argc > 1 ? std::atoi(argv[1]) : 7);
    RegisterCurrentThread();
    auto device = std::make_shared<TNullDevice>(1024, 768);
    if (!TDxTextureData::ChooseFormats(*device)) return 1;
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->GetImpl().SetDevice(device);
    renderer->GetImpl().SetScreenSize(1024, 768);
    renderer->SetOption("width", "1024");
    renderer->SetOption("height", "768");
    renderer->SetOption("initcache", "1");
    renderer->SetViewport(TRect(0, 0, 1024, 768));
    renderer->PushClipRect(TRect(0, 0, 1024, 768));
    const uint32_t key[4] = {1, 2, 3, 4};
    TParticleRandom::SetFixedSeed(key);

    std::printf("%9s %8s | %14s %14s %7s | %12s\n", "particles", "live", "system upd/ms", "native upd/ms",
                "ratio", "drawn/ms");
    for (int target : {1000, 10000, 100000}) {
        const double rate = target / (kLifeMs / 1000.0);
        const int capacity = target + target / 10 + 64;
        TLuaParticleSystem system;
        if (!system.Init(EffectScript(rate, capacity))) return 1;
        system.GetRenderer().SetTexture(TTexture::CreateEmpty(16, 16, true, TTextureKind::kPlain));
        NativeSparks native(rate, capacity);
        // Into the steady state: everything made in the first 1.5 s has come and gone.
        for (int i = 0; i < 150; ++i) {
            system.Update(kStepMs);
            native.Update(kStepMs);
        }
        const double live = system.GetCollection().GetLiveCount();
        const double nativeLive = static_cast<double>(native.GetCount());
        const double budget = 400.0;
        const double systemMs = BestMilliseconds(runs, budget, [&] { system.Update(kStepMs); });
        const double nativeMs = BestMilliseconds(runs, budget, [&] { native.Update(kStepMs); });
        const double drawMs = BestMilliseconds(runs, budget, [&] {
            renderer->BeginDraw();
            renderer->Begin2d();
            system.Render(TVec3(512, 600, 0));
            renderer->End2d();
            renderer->EndDraw();
        });
        const double systemRate = live / systemMs, nativeRate = nativeLive / nativeMs;
        std::printf("%9d %8.0f | %14.0f %14.0f %7.2f | %12.0f\n", target, live, systemRate, nativeRate,
                    nativeRate / systemRate, live / drawMs);
    }
    TParticleRandom::SetFixedSeed(nullptr);
    TRenderer::DestroyInstance();
    return 0;
}
