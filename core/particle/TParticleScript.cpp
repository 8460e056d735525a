#include "core/particle/TParticleScript.h"

#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/files/TFile.h"

#include <luajit.h>

#include <cstring>
#include <string>

namespace TS50 {

namespace {

int Alert(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    TraceLog(str::Printf("Lua error: %s", text ? text : ""));
    return 0;
}

// The chunk of a script file on the stack (chunk name "@" + path), or the error text.
int LoadChunk(lua_State* L, const char* path) {
    TFile file;
    if (!file.Open(str(path), kFileRead)) {
        lua_pushfstring(L, "cannot open %s", path);
        return LUA_ERRFILE;
    }
    std::string bytes(file.GetLength(), '\0');
    const uint32_t got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    bytes.resize(got);
    const std::string chunkName = std::string("@") + path;
    // Text only: LuaJIT does not verify bytecode.
    return luaL_loadbufferx(L, bytes.data(), bytes.size(), chunkName.c_str(), "t");
}

// loadfile(name): the compiled chunk, or nil and the error text.
int LoadFileFunction(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    lua_settop(L, 0);
    if (LoadChunk(L, name.c_str()) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// "load" and "loadstring" take source only, as files do.
const char* const kDofileText =
    "function dofile( name ) local chunk = assert( loadfile( name ) ) return chunk() end\n"
    "do local load = load\n"
    "  function loadstring( text, name ) return load( text, name, 't' ) end\n"
    "  _G.load = function( chunk, name, mode, env ) return load( chunk, name, 't', env ) end\n"
    "end\n";

// The searcher of package.loaders: the templates of package.path, read through the file layer.
int SearchModule(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    for (char& c : name)
        if (c == '.') c = '/';
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "path");
    const char* templates = lua_tostring(L, -1);
    const std::string path = templates ? templates : "";
    lua_pop(L, 2);
    std::string tried;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string candidate = path.substr(start, end - start);
        start = end + 1;
        if (candidate.empty()) continue;
        for (size_t q = candidate.find('?'); q != std::string::npos; q = candidate.find('?', q + name.size()))
            candidate.replace(q, 1, name);
        if (FileExists(str(candidate.c_str()))) {
            if (LoadChunk(L, candidate.c_str()) != 0) return lua_error(L);
            return 1;
        }
        tried += "\n\tno file '" + candidate + "'";
    }
    lua_pushstring(L, tried.c_str());
    return 1;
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
    if (noJit) luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_pushcfunction(m_L, Alert);
    lua_setfield(m_L, LUA_GLOBALSINDEX, "_ALERT");
    RestrictLoading();
}

TParticleScript::~TParticleScript() {
    lua_close(m_L);
}

void TParticleScript::RestrictLoading() {
    // Scripts are outside input: no native code, and files only through the engine's file layer.
    lua_pushcfunction(m_L, &LoadFileFunction);
    lua_setfield(m_L, LUA_GLOBALSINDEX, "loadfile");
    if (luaL_loadbuffer(m_L, kDofileText, std::strlen(kDofileText), "dofile") == 0)
        lua_call(m_L, 0, 0);
    else
        lua_pop(m_L, 1);
    lua_getfield(m_L, LUA_GLOBALSINDEX, "package");
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 1);
        return;
    }
    lua_pushnil(m_L);
    lua_setfield(m_L, -2, "loadlib");
    lua_pushstring(m_L, "");
    lua_setfield(m_L, -2, "cpath");
    lua_pushstring(m_L, "");
    lua_setfield(m_L, -2, "path");
    // Keep the preload searcher, replace the Lua one, drop the native ones.
    lua_getfield(m_L, -1, "loaders");
    if (lua_istable(m_L, -1)) {
        lua_newtable(m_L);
        lua_rawgeti(m_L, -2, 1);
        lua_rawseti(m_L, -2, 1);
        lua_pushcfunction(m_L, SearchModule);
        lua_rawseti(m_L, -2, 2);
        lua_setfield(m_L, -3, "loaders");
    }
    lua_pop(m_L, 2);
}

void TParticleScript::SetPackagePath(const str& path) {
    lua_getfield(m_L, LUA_GLOBALSINDEX, "package");
    if (lua_istable(m_L, -1)) {
        lua_pushlstring(m_L, path.CStr(), static_cast<size_t>(path.ByteLength()));
        lua_setfield(m_L, -2, "path");
    }
    lua_pop(m_L, 1);
}

bool TParticleScript::Report(int status, const char* stage, const char* what) {
    if (status == 0) return true;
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
    return Report(LoadChunk(m_L, path.CStr()), "parsing", path.CStr());
}

bool TParticleScript::Call(int nargs, const char* what) {
    return Report(lua_pcall(m_L, nargs, 0, 0), "running", what);
}

} // namespace TS50
