/*
 * Wraps a TMessage pointer in a Lua userdata so that Lua's garbage collector decides when the
 * message dies. Pushing a box creates the shared metatable on first use; its handlers then read or
 * delete the message through the stored pointer.
 */
#include "core/window/LuaMessageBox.h"

#include "core/window/TMessage.h"

#include <cstring>

namespace TS50 {

namespace {

int CollectMessage(lua_State* L) {
    if (auto** box = static_cast<TMessage**>(lua_touserdata(L, 1))) {
        // Clearing the pointer makes a second "__gc" call harmless and lets IndexMessage answer
        // nil afterwards.
        delete *box;
        *box = nullptr;
    }
    return 0;
}

int IndexMessage(lua_State* L) {
    TMessage* message = GetBoxedMessage(L, 1);
    const char* key = lua_tostring(L, 2);
    if (!message || !key) {
        lua_pushnil(L);
    } else if (std::strcmp(key, "type") == 0) {
        lua_pushnumber(L, message->GetKind());
    } else if (std::strcmp(key, "name") == 0) {
        const str& command = message->GetCommand();
        lua_pushlstring(L, command.CStr(), command.ByteLength());
    } else {
        lua_pushnil(L);
    }
    return 1;
}

} // namespace

void CreateMessageMetatable(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageMetatable);
    const bool present = lua_istable(L, -1);
    lua_pop(L, 1);
    if (present) return;
    lua_newtable(L);
    lua_pushcfunction(L, &CollectMessage);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &IndexMessage);
    lua_setfield(L, -2, "__index");
    lua_setfield(L, LUA_REGISTRYINDEX, kMessageMetatable);
}

void PushMessageBox(lua_State* L, TMessage* message) {
    CreateMessageMetatable(L);
    auto** box = static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*)));
    *box = message;
    // The metatable goes on after the pointer is stored, so "__gc" can't meet an unset box.
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageMetatable);
    lua_setmetatable(L, -2);
}

// Looks at the Lua type but not the metatable; where another userdata may turn up, ask
// IsMessageBox first.
TMessage* GetBoxedMessage(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    auto** box = static_cast<TMessage**>(lua_touserdata(L, index));
    return box ? *box : nullptr;
}

bool IsMessageBox(lua_State* L, int index) {
    // lua_getmetatable pushes nothing when it fails, so this early return leaves the stack
    // balanced.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageMetatable);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

} // namespace TS50
