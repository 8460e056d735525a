#pragma once

#include <lua.hpp>

namespace TS50 {

// Keeps one Lua value alive from C++: the value sits in the Lua registry under the wrapper's
// own address until the wrapper goes. The wrapper remembers the main state of the Lua
// universe it came from, never a coroutine's state, which may be collected before it.
class TLuaObjectWrapper {
public:
    // Takes the value on top of L's stack and pops it.
    explicit TLuaObjectWrapper(lua_State* L);
    // A second registry entry holding the same value as `other`.
    TLuaObjectWrapper(const TLuaObjectWrapper& other);
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
    virtual ~TLuaObjectWrapper();

    // Pushes the value on L, or on the wrapper's own state when L is null. L must belong to
    // the same Lua universe and must not be a suspended coroutine.
    void Push(lua_State* L = nullptr) const;
    void UnregisterValue();
    lua_State* GetLuaState() const { return m_L; }
    // The state to work on now: the owning script's current state (a running coroutine's,
    // or the main one), or the wrapper's own state without a script.
    lua_State* GetWorkState() const;
    // The pointer stored at the start of a full userdata value (a boxed object), else null.
    void* GetUserData() const;

protected:
    lua_State* m_L;

private:
    void Store(lua_State* L);
};

} // namespace TS50
