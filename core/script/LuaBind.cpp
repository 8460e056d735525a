#include "core/script/LuaBind.h"

namespace TS50 {

str LuaToStr(lua_State* L, int index) {
    // Only strings and numbers have a text; a string is taken up to its first zero byte.
    const char* text = lua_tolstring(L, index, nullptr);
    return str(text ? text : "");
}

void ClearLuaFunctionOf(lua_State* L, const char* name, const void* object) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    bool bound = false;
    if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
        // Every member target begins with its object pointer (standard layout).
        const void* block = lua_touserdata(L, -1);
        bound = block && lua_objlen(L, -1) >= sizeof(void*) && *static_cast<void* const*>(block) == object;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!bound) return;
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

} // namespace TS50
