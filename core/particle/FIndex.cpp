#include "core/particle/FIndex.h"

#include "core/particle/TFailure.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

#include <cmath>

namespace TS50 {

TParticleFunctionPtr FIndex::Create() {
    return std::make_shared<FIndex>();
}

int64_t FIndex::ComponentNumber(float k) {
    const double whole = std::trunc(static_cast<double>(k));
    if (whole != whole) return 0;
    if (whole <= -9.2e18) return INT64_MIN / 2;
    if (whole >= 9.2e18) return INT64_MAX / 2;
    return static_cast<int64_t>(whole);
}

int64_t FIndex::RecordIndex(float offset, int64_t k) {
    return static_cast<int64_t>(static_cast<uint8_t>(ArgInt(&offset))) + k - 1;
}

bool FIndex::Evaluate(TParticleContext& context, TParticleStack& stack) {
    if (stack.ArgCount() != 2 || stack.ArgSize(0) != 1 || stack.ArgSize(1) != 1)
        return Reject("expects a member and a component number");
    const float offset = stack.Arg(0)[0];
    const int64_t k = ComponentNumber(stack.Arg(1)[0]);
    const int32_t member = ArgInt(&offset);
    if (member < 0) {
        TParticleFunction* function = stack.Member(static_cast<int>(-static_cast<int64_t>(member) - 1));
        if (!function) return Reject("indexes a member function that does not exist");
        const uint64_t j = static_cast<uint64_t>(k - 1);
        if (j >= static_cast<uint64_t>(function->ResultSize(0, nullptr))) {
            TS_PARTICLE_FAILURE(str::Printf("Out of range parameter index [%lld] when indexing %s",
                                            static_cast<long long>(k), function->GetName().CStr()));
            return false;
        }
        // The function pushes its value where the arguments were; one float of it stays.
        const int base = stack.Top();
        stack.Settle();
        stack.ClearArguments();
        float component = 0.0f;
        if (function->Evaluate(context, stack) && stack.Depth() > base &&
            j < static_cast<uint64_t>(stack.ValueSize(base)))
            component = stack.Value(base)[j];
        stack.DropTo(base);
        return stack.Push(&component, 1) || Reject("stack full");
    }
    const int64_t index = RecordIndex(offset, k);
    if (static_cast<uint64_t>(index) >= static_cast<uint64_t>(context.recordFloats)) {
        TS_PARTICLE_FAILURE(str::Printf("Out of range parameter index [%lld]", static_cast<long long>(k)));
        return false;
    }
    return stack.Push(&context.Float(static_cast<int>(index)), 1) || Reject("stack full");
}

} // namespace TS50
