#include "core/script/ScriptFiles.h"

#include "core/files/FileFunctions.h"
#include "core/script/LuaBind.h"

#include <cstring>
#include <string>
#include <vector>

namespace TS50 {

namespace {

// Lua-side "dofile" so that the file it runs may wait at its top level; "load" and "loadstring"
// take source only, as files do (LuaJIT does not verify bytecode).
const char* const kDofileText =
    "function dofile( name ) local chunk = assert( loadfile( name ) ) return chunk() end\n"
    "do local load = load\n"
    "  function loadstring( text, name ) return load( text, name, 't' ) end\n"
    "  _G.load = function( chunk, name, mode, env ) return load( chunk, name, 't', env ) end\n"
    "end\n";

// loadfile(name): the compiled chunk, or nil and the error text.
int LoadFile(lua_State* L) {
    str name = LuaToStr(L, 1);
    lua_settop(L, 0);
    if (LoadScriptFile(L, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The Lua searcher of package.loaders: the templates of package.path, read through the file layer.
int SearchLuaFile(lua_State* L) {
    std::string name = LuaToStr(L, 1).CStr();
    for (char& c : name)
        if (c == '.') c = '/';
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "path");
    std::string path = LuaToStr(L, -1).CStr();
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
        if (FileExists(candidate.c_str())) {
            if (LoadScriptFile(L, str(candidate.c_str())) != 0) lua_error(L);
            return 1;
        }
        tried += "\n\tno file '" + candidate + "'";
    }
    lua_pushstring(L, tried.c_str());
    return 1;
}

} // namespace

str StripScriptOptions(const str& name) {
    int q = name.FindChar('?');
    return q < 0 ? name : name.Substr(0, q);
}

int LoadScriptFile(lua_State* L, const str& path) {
    TFile file;
    if (!file.Open(path, kFileRead)) {
        lua_pushstring(L, str::Printf("cannot open %s", path.CStr()).CStr());
        return LUA_ERRFILE;
    }
    std::string bytes(file.GetLength(), '\0');
    uint32_t got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    bytes.resize(got);
    std::string chunkName = std::string("@") + path.CStr();
    // Text only: LuaJIT does not verify bytecode, so a binary chunk from a file could do anything.
    const int status = luaL_loadbufferx(L, bytes.data(), bytes.size(), chunkName.c_str(), "t");
    if (status != 0 && !bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) {
        // The library's message names neither the file nor the reason.
        lua_pop(L, 1);
        lua_pushstring(
            L, str::Printf("%s: compiled Lua, which is not loaded; only source is", path.CStr()).CStr());
    }
    return status;
}

void RestrictScriptLoading(lua_State* L) {
    lua_pushcfunction(L, LoadFile);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
    if (luaL_loadbuffer(L, kDofileText, strlen(kDofileText), "dofile") == 0)
        lua_call(L, 0, 0);
    else
        lua_pop(L, 1);

    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushstring(L, "");
    lua_setfield(L, -2, "cpath");
    // Keep the preload searcher, replace the Lua one, drop the native ones.
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        lua_newtable(L);
        lua_rawgeti(L, -2, 1);
        lua_rawseti(L, -2, 1);
        lua_pushcfunction(L, SearchLuaFile);
        lua_rawseti(L, -2, 2);
        lua_setfield(L, -3, "loaders");
    }
    lua_pop(L, 2);
}

} // namespace TS50
