/*
 * Combines the first three floats of a colour with a separate alpha into a four-float colour. The
 * single and the batch path share one shape test, FitsAlpha, so they accept the same arguments;
 * EvaluateBatch depends on BatchSize having applied it.
 */
#include "core/particle/FAlpha.h"

#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

// The colour may have three floats or four. The count is tested first, so the sizes are not read
// unless both exist.
bool FitsAlpha(int count, const uint8_t* sizes) {
    return count == 2 && sizes[0] >= 3 && sizes[0] <= TParticleFunction::kMaxComputeSize && sizes[1] == 1;
}

} // namespace

TParticleFunctionPtr FAlpha::Create() {
    return std::make_shared<FAlpha>();
}

int FAlpha::ResultSize(int, const uint8_t*) const {
    return 4;
}

bool FAlpha::Evaluate(TParticleContext&, TParticleStack& stack) {
    // A missing argument is given size 0, so ArgSize is not asked about it and FitsAlpha refuses
    // the call.
    const uint8_t sizes[2] = {static_cast<uint8_t>(stack.ArgCount() > 0 ? stack.ArgSize(0) : 0),
                              static_cast<uint8_t>(stack.ArgCount() > 1 ? stack.ArgSize(1) : 0)};
    if (!FitsAlpha(stack.ArgCount(), sizes)) return Reject("expects a colour and an alpha");
    const float* colour = stack.Arg(0);
    // A fourth colour float is replaced, not multiplied: (1, 0.5, 0, 1) with alpha 0.25 gives (1,
    // 0.5, 0, 0.25).
    const float result[4] = {colour[0], colour[1], colour[2], stack.Arg(1)[0]};
    return stack.Push(result, 4) || Reject("stack full");
}

int FAlpha::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    return FitsAlpha(argCount, argSizes) ? 4 : -1;
}

void FAlpha::EvaluateBatch(const TParticleBatchCall& call) const {
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
        const float r = call.Row(0, 0)[l], g = call.Row(0, 1)[l], b = call.Row(0, 2)[l];
        const float a = call.Row(1, 0)[l];
        call.OutRow(0)[l] = r;
        call.OutRow(1)[l] = g;
        call.OutRow(2)[l] = b;
        call.OutRow(3)[l] = a;
    }
}

} // namespace TS50
