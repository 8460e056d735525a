#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// One of its arguments, each equally likely.
class FPick : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FPick"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FPick::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
};

} // namespace TS50
