/*
 * Divides each component of a value by one scalar, so the result is as wide as the first argument.
 * Evaluate works on the stack for one particle, while EvaluateBatch runs DivLanes over rows and
 * leaves the shape checks to BatchSize.
 */
#include "core/particle/FDiv.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

// The lane loop, built for the machine's vector width.
TS_LANE_CLONES void DivLanes(const TParticleBatchCall& call) {
    // Each lane has a single divisor that is read again for every component, so an output row must
    // not overwrite this row while components remain.
    const float* s = call.Row(1, 0);
    for (int c = 0; c < call.sizes[0]; ++c) {
        const float* a = call.Row(0, c);
        float* out = call.OutRow(c);
        for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
            out[l] = a[l] / s[l];
    }
}

} // namespace

TParticleFunctionPtr FDiv::Create() {
    return std::make_shared<FDiv>();
}

int FDiv::ResultSize(int argCount, const uint8_t* argSizes) const {
    // The count is tested first because there is no first size to read when there are no
    // arguments.
    return argCount > 0 ? argSizes[0] : 0;
}

bool FDiv::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 2) return Reject("expects two values");
    if (stack.ArgSize(1) != 1) return Reject("divides by a value that is not a scalar");
    const int n = stack.ArgSize(0);
    // Keeps the loop below within the local result array, which has kMaxComputeSize floats.
    if (n > kMaxComputeSize) return Reject("divides a value wider than 4 floats");
    const float* a = stack.Arg(0);
    const float s = stack.Arg(1)[0];
    float result[kMaxComputeSize];
    // A divisor of 0 is not refused: with IEEE floats a nonzero component becomes infinite and 0
    // becomes NaN.
    for (int i = 0; i < n; ++i)
        result[i] = a[i] / s;
    return stack.Push(result, n) || Reject("stack full");
}

int FDiv::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    if (argCount != 2 || argSizes[1] != 1 || argSizes[0] > kMaxComputeSize) return -1;
    return argSizes[0];
}

void FDiv::EvaluateBatch(const TParticleBatchCall& call) const {
    DivLanes(call);
}

} // namespace TS50
