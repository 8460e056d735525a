/*
 * Declares a particle function that has a side effect on the particle's life as well as a result,
 * in a single and a batch form.
 */
#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Ends the particle when its argument is not 0 (pushes 1.0 then, else 0.0).
class FExpire : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FExpire"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FExpire::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
    int BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const override;
    void EvaluateBatch(const TParticleBatchCall& call) const override;
    // Announces that evaluation does more than produce a value: it can clear the particle's
    // keep-alive state. This must stay true even where the pushed 1 or 0 is of no interest.
    bool ActsOnParticle() const override { return true; }
};

} // namespace TS50
