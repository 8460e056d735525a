#pragma once

#include "core/base/str.h"

#include <lua.hpp>

namespace TS50 {

// Script files are read through the engine's file layer, so path prefixes and packs apply.

// The name without its "?" and the options after it.
str StripScriptOptions(const str& name);

// Compiles a script file onto L's stack (chunk name "@" + path). Only Lua source loads: a file
// of bytecode is refused like a syntax error. On failure pushes the error text instead and
// answers the Lua status (LUA_ERRFILE when the file does not open).
int LoadScriptFile(lua_State* L, const str& path);

// Scripts load Lua through the file layer and no native code: "package.loadlib" goes,
// "package.cpath" is emptied and the native searchers are dropped; "loadfile", "dofile" and
// "require" read through the file layer. Every way in takes Lua source only, never bytecode.
void RestrictScriptLoading(lua_State* L);

} // namespace TS50
