#include "core/particle/FNewIndex.h"

#include "core/particle/FIndex.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr FNewIndex::Create() {
    return std::make_shared<FNewIndex>();
}

int64_t FNewIndex::TargetIndex(float offset, float k) {
    if (ArgInt(&offset) < 0) return -1;
    return FIndex::RecordIndex(offset, FIndex::ComponentNumber(k));
}

bool FNewIndex::Evaluate(TParticleContext& context, TParticleStack& stack) {
    if (stack.ArgCount() != 3 || stack.ArgSize(0) != 1 || stack.ArgSize(1) != 1 || stack.ArgSize(2) != 1)
        return Reject("expects a member, a component number and a scalar");
    if (ArgInt(stack.Arg(0)) < 0) return false;
    const int64_t index = TargetIndex(stack.Arg(0)[0], stack.Arg(1)[0]);
    if (index < 0 || index >= context.recordFloats) return Reject("writes outside the record");
    const float value = stack.Arg(2)[0];
    context.Float(static_cast<int>(index)) = value;
    return stack.Push(&value, 1) || Reject("stack full");
}

} // namespace TS50
