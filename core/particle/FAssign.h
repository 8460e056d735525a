#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Writes a value into the record: (value, offset, size). The whole value is written from the
// offset on, so a value wider than its member runs into the members behind it; a value that would
// reach past the record, or a negative offset (a function member), writes nothing and fails.
class FAssign : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FAssign"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FAssign::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override { return 0; }
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;

    // The record float a value is written at, from the offset argument; -1 for a negative offset.
    static int TargetIndex(const float* offset);
};

} // namespace TS50
