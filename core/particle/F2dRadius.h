#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// A point at distance r in a random direction.
class F2dRadius : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "F2dRadius"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&F2dRadius::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
};

} // namespace TS50
