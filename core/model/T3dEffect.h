#pragma once

#include "core/base/TVec4.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TLight.h"

#include <array>
#include <memory>

namespace TS50 {

// A textured, lit effect: a material, an ambient colour (its own or the scene's), up to four lights
// of its own before the scene's, and flat or Gouraud shading. Made with the 3D defaults: wrapped
// texture addressing, counter-clockwise faces culled, depth tested and written.
class T3dEffect : public TBasicEffect {
public:
    static constexpr int kShadeFlat = 1;
    static constexpr int kShadeGouraud = 2;
    static constexpr int kOwnLights = 4;
    // Light slots the effect fills in all, its own first.
    static constexpr int kLightSlots = 4;

    T3dEffect();
    T3dEffect(const T3dEffect& other) = default;

    // A new default effect; the factory the effect messages use.
    static std::shared_ptr<TEffect> Create();
    static const void* GetTypeTag();

    const char* GetClassName() const override { return "T3dEffect"; }
    bool IsA(TClassId id) const override { return id == &T3dEffect::GetTypeTag || TBasicEffect::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    std::shared_ptr<TEffect> Clone() const override;
    // The basic states, then material, shade mode, ambient colour and the light slots.
    bool Apply(TRendererImpl& impl, TRendererState& state) override;
    void SaveToMessage(TsProtoBuf::Effect& message) const override;
    void LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) override;

    // 1 flat, 2 Gouraud; other values leave the device's shading as it is.
    void SetShadeMode(int mode) { Update(m_shadeMode, mode); }
    int GetShadeMode() const { return m_shadeMode; }
    void SetMaterial(const TGfxMaterial& material);
    const TGfxMaterial& GetMaterial() const { return m_material; }
    void SetAmbientColor(const TVec4& color) { Update(m_ambient, color); }
    const TVec4& GetAmbientColor() const { return m_ambient; }
    void SetUseOwnAmbient(bool on) { Update(m_useOwnAmbient, on); }
    bool GetUseOwnAmbient() const { return m_useOwnAmbient; }
    // The effect's own lights, all disabled at first; callers fill them in place.
    std::array<TLight, kOwnLights>& Lights() { return m_lights; }
    const std::array<TLight, kOwnLights>& Lights() const { return m_lights; }

private:
    TGfxMaterial m_material;
    std::array<TLight, kOwnLights> m_lights;
    TVec4 m_ambient;
    bool m_useOwnAmbient = false;
    int m_shadeMode = kShadeGouraud;
};

} // namespace TS50
