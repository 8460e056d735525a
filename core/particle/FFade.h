#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Piecewise linear fade: (t, v0, d1, v1, ..., dk, vk) moves from each value to the next over the
// duration before it; t below 0 counts as 0, and past the last duration the last value holds.
class FFade : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FFade"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FFade::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
    int BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const override;
    void EvaluateBatch(const TParticleBatchCall& call) const override;
};

} // namespace TS50
