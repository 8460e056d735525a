#include "core/particle/FOpenCycle.h"

namespace TS50 {

TParticleFunctionPtr FOpenCycle::Create() {
    return std::make_shared<FOpenCycle>();
}

float FOpenCycle::Ratio(uint32_t step, float count) const {
    return static_cast<float>(static_cast<double>(step) / static_cast<double>(count));
}

} // namespace TS50
