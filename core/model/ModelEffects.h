#pragma once

namespace TS50 {

// Lets effect messages build the 3D effects (T3dEffect, TToonShadingEffect, TInkingEffect): installs
// their factories with the effect base once per process. The model builders call it before they
// read an effect; the platform's wiring calls it at start.
void InstallModelEffectFactories();

} // namespace TS50
