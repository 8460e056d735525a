/*
 * Supplies the step fraction for FCycle so that the last step lands on b: with N of 5, steps 0 to
 * 4 give 0, 0.25, 0.5, 0.75 and 1.
 */
#include "core/particle/FClosedCycle.h"

namespace TS50 {

TParticleFunctionPtr FClosedCycle::Create() {
    return std::make_shared<FClosedCycle>();
}

float FClosedCycle::Ratio(uint32_t step, float count) const {
    return static_cast<float>(static_cast<double>(step) / (static_cast<double>(count) - 1.0));
}

} // namespace TS50
