#pragma once

#include "core/base/TVec2.h"
#include "core/particle/TParticleFunction.h"

namespace TS50 {

// A particle member an effect reads as a two-float value: where the effect sprite is on screen, (400, 300)
// until it is first drawn.
class TEmitterLocus : public TParticleFunction {
public:
    static TParticleFunctionPtr Create();
    const char* GetClassName() const override { return "TEmitterLocus"; }
    bool IsA(TClassId id) const override {
        return id == CreatorId(&TEmitterLocus::Create) || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;

    const TVec2& GetValue() const { return m_value; }
    void SetValue(const TVec2& value) { m_value = value; }

private:
    TVec2 m_value{400, 300};
};

} // namespace TS50
