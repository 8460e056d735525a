#pragma once

#include "core/particle/TParticleFunction.h"

#include <cstdint>
#include <vector>

namespace TS50 {

// One step of a particle program: a function and how many values it takes from the stack. The
// declared sizes of those values were needed only to ask the function its own size while the
// program was compiled; they stay for the batch form, which checks them against the stack.
class TParticleEntry {
public:
    TParticleFunctionPtr function;
    std::vector<uint8_t> argSizes;
    uint8_t argCount = 0;
    // The stack held fewer values than the entry takes, and that was reported.
    mutable bool reportedShortStack = false;
};

} // namespace TS50
