/*
 * Store, Push and UnregisterValue work on one registry slot, using raw access with the wrapper's
 * address as a light userdata key. Setting the slot to nil lets Lua collect the value.
 */
#include "core/script/TLuaObjectWrapper.h"

#include "core/script/TScript.h"

namespace TS50 {

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : m_L(TScript::MainStateOf(L)) {
    Store(L);
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other) : m_L(other.m_L) {
    other.Push(m_L);
    Store(m_L);
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
    UnregisterValue();
}

void TLuaObjectWrapper::Store(lua_State* L) {
    lua_pushlightuserdata(L, this);
    // lua_rawset expects the key below the value, so the key just pushed moves under it.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push(lua_State* L) const {
    if (!L) L = m_L;
    lua_pushlightuserdata(L, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

lua_State* TLuaObjectWrapper::GetWorkState() const {
    TScript* script = TScript::FromState(m_L);
    return script ? script->GetLuaState() : m_L;
}

void* TLuaObjectWrapper::GetUserData() const {
    Push(m_L);
    void* result = nullptr;
    // Light userdata has a type of its own and answers null; the length check keeps the pointer
    // read inside the block.
    if (lua_type(m_L, -1) == LUA_TUSERDATA && lua_objlen(m_L, -1) >= sizeof(void*))
        result = *static_cast<void**>(lua_touserdata(m_L, -1));
    lua_pop(m_L, 1);
    return result;
}

void TLuaObjectWrapper::UnregisterValue() {
    lua_pushlightuserdata(m_L, this);
    lua_pushnil(m_L);
    lua_rawset(m_L, LUA_REGISTRYINDEX);
}

} // namespace TS50
