#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// A constant of 1 to 4 floats (a number, or a table of numbers in a statement).
class FPush : public TParticleFunction {
public:
    FPush(const float* values, int size);
    static const void* ClassId();
    const char* GetClassName() const override { return "FPush"; }
    bool IsA(TClassId id) const override { return id == &FPush::ClassId || TParticleFunction::IsA(id); }

    int ResultSize(int argCount, const uint8_t* argSizes) const override { return m_size; }
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;
    int BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const override;
    void EvaluateBatch(const TParticleBatchCall& call) const override;

    int GetSize() const { return m_size; }
    const float* GetValues() const { return m_values; }

private:
    float m_values[kMaxComputeSize] = {};
    int m_size = 0;
};

} // namespace TS50
