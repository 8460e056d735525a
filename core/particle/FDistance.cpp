/*
 * Computes the straight-line distance between two points of equal size, as the square root of the
 * summed squared differences. Evaluate handles one particle on the stack; EvaluateBatch passes a
 * whole batch to DistanceLanes, which relies on BatchSize having checked the sizes.
 */
#include "core/particle/FDistance.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

#include <cmath>

namespace TS50 {

namespace {

// The lane loop, built for the machine's vector width.
TS_LANE_CLONES void DistanceLanes(const TParticleBatchCall& call) {
    const int n = call.sizes[0];
    // One running sum per lane, which must start at zero because each component adds to it.
    float sum[TParticleBatchCall::kLanes] = {};
    // Components form the outer loop and lanes the inner one, so that the inner loop walks along
    // contiguous rows and can be vectorised.
    for (int c = 0; c < n; ++c) {
        const float* a = call.Row(0, c);
        const float* b = call.Row(1, c);
        for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
            const float d = a[l] - b[l];
            sum[l] += d * d;
        }
    }
    // Written only after all components have been read, since the sums are kept in a local array.
    float* out = call.OutRow(0);
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
        out[l] = std::sqrt(sum[l]);
}

} // namespace

TParticleFunctionPtr FDistance::Create() {
    return std::make_shared<FDistance>();
}

int FDistance::ResultSize(int, const uint8_t*) const {
    return 1;
}

bool FDistance::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 2) return Reject("expects two points");
    const int n = stack.ArgSize(0);
    if (stack.ArgSize(1) != n || n > kMaxComputeSize) return Reject("expects points of one size");
    const float* a = stack.Arg(0);
    const float* b = stack.Arg(1);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    // The points (1, 2, 2) and (0, 0, 0) give a sum of 9 and a distance of 3.
    const float result = std::sqrt(sum);
    return stack.Push(&result, 1) || Reject("stack full");
}

int FDistance::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    // Same conditions as in Evaluate. The result is one float whatever the size of the points, and
    // -1 stands for arguments that do not fit.
    return argCount == 2 && argSizes[1] == argSizes[0] && argSizes[0] <= kMaxComputeSize ? 1 : -1;
}

void FDistance::EvaluateBatch(const TParticleBatchCall& call) const {
    DistanceLanes(call);
}

} // namespace TS50
