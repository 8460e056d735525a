#pragma once

namespace TS50 {

// The Lua sources built into the particle module (from scripts/engine/particle/), by their path
// below scripts/, e.g. "engine/particle/particles.lua"; null for an unknown name.
const char* FindParticleScript(const char* name);

} // namespace TS50
