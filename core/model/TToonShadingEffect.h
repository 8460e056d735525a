#pragma once

#include "core/base/TVec4.h"
#include "core/render/TEffect.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TLight.h"

#include <array>
#include <memory>

namespace TS50 {

class TTexture;

// Switches the renderer to its toon-shading path for lit vertices: the surface texture as the
// ordinary texture, the shading texture on the path's own stage, a material and up to three lights
// (its own before the scene's). Made with the 3D defaults of the effect base.
class TToonShadingEffect : public TEffect {
public:
    static constexpr int kShadeToon = 3;
    static constexpr int kOwnLights = 3;
    static constexpr int kLightSlots = 3;

    TToonShadingEffect();
    TToonShadingEffect(const TToonShadingEffect& other) = default;

    static std::shared_ptr<TEffect> Create();
    static const void* GetTypeTag();

    const char* GetClassName() const override { return "TToonShadingEffect"; }
    bool IsA(TClassId id) const override { return id == &TToonShadingEffect::GetTypeTag || TEffect::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    std::shared_ptr<TEffect> Clone() const override;
    // Shading texture, surface texture, lights, the own ambient colour when it is used, material and
    // shade mode 3, then the common states.
    bool Apply(TRendererImpl& impl, TRendererState& state) override;
    std::shared_ptr<TTexture> GetTexture() const override { return m_texture; }
    void SaveToMessage(TsProtoBuf::Effect& message) const override;
    void LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) override;

    void SetTexture(const std::shared_ptr<TTexture>& texture) { m_texture = texture; }
    void SetShadingTexture(const std::shared_ptr<TTexture>& texture) { m_shadingTexture = texture; }
    const std::shared_ptr<TTexture>& GetShadingTexture() const { return m_shadingTexture; }
    void SetMaterial(const TGfxMaterial& material);
    const TGfxMaterial& GetMaterial() const { return m_material; }
    void SetAmbientColor(const TVec4& color) { Update(m_ambient, color); }
    const TVec4& GetAmbientColor() const { return m_ambient; }
    void SetUseOwnAmbient(bool on) { Update(m_useOwnAmbient, on); }
    bool GetUseOwnAmbient() const { return m_useOwnAmbient; }
    // The effect's own lights, all disabled at first; neither saved nor loaded.
    std::array<TLight, kOwnLights>& Lights() { return m_lights; }

private:
    std::shared_ptr<TTexture> m_texture;
    std::shared_ptr<TTexture> m_shadingTexture;
    std::array<TLight, kOwnLights> m_lights;
    TGfxMaterial m_material;
    bool m_useOwnAmbient = false;
    TVec4 m_ambient;
};

} // namespace TS50
