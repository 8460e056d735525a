#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// A random value between two values of one size, each component drawn on its own.
class FRange : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FRange"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FRange::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
};

} // namespace TS50
