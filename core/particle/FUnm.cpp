#include "core/particle/FUnm.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

// The lane loop, built for the machine's vector width.
TS_LANE_CLONES void UnmLanes(const TParticleBatchCall& call) {
    for (int c = 0; c < call.sizes[0]; ++c) {
        const float* a = call.Row(0, c);
        float* out = call.OutRow(c);
        for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
            out[l] = -a[l];
    }
}

} // namespace

TParticleFunctionPtr FUnm::Create() {
    return std::make_shared<FUnm>();
}

int FUnm::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 0 ? argSizes[0] : 0;
}

bool FUnm::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 1) return Reject("expects one value");
    const int n = stack.ArgSize(0);
    if (n > kMaxComputeSize) return Reject("negates a value wider than 4 floats");
    const float* a = stack.Arg(0);
    float result[kMaxComputeSize];
    for (int i = 0; i < n; ++i)
        result[i] = -a[i];
    return stack.Push(result, n) || Reject("stack full");
}

int FUnm::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    if (argCount != 1 || argSizes[0] > kMaxComputeSize) return -1;
    return argSizes[0];
}

void FUnm::EvaluateBatch(const TParticleBatchCall& call) const {
    UnmLanes(call);
}

} // namespace TS50
