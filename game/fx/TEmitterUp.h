#pragma once

#include "core/base/TVec2.h"
#include "core/particle/TParticleFunction.h"

namespace TS50 {

// A particle member an effect reads as a two-float value: which way is up for the effect sprite, (0, -1)
// until it is first drawn.
class TEmitterUp : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "TEmitterUp"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&TEmitterUp::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;

    const TVec2& GetValue() const { return m_value; }
    void SetValue(const TVec2& value) { m_value = value; }

private:
    TVec2 m_value{0, -1};
};

} // namespace TS50
