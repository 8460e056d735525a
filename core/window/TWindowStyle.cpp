/*
 * Turns a window's script properties into C++ values. A getter has FindProperty leave the found
 * value on top of the Lua stack, converts it there and takes it off again; on a miss nothing was
 * pushed and the default is returned at once.
 */
#include "core/window/TWindowStyle.h"

#include "core/script/LuaBind.h"
#include "core/script/TLuaFunction.h"
#include "core/script/TLuaTable.h"
#include "core/script/TScript.h"

namespace TS50 {

lua_State* TWindowStyle::State() const {
    return m_table.GetWorkState();
}

bool TWindowStyle::FindProperty(lua_State* L, const str& key) const {
    int top = lua_gettop(L);
    m_table.Push(L);
    // The creation table first; when it is not a table, the global of the key's name.
    if (lua_istable(L, -1)) {
        LuaPush(L, key);
        lua_gettable(L, -2);
    } else {
        lua_getfield(L, LUA_GLOBALSINDEX, key.CStr());
    }
    // Only nil counts as missing, so a property set to false or 0 here hides the style's value.
    if (!lua_isnil(L, -1)) {
        // With top = 3 the table is in slot 4 and the value in slot 5; the value moves to slot 4
        // and the rest is cut, a net push of one.
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
        return true;
    }
    // Then the default style and its parents (never the creation table's own parent).
    lua_settop(L, top);
    lua_getfield(L, LUA_GLOBALSINDEX, "gCurrentDefaultStyle");
    // Depths 0 to 64 test at most 65 tables: the style itself and 64 parents.
    for (int depth = 0; depth <= kMaxStyleDepth && lua_istable(L, -1); ++depth) {
        LuaPush(L, key);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1)) {
            lua_replace(L, top + 1);
            lua_settop(L, top + 1);
            return true;
        }
        lua_pop(L, 1);
        lua_getfield(L, -1, "parent");
        // The parent overwrites its child in slot top + 1, so the stack does not grow; a missing
        // parent is nil and ends the loop.
        lua_replace(L, top + 1);
    }
    lua_settop(L, top);
    return false;
}

double TWindowStyle::GetNumber(const str& key, double def) const {
    lua_State* L = State();
    if (!FindProperty(L, key)) return def;
    // A value that is neither a number nor a numeric string reads as 0, not as def.
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

int TWindowStyle::GetInt(const str& key, int def) const {
    return LuaBind::Arg<int>::Truncate(GetNumber(key, def));
}

str TWindowStyle::GetString(const str& key, const str& def) const {
    lua_State* L = State();
    if (!FindProperty(L, key)) return def;
    str value = LuaToStr(L, -1);
    lua_pop(L, 1);
    return value;
}

bool TWindowStyle::GetBool(const str& key, bool def) const {
    lua_State* L = State();
    if (!FindProperty(L, key)) return def;
    return TScript::PopBool(L);
}

void TWindowStyle::GetColor(const str& key, float out[4], const float def[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = def[i];
    lua_State* L = State();
    if (!FindProperty(L, key)) return;
    if (lua_istable(L, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, -1, i + 1);
            out[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

TLuaTable* TWindowStyle::GetTable(const str& key) const {
    lua_State* L = State();
    return FindProperty(L, key) ? new TLuaTable(L) : nullptr;
}

TLuaFunction* TWindowStyle::GetFunction(const str& key) const {
    lua_State* L = State();
    return FindProperty(L, key) ? new TLuaFunction(L) : nullptr;
}

} // namespace TS50
