// Screen, window and pop-up scripts: the input is a script file, read the two ways the game reads
// one. The window library reads it as it reads a screen or a pop-up (PushModal, then ReadFile
// through "loadfile") and builds the windows its description tables ask for over a bare window
// manager; then it runs as the program's first script runs (compiled once, run from the engine's
// own chunk), and a main coroutine it starts gets a few frames and a message. Any script runs,
// loops and functions included: its state gets an instruction and memory budget
// (fuzz/support/FuzzLuaLimits.h). Checked: a file of bytecode loads neither way, and every call
// leaves the Lua stack as it found it.
#include "core/script/TScript.h"
#include "core/script/TScriptCode.h"
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/window/TMessage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "fuzz/support/FuzzLuaLimits.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>

using namespace TS50;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Runs a text of the harness's own; answers whether the global `name` is then true.
bool RunAndRead(TWindowScript& script, const char* text, const char* name) {
    lua_State* L = script.GetLuaState();
    const int top = lua_gettop(L);
    script.DoLuaString(text);
    Require(lua_gettop(L) == top);
    lua_getglobal(L, name);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    static const bool prepared = [] {
        // The budget is counted in the interpreter.
        SetSetting("nojit", "1");
        TScript::SetNewStateHook(&FuzzLuaLimits::Apply);
        return true;
    }();
    (void)prepared;
    FuzzLuaLimits::Reset();
    // LuaJIT's bytecode starts with this byte; Lua source never does.
    const bool bytecode = size > 0 && data[0] == 0x1B;

    FuzzInputFile input("scripts/fuzz.lua", data, size);
    auto* manager = new TWindowManager();
    auto* screen = new TModalWindow();
    screen->SetName("screen");
    screen->SetSize(1024, 768);
    manager->SetScreenWindow(screen);
    auto* script = new TWindowScript();
    manager->SetScript(script);
    lua_State* L = script->GetOwnState();
    const int top = lua_gettop(L);

    if (RunAndRead(*script, "gFuzzLoads = loadfile( 'scripts/fuzz.lua' ) ~= nil", "gFuzzLoads"))
        Require(!bytecode);
    RunAndRead(*script, "PushModal( 'scripts/fuzz.lua' ) ReadFile( 'scripts/fuzz.lua' ) DoFitToChildren()",
               "gFuzzNone");
    if (script->RunScript(input.Name())) Require(!bytecode);
    Require(lua_gettop(L) == top);
    for (int frame = 0; frame < 3; ++frame) {
        if (script->IsReady(0)) script->Run();
        Require(lua_gettop(L) == top);
    }
    script->Deliver(
        [](lua_State* state) {
            lua_newtable(state);
            lua_pushnumber(state, kCloseWindow);
            lua_setfield(state, -2, "type");
            lua_pushstring(state, "scripts/fuzz.lua");
            lua_setfield(state, -2, "name");
        },
        nullptr);
    if (script->IsReady(0)) script->Run();
    Require(lua_gettop(L) == top);

    manager->DestroyPendingWindows();
    delete manager;
    delete script;
    ClearScriptCodeCache();
    return 0;
}
