#pragma once

#include "core/base/TVec4.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TLight.h"

#include <span>

namespace TS50 {

class TRendererImpl;
class TRendererState;

// What the 3D effects hand the back end besides the common states.

// Light slots from 0 up: first every enabled light of `own`, in order, then the enabled scene lights
// of the renderer state, in list order, while fewer than `limit` slots are set. Disabled lights leave
// no gap; the slots from the answer on are not touched.
int SetEffectLights(TRendererImpl& impl, const TRendererState& state, std::span<const TLight> own, int limit);

// Every colour component and the power are equal.
bool SameMaterial(const TGfxMaterial& a, const TGfxMaterial& b);

// The scene's ambient colour as the renderer state holds it.
TVec4 SceneAmbient(const TRendererState& state);

} // namespace TS50
