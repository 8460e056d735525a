#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Evenly spaced steps between two values, one step further at each evaluation: (a, b, N). Each
// instance counts its own steps (0 when made) and starts again after N of them; only the first
// component of the step is pushed.
class FCycle : public TParticleFunction {
public:
    static const void* ClassId();
    bool IsA(TClassId id) const override { return id == &FCycle::ClassId || TParticleFunction::IsA(id); }

    int ResultSize(int argCount, const uint8_t* argSizes) const override { return 1; }
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;

protected:
    // The fraction of the way from a to b at step c of N.
    virtual float Ratio(uint32_t step, float count) const = 0;

private:
    uint32_t m_step = 0;
};

} // namespace TS50
