/*
 * Pushes the stored position onto the particle stack as two floats, matching the fixed ResultSize;
 * a failed push is reported through Reject.
 */
#include "game/fx/TEmitterLocus.h"

#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr TEmitterLocus::Create() {
    return std::make_shared<TEmitterLocus>();
}

int TEmitterLocus::ResultSize(int, const uint8_t*) const {
    return 2;
}

bool TEmitterLocus::Evaluate(TParticleContext&, TParticleStack& stack) {
    const float value[2] = {m_value.x, m_value.y};
    return stack.Push(value, 2) || Reject("stack full");
}

} // namespace TS50
