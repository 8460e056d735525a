#include "core/particle/FVec.h"

#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

namespace {

bool FitsVec(int count, const uint8_t* sizes) {
    if (count < 1 || count > TParticleFunction::kMaxComputeSize) return false;
    for (int j = 0; j < count; ++j)
        if (sizes[j] != 1) return false;
    return true;
}

} // namespace

TParticleFunctionPtr FVec::Create() {
    return std::make_shared<FVec>();
}

int FVec::ResultSize(int argCount, const uint8_t*) const {
    return argCount;
}

bool FVec::Evaluate(TParticleContext&, TParticleStack& stack) {
    const int count = stack.ArgCount();
    uint8_t sizes[kMaxComputeSize];
    for (int j = 0; j < count && j < kMaxComputeSize; ++j)
        sizes[j] = static_cast<uint8_t>(stack.ArgSize(j));
    if (!FitsVec(count, sizes)) return Reject("expects 1 to 4 scalars");
    float result[kMaxComputeSize];
    for (int j = 0; j < count; ++j)
        result[j] = stack.Arg(j)[0];
    return stack.Push(result, count) || Reject("stack full");
}

int FVec::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    return FitsVec(argCount, argSizes) ? argCount : -1;
}

void FVec::EvaluateBatch(const TParticleBatchCall& call) const {
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
        float lane[kMaxComputeSize];
        for (int j = 0; j < call.argCount; ++j)
            lane[j] = call.Row(j, 0)[l];
        for (int j = 0; j < call.argCount; ++j)
            call.OutRow(j)[l] = lane[j];
    }
}

} // namespace TS50
