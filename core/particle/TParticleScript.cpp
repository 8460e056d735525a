/*
 * Sets up a Lua state and passes the status of script loads and calls through one check that logs
 * an error and takes it off the stack. LoadFile leaves a compiled chunk for a later Call, while
 * DoString does both steps and restores the stack height itself. The state closes with the object,
 * so a pointer from GetLuaState must not outlive it.
 */
#include "core/particle/TParticleScript.h"

#include "core/base/TTraceLog.h"
#include "core/script/ScriptFiles.h"

#include <luajit.h>

namespace TS50 {

namespace {

int Alert(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    TraceLog(str::Printf("Lua error: %s", text ? text : ""));
    return 0;
}

} // namespace

TParticleScript::TParticleScript(bool noJit) : m_L(luaL_newstate()) {
    struct Library {
        const char* name;
        lua_CFunction open;
    };
    const Library libraries[] = {{"", luaopen_base},
                                 {LUA_LOADLIBNAME, luaopen_package},
                                 {LUA_TABLIBNAME, luaopen_table},
                                 {LUA_STRLIBNAME, luaopen_string},
                                 {LUA_MATHLIBNAME, luaopen_math},
                                 {LUA_JITLIBNAME, luaopen_jit}};
    for (const Library& library : libraries) {
        lua_pushcfunction(m_L, library.open);
        lua_pushstring(m_L, library.name);
        lua_call(m_L, 1, 0);
    }
    // Has to follow the opening of the jit library, which switches the compiler on itself.
    if (noJit) luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_pushcfunction(m_L, Alert);
    lua_setfield(m_L, LUA_GLOBALSINDEX, "_ALERT");
    RestrictScriptLoading(m_L);
    // Modules are found only where SetPackagePath says.
    SetPackagePath(str());
}

TParticleScript::~TParticleScript() {
    lua_close(m_L);
}

void TParticleScript::SetPackagePath(const str& path) {
    lua_getfield(m_L, LUA_GLOBALSINDEX, "package");
    // A script may have overwritten the global; then no path is set, and the pop below still
    // balances the lookup.
    if (lua_istable(m_L, -1)) {
        lua_pushlstring(m_L, path.CStr(), static_cast<size_t>(path.ByteLength()));
        lua_setfield(m_L, -2, "path");
    }
    lua_pop(m_L, 1);
}

bool TParticleScript::Report(int status, const char* stage, const char* what) {
    if (status == 0) return true;
    // Logged before the pop, since the text belongs to the Lua value on the stack. An error value
    // that is neither a string nor a number gives null here.
    const char* message = lua_tostring(m_L, -1);
    TraceLog(str::Printf("Lua Error: %s\n\twhen %s %s", message ? message : "(no message)", stage, what));
    lua_pop(m_L, 1);
    return false;
}

bool TParticleScript::DoString(const str& text, const char* chunkName) {
    const int top = lua_gettop(m_L);
    const char* name = chunkName ? chunkName : text.CStr();
    // Text only, as script files: LuaJIT does not verify bytecode.
    int status = luaL_loadbufferx(m_L, text.CStr(), static_cast<size_t>(text.ByteLength()), name, "t");
    const bool ran = Report(status, "parsing", name) && Call(0, name);
    lua_settop(m_L, top);
    return ran;
}

bool TParticleScript::LoadFile(const str& path) {
    return Report(LoadScriptFile(m_L, path), "parsing", path.CStr());
}

// lua_pcall removes the function and its arguments on success and failure alike, so after Report's
// pop nothing of the call stays on the stack.
bool TParticleScript::Call(int nargs, const char* what) {
    return Report(lua_pcall(m_L, nargs, 0, 0), "running", what);
}

} // namespace TS50
