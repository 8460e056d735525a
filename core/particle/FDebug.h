/*
 * Declares a particle function that is evaluated for its log message alone.
 */
#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Logs its arguments' floats; pushes nothing.
class FDebug : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FDebug"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FDebug::Create) || TParticleFunction::IsA(id);
    }

    // Must stay 0 as long as Evaluate pushes nothing, since this is the size the function
    // announces for its result.
    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
};

} // namespace TS50
