/*
 * Pushes the stored direction onto the particle stack as two floats, matching the fixed
 * ResultSize; a failed push is reported through Reject.
 */
#include "game/fx/TEmitterUp.h"

#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr TEmitterUp::Create() {
    return std::make_shared<TEmitterUp>();
}

int TEmitterUp::ResultSize(int, const uint8_t*) const {
    return 2;
}

bool TEmitterUp::Evaluate(TParticleContext&, TParticleStack& stack) {
    const float value[2] = {m_value.x, m_value.y};
    return stack.Push(value, 2) || Reject("stack full");
}

} // namespace TS50
