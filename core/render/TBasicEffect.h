#pragma once

#include "core/render/TEffect.h"
#include "core/render/TTextureSampling.h"

namespace TS50 {

// An effect with one texture on stage 0 and its sampling: filter and addressing.
class TBasicEffect : public TEffect {
public:
    // The filters and address modes, as TBasicEffect::kFilter... and TBasicEffect::kAddress...
    using enum TTextureFilter;
    using enum TTextureAddress;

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
    void SetFilter(TTextureFilter filter) { Update(m_filter, filter); }
    TTextureFilter GetFilter() const { return m_filter; }
    void SetAddressMode(TTextureAddress u, TTextureAddress v) {
        Update(m_addressU, u);
        Update(m_addressV, v);
    }
    TTextureAddress GetAddressU() const { return m_addressU; }
    TTextureAddress GetAddressV() const { return m_addressV; }

private:
    std::shared_ptr<TTexture> m_texture;
    TTextureFilter m_filter = kFilterLinear;
    TTextureAddress m_addressU = kAddressClamp;
    TTextureAddress m_addressV = kAddressClamp;
};

} // namespace TS50
