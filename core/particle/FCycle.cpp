/*
 * Interpolates between two end points by the fraction that the derived class's Ratio returns. The
 * step counter lives in the instance, so all evaluations of one instance advance the same
 * sequence.
 */
#include "core/particle/FCycle.h"

#include "core/particle/TParticleStack.h"

namespace TS50 {

const void* FCycle::ClassId() {
    return reinterpret_cast<const void*>(&FCycle::ClassId);
}

bool FCycle::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 3) return Reject("expects two end points and a step count");
    const int m = stack.ArgSize(0);
    if (m < 1 || stack.ArgSize(1) != m || stack.ArgSize(2) != 1)
        return Reject("expects end points of one size");
    const float a = stack.Arg(0)[0];
    const float b = stack.Arg(1)[0];
    const float count = stack.Arg(2)[0];
    const float result = a + Ratio(m_step, count) * (b - a);
    // With N of 3 the counter runs 0, 1, 2, 0; with N of 1 or less it stays at 0. It moves on
    // before the push, so a full stack still uses up the step.
    m_step = static_cast<double>(m_step) + 1.0 >= count ? 0 : m_step + 1;
    return stack.Push(&result, 1) || Reject("stack full");
}

} // namespace TS50
