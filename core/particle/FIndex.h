#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Component k (from 1) of a particle member: (member offset, k). For a record member the
// component is the record float at offset + k - 1, anywhere inside the record; for a function
// member it is component k of the function's value.
class FIndex : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "FIndex"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&FIndex::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override { return 1; }
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;

    // k truncated toward zero (saturated to the 64-bit range).
    static int64_t ComponentNumber(float k);
    // Whether a member offset names a function member (negative once truncated).
    static bool IsFunctionMember(float offset) { return ArgInt(&offset) < 0; }
    // The record float a record member's component is at (may lie outside the record).
    static int64_t RecordIndex(float offset, int64_t k);
};

} // namespace TS50
