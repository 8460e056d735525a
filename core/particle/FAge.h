/*
 * Declares a particle function without arguments that gives one float, with one path for a single
 * particle and another for a batch of lanes.
 */
#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// The elapsed milliseconds of the pass (0 while a particle is made).
class FAge : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FAge"; }
    // The type tag comes from this class's own Create function; other ids go on to the base class.
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FAge::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
    int BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const override;
    void EvaluateBatch(const TParticleBatchCall& call) const override;
};

} // namespace TS50
