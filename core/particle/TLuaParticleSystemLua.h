#pragma once

#include <lua.hpp>

namespace TS50 {

class TLuaParticleSystem;

// The Lua functions of particle scripts. Each is a C closure whose upvalue holds its target.

// "RandomRange" and "RandomFloat", on the particle systems' shared generator.
void RegisterParticleRandomFunctions(lua_State* L);
// The functions that act on one system ("SetNumParticles", "Allocate", "CompileParam",
// "CreateParticles", "Done" and the others), bound to it.
void RegisterParticleSystemFunctions(lua_State* L, TLuaParticleSystem* system);
// Rebinds whichever of those functions are bound to the system to no system (they then do
// nothing), so that a shared state never reaches a system that is gone.
void ForgetParticleSystem(lua_State* L, TLuaParticleSystem* system);

} // namespace TS50
