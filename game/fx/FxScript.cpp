/*
 * Gives Lua scripts a function that adds effect sprites under a bound parent. The parent travels
 * as a userdata holding a weak_ptr, stored both as the closure's upvalue and as a global. Each
 * call reads it back through a metatable check, takes the placement from a table argument and
 * attaches the new sprite; with the parent gone or no table given, it does nothing.
 */
#include "game/fx/FxScript.h"

#include "core/render/TDrawState.h"
#include "core/script/TScript.h"
#include "game/fx/TFxSprite.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace TS50 {

namespace {

// The metatable of the parent values; its address in the registry tells them from any other
// userdata a script could pass.
const char kParentMetatable[] = "TS50.FxParent";
const char* const kDefaultFolder = "animations/fluidfx/customersit/";

using ParentRef = std::weak_ptr<TSprite>;

// Lua frees the userdata's memory without running C++ destructors, so the weak_ptr is destroyed by
// hand here.
int CollectParent(lua_State* L) {
    if (auto* parent = static_cast<ParentRef*>(luaL_checkudata(L, 1, kParentMetatable))) parent->~ParentRef();
    return 0;
}

void PushParent(lua_State* L, ParentRef parent) {
    void* memory = lua_newuserdata(L, sizeof(ParentRef));
    new (memory) ParentRef(std::move(parent));
    // True only the first time in a Lua state; later calls push the existing metatable, already
    // filled in.
    if (luaL_newmetatable(L, kParentMetatable)) {
        lua_pushcfunction(L, CollectParent);
        lua_setfield(L, -2, "__gc");
        // Scripts may not reach into or replace the metatable.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
}

// The parent held by a value, checked to be one of ours; empty otherwise.
std::shared_ptr<TSprite> ParentAt(lua_State* L, int index) {
    void* data = lua_touserdata(L, index);
    // lua_getmetatable pushes nothing when it fails, so this early return leaves the stack
    // balanced.
    if (!data || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, kParentMetatable);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<ParentRef*>(data)->lock() : nullptr;
}

double NumberField(lua_State* L, int table, const char* key, double fallback) {
    lua_getfield(L, table, key);
    // lua_isnumber also accepts strings that convert to numbers, so x = "12" reads as 12.
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

str StringField(lua_State* L, int table, const char* key) {
    lua_getfield(L, table, key);
    size_t length = 0;
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    const str value = text ? str(text, static_cast<int>(length)) : str();
    lua_pop(L, 1);
    return value;
}

// Truncated toward zero, within the integer range (NaN gives 0).
int LayerOf(double value) {
    if (std::isnan(value)) return 0;
    const double truncated = std::trunc(value);
    // Clamped before the cast, which is undefined for values outside int: 1e12 gives the largest
    // int, while -2.9 arrives as -2 and passes through.
    if (truncated <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (truncated >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(truncated);
}

int CreateFx(lua_State* L) {
    const int top = lua_gettop(L);
    // The parent comes from the upvalue, not the global, so a script that reassigns gParent does
    // not change where sprites go.
    const std::shared_ptr<TSprite> parent = ParentAt(L, lua_upvalueindex(1));
    if (parent && lua_istable(L, 1)) {
        const auto x = static_cast<float>(NumberField(L, 1, "x", 0));
        const auto y = static_cast<float>(NumberField(L, 1, "y", 0));
        const int layer = LayerOf(NumberField(L, 1, "layer", 0));
        const str spec = StringField(L, 1, "spec");
        str folder = StringField(L, 1, "folder");
        if (folder.IsEmpty()) folder = kDefaultFolder;
        const std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(layer, folder + spec);
        sprite->GetDrawState().transform[2] = TVec3(x, y, 1.0f);
        parent->AddChild(sprite);
    }
    lua_settop(L, top);
    return 0;
}

} // namespace

void BindCreateFx(lua_State* L, std::weak_ptr<TSprite> parent) {
    PushParent(L, std::move(parent));
    // The copy becomes the global and the original the closure's upvalue, so the stack ends as it
    // began.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "gParent");
    lua_pushcclosure(L, CreateFx, 1);
    lua_setglobal(L, "CreateFx");
}

bool RunFxScript(const str& path, const std::shared_ptr<TSprite>& parent) {
    auto script = std::make_unique<TScript>();
    BindCreateFx(script->GetLuaState(), parent);
    return script->RunScript(path);
}

} // namespace TS50
