#pragma once

#include "core/particle/FCycle.h"

namespace TS50 {

// Steps from a to b that end on b: a, a + (b - a) / (N - 1), ..., b.
class FClosedCycle : public FCycle {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FClosedCycle"; }
    bool IsA(TClassId id) const override { return id == CreatorId(&FClosedCycle::Create) || FCycle::IsA(id); }

protected:
    float Ratio(uint32_t step, float count) const override;
};

} // namespace TS50
