#include "core/particle/FLt.h"

#include "core/particle/LaneClones.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

// The lane loop, built for the machine's vector width.
TS_LANE_CLONES void LtLanes(const TParticleBatchCall& call) {
    const float* a = call.Row(0, 0);
    const float* b = call.Row(1, 0);
    float* out = call.OutRow(0);
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
        out[l] = a[l] < b[l] ? 1.0f : 0.0f;
}

} // namespace

TParticleFunctionPtr FLt::Create() {
    return std::make_shared<FLt>();
}

int FLt::ResultSize(int, const uint8_t*) const {
    return 1;
}

bool FLt::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 2 || stack.ArgSize(0) != 1 || stack.ArgSize(1) != 1)
        return Reject("compares two scalars");
    const float result = stack.Arg(0)[0] < stack.Arg(1)[0] ? 1.0f : 0.0f;
    return stack.Push(&result, 1) || Reject("stack full");
}

int FLt::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    return argCount == 2 && argSizes[0] == 1 && argSizes[1] == 1 ? 1 : -1;
}

void FLt::EvaluateBatch(const TParticleBatchCall& call) const {
    LtLanes(call);
}

} // namespace TS50
