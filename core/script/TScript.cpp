/*
 * Runs Lua chunks and functions on one state and turns a function that a chunk returns into a
 * coroutine resumed step by step. Texts, script files and calls by name end in RunFunction, which
 * picks the state through GetLuaState, may offer the call to DeferCall, and otherwise runs it
 * under the global "_ALERT" as message handler. A function answered there moves into m_child, and
 * Step resumes it until it finishes or fails. The methods pass values to each other on the Lua
 * stack, so each path has to leave the depth its caller counts on. Data shared by all coroutines
 * of a state lies in the registry.
 */
#include "core/script/TScript.h"

#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/script/ScriptFiles.h"
#include "core/script/TLuaFunction.h"
#include "core/script/TLuaTable.h"
#include "core/script/TLuaThread.h"
#include "core/script/TScriptCode.h"
#include "core/system/Settings.h"

#include <luajit.h>

#include <atomic>
#include <cstring>
#include <string>

namespace TS50 {

namespace {

// Registry keys (addresses of these objects) for the owning script, the main state and the
// table of cached chunks.
const char kScriptKey = 0;
const char kMainStateKey = 0;
const char kChunkCacheKey = 0;
// Holds the dumped bytecode string of kQueuedCallText; the next key holds the metatable whose
// "__index" is the globals table. PushQueuedCall fills both together, so finding the first implies
// the second.
const char kQueuedCallCodeKey = 0;
const char kQueuedCallLookupKey = 0;

// The body of a queued command: a Lua function, so that the call may wait. Each command is this
// chunk loaded afresh with an environment of its own that holds the function's name, the values and
// their count, and that falls back on the globals.
const char* const kQueuedCallText = "return resolve( name )( unpack( args, 1, count ) )";

// Writer callback for lua_dump, which may hand over the bytecode in several pieces; answering 0
// lets the dump go on.
int AppendBytes(lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// One hook for the whole process, atomic because scripts may be constructed on different threads.
std::atomic<TScript::TNewStateHook> gNewStateHook{nullptr};

// The indent doubles as a depth limit: it starts at 2 and grows by 2, so tables at 2, 4, 6, 8 and
// 10 are listed and one at 12 prints "...". This also ends the recursion for a table that contains
// itself.
const char* const kDumpTableText =
    "function _Internal_DumpEntry( k, v, indent )\n"
    "  local pad = string.rep( ' ', indent )\n"
    "  if type( v ) == 'table' then\n"
    "    return pad .. tostring( k ) .. ' -> {\\n' .. _Internal_DumpTable( v, indent + 2 ) .. pad .. '}\\n'\n"
    "  end\n"
    "  return pad .. tostring( k ) .. ' -> ' .. tostring( v ) .. '\\n\\n'\n"
    "end\n"
    "function _Internal_DumpTable( t, indent )\n"
    "  if indent > 10 then return string.rep( ' ', indent ) .. '...\\n' end\n"
    "  local out = ''\n"
    "  table.foreach( t, function( k, v ) out = out .. _Internal_DumpEntry( k, v, indent ) end )\n"
    "  return out\n"
    "end\n"
    "function DumpTable( t ) DebugOut( 'Dump Table: \\n' .. _Internal_DumpTable( t, 2 ) ) end\n"
    "Dumptable = DumpTable\n";

// Each closure keeps its own arguments; select('#') keeps trailing nils.
const char* const kGetClosureText =
    "function GetClosure( f, ... ) local n = select( '#', ... ) local args = { ... } "
    "return function() return f( unpack( args, 1, n ) ); end; end;\n";

// Answers no value, so when this runs as the message handler of lua_pcall the error value left on
// the stack is nil. ReportTextError relies on that to avoid logging a runtime error twice.
int Alert(lua_State* L) {
    TraceLog(str::Printf("Lua error: %s", LuaToStr(L, 1).CStr()));
    return 0;
}

// Drops its text; it gives the global "DebugOut" a function, which DumpTable calls.
void DebugOut(const str&) {}

// The table's elements 1 to #t in order; nil elements give no value.
int ToParams(lua_State* L) {
    if (!lua_istable(L, 1)) return 0;
    int n = static_cast<int>(lua_objlen(L, 1));
    // A C function starts with only LUA_MINSTACK free slots, so a longer table needs room first;
    // this raises a Lua error when the stack cannot grow that far.
    luaL_checkstack(L, n, "toparams");
    int pushed = 0;
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        // Later values close the gap: with length 3 and element 2 nil, the caller gets two values,
        // elements 1 and 3.
        if (lua_isnil(L, -1))
            lua_pop(L, 1);
        else
            ++pushed;
    }
    return pushed;
}

// Calls "_ALERT" with the message, protected; a failing handler is ignored.
void ReportThroughAlert(lua_State* L, const str& message) {
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    LuaPush(L, message);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
}

// Pushes the value a dotted name gives: a global, then the fields of the tables on the way.
void PushByName(lua_State* L, const char* name) {
    // Exactly one value is on the stack at each turn. For "gLevel.reset" the globals table is
    // replaced by gLevel (length 6), then gLevel by its field "reset", and with no dot left that
    // value is the answer.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const char* part = name;
    while (true) {
        const char* dot = std::strchr(part, '.');
        const size_t length = dot ? static_cast<size_t>(dot - part) : std::strlen(part);
        // A step through anything but a table, such as a missing global, gives nil instead of a
        // Lua error from indexing it.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, part, length);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (!dot) return;
        part = dot + 1;
    }
}

// The value a name gives (see TScript::CallFunction); raises an error when it is nil.
int ResolveName(lua_State* L) {
    // Reached as "resolve" in a queued command's environment, so the error is raised in whatever
    // runs the command, not in the C++ code that queued it.
    const char* name = luaL_checkstring(L, 1);
    PushByName(L, name);
    if (lua_isnil(L, -1)) return luaL_error(L, "%s is not a function", name);
    return 1;
}

int AnswerUpvalue(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

// Compiles and runs a built-in text without an error handler; failures are ignored.
void RunBuiltIn(lua_State* L, const char* text, const char* chunkName) {
    // Restoring the height drops the message that a failed load or run leaves behind.
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text, strlen(text), chunkName) == 0) lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
}

} // namespace

