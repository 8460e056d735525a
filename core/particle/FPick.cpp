#include "core/particle/FPick.h"

#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleStack.h"

#include <cmath>

namespace TS50 {

TParticleFunctionPtr FPick::Create() {
    return std::make_shared<FPick>();
}

int FPick::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 0 ? argSizes[0] : 0;
}

bool FPick::Evaluate(TParticleContext&, TParticleStack& stack) {
    const int count = stack.ArgCount();
    if (count < 1) return Reject("has nothing to pick from");
    int j = static_cast<int>(std::floor(TParticleRandom::Real53() * count));
    if (j >= count) j = count - 1; // a draw just below 1 can round up to the count
    return stack.Push(stack.Arg(j), stack.ArgSize(j)) || Reject("stack full");
}

} // namespace TS50
