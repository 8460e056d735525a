#pragma once

#include "core/base/str.h"
#include "core/script/LuaBind.h"
#include "core/system/TAnimTask.h"

#include <lua.hpp>

#include <vector>

namespace TS50 {

class TLuaObjectWrapper;
class TLuaTable;
class TLuaThread;

// A Lua state with the engine's libraries and helpers, running texts, files and functions with
// uniform error reporting ("Lua error: ..." lines in the trace log). A function returned by a
// chunk becomes a coroutine that the script, as a timed task, keeps running across frames.
//
// Coroutines: while the coroutine runs (inside a bound call), calls made through the script go
// to the coroutine's state. While it is suspended, they go to the main state, which shares the
// globals: no Lua ever runs on a suspended coroutine.
class TScript : public TAnimTask {
public:
    static constexpr const char* kDefaultPackagePath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";
    static constexpr int kCoroutineStackSize = 50000;

    // With null, creates and owns a new state; otherwise runs on the given one.
    explicit TScript(lua_State* L = nullptr);
    ~TScript() override;
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    bool Step() override;
    // A call that arrived while the coroutine is suspended; its closure (no arguments) is on
    // top of GetLuaState(). Answers true when it took the call over (and popped the closure).
    virtual bool DeferCall();
    // Resumes the suspended coroutine with `nargs` values from the top of GetLuaState().
    // Answers the Lua status: 0 finished (also when nothing was suspended), LUA_YIELD, else an error.
    virtual int Resume(int nargs);
    virtual bool IsThread() const { return false; }

    // The state calls are made on (see the class comment).
    lua_State* GetLuaState() const;
    // The main state this script was made with (a coroutine's state for a TLuaThread).
    lua_State* GetOwnState() const { return m_L; }
    bool IsYielded() const;
    bool HasCoroutine() const { return m_child != nullptr; }

    // Compiles and runs a text (the text is its own chunk name). With results > 0 that many
    // results stay on the stack on success. Answers the Lua status.
    int DoLuaString(const str& text, int length = -1, int results = 0);
    // Calls the function below the `nargs` arguments on GetLuaState(). Answers the Lua status.
    int RunFunction(int nargs, int nresults);
    // Runs a script file by asset name; false when it is missing or fails.
    bool RunScript(const str& name);
    TLuaThread* CreateThread(int cstackSize);

    void SetPackagePath(const str& path);
    const str& GetPackagePath() const { return m_packagePath; }

    str GetGlobalString(const char* name);
    void SetGlobalString(const char* name, const str& value);
    double GetGlobalNumber(const char* name);
    void SetGlobalNumber(const char* name, double value);
    // A new wrapper (the caller owns it), or null when the global is not a table.
    TLuaTable* GetGlobalTable(const char* name);

    double PopNumber();
    str PopString();
    void PopFloat4(float out[4]);
    // Converts and pops the top value: nil false, booleans as they are, numbers true unless
    // 0; strings and other types false with a log line.
    static bool PopBool(lua_State* L);

    void ScheduleRelease(TLuaObjectWrapper* wrapper);
    void FlushReleases();

    // Binds `object->method` as the global `name`.
    template <class Obj, class R, class... Args>
    void RegisterFunction(const char* name, Obj* object, R (Obj::*method)(Args...)) {
        RegisterLuaFunction(m_L, name, object, method);
    }
    template <class R, class... Args> void RegisterFunction(const char* name, R (*function)(Args...)) {
        RegisterLuaFunction(m_L, name, function);
    }

    static void DisableJit(lua_State* L);
    static bool IsJitDisabled();
    // Called with every state a script makes, once its libraries and helpers are in (fuzz
    // harnesses give scripts an instruction budget there); null for none.
    using TNewStateHook = void (*)(lua_State* L);
    static void SetNewStateHook(TNewStateHook hook);
    // The script named by "_SCRIPT" in L's globals, or null.
    static TScript* FromState(lua_State* L);
    // The main state of the Lua universe L belongs to.
    static lua_State* MainStateOf(lua_State* L);

protected:
    // A script over a coroutine's state (TLuaThread): the globals are its owner's.
    TScript(lua_State* L, bool threadState);

    // The coroutine's innermost state, or null without a coroutine.
    lua_State* GetCoroutineState() const;
    void DeleteChild();

    lua_State* m_L = nullptr;
    TLuaThread* m_child = nullptr;

private:
    void OpenStandardLibraries();
    void InstallHelpers();

    bool m_ownsState = false;
    std::vector<TLuaObjectWrapper*> m_pendingReleases;
    str m_packagePath;
};

} // namespace TS50
