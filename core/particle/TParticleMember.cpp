/*
 * Stores particle members as Lua userdata and recognises them by the identity of one metatable,
 * filed in the registry under a private address. CreateMetatable has to run before the first Push;
 * without it the registry lookup gives nil, and the pushed value has no metatable for Read to
 * recognise.
 */
#include "core/particle/TParticleMember.h"

#include <cstring>

namespace TS50 {

namespace {

// The registry key of the members' metatable (the address of this object).
const char kMetatableKey = 0;

constexpr size_t kBytes = 4;

} // namespace

void TParticleMember::CreateMetatable(lua_State* L) {
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kMetatableKey));
    // A second reference, because lua_rawset pops the key and the value; the first one is left for
    // the global.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_setfield(L, LUA_GLOBALSINDEX, "ParticleMemberMT");
}

void TParticleMember::Push(lua_State* L, TParticleMember member) {
    auto* bytes = static_cast<unsigned char*>(lua_newuserdata(L, kBytes));
    std::memcpy(bytes, &member.offset, 2);
    std::memcpy(bytes + 2, &member.size, 2);
    lua_pushlightuserdata(L, const_cast<char*>(&kMetatableKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
}

bool TParticleMember::Read(lua_State* L, int index, TParticleMember& member) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != kBytes) return false;
    // Nothing is pushed when there is no metatable, so this early return leaves the Lua stack
    // level.
    if (!lua_getmetatable(L, index)) return false;
    lua_pushlightuserdata(L, const_cast<char*>(&kMetatableKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    // Popped before `index` is used again, since a negative index counts from the top.
    lua_pop(L, 2);
    if (!ours) return false;
    const auto* bytes = static_cast<const unsigned char*>(lua_touserdata(L, index));
    std::memcpy(&member.offset, bytes, 2);
    std::memcpy(&member.size, bytes + 2, 2);
    return true;
}

} // namespace TS50
