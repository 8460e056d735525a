#pragma once

#include <lua.hpp>

#include <cstdint>

namespace TS50 {

// A particle member as scripts hold it: a four-byte Lua userdata (a signed 16-bit offset and a
// 16-bit size) whose metatable is the global table "ParticleMemberMT". A negative offset names a
// game-side function read like a member.
class TParticleMember {
public:
    int16_t offset = 0;
    uint16_t size = 0;

    // Makes the empty global "ParticleMemberMT" every member shares (kept in the registry too, so
    // that members are recognised even if a script replaces the global).
    static void CreateMetatable(lua_State* L);
    // Pushes a new member.
    static void Push(lua_State* L, TParticleMember member);
    // Whether the value at index is a member; reads it when it is.
    static bool Read(lua_State* L, int index, TParticleMember& member);
};

} // namespace TS50
