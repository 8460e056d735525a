#include "core/particle/FTimeScale.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

// The lane loop, built for the machine's vector width.
TS_LANE_CLONES void TimeScaleLanes(const TParticleBatchCall& call) {
    const float ms = call.elapsedMs;
    for (int c = 0; c < call.sizes[0]; ++c) {
        const float* a = call.Row(0, c);
        float* out = call.OutRow(c);
        for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
            out[l] = a[l] * ms / 1000.0f;
    }
}

} // namespace

TParticleFunctionPtr FTimeScale::Create() {
    return std::make_shared<FTimeScale>();
}

int FTimeScale::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 0 ? argSizes[0] : 0;
}

bool FTimeScale::Evaluate(TParticleContext& context, TParticleStack& stack) {
    if (stack.ArgCount() != 1) return Reject("expects one value");
    const int n = stack.ArgSize(0);
    if (n > kMaxComputeSize) return Reject("scales a value wider than 4 floats");
    const float ms = static_cast<float>(context.elapsedMs);
    const float* a = stack.Arg(0);
    float result[kMaxComputeSize];
    for (int i = 0; i < n; ++i)
        result[i] = a[i] * ms / 1000.0f;
    return stack.Push(result, n) || Reject("stack full");
}

int FTimeScale::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    if (argCount != 1 || argSizes[0] > kMaxComputeSize) return -1;
    return argSizes[0];
}

void FTimeScale::EvaluateBatch(const TParticleBatchCall& call) const {
    TimeScaleLanes(call);
}

} // namespace TS50
