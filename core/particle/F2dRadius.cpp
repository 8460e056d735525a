/*
 * Turns a radius into a 2D offset whose direction is drawn anew at each evaluation, so equal
 * arguments generally give different results.
 */
#include "core/particle/F2dRadius.h"

#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleStack.h"

#include <cmath>

namespace TS50 {

TParticleFunctionPtr F2dRadius::Create() {
    return std::make_shared<F2dRadius>();
}

int F2dRadius::ResultSize(int, const uint8_t*) const {
    return 2;
}

bool F2dRadius::Evaluate(TParticleContext&, TParticleStack& stack) {
    const int count = stack.ArgCount();
    if (count < 1 || count > 2 || stack.ArgSize(0) != 1) return Reject("expects a radius");
    if (count == 2 && stack.ArgSize(1) != 2) return Reject("second argument is not a 2D value");
    const float r = stack.Arg(0)[0];
    const float u = TParticleRandom::UniformFloat();
    // Scales the draw to a full turn in radians: 0.25 gives about 1.5708, so a radius of 2 ends up
    // at about (0, 2).
    const float angle = static_cast<float>(2.0 * u * 3.1415927410125732);
    const float result[2] = {r * std::cos(angle), r * std::sin(angle)};
    return stack.Push(result, 2) || Reject("stack full");
}

} // namespace TS50