TScript::TScript(lua_State* L) : TScript(L, false) {}

// The flag is passed in because a virtual call to IsThread() during base construction would reach
// TScript's own version and answer false.
TScript::TScript(lua_State* L, bool threadState) {
    // The task stays idle until RunFunction gets a function back from a chunk and schedules it.
    Suspend();
    if (threadState) {
        // A coroutine shares its owner's globals, libraries and helpers.
        m_L = L;
        return;
    }
    if (!L) {
        m_L = luaL_newstate();
        m_ownsState = true;
        // Both registry entries are needed before any code asks for them: MainStateOf reads the
        // first and FromState the second, from any coroutine of this state.
        lua_pushlightuserdata(m_L, const_cast<char*>(&kMainStateKey));
        lua_pushlightuserdata(m_L, m_L);
        lua_rawset(m_L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(m_L, const_cast<char*>(&kScriptKey));
        lua_pushlightuserdata(m_L, this);
        lua_rawset(m_L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(m_L, this);
        lua_setfield(m_L, LUA_GLOBALSINDEX, "_SCRIPT");
    } else {
        // A borrowed state keeps its registry entries and "_SCRIPT", and the destructor does not
        // close it. Libraries and helpers are still installed, replacing globals of the same
        // names.
        m_L = L;
    }
    OpenStandardLibraries();
    InstallHelpers();
    // Needs the package library to be open, since the path is written into the global table
    // "package".
    SetPackagePath(kDefaultPackagePath);
    if (TNewStateHook hook = gNewStateHook.load(); hook && m_ownsState) hook(m_L);
}

void TScript::SetNewStateHook(TNewStateHook hook) {
    gNewStateHook.store(hook);
}

// Order matters: the child's anchor and the pending wrappers refer to objects in this state, so
// they go before lua_close. For a TLuaThread the derived destructor has already done the first two
// steps, and repeating them finds nothing left to do.
TScript::~TScript() {
    DeleteChild();
    FlushReleases();
    if (m_ownsState) {
        lua_gc(m_L, LUA_GCCOLLECT, 0);
        lua_close(m_L);
    }
}

// Reads the registry, not the global "_SCRIPT", so a script that overwrites that global does not
// change the answer. A state without the entry gives null, because lua_touserdata answers null for
// nil.
TScript* TScript::FromState(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kScriptKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* script = static_cast<TScript*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return script;
}

lua_State* TScript::MainStateOf(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kMainStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* main = static_cast<lua_State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // A state that no owning TScript has registered stands for itself.
    return main ? main : L;
}

// The setting is read once per process; a later change has no effect on scripts made afterwards.
bool TScript::IsJitDisabled() {
    static const bool disabled = GetSettingBool(Setting::kNoJit);
    return disabled;
}

// Uses the library's own switch when the "jit" table exists, else the C interface. With the
// setting on, OpenStandardLibraries skips that library, so the table is there only if a borrowed
// state already had it.
void TScript::DisableJit(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "jit");
    bool haveLibrary = lua_istable(L, -1);
    lua_pop(L, 1);
    if (haveLibrary)
        RunBuiltIn(L, "jit.off()", "Disabling LuaJIT because I don't trust it");
    else
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
}

void TScript::OpenStandardLibraries() {
    struct Library {
        const char* name;
        lua_CFunction open;
    };
    // The list is the whole set opened here; io, os, math and debug are not in it.
    const Library libraries[] = {{"", luaopen_base},
                                 {LUA_LOADLIBNAME, luaopen_package},
                                 {LUA_TABLIBNAME, luaopen_table},
                                 {LUA_STRLIBNAME, luaopen_string},
                                 {LUA_JITLIBNAME, luaopen_jit}};
    for (const Library& library : libraries) {
        if (library.open == luaopen_jit && IsJitDisabled()) continue;
        lua_pushcfunction(m_L, library.open);
        lua_pushstring(m_L, library.name);
        lua_call(m_L, 1, 0);
    }
    if (IsJitDisabled()) DisableJit(m_L);
    // Has to follow the loop: opening the base or package library later would set their globals
    // afresh.
    RestrictScriptLoading(m_L);
}

void TScript::InstallHelpers() {
    // RunFunction and CallNow look "_ALERT" up by name for each call, so a script that assigns the
    // global changes the handler from the next call on.
    lua_pushcfunction(m_L, Alert);
    lua_setfield(m_L, LUA_GLOBALSINDEX, "_ALERT");
    RegisterLuaFunction(m_L, "DebugOut", &DebugOut);
    RegisterLuaFunction(m_L, "toparams", &ToParams);
    RunBuiltIn(m_L, kDumpTableText, "DumpTable");
    // RunFunction calls the global "GetClosure" to pack up a call while the coroutine waits, so
    // this helper is part of the C++ call path as well.
    RunBuiltIn(m_L, kGetClosureText, "GetClosure");
}

// Recurses to the end of the chain: the child's own answer wins, and a child without a coroutine
// answers null, which makes its m_L the innermost state.
lua_State* TScript::GetCoroutineState() const {
    if (!m_child) return nullptr;
    lua_State* inner = m_child->GetCoroutineState();
    return inner ? inner : m_child->m_L;
}

lua_State* TScript::GetLuaState() const {
    // Follow the children that are not suspended: the running coroutine, or this state.
    const TScript* script = this;
    // A running coroutine has status 0, not LUA_YIELD, so a call nested inside it lands on its
    // stack. A fresh coroutine that has not been resumed yet also reports 0 and is followed too,
    // which Resume makes use of.
    while (script->m_child && lua_status(script->m_child->m_L) != LUA_YIELD)
        script = script->m_child;
    return script->m_L;
}

// Asks the innermost coroutine, where GetLuaState stops before a suspended one. Without a child it
// tests this script's own state, which for a TLuaThread may itself be suspended.
bool TScript::IsYielded() const {
    lua_State* L = GetCoroutineState();
    if (!L) L = m_L;
    return lua_status(L) == LUA_YIELD;
}

void TScript::DeleteChild() {
    // A coroutine that is running (this call is nested inside it) stays.
    if (!m_child || m_child->IsRunning()) return;
    // The member is cleared before the delete, so anything that consults this script during the
    // child's destructor finds no coroutine.
    TLuaThread* child = m_child;
    m_child = nullptr;
    delete child;
}

// The caller owns the result. The coroutine is made on m_L, not on the state GetLuaState would
// pick.
TLuaThread* TScript::CreateThread(int cstackSize) {
    return new TLuaThread(m_L, cstackSize);
}

void TScript::SetPackagePath(const str& path) {
    // Compares with the last path set here, not with the current "package.path". While the member
    // is null the path is written even if it compares equal.
    if (path == m_packagePath && !m_packagePath.IsNull()) return;
    m_packagePath = path;
    lua_getfield(m_L, LUA_GLOBALSINDEX, "package");
    if (lua_istable(m_L, -1)) {
        LuaPush(m_L, path);
        lua_setfield(m_L, -2, "path");
    }
    lua_pop(m_L, 1);
}

// Takes ownership: the wrapper is deleted at the next flush, which RunFunction, CallNow, Resume
// and the destructors perform.
void TScript::ScheduleRelease(TLuaObjectWrapper* wrapper) {
    m_pendingReleases.push_back(wrapper);
}

void TScript::FlushReleases() {
    // Deleting a wrapper runs no Lua, so the list cannot grow meanwhile.
    std::vector<TLuaObjectWrapper*> releases;
    releases.swap(m_pendingReleases);
    for (TLuaObjectWrapper* wrapper : releases)
        delete wrapper;
}

int TScript::DoLuaString(const str& text, int length, int results) {
    lua_State* L = GetLuaState();
    // The length counts bytes; a negative or too large one means the whole text. For a text of 10
    // bytes, 4 gives 4, while -1 and 40 give 10.
    int bytes = length < 0 || length > text.ByteLength() ? text.ByteLength() : length;
    // Text only, as script files: LuaJIT does not verify bytecode.
    int status = luaL_loadbufferx(L, text.CStr(), static_cast<size_t>(bytes), text.CStr(), "t");
    if (status != 0) {
        ReportTextError(L, "parsing", text);
        return status;
    }
    // At least one result is requested even if the caller wants none, because RunFunction starts a
    // coroutine only when exactly one was asked for. That extra result is popped below.
    status = RunFunction(0, results > 0 ? results : 1);
    if (status == 0) {
        if (results <= 0) lua_pop(GetLuaState(), 1);
        return 0;
    }
    ReportTextError(GetLuaState(), "running", text);
    return status;
}

// Keeps the compiled chunks in a registry table keyed by text, so all coroutines of the state
// share them. An entry stays for the life of the state, and each run calls the same function
// object.
int TScript::DoCachedLuaString(const str& text) {
    lua_State* L = GetLuaState();
    lua_pushlightuserdata(L, const_cast<char*>(&kChunkCacheKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kChunkCacheKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    LuaPush(L, text);
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        const int status =
            luaL_loadbufferx(L, text.CStr(), static_cast<size_t>(text.ByteLength()), text.CStr(), "t");
        if (status != 0) {
            // Not kept: the next run reports the error again, as an uncached text would.
            lua_remove(L, -2);
            ReportTextError(L, "parsing", text);
            return status;
        }
        LuaPush(L, text);
        lua_pushvalue(L, -2);
        // The stack is cache, chunk, text, chunk copy, so -4 is the cache; the original chunk
        // stays for the run.
        lua_rawset(L, -4);
    }
    // RunFunction expects the chunk on top, and taking the cache out from under it leaves the
    // caller's stack as it was.
    lua_remove(L, -2);
    const int status = RunFunction(0, 1);
    if (status == 0) {
        lua_pop(GetLuaState(), 1);
        return 0;
    }
    ReportTextError(GetLuaState(), "running", text);
    return status;
}

void TScript::ReportTextError(lua_State* L, const char* stage, const str& text) {
    // A runtime error has already gone through the handler, and Alert leaves nil in its place, so
    // this quietly pops it. Parse errors have no handler and arrive here as text.
    if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 1);
        return;
    }
    str message = str::Printf("Lua Error: %s\n\twhen %s", LuaToStr(L, -1).CStr(), stage);
    TraceLog(str::Printf("DoLuaString %s %s", message.CStr(), text.CStr()));
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "LuaErrorMessage");
    if (!lua_isnil(L, -1)) {
        // Protected: a failing hook is reported, never fatal.
        LuaPush(L, message);
        lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
        // The order becomes handler, hook, message, so index -3 names the handler. After the call
        // one pop removes a failed call's error value and another the handler.
        lua_insert(L, -3);
        if (lua_pcall(L, 1, 0, -3) != 0) lua_pop(L, 1);
        lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
    }
}

