/*
 * Holds the settings of a toon-shaded surface, hands them to the renderer implementation when
 * applied, and converts them to and from an effect message. Textures are saved by source name and
 * fetched again by name on loading. Each override handles its own settings first and then passes
 * on to the base effect.
 */
#include "core/model/TToonShadingEffect.h"

#include "core/model/EffectStates.h"
#include "core/model/MessageConversion.h"
#include "core/model/proto/effect.pb.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"

namespace TS50 {

namespace {

// A texture named in the message, fetched under its name as written; none for an empty or unknown
// name.
std::shared_ptr<TTexture> NamedTexture(bool present, const std::string& name) {
    // An empty name gives no texture, just as an absent field does, so no lookup is made for it.
    if (!present || name.empty()) return nullptr;
    return TTexture::Get(str(name.c_str()));
}

} // namespace

TToonShadingEffect::TToonShadingEffect() {
    for (TLight& light : m_lights)
        light.enabled = false;
    TEffect::Set3dDefaults();
}

std::shared_ptr<TEffect> TToonShadingEffect::Create() {
    return std::make_shared<TToonShadingEffect>();
}

const void* TToonShadingEffect::GetTypeTag() {
    return reinterpret_cast<const void*>(&TToonShadingEffect::GetTypeTag);
}

// The copy shares both textures with the original but has its own lights, material and ambient
// colour.
std::shared_ptr<TEffect> TToonShadingEffect::Clone() const {
    return std::make_shared<TToonShadingEffect>(*this);
}

void TToonShadingEffect::SetMaterial(const TGfxMaterial& material) {
    // Setting an equal material returns early, so the effect is not marked as changed for nothing.
    if (SameMaterial(m_material, material)) return;
    m_material = material;
    MarkChanged();
}

bool TToonShadingEffect::Apply(TRendererImpl& impl, TRendererState& state) {
    impl.SetShadingTexture(m_shadingTexture);
    TRenderer* renderer = TRenderer::PeekInstance();
    // With no renderer to prepare it, the surface texture is passed on as it is.
    impl.SetTexture(renderer ? renderer->PrepareTexture(m_texture) : m_texture);
    SetEffectLights(impl, state, m_lights, kLightSlots);
    // When the flag is off, the stored ambient colour is not sent, though it is still saved.
    if (m_useOwnAmbient) impl.SetAmbientColor(m_ambient.x, m_ambient.y, m_ambient.z, m_ambient.w);
    impl.SetMaterial(m_material);
    impl.SetShadeMode(kShadeToon);
    return TEffect::Apply(impl, state);
}

void TToonShadingEffect::SaveToMessage(TsProtoBuf::Effect& message) const {
    TsProtoBuf::ToonShadingEffect* level = message.mutable_toon_shading_effect();
    if (m_texture) level->set_texture(m_texture->GetSourceName().CStr());
    if (m_shadingTexture) level->set_shading_texture(m_shadingTexture->GetSourceName().CStr());
    level->set_use_own_ambient(m_useOwnAmbient);
    FloatToColor(m_ambient, *level->mutable_ambient());
    MaterialToMessage(m_material, *level->mutable_material());
    TEffect::SaveToMessage(message);
}

void TToonShadingEffect::LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) {
    // If the message lacks this part, protobuf returns its default instance, so the setters below
    // receive default values.
    const TsProtoBuf::ToonShadingEffect& level = message.toon_shading_effect();
    // An absent name passes null, which clears a texture set before the load.
    SetTexture(NamedTexture(level.has_texture(), level.texture()));
    SetShadingTexture(NamedTexture(level.has_shading_texture(), level.shading_texture()));
    SetUseOwnAmbient(level.use_own_ambient());
    SetAmbientColor(ColorToFloat(level.ambient()));
    SetMaterial(MaterialFromMessage(level.material()));
    TEffect::LoadFromMessage(modelFile, message);
}

} // namespace TS50
