#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Writes one record float and pushes it: (member offset, k, v) sets the float at offset + k - 1.
// A negative offset (a function member) or a float outside the record writes nothing and fails.
class FNewIndex : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FNewIndex"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FNewIndex::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override { return 1; }
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;

    // The record float (offset, k) names; -1 for a negative offset.
    static int64_t TargetIndex(float offset, float k);
};

} // namespace TS50
