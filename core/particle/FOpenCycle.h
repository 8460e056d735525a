#pragma once

#include "core/particle/FCycle.h"

namespace TS50 {

// Steps from a towards b that stop short of b: a, a + (b - a) / N, ...
class FOpenCycle : public FCycle {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FOpenCycle"; }
    bool IsA(TClassId id) const override { return id == CreatorId(&FOpenCycle::Create) || FCycle::IsA(id); }

protected:
    float Ratio(uint32_t step, float count) const override;
};

} // namespace TS50
