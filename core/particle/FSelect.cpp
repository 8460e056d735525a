#include "core/particle/FSelect.h"

#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

#include <cmath>

namespace TS50 {

namespace {

// The position among the values (from 0) an index selects, or -1 when there is no such value.
int Position(float index, int values) {
    const double whole = std::trunc(static_cast<double>(index));
    return whole >= 0.0 && whole < values ? static_cast<int>(whole) : -1;
}

} // namespace

TParticleFunctionPtr FSelect::Create() {
    return std::make_shared<FSelect>();
}

int FSelect::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 1 ? argSizes[1] : 0;
}

bool FSelect::Evaluate(TParticleContext&, TParticleStack& stack) {
    const int count = stack.ArgCount();
    if (count < 2 || stack.ArgSize(0) != 1) return Reject("expects an index and values");
    const int at = Position(stack.Arg(0)[0], count - 1);
    if (at < 0) return Reject("index outside its values");
    return stack.Push(stack.Arg(at + 1), stack.ArgSize(at + 1)) || Reject("stack full");
}

int FSelect::BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const {
    if (argCount < 2 || argSizes[0] != 1 || !constants[0]) return -1;
    const int at = Position(constants[0][0], argCount - 1);
    return at < 0 ? -1 : argSizes[at + 1];
}

void FSelect::EvaluateBatch(const TParticleBatchCall& call) const {
    const int at = Position(call.constants[0][0], call.argCount - 1) + 1;
    for (int c = 0; c < call.sizes[at]; ++c) {
        const float* a = call.Row(at, c);
        float* out = call.OutRow(c);
        for (int l = 0; l < TParticleBatchCall::kLanes; ++l)
            out[l] = a[l];
    }
}

} // namespace TS50
