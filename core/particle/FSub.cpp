#include "core/particle/FSub.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

// The lane loop, built for the machine's vector width.
TS_LANE_CLONES void SubLanes(const TParticleBatchCall& call) {
    for (int c = 0; c < call.sizes[0]; ++c) {
        const float* a = call.Row(0, c);
        const float* b = call.Row(1, c);
        float* out = call.OutRow(c);
        for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
            out[l] = a[l] - b[l];
    }
}

} // namespace

TParticleFunctionPtr FSub::Create() {
    return std::make_shared<FSub>();
}

int FSub::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 0 ? argSizes[0] : 0;
}

bool FSub::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 2) return Reject("expects two values");
    const int n = stack.ArgSize(0);
    if (stack.ArgSize(1) != n) return Reject("subtracts values of different sizes");
    if (n > kMaxComputeSize) return Reject("subtracts values wider than 4 floats");
    const float* a = stack.Arg(0);
    const float* b = stack.Arg(1);
    float result[kMaxComputeSize];
    for (int i = 0; i < n; ++i)
        result[i] = a[i] - b[i];
    return stack.Push(result, n) || Reject("stack full");
}

int FSub::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    if (argCount != 2 || argSizes[1] != argSizes[0] || argSizes[0] > kMaxComputeSize) return -1;
    return argSizes[0];
}

void FSub::EvaluateBatch(const TParticleBatchCall& call) const {
    SubLanes(call);
}

} // namespace TS50
