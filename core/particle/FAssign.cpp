/*
 * Copies a value from the stack into the particle record. All checks come before the first write,
 * so a failing call leaves the record unchanged.
 */
#include "core/particle/FAssign.h"

#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr FAssign::Create() {
    return std::make_shared<FAssign>();
}

int FAssign::TargetIndex(const float* offset) {
    const int32_t at = ArgInt(offset);
    return at < 0 ? -1 : at;
}

bool FAssign::Evaluate(TParticleContext& context, TParticleStack& stack) {
    // The third argument must be present, but the number of floats written comes from the value's
    // own size.
    if (stack.ArgCount() != 3 || stack.ArgSize(1) < 1) return Reject("expects a value, an offset and a size");
    const int at = TargetIndex(stack.Arg(1));
    if (at < 0) return false; // a function member is read-only
    const int n = stack.ArgSize(0);
    // Added in 64 bits so that a large offset cannot overflow. Three floats at offset 6 need a
    // record of at least 9.
    if (static_cast<int64_t>(at) + n > context.recordFloats)
        return Reject("writes past the end of the record");
    const float* value = stack.Arg(0);
    for (int i = 0; i < n; ++i)
        context.Float(at + i) = value[i];
    return true;
}

} // namespace TS50
