/*
 * Reads fields of the wrapped table through the Lua stack. The typed getters let PushField or
 * PushIndex leave a non-nil value on top, then convert and pop it; a nil is already popped, so the
 * default is returned with the stack level.
 */
#include "core/script/TLuaTable.h"

#include "core/script/LuaBind.h"
#include "core/script/TScript.h"

namespace TS50 {

namespace {

// Pops the pushed value after reading it.
str PopStr(lua_State* L) {
    str s = LuaToStr(L, -1);
    lua_pop(L, 1);
    return s;
}

double PopNum(lua_State* L) {
    double d = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return d;
}

} // namespace

bool TLuaTable::PushField(const char* key, lua_State* L) const {
    if (!L) L = GetWorkState();
    Push(L);
    lua_getfield(L, -1, key);
    // Drops the table from under the field, leaving one value to pop, or none once a nil is
    // popped.
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushIndex(double index, lua_State* L) const {
    if (!L) L = GetWorkState();
    Push(L);
    lua_pushnumber(L, index);
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

str TLuaTable::GetString(const char* key, const str& def) const {
    lua_State* L = GetWorkState();
    return PushField(key, L) ? PopStr(L) : def;
}

double TLuaTable::GetNumber(const char* key, double def) const {
    lua_State* L = GetWorkState();
    // Only a missing field gives the default; a present value that is not numeric reads as 0.
    return PushField(key, L) ? PopNum(L) : def;
}

str TLuaTable::GetStringAt(double index, const str& def) const {
    lua_State* L = GetWorkState();
    return PushIndex(index, L) ? PopStr(L) : def;
}

double TLuaTable::GetNumberAt(double index, double def) const {
    lua_State* L = GetWorkState();
    return PushIndex(index, L) ? PopNum(L) : def;
}

TLuaTable* TLuaTable::GetTableAt(double index) const {
    lua_State* L = GetWorkState();
    if (!PushIndex(index, L)) return nullptr;
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    // The wrapper's constructor pops the element, which balances the stack.
    return new TLuaTable(L);
}

void TLuaTable::GetFloat4At(double index, float out[4], const float def[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = def[i];
    lua_State* L = GetWorkState();
    if (!PushIndex(index, L)) return;
    if (lua_istable(L, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, -1, i + 1);
            // A nil element keeps its default: {0.5, nil, 1} with defaults 0, 0, 0, 1 gives 0.5,
            // 0, 1, 1. These reads are raw, so metamethods apply to the outer lookup but not here.
            if (!lua_isnil(L, -1)) out[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

bool TLuaTable::ScheduleRelease() {
    TScript* script = TScript::FromState(m_L);
    if (!script) return false;
    // From here the script owns the wrapper, so on true the caller must let go of its pointer
    // without deleting it.
    script->ScheduleRelease(this);
    return true;
}

} // namespace TS50
