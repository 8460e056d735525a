#include "core/particle/FPush.h"

#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

#include <algorithm>

namespace TS50 {

FPush::FPush(const float* values, int size) : m_size(std::clamp(size, 0, kMaxComputeSize)) {
    std::copy(values, values + m_size, m_values);
}

const void* FPush::ClassId() {
    return reinterpret_cast<const void*>(&FPush::ClassId);
}

bool FPush::Evaluate(TParticleContext&, TParticleStack& stack) {
    return stack.Push(m_values, m_size) || Reject("stack full");
}

int FPush::BatchSize(int argCount, const uint8_t*, const float* const*) const {
    return argCount == 0 ? m_size : -1;
}

void FPush::EvaluateBatch(const TParticleBatchCall& call) const {
    for (int c = 0; c < m_size; ++c)
        std::fill_n(call.OutRow(c), TParticleBatchCall::kLanes, m_values[c]);
}

} // namespace TS50
