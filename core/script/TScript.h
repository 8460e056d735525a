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
    // Like DoLuaString, for a text that runs again and again (an animation's Lua key frame): it is
    // compiled once per Lua state and the chunk is kept, keyed by the text.
    int DoCachedLuaString(const str& text);
    // Calls the function below the `nargs` arguments on GetLuaState(). Answers the Lua status.
    int RunFunction(int nargs, int nresults);

    // Calling Lua from C++ with values, never with source text. `function` names a global
    // ("UpdatePlayerChoices") or a field of a global table ("gLevel.reset"); the values are
    // pushed as Lua values (LuaPush: texts, numbers, booleans, lists of them).
    //
    // Calls the function through RunFunction: while the coroutine waits, the call is handed to
    // it, and errors go to "_ALERT", as for a text. A name that holds no function is reported
    // through "_ALERT" too. Answers the Lua status.
    template <class... Args> int CallFunction(const char* function, const Args&... args) {
        lua_State* L = GetLuaState();
        const int top = lua_gettop(L);
        if (!PushFunction(L, function)) return LUA_ERRRUN;
        (LuaPush(L, args), ...);
        const int status = RunFunction(static_cast<int>(sizeof...(Args)), 0);
        if (status != 0) lua_settop(L, top);
        return status;
    }
    // Calls the function now, on GetLuaState() (never handed to a waiting coroutine, so the
    // function must not wait), and on success leaves its first `results` results on that stack
    // for PopNumber and PopString. On failure nothing is left. Answers the Lua status.
    template <class... Args> int CallFunctionFor(int results, const char* function, const Args&... args) {
        lua_State* L = GetLuaState();
        if (!PushFunction(L, function)) return LUA_ERRRUN;
        (LuaPush(L, args), ...);
        return CallNow(L, static_cast<int>(sizeof...(Args)), results);
    }
    // Appends to "gCommandQueue" a command that calls the function with the values; the function
    // is looked up by name when the command runs (the window script's loop runs it at its next
    // wait). False, with a log line, when "gCommandQueue" is not a table.
    template <class... Args> bool QueueCommand(const char* function, const Args&... args) {
        lua_State* L = GetLuaState();
        lua_createtable(L, static_cast<int>(sizeof...(Args)), 0);
        int index = 0;
        ((LuaPush(L, args), lua_rawseti(L, -2, ++index)), ...);
        PushQueuedCall(L, function, index);
        return AppendToQueue(L, "gCommandQueue");
    }
    // Sets the global `name` to a function that answers `value`.
    void SetGlobalAnswer(const char* name, const str& value);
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
    // Appends the value on top of L to the global table `queue` and pops it; false, with a log
    // line, when the global is not a table.
    static bool AppendToQueue(lua_State* L, const char* queue);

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
    // Pushes the function a name gives (see CallFunction); otherwise reports the name through
    // "_ALERT", pushes nothing and answers false.
    static bool PushFunction(lua_State* L, const char* function);
    int CallNow(lua_State* L, int nargs, int nresults);
    // Replaces the table of `count` values on top of L by the command that calls the function with
    // them (see QueueCommand). No Lua runs.
    static void PushQueuedCall(lua_State* L, const char* function, int count);
    // Reports a failed text as DoLuaString does; the error value is on top of L and is popped.
    void ReportTextError(lua_State* L, const char* stage, const str& text);

    bool m_ownsState = false;
    std::vector<TLuaObjectWrapper*> m_pendingReleases;
    str m_packagePath;
};

} // namespace TS50
