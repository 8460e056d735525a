/*
 * Adds material, ambient colour, shading and lights to the basic effect, both when drawing and in
 * the effect message. Apply, SaveToMessage and LoadFromMessage run the base class's step first and
 * then handle this level's own fields. Loading goes through the setters, so it takes the same
 * change tracking as a caller's edits.
 */
#include "core/model/T3dEffect.h"

#include "core/model/EffectStates.h"
#include "core/model/MessageConversion.h"
#include "core/model/proto/effect.pb.h"
#include "core/render/TRendererImpl.h"

namespace TS50 {

namespace {

// Modes other than flat and Gouraud share one stored value, so their number is lost: 7 is written
// as SHADE_OTHER and ShadeFromMessage returns it as -1.
TsProtoBuf::EffectShadeMode ShadeToMessage(int mode) {
    if (mode == T3dEffect::kShadeFlat) return TsProtoBuf::SHADE_FLAT;
    if (mode == T3dEffect::kShadeGouraud) return TsProtoBuf::SHADE_GOURAUD;
    return TsProtoBuf::SHADE_OTHER;
}

int ShadeFromMessage(int value) {
    if (value == TsProtoBuf::SHADE_FLAT) return T3dEffect::kShadeFlat;
    if (value == TsProtoBuf::SHADE_GOURAUD) return T3dEffect::kShadeGouraud;
    return -1;
}

} // namespace

T3dEffect::T3dEffect() {
    for (TLight& light : m_lights)
        light.enabled = false;
    TBasicEffect::Set3dDefaults();
}

std::shared_ptr<TEffect> T3dEffect::Create() {
    return std::make_shared<T3dEffect>();
}

const void* T3dEffect::GetTypeTag() {
    return reinterpret_cast<const void*>(&T3dEffect::GetTypeTag);
}

std::shared_ptr<TEffect> T3dEffect::Clone() const {
    // The defaulted copy constructor carries the base states, material and lights by value, so
    // filling the clone's lights leaves this effect's alone.
    return std::make_shared<T3dEffect>(*this);
}

void T3dEffect::SetMaterial(const TGfxMaterial& material) {
    // Setting an equal material does not mark the effect as changed.
    if (SameMaterial(m_material, material)) return;
    m_material = material;
    MarkChanged();
}

bool T3dEffect::Apply(TRendererImpl& impl, TRendererState& state) {
    const bool result = TBasicEffect::Apply(impl, state);
    impl.SetMaterial(m_material);
    impl.SetShadeMode(m_shadeMode);
    // Chosen at each Apply, so an effect without its own ambient follows later changes to the
    // scene's.
    const TVec4 ambient = m_useOwnAmbient ? m_ambient : SceneAmbient(state);
    impl.SetAmbientColor(ambient.x, ambient.y, ambient.z, ambient.w);
    // Own lights come first: with all four enabled, no slot is left for the scene's.
    SetEffectLights(impl, state, m_lights, kLightSlots);
    return result;
}

void T3dEffect::SaveToMessage(TsProtoBuf::Effect& message) const {
    TBasicEffect::SaveToMessage(message);
    TsProtoBuf::Effect3d* level = message.mutable_effect_3d();
    MaterialToMessage(m_material, *level->mutable_material());
    level->set_use_own_ambient(m_useOwnAmbient);
    level->set_shade_mode(ShadeToMessage(m_shadeMode));
    FloatToColor(m_ambient, *level->mutable_ambient());
}

void T3dEffect::LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) {
    TBasicEffect::LoadFromMessage(modelFile, message);
    // Without a 3D level protobuf hands out its default instance, so the setters below still run
    // and replace the current values with defaults.
    const TsProtoBuf::Effect3d& level = message.effect_3d();
    SetMaterial(MaterialFromMessage(level.material()));
    SetUseOwnAmbient(level.use_own_ambient());
    SetShadeMode(ShadeFromMessage(level.shade_mode()));
    SetAmbientColor(ColorToFloat(level.ambient()));
}

} // namespace TS50
