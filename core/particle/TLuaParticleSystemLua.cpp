/*
 * Gives effect scripts the Lua functions through which they act on a particle system. Functions
 * that need a system are C closures holding its address as their first upvalue, so registering
 * again for another system replaces the globals and redirects later calls. A null upvalue stands
 * for a system that is gone: the call then does nothing or, for the particle count, answers 0. The
 * random functions and GetParticleMemberParts need no system and are registered as plain
 * functions.
 */
#include "core/particle/TLuaParticleSystemLua.h"

#include "core/base/TMersenneTwister.h"
#include "core/particle/TLuaParticleSystem.h"
#include "core/particle/TParticleCompiler.h"
#include "core/particle/TParticleMember.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleRenderer.h"

#include <cmath>
#include <limits>

namespace TS50 {

namespace {

// A Lua number truncated toward zero and held to the int range (0 for what is no number).
int ToInt(lua_State* L, int index) {
    const double value = std::trunc(lua_tonumber(L, index));
    // Tested first because NaN fails both range checks below and would reach the cast, which is
    // undefined for it.
    if (value != value) return 0;
    // The limits are compared as doubles before the cast, as converting a value outside the int
    // range is undefined. So -2.9 gives -2 and 1e12 gives 2147483647.
    if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Strings as they are, numbers as their text, anything else empty.
str ToText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return str();
    size_t bytes = 0;
    // The type is checked beforehand because lua_tolstring answers null for other types. It also
    // turns a number into a string in its stack slot, which here is just the call's own argument.
    const char* text = lua_tolstring(L, index, &bytes);
    return str(text, static_cast<int>(bytes));
}

TLuaParticleSystem* System(lua_State* L) {
    return static_cast<TLuaParticleSystem*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int RandomRange(lua_State* L) {
    lua_pushnumber(L, TParticleRandom::Get().RandomRange(ToInt(L, 1), ToInt(L, 2)));
    return 1;
}

int RandomFloat(lua_State* L) {
    lua_pushnumber(L, TParticleRandom::UniformFloat());
    return 1;
}

// The name is argument 1 and the N values are arguments 2 to N + 1. A missing or non-numeric value
// reads as 0: SetRendererOption2("x", 3) passes {3, 0}.
template <int N> int SetRendererOption(lua_State* L) {
    TLuaParticleSystem* system = System(L);
    if (!system) return 0;
    float values[N];
    for (int i = 0; i < N; ++i)
        values[i] = static_cast<float>(lua_tonumber(L, 2 + i));
    system->GetRenderer().SetOption(ToText(L, 1), values, N);
    return 0;
}

int SetNumParticles(lua_State* L) {
    if (TLuaParticleSystem* system = System(L)) system->SetNumParticles(ToInt(L, 1));
    return 0;
}

int SetTexture(lua_State* L) {
    if (TLuaParticleSystem* system = System(L)) system->SetTextureByName(ToText(L, 1));
    return 0;
}

int CreateParticles(lua_State* L) {
    if (TLuaParticleSystem* system = System(L))
        system->CreateParticles(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
}

int Allocate(lua_State* L) {
    TLuaParticleSystem* system = System(L);
    if (!system) return 0;
    const int n = ToInt(L, 1);
    const int offset = system->AllocateMember(n);
    // Returns no value, which a script assigning the result sees as nil.
    if (offset < 0) return 0;
    TParticleMember::Push(L, {static_cast<int16_t>(offset), static_cast<uint16_t>(n)});
    return 1;
}

int CompileParam(lua_State* L) {
    TLuaParticleSystem* system = System(L);
    // The compiler's answer is passed to Lua as the number of results, so it must match what it
    // left on the stack.
    return system ? system->GetCompiler().CompileFromLua(L) : 0;
}

int GetParticleMemberParts(lua_State* L) {
    TParticleMember member;
    // An argument that is not a particle member gives no results instead of a Lua error.
    if (!TParticleMember::Read(L, 1, member)) return 0;
    lua_pushnumber(L, member.offset);
    lua_pushnumber(L, member.size);
    return 2;
}

int GetParticleCount(lua_State* L) {
    TLuaParticleSystem* system = System(L);
    lua_pushnumber(L, system ? system->GetCollection().GetLiveCount() : 0);
    return 1;
}

int AccumulateInitStream(lua_State* L) {
    if (TLuaParticleSystem* system = System(L)) system->GetPrograms().AccumulateInit();
    return 0;
}

int AccumulateAnimStream(lua_State* L) {
    if (TLuaParticleSystem* system = System(L)) system->GetPrograms().AccumulateAnim();
    return 0;
}

int Done(lua_State* L) {
    // Sets a flag for the owner to read; the script itself runs on to its end.
    if (TLuaParticleSystem* system = System(L)) system->SetDone();
    return 0;
}

struct TSystemFunction {
    const char* name;
    lua_CFunction function;
};

// Binding and forgetting both walk this table. A function that calls System belongs here, since a
// plain registration would give it no upvalue to read.
const TSystemFunction kSystemFunctions[] = {
    {"SetRendererOption1", &SetRendererOption<1>},
    {"SetRendererOption2", &SetRendererOption<2>},
    {"SetRendererOption3", &SetRendererOption<3>},
    {"SetRendererOption4", &SetRendererOption<4>},
    {"SetNumParticles", &SetNumParticles},
    {"_SetTexture", &SetTexture},
    {"CreateParticles", &CreateParticles},
    {"Allocate", &Allocate},
    {"CompileParam", &CompileParam},
    {"GetParticleCount", &GetParticleCount},
    {"AccumulateInitStream", &AccumulateInitStream},
    {"AccumulateAnimStream", &AccumulateAnimStream},
    {"Done", &Done},
};

void Bind(lua_State* L, const TSystemFunction& function, TLuaParticleSystem* system) {
    lua_pushlightuserdata(L, system);
    // Takes the pointer off the stack as upvalue 1, and lua_setfield then takes the closure, so
    // the stack ends level.
    lua_pushcclosure(L, function.function, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, function.name);
}

} // namespace

void RegisterParticleRandomFunctions(lua_State* L) {
    lua_pushcfunction(L, &RandomRange);
    lua_setfield(L, LUA_GLOBALSINDEX, "RandomRange");
    lua_pushcfunction(L, &RandomFloat);
    lua_setfield(L, LUA_GLOBALSINDEX, "RandomFloat");
}

void RegisterParticleSystemFunctions(lua_State* L, TLuaParticleSystem* system) {
    for (const TSystemFunction& function : kSystemFunctions)
        Bind(L, function, system);
    lua_pushcfunction(L, &GetParticleMemberParts);
    lua_setfield(L, LUA_GLOBALSINDEX, "GetParticleMemberParts");
}

// Rebinds to null the globals that still point at this system. If systems A and B share a state
// and B was bound last, forgetting A changes nothing, while forgetting B leaves the functions
// without a system.
void ForgetParticleSystem(lua_State* L, TLuaParticleSystem* system) {
    for (const TSystemFunction& function : kSystemFunctions) {
        lua_getfield(L, LUA_GLOBALSINDEX, function.name);
        bool bound = false;
        // A script may have put something else under the name, so the C function is compared
        // before its upvalue is read. lua_getupvalue pushes a value only when it succeeds, hence
        // the extra pop inside.
        if (lua_tocfunction(L, -1) == function.function && lua_getupvalue(L, -1, 1)) {
            bound = lua_touserdata(L, -1) == system;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (bound) Bind(L, function, nullptr);
    }
}

} // namespace TS50
