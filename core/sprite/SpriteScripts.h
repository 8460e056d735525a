#pragma once

namespace TS50 {

// The Lua sources built into the sprite module (from scripts/engine/sprite/), by their path below
// scripts/, e.g. "engine/sprite/timelines.lua"; null for an unknown name.
const char* FindSpriteScript(const char* name);

} // namespace TS50
