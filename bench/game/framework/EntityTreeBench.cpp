// Prints what one frame of a 10,000-entity tree costs at the fixed step: the root's steps
// (remembering positions, the per-step updates, timed messages) and the interpolated draw pass;
// and what adding 20,000 children at one layer to one parent costs, as a map of that many objects
// does.
// The entities stand in for pictures: they move every step, remember their world position and
// blend it when drawn, but send nothing to a renderer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/framework/KGameLogic.h"
#include "game/framework/StepInterpolation.h"

using namespace TS50;
using Clock = std::chrono::steady_clock;

namespace {

double g_sink = 0;

// Moves a little every step and draws itself where the blend between steps puts it.
class Mover : public KEntityInput {
public:
    explicit Mover(int index) : m_velocity(static_cast<float>(index % 7) - 3.0f) {}

    void OnUpdate(int32_t) override {
        TVec2 position = GetPosition();
        position.x += m_velocity;
        if (position.x < 0 || position.x > 1024) m_velocity = -m_velocity;
        SetPosition(position);
    }
    void SavePrevPosition() override {
        m_previous = GetWorldPosition();
        KEntityInput::SavePrevPosition();
    }
    void DrawSelf(float t) override {
        const TVec2 at = InterpolateStepPosition(m_previous, GetWorldPosition(), t);
        g_sink += at.x + at.y;
    }

private:
    float m_velocity;
    TVec2 m_previous;
};

constexpr int kGroups = 100;
constexpr int kPerGroup = 99; // 100 groups + 9,900 movers = 10,000 entities
constexpr int kFrames = 300;
constexpr int kRuns = 7;

std::shared_ptr<KGameLogic> BuildTree() {
    auto root = KGameLogic::GetInstance();
    int ticks = 0;
    for (int g = 0; g < kGroups; ++g) {
        auto group = std::make_shared<KEntityInput>();
        group->SetPosition(TVec2(static_cast<float>(g % 10) * 100, static_cast<float>(g / 10) * 70));
        root->AddChild(group, g % 4);
        for (int i = 0; i < kPerGroup; ++i) {
            auto mover = std::make_shared<Mover>(i);
            mover->SetPosition(TVec2(static_cast<float>(i), static_cast<float>(i % 60)));
            // Every tenth entity also keeps a repeating timed message, as blinking things do.
            if (i % 10 == 0)
                mover->AddMessage(
                    -1, "", [&ticks] { ++ticks; }, 100);
            group->AddChild(mover, i % 3);
        }
    }
    return root;
}

struct Figures {
    double update = 1e30, draw = 1e30;
};

Figures Measure(KGameLogic& root, int frameMilliseconds) {
    Figures best;
    for (int run = 0; run < kRuns; ++run) {
        double update = 0, draw = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            auto start = Clock::now();
            root.Update(frameMilliseconds);
            auto middle = Clock::now();
            root.Draw(root.GetInterpolation());
            auto end = Clock::now();
            update += std::chrono::duration<double, std::milli>(middle - start).count();
            draw += std::chrono::duration<double, std::milli>(end - middle).count();
        }
        best.update = std::min(best.update, update / kFrames);
        best.draw = std::min(best.draw, draw / kFrames);
    }
    return best;
}

// Milliseconds to add n new children at one layer to a fresh parent, best of kRuns.
double AddChildren(int n) {
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        auto parent = std::make_shared<KEntityDisplay>();
        std::vector<std::shared_ptr<KEntityDisplay>> children;
        for (int i = 0; i < n; ++i)
            children.push_back(std::make_shared<KEntityDisplay>());
        const auto start = Clock::now();
        for (const auto& child : children)
            parent->AddChild(child, 0);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    auto root = BuildTree();
    std::printf("entity tree: %d entities, fixed step %d ms, best of %d runs of %d frames\n",
                kGroups * (kPerGroup + 1), KGameLogic::kStep, kRuns, kFrames);
    // 16 ms frames run one step each; 33 ms frames run two and blend the rest.
    for (int frame : {16, 33}) {
        const Figures f = Measure(*root, frame);
        std::printf("  %2d ms frames: %.3f ms per frame (steps %.3f ms, draw %.3f ms)\n", frame,
                    f.update + f.draw, f.update, f.draw);
    }
    for (int n : {5000, 20000})
        std::printf("  adding %d children at one layer: %.3f ms\n", n, AddChildren(n));
    benchmark::DoNotOptimize(g_sink);
    root.reset();
    KGameLogic::ClearInstances();
    return 0;
}
