/*
 * Yields the elapsed time of the pass as one float, taken from the particle context in a single
 * evaluation and from the call itself in a batch.
 */
#include "core/particle/FAge.h"

#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr FAge::Create() {
    return std::make_shared<FAge>();
}

int FAge::ResultSize(int, const uint8_t*) const {
    return 1;
}

bool FAge::Evaluate(TParticleContext& context, TParticleStack& stack) {
    if (stack.ArgCount() != 0) return Reject("takes no arguments");
    // The stack holds floats, which represent every whole number exactly only up to 16777216.
    const float result = static_cast<float>(context.elapsedMs);
    return stack.Push(&result, 1) || Reject("stack full");
}

int FAge::BatchSize(int argCount, const uint8_t*, const float* const*) const {
    return argCount == 0 ? 1 : -1;
}

void FAge::EvaluateBatch(const TParticleBatchCall& call) const {
    float* out = call.OutRow(0);
    // The time belongs to the call and not to a lane, so all lanes get the same value.
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
        out[l] = call.elapsedMs;
}

} // namespace TS50
