#include "core/particle/FRange.h"

#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr FRange::Create() {
    return std::make_shared<FRange>();
}

int FRange::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 0 ? argSizes[0] : 0;
}

bool FRange::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 2) return Reject("expects two values");
    const int n = stack.ArgSize(0);
    if (stack.ArgSize(1) != n || n > kMaxComputeSize) return Reject("expects values of one size");
    const float* a = stack.Arg(0);
    const float* b = stack.Arg(1);
    float result[kMaxComputeSize];
    for (int i = 0; i < n; ++i)
        result[i] = a[i] + TParticleRandom::UniformFloat() * (b[i] - a[i]);
    return stack.Push(result, n) || Reject("stack full");
}

} // namespace TS50
