/*
 * Maps an angle to its cosine and sine, for one particle through the stack or for a batch of lanes
 * through rows. BatchSize accepts the same argument shape as Evaluate, and EvaluateBatch relies on
 * that and checks nothing itself.
 */
#include "core/particle/F2dRotation.h"

#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

#include <cmath>

namespace TS50 {

TParticleFunctionPtr F2dRotation::Create() {
    return std::make_shared<F2dRotation>();
}

int F2dRotation::ResultSize(int, const uint8_t*) const {
    return 2;
}

bool F2dRotation::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 1 || stack.ArgSize(0) != 1) return Reject("expects an angle");
    const float angle = stack.Arg(0)[0];
    // An angle of 0 gives (1, 0), and the angle grows from the first axis towards the second.
    const float result[2] = {std::cos(angle), std::sin(angle)};
    return stack.Push(result, 2) || Reject("stack full");
}

int F2dRotation::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    return argCount == 1 && argSizes[0] == 1 ? 2 : -1;
}

void F2dRotation::EvaluateBatch(const TParticleBatchCall& call) const {
    const float* a = call.Row(0, 0);
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
        const float angle = a[l];
        const float c = std::cos(angle), s = std::sin(angle);
        call.OutRow(0)[l] = c;
        call.OutRow(1)[l] = s;
    }
}

} // namespace TS50
