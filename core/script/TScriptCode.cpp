/*
 * Turns a script file into stripped Lua bytecode and hands out one shared copy per path. A request
 * looks first among the manager's assets, then in a mutex-guarded map, and compiles last; the
 * result goes back into both. The map's strong references keep chunks alive between requests.
 */
#include "core/script/TScriptCode.h"

#include "core/asset/TAssetManager.h"
#include "core/script/LuaBind.h"
#include "core/script/ScriptFiles.h"

#include <map>
#include <mutex>

namespace TS50 {

namespace {

std::mutex& CacheMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<TScriptCode>>& Cache() {
    static std::map<std::string, std::shared_ptr<TScriptCode>> cache;
    return cache;
}

// Compiles in a scratch state and dumps the function without debug information.
std::shared_ptr<TScriptCode> Compile(const str& path, str* error) {
    lua_State* L = luaL_newstate();
    std::shared_ptr<TScriptCode> code;
    lua_pushcfunction(L, luaopen_string);
    lua_pushstring(L, LUA_STRLIBNAME);
    lua_call(L, 1, 0);
    if (LoadScriptFile(L, path) != 0) {
        if (error) *error = LuaToStr(L, -1);
    } else {
        lua_getfield(L, LUA_GLOBALSINDEX, "string");
        lua_getfield(L, -1, "dump");
        // The stack holds chunk, string table and dump, so -3 is the chunk; the true argument asks
        // for stripping.
        lua_pushvalue(L, -3);
        lua_pushboolean(L, 1);
        if (lua_pcall(L, 2, 1, 0) == 0) {
            size_t n = 0;
            const char* bytes = lua_tolstring(L, -1, &n);
            // Bytecode may contain zero bytes, hence the explicit length, and it must be copied
            // before lua_close frees Lua's string.
            code = std::make_shared<TScriptCode>(std::string(bytes, n));
        } else if (error) {
            *error = LuaToStr(L, -1);
        }
    }
    lua_close(L);
    return code;
}

} // namespace

TScriptCode::TScriptCode(std::string bytes) : m_bytes(std::move(bytes)) {
    SetLoadState(kLoaded);
}

const void* TScriptCode::ClassId() {
    return reinterpret_cast<const void*>(&TScriptCode::ClassId);
}

std::shared_ptr<TScriptCode> GetScriptCode(const str& name, const str&, str* error) {
    if (name.IsEmpty()) return nullptr;
    str path = StripScriptOptions(name);
    TAssetManager* manager = PeekAssetManager();
    if (manager) {
        std::shared_ptr<TAsset> asset = manager->FindAsset(path);
        if (asset && asset->IsA(&TScriptCode::ClassId)) return std::static_pointer_cast<TScriptCode>(asset);
    }
    // The asset manager holds weak references only; this cache keeps each chunk compiled once.
    std::shared_ptr<TScriptCode> code;
    {
        // The lock covers the lookup alone, so other threads are not held up while a file
        // compiles.
        std::lock_guard<std::mutex> lock(CacheMutex());
        auto found = Cache().find(path.CStr());
        if (found != Cache().end()) code = found->second;
    }
    if (!code) {
        code = Compile(path, error);
        // A failure is not cached, so the next request tries the file again.
        if (!code) return nullptr;
        std::lock_guard<std::mutex> lock(CacheMutex());
        Cache()[path.CStr()] = code;
    }
    // This also runs after a cache hit, since the manager did not find the asset above.
    if (manager) manager->RegisterAsset(path, code, false);
    return code;
}

void ClearScriptCodeCache() {
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cache().clear();
}

} // namespace TS50
