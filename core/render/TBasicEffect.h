#pragma once

#include "core/render/TEffect.h"

namespace TS50 {

// An effect with one texture on stage 0 and its sampling: filter and addressing.
class TBasicEffect : public TEffect {
public:
    static constexpr int kFilterPoint = 0;
    static constexpr int kFilterLinear = 1;
    static constexpr int kAddressClamp = 0;
    static constexpr int kAddressWrap = 1;
    static constexpr int kAddressMirror = 2;

    TBasicEffect() = default;
    TBasicEffect(const TBasicEffect& other) = default;

    static const void* GetTypeTag();

    const char* GetClassName() const override { return "TBasicEffect"; }
    bool IsA(TClassId id) const override { return id == &TBasicEffect::GetTypeTag || TEffect::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRendererImpl& impl, TRendererState& state) override;
    void Set3dDefaults() override;
    std::shared_ptr<TTexture> GetTexture() const override { return m_texture; }
    void SaveToMessage(TsProtoBuf::Effect& message) const override;
    void LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) override;

    // Replaces the texture; the renderer notices a new texture by itself, so this is no change.
    void SetTexture(const std::shared_ptr<TTexture>& texture) { m_texture = texture; }
    void SetFilter(int filter) { Update(m_filter, filter); }
    int GetFilter() const { return m_filter; }
    void SetAddressMode(int u, int v) {
        Update(m_addressU, u);
        Update(m_addressV, v);
    }
    int GetAddressU() const { return m_addressU; }
    int GetAddressV() const { return m_addressV; }

private:
    std::shared_ptr<TTexture> m_texture;
    int m_filter = kFilterLinear;
    int m_addressU = kAddressClamp;
    int m_addressV = kAddressClamp;
};

} // namespace TS50
