#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// The unit vector (cos a, sin a) of an angle in radians.
class F2dRotation : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "F2dRotation"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&F2dRotation::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
    int BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const override;
    void EvaluateBatch(const TParticleBatchCall& call) const override;
};

} // namespace TS50
