#pragma once

namespace TS50 {

// The Lua sources built into the program (from scripts/engine/), by their path below
// scripts/, e.g. "engine/windowlib.lua"; null for an unknown name.
const char* FindEmbeddedScript(const char* name);

} // namespace TS50
