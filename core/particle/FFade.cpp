#include "core/particle/FFade.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

#include <algorithm>

namespace TS50 {

namespace {

// Whether (t, v0, d1, v1, ..., dk, vk) has an even count, scalar t and durations and values of one
// size of at most 4 floats.
bool FitsFade(int count, const uint8_t* sizes) {
    if (count < 2 || count % 2 != 0 || sizes[0] != 1) return false;
    const int m = sizes[1];
    if (m > TParticleFunction::kMaxComputeSize) return false;
    for (int i = 2; i < count; i += 2)
        if (sizes[i] != 1 || sizes[i + 1] != m) return false;
    return true;
}

// The fade of one particle: `arg(i)` gives argument i's floats. Writes m floats to `out`.
template <class Arg> void Fade(int count, int m, Arg arg, float* out) {
    float t = std::max(arg(0)[0], 0.0f);
    int i = 1;
    float d = 0.0f;
    if (count > 2) {
        for (;;) {
            d = arg(i + 1)[0];
            if (d > t) break;
            t = t - d;
            i += 2;
            if (i + 1 >= count) break;
        }
    }
    const float* from = arg(i);
    if (i >= count - 2) {
        for (int j = 0; j < m; ++j)
            out[j] = from[j];
        return;
    }
    const float* to = arg(i + 2);
    const float ratio = t / d;
    for (int j = 0; j < m; ++j)
        out[j] = from[j] + ratio * (to[j] - from[j]);
}

// The fade of a batch whose durations and values the program fixes (the usual case), for M
// components and S segments: the same steps as Fade, taken by every lane in one branch-free pass,
// built for the machine's vector width.
template <int M, int S> TS_LANE_CLONES_TEMPLATE void FadeFixed(const TParticleBatchCall& call) {
    float duration[S];
    float value[S + 1][M];
    float change[S][M];
    for (int k = 0; k <= S; ++k)
        for (int j = 0; j < M; ++j)
            value[k][j] = call.constants[1 + 2 * k][j];
    for (int k = 0; k < S; ++k) {
        duration[k] = call.constants[2 + 2 * k][0];
        for (int j = 0; j < M; ++j)
            change[k][j] = value[k + 1][j] - value[k][j];
    }
    const float* time = call.Row(0, 0);
    float* out[M];
    for (int j = 0; j < M; ++j)
        out[j] = call.OutRow(j);
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
        float t = std::max(time[l], 0.0f);
        // Past the last duration the last value holds.
        float result[M];
        for (int j = 0; j < M; ++j)
            result[j] = value[S][j];
        bool walking = true;
#pragma GCC unroll 8
        for (int k = 0; k < S; ++k) {
            // Inside segment k the value moves from value k towards value k + 1.
            const bool inside = walking & (duration[k] > t);
            const float ratio = t / duration[k];
            for (int j = 0; j < M; ++j)
                result[j] = inside ? value[k][j] + ratio * change[k][j] : result[j];
            const bool passed = walking & !(duration[k] > t);
            t = passed ? t - duration[k] : t;
            walking = passed;
        }
        for (int j = 0; j < M; ++j)
            out[j][l] = result[j];
    }
}

template <int M> bool FadeFixedSegments(const TParticleBatchCall& call) {
    switch ((call.argCount - 2) / 2) {
    case 0:
        FadeFixed<M, 0>(call);
        return true;
    case 1:
        FadeFixed<M, 1>(call);
        return true;
    case 2:
        FadeFixed<M, 2>(call);
        return true;
    case 3:
        FadeFixed<M, 3>(call);
        return true;
    case 4:
        FadeFixed<M, 4>(call);
        return true;
    default:
        return false;
    }
}

} // namespace

TParticleFunctionPtr FFade::Create() {
    return std::make_shared<FFade>();
}

int FFade::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 1 ? argSizes[1] : 0;
}

bool FFade::Evaluate(TParticleContext&, TParticleStack& stack) {
    const int count = stack.ArgCount();
    uint8_t sizes[TParticleStack::kMaxValues];
    for (int i = 0; i < count; ++i)
        sizes[i] = static_cast<uint8_t>(stack.ArgSize(i));
    if (!FitsFade(count, sizes)) return Reject("expects a time, then values and durations of one size");
    const int m = sizes[1];
    float result[kMaxComputeSize];
    Fade(
        count, m, [&stack](int i) { return stack.Arg(i); }, result);
    return stack.Push(result, m) || Reject("stack full");
}

int FFade::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    return FitsFade(argCount, argSizes) ? argSizes[1] : -1;
}

void FFade::EvaluateBatch(const TParticleBatchCall& call) const {
    const int m = call.sizes[1];
    bool fixed = true;
    for (int i = 1; i < call.argCount; ++i)
        fixed = fixed && call.constants[i];
    // Durations and values fixed by the program (the usual case): only the time varies.
    if (fixed) {
        if (m == 1 && FadeFixedSegments<1>(call)) return;
        if (m == 2 && FadeFixedSegments<2>(call)) return;
        if (m == 3 && FadeFixedSegments<3>(call)) return;
        if (m == 4 && FadeFixedSegments<4>(call)) return;
    }
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
        // One lane's arguments, gathered from the rows.
        float lane[TParticleStack::kMaxValues][kMaxComputeSize];
        float result[kMaxComputeSize];
        Fade(
            call.argCount, m,
            [&](int i) {
                for (int c = 0; c < call.sizes[i]; ++c)
                    lane[i][c] = call.Row(i, c)[l];
                return static_cast<const float*>(lane[i]);
            },
            result);
        for (int j = 0; j < m; ++j)
            call.OutRow(j)[l] = result[j];
    }
}

} // namespace TS50