// Refuses nil only. Any other value, such as a number, is pushed, and the error then comes from
// calling it.
bool TScript::PushFunction(lua_State* L, const char* function) {
    PushByName(L, function);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    ReportThroughAlert(L, str::Printf("%s is not a function", function));
    return false;
}

// Unlike RunFunction it neither offers the call to DeferCall nor turns a returned function into a
// coroutine, so the results are there when it answers 0.
int TScript::CallNow(lua_State* L, int nargs, int nresults) {
    FlushReleases();
    // With a height of 5 and 2 arguments the function is at 3. The handler goes in at 3 and moves
    // the function to 4; a failure cuts the stack to 2, and success removes slot 3 so that the
    // results start there.
    const int func = lua_gettop(L) - nargs;
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    lua_insert(L, func);
    const int status = lua_pcall(L, nargs, nresults, func);
    if (status != 0) {
        lua_settop(L, func - 1);
        return status;
    }
    lua_remove(L, func);
    return 0;
}

void TScript::PushQueuedCall(lua_State* L, const char* function, int count) {
    // The chunk's bytecode and the environments' metatable are made once per Lua state.
    lua_pushlightuserdata(L, const_cast<char*>(&kQueuedCallCodeKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        std::string code;
        luaL_loadbuffer(L, kQueuedCallText, std::strlen(kQueuedCallText), "QueueCommand");
        // Loading the bytecode again gives each command a function of its own, so setting one
        // command's environment leaves the other queued commands alone.
        lua_dump(L, AppendBytes, &code);
        lua_pop(L, 1);
        lua_pushlightuserdata(L, const_cast<char*>(&kQueuedCallCodeKey));
        lua_pushlstring(L, code.data(), code.size());
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, const_cast<char*>(&kQueuedCallLookupKey));
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfield(L, -2, "__index");
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, const_cast<char*>(&kQueuedCallCodeKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    size_t size = 0;
    const char* code = lua_tolstring(L, -1, &size);
    luaL_loadbuffer(L, code, size, "QueueCommand");
    // The string has to stay on the stack until the load is done, because `code` points into it.
    lua_remove(L, -2);
    // The environment: the values (below the command), the name, the count and the lookup.
    lua_createtable(L, 0, 4);
    // The stack is values, chunk, environment, so -3 is the table of values.
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "args");
    lua_pushstring(L, function);
    lua_setfield(L, -2, "name");
    // The count is stored because the length of a table with nils is unreliable; unpack up to it
    // passes 3 arguments even when the third is nil.
    lua_pushinteger(L, count);
    lua_setfield(L, -2, "count");
    lua_pushcfunction(L, ResolveName);
    lua_setfield(L, -2, "resolve");
    lua_pushlightuserdata(L, const_cast<char*>(&kQueuedCallLookupKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
    // Only the chunk gets this environment. The function it calls keeps its own, so "args",
    // "name", "count" and "resolve" hide no globals from it.
    lua_setfenv(L, -2);
    lua_remove(L, -2);
}

bool TScript::AppendToQueue(lua_State* L, const char* queue) {
    lua_getfield(L, LUA_GLOBALSINDEX, queue);
    if (!lua_istable(L, -1)) {
        TraceLog(str::Printf("Lua error: %s is not a table", queue));
        // Removes the non-table and the value, so the value is consumed on failure as well.
        lua_pop(L, 2);
        return false;
    }
    lua_insert(L, -2);
    // Appends behind the current length: a queue of 3 entries gets slot 4. The access is raw, so
    // no metamethod runs.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
    return true;
}

void TScript::SetGlobalAnswer(const char* name, const str& value) {
    lua_State* L = GetLuaState();
    LuaPush(L, value);
    // The value travels as an upvalue, not as source text, so quotes or line breaks in it need no
    // escaping.
    lua_pushcclosure(L, AnswerUpvalue, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// Expects the function and then its arguments on top of GetLuaState() and consumes them on every
// path. Success leaves `nresults` values; failure leaves one error value, which the caller has to
// remove.
int TScript::RunFunction(int nargs, int nresults) {
    lua_State* L = GetLuaState();
    FlushReleases();
    int results = nresults;
    // Calls that want two or more results are not offered to DeferCall, since a call taken over
    // can only give nils in their place; they run at once.
    if (IsYielded() && nresults <= 1) {
        // The coroutine waits: make the call a closure without arguments and offer it.
        int func = lua_gettop(L) - nargs;
        lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
        lua_insert(L, func);
        lua_getfield(L, LUA_GLOBALSINDEX, "GetClosure");
        lua_insert(L, func + 1);
        // With two arguments the stack is handler, GetClosure, function, a, b, so GetClosure gets
        // nargs + 1 = 3 values and one closure comes back.
        int status = lua_pcall(L, nargs + 1, 1, func);
        lua_remove(L, func);
        if (status != 0) return status;
        // DeferCall pops the copy it is offered. The second one is dropped when the call is taken
        // over, or run below when it is refused.
        lua_pushvalue(L, -1);
        if (DeferCall()) {
            lua_pop(L, 1);
            // Callers find the results they asked for.
            for (int i = 0; i < nresults; ++i)
                lua_pushnil(L);
            return 0;
        }
        // The closure already holds the arguments.
        nargs = 0;
    }
    int func = lua_gettop(L) - nargs;
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    lua_insert(L, func);
    int status = lua_pcall(L, nargs, results, func);
    lua_remove(L, func);
    if (status != 0) {
        if (results > 1)
            TraceLog(
                str::Printf("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)",
                            results, status));
        return status;
    }
    // While a coroutine is suspended, a returned function stays an ordinary result, so the waiting
    // coroutine is not replaced.
    if (!IsYielded() && results == 1 && lua_isfunction(L, -1)) {
        // The chunk answered a function: it becomes this script's coroutine. A coroutine that
        // is running (this call is nested inside it) is neither replaced nor nested.
        if (m_child && m_child->IsRunning()) return 0;
        // Scheduling lets Step continue the coroutine after its first wait. If it ends during the
        // Resume below, the next Step finds no child and suspends the task again.
        if (!IsScheduled()) Schedule(0, kFromNow);
        DeleteChild();
        if (!IsThread()) {
            m_child = CreateThread(IsJitDisabled() ? -1 : kCoroutineStackSize);
            // lua_resume starts a new coroutine with the function lying below its arguments, so
            // the function has to be on that stack first.
            lua_xmove(L, m_child->m_L, 1);
            // The caller still finds one result.
            lua_pushnil(L);
            Resume(0);
        }
    }
    return 0;
}

// Declines each call and drops the offered copy, so RunFunction runs the call itself. An override
// that answers true has to pop the closure too.
bool TScript::DeferCall() {
    lua_pop(GetLuaState(), 1);
    return false;
}

int TScript::Resume(int nargs) {
    FlushReleases();
    if (!m_child) return 0;
    lua_State* from = GetLuaState();
    // For a suspended child GetLuaState gives the outer state, and the values have to cross over.
    // For a fresh one it already gives the child's stack, and nothing needs moving.
    if (from != m_child->m_L) lua_xmove(from, m_child->m_L, nargs);
    int status = m_child->Resume(nargs);
    if (status == LUA_YIELD) return status;
    // Reached after an end or an error, which TLuaThread::Resume has already reported. A coroutine
    // resumed from inside itself answers LUA_ERRRUN, and DeleteChild leaves it alone because it is
    // running.
    DeleteChild();
    return status;
}

// Continues the coroutine once per step, without values. The answer is true in every case; the
// task is stopped by Suspend, not by the result.
bool TScript::Step() {
    if (Resume(0) != LUA_YIELD) {
        Suspend();
        DeleteChild();
    }
    if (!IsYielded()) {
        Suspend();
        DeleteChild();
    }
    return true;
}

bool TScript::RunScript(const str& name) {
    // The file is looked up without the options in the name, while GetScriptCode below gets the
    // full name.
    if (name.IsEmpty() || !FileExists(StripScriptOptions(name))) return false;
    str error;
    std::shared_ptr<TScriptCode> code = GetScriptCode(name, m_packagePath, &error);
    lua_State* L = GetLuaState();
    int top = lua_gettop(L);
    // Stays -1 when there is no code to load, so that case shares the error path with a failed
    // load.
    int loaded = -1;
    if (code) {
        const std::string& bytes = code->GetBytes();
        // The engine's own dump of a file it compiled from source.
        loaded = luaL_loadbufferx(L, bytes.data(), bytes.size(), name.CStr(), "b");
    }
    if (loaded != 0) {
        // A text from GetScriptCode takes precedence; otherwise the message that the loader left
        // on top is reported.
        if (!error.IsEmpty()) {
            lua_settop(L, top);
            LuaPush(L, error);
        }
        lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
        lua_insert(L, -2);
        lua_pcall(L, 1, 0, 0);
        lua_settop(L, top);
        return false;
    }
    // One result is requested so that a function answered by the file becomes the coroutine.
    // Success may also mean that DeferCall took the script over and it has yet to run.
    int status = RunFunction(0, 1);
    lua_settop(L, top);
    if (status != 0) {
        TraceLog(str::Printf("Failed to run script %s: %d", name.CStr(), status));
        return false;
    }
    return true;
}

str TScript::GetGlobalString(const char* name) {
    lua_State* L = GetLuaState();
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    str value = LuaToStr(L, -1);
    lua_pop(L, 1);
    return value;
}

void TScript::SetGlobalString(const char* name, const str& value) {
    lua_State* L = GetLuaState();
    LuaPush(L, value);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// A missing global or one that is not numeric gives 0, the same as a real 0; a string such as "12"
// is converted to 12.
double TScript::GetGlobalNumber(const char* name) {
    lua_State* L = GetLuaState();
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

void TScript::SetGlobalNumber(const char* name, double value) {
    lua_State* L = GetLuaState();
    lua_pushnumber(L, value);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

TLuaTable* TScript::GetGlobalTable(const char* name) {
    lua_State* L = GetLuaState();
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    // The table is still on top of L when the wrapper is built from it; only the null path pops it
    // here.
    return new TLuaTable(L);
}

// Several results of CallFunctionFor come off in reverse: for a function that returns a number and
// then a text, call PopString first and PopNumber second.
double TScript::PopNumber() {
    lua_State* L = GetLuaState();
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

str TScript::PopString() {
    lua_State* L = GetLuaState();
    str value = LuaToStr(L, -1);
    lua_pop(L, 1);
    return value;
}

// Needs a table on top, since the reads are raw. Missing elements become 0: {1, 0.5} gives 1, 0.5,
// 0, 0. The table itself is popped last.
void TScript::PopFloat4(float out[4]) {
    lua_State* L = GetLuaState();
    for (int i = 0; i < 4; ++i) {
        lua_rawgeti(L, -1, i + 1);
        out[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Differs from Lua's own truth test, where 0 and every string count as true: here 0 is false, and
// so is the string "true". One value is popped whatever its type.
bool TScript::PopBool(lua_State* L) {
    bool value = false;
    switch (lua_type(L, -1)) {
    case LUA_TNIL:
        break;
    case LUA_TBOOLEAN:
        value = lua_toboolean(L, -1) != 0;
        break;
    case LUA_TNUMBER:
        value = lua_tonumber(L, -1) != 0;
        break;
    case LUA_TSTRING:
        TraceLog(str::Printf("PopBool used on lua string %s", lua_tostring(L, -1)));
        break;
    default:
        TraceLog(str::Printf("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                             lua_type(L, -1)));
        break;
    }
    lua_pop(L, 1);
    return value;
}

} // namespace TS50
