/*
 * Passes lights to the back end and supplies the material comparison and scene ambient that
 * effects need when they apply themselves.
 */
#include "core/model/EffectStates.h"

#include "core/render/TRendererImpl.h"
#include "core/render/TRendererState.h"

namespace TS50 {

// The slot number advances for enabled lights alone. With a limit of 4, two enabled own lights and
// three enabled scene lights, the own ones take slots 0 and 1, the first two scene lights 2 and 3,
// and the third is dropped.
int SetEffectLights(TRendererImpl& impl, const TRendererState& state, std::span<const TLight> own,
                    int limit) {
    int slot = 0;
    for (const TLight& light : own) {
        if (slot >= limit) return slot;
        if (light.enabled) impl.SetLight(slot++, light);
    }
    for (const TLight& light : state.scene.lights) {
        if (slot >= limit) break;
        if (light.enabled) impl.SetLight(slot++, light);
    }
    return slot;
}

// Exact comparison without tolerance; a NaN component makes a material differ even from itself.
bool SameMaterial(const TGfxMaterial& a, const TGfxMaterial& b) {
    auto same = [](const TGfxColorValue& x, const TGfxColorValue& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    return same(a.diffuse, b.diffuse) && same(a.ambient, b.ambient) && same(a.specular, b.specular) &&
           same(a.emissive, b.emissive) && a.power == b.power;
}

TVec4 SceneAmbient(const TRendererState& state) {
    const float* a = state.scene.ambient;
    return TVec4(a[0], a[1], a[2], a[3]);
}

} // namespace TS50
