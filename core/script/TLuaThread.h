#pragma once

#include "core/script/TScript.h"

#include <memory>

namespace TS50 {

// A script over a coroutine of another script's state. The coroutine shares the globals, so
// it sees its owner's libraries, helpers and "_SCRIPT".
class TLuaThread : public TScript {
public:
    // Creates the coroutine on `parent`. The C stack size is kept for callers that pass it;
    // coroutines here need no stack of their own.
    TLuaThread(lua_State* parent, int cstackSize);
    ~TLuaThread() override;

    bool IsThread() const override { return true; }
    // Starts or continues the coroutine with `nargs` values on its own stack.
    int Resume(int nargs) override;
    // True while the coroutine executes (calls made now are nested inside it).
    bool IsRunning() const;

private:
    static lua_State* NewCoroutine(lua_State* parent);

    std::unique_ptr<TLuaObjectWrapper> m_anchor;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace TS50
