#include "core/particle/FVIndex.h"

#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

#include <cmath>

namespace TS50 {

namespace {

// k (from 1) truncated toward zero when 1 <= k <= size, else 0.
int Component(float k, int size) {
    const double whole = std::trunc(static_cast<double>(k));
    return whole >= 1.0 && whole <= size ? static_cast<int>(whole) : 0;
}

} // namespace

TParticleFunctionPtr FVIndex::Create() {
    return std::make_shared<FVIndex>();
}

int FVIndex::ResultSize(int, const uint8_t*) const {
    return 1;
}

bool FVIndex::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 2 || stack.ArgSize(1) != 1)
        return Reject("expects a value and a component number");
    const int k = Component(stack.Arg(1)[0], stack.ArgSize(0));
    if (k == 0) return false; // a component the value does not have
    const float result = stack.Arg(0)[k - 1];
    return stack.Push(&result, 1) || Reject("stack full");
}

int FVIndex::BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const {
    if (argCount != 2 || argSizes[1] != 1 || !constants[1]) return -1;
    return Component(constants[1][0], argSizes[0]) ? 1 : -1;
}

void FVIndex::EvaluateBatch(const TParticleBatchCall& call) const {
    const int k = Component(call.constants[1][0], call.sizes[0]);
    const float* a = call.Row(0, k - 1);
    float* out = call.OutRow(0);
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
        out[l] = a[l];
}

} // namespace TS50
