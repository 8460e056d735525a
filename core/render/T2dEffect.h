#pragma once

#include "core/render/TBasicEffect.h"

namespace TS50 {

// The renderer's default 2D effect: a basic effect with a class identity of its own.
class T2dEffect : public TBasicEffect {
public:
    T2dEffect() = default;
    T2dEffect(const T2dEffect& other) = default;

    static const void* GetTypeTag();

    const char* GetClassName() const override { return "T2dEffect"; }
    bool IsA(TClassId id) const override { return id == &T2dEffect::GetTypeTag || TBasicEffect::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    std::shared_ptr<TEffect> Clone() const override;
    void SaveToMessage(TsProtoBuf::Effect& message) const override;
};

// A new default 2D effect.
std::shared_ptr<T2dEffect> Create2dEffect();

} // namespace TS50
