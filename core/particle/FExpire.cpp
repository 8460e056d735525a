/*
 * Ends a particle when a scalar is not 0 and also gives the outcome as 1 or 0. A single evaluation
 * clears the keep-alive flag in the context, while a batch clears the keep-alive mask of each lane
 * concerned.
 */
#include "core/particle/FExpire.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

// The lane loop, built for the machine's vector width.
TS_LANE_CLONES void ExpireLanes(const TParticleBatchCall& call) {
    const float* a = call.Row(0, 0);
    float* out = call.OutRow(0);
    uint32_t* keepAlive = call.keepAlive;
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
        // Negative zero compares equal to 0 and keeps the particle, while a NaN compares unequal
        // and ends it.
        const bool expire = a[l] != 0.0f;
        // ANDing with all ones leaves a lane's mask as it was and ANDing with 0 clears it, so a
        // lane that has already ended is not revived.
        keepAlive[l] &= expire ? 0u : ~0u;
        out[l] = expire ? 1.0f : 0.0f;
    }
}

} // namespace

TParticleFunctionPtr FExpire::Create() {
    return std::make_shared<FExpire>();
}

int FExpire::ResultSize(int, const uint8_t*) const {
    return 1;
}

bool FExpire::Evaluate(TParticleContext& context, TParticleStack& stack) {
    if (stack.ArgCount() != 1 || stack.ArgSize(0) != 1) return Reject("expects one scalar");
    float result = 0.0f;
    if (stack.Arg(0)[0] != 0.0f) {
        // The flag is only ever cleared here; an argument of 0 leaves it untouched, so an earlier
        // expiry stands.
        context.keepAlive = 0;
        result = 1.0f;
    }
    return stack.Push(&result, 1) || Reject("stack full");
}

int FExpire::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    return argCount == 1 && argSizes[0] == 1 ? 1 : -1;
}

void FExpire::EvaluateBatch(const TParticleBatchCall& call) const {
    ExpireLanes(call);
}

} // namespace TS50
