#include "core/script/TLuaThread.h"

#include "core/script/TLuaObjectWrapper.h"

namespace TS50 {

lua_State* TLuaThread::NewCoroutine(lua_State* parent) {
    return lua_newthread(parent);
}

TLuaThread::TLuaThread(lua_State* parent, int) : TScript(NewCoroutine(parent), true) {
    // The thread object lies on the parent's stack; the registry keeps it from collection.
    m_anchor = std::make_unique<TLuaObjectWrapper>(parent);
}

TLuaThread::~TLuaThread() {
    DeleteChild();
    FlushReleases();
}

bool TLuaThread::IsRunning() const {
    return m_started && !m_finished && lua_status(m_L) != LUA_YIELD;
}

int TLuaThread::Resume(int nargs) {
    FlushReleases();
    if (m_child) return TScript::Resume(nargs);
    if (m_finished) {
        lua_pop(m_L, nargs);
        return 0;
    }
    if (IsRunning()) {
        lua_pop(m_L, nargs);
        return LUA_ERRRUN;
    }
    m_started = true;
    int status = lua_resume(m_L, nargs);
    if (status != LUA_YIELD) {
        m_finished = true;
        if (status != 0) {
            // Report the error on the main state; the coroutine is dead.
            lua_State* main = MainStateOf(m_L);
            lua_getfield(main, LUA_GLOBALSINDEX, "_ALERT");
            lua_xmove(m_L, main, 1);
            if (lua_pcall(main, 1, 0, 0) != 0) lua_pop(main, 1);
        }
    }
    // Yielded or returned values are not used; the next resume passes its own.
    lua_settop(m_L, 0);
    return status;
}

} // namespace TS50
