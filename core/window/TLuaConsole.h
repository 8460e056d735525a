#pragma once

#include "core/base/str.h"

#include <memory>

struct lua_State;

namespace TS50 {

class TLuaConsoleWindow;
class TScript;
class TTextEdit;
class TWindow;
struct TEvent;

// A developer console for typing Lua into the running window script, present only in cheat mode.
// F4 shows and hides it; a line confirmed with Enter is echoed and run; whatever the scripts print
// ("print", "p", "DebugOut", "_ALERT", "LuaErrorMessage") is appended to its output.
class TLuaConsole {
public:
    TLuaConsole();
    virtual ~TLuaConsole();
    TLuaConsole(const TLuaConsole&) = delete;
    TLuaConsole& operator=(const TLuaConsole&) = delete;

    // The process-wide console.
    static TLuaConsole& GetInstance();

    // Builds the (hidden) console window as an overlay of the window manager, in cheat mode only.
    void Open(int width, int height);
    // Offered every platform event before the game; true when the console used it.
    bool HandleEvent(const TEvent& event);
    void Shutdown();
    // Registers "print" and "p" in the script and routes its debug and error output here too.
    void Attach(TScript* script, const str& contextName);

    // Told by the window manager of every destroyed window, so that no console keeps a window it
    // would hand the focus back to after the window is gone.
    static void ForgetWindow(TWindow* window);

    bool IsOpen() const;
    TLuaConsoleWindow* GetWindow() const;
    str GetOutputText() const;

private:
    struct TState;

    int Print(lua_State* L);
    void AppendOutput(const str& text);
    bool IsCheatModeForOpen();
    bool IsCheatModeForEvents();

    std::unique_ptr<TState> m_state;
};

} // namespace TS50
