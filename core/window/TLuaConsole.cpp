/*
 * Runs Lua lines typed into an overlay window and collects script output there. Open builds the
 * window hidden, adds the edit line by script and then calls Attach, which registers Print with
 * the script and reroutes its debug and error functions to it. From then on HandleEvent drives the
 * console: F4 shows or hides it, and Enter echoes the line and hands it to the attached script,
 * whose prints come back through Print and AppendOutput. Both Open and HandleEvent do nothing
 * unless the cheat mode setting is on.
 */
#include "core/window/TLuaConsole.h"

#include "core/script/TScript.h"
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TEvent.h"
#include "core/system/TKeyCode.h"
#include "core/window/TLuaConsoleWindow.h"
#include "core/window/TTextEdit.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"

#include <lua.hpp>
#include <vector>

namespace TS50 {

namespace {

// The edit line along the bottom of the console.
const char* const kEditFieldScript = "MakeDialog{"
                                     "\tTextEdit{"
                                     "\t\tx=0;y=kMax-20;w=kMax;h=kMax;"
                                     "\t\tutf8=true;"
                                     "\t\tlength=128;"
                                     "\t\tname='editfield';"
                                     "\t\tfont={ '__DEFAULT', 18, Color(255,255,255,255) };"
                                     "\t};"
                                     "};";

// Debug output, script errors and error messages go to the console as well as where they went.
// A function already routed here is left as it is, so that attaching a script again does not
// print every line twice; one put back by someone else is routed again.
const char* const kRouteOutputScript =
    "local routed = __consoleRoutes or {}; __consoleRoutes = routed;"
    "if DebugOut ~= routed.DebugOut then"
    " local oldDebugOut = DebugOut; function DebugOut( out ) p(out); oldDebugOut(out); end;"
    " routed.DebugOut = DebugOut; end;"
    "if _ALERT ~= routed._ALERT then"
    " local oldALERT = _ALERT; function _ALERT( out ) p(out); oldALERT(out); end;"
    " routed._ALERT = _ALERT; end;"
    "if LuaErrorMessage == nil or LuaErrorMessage ~= routed.LuaErrorMessage then"
    " local oldLEM = LuaErrorMessage; function LuaErrorMessage( out ) p(out); if oldLEM then oldLEM(out); "
    "end; end;"
    " routed.LuaErrorMessage = LuaErrorMessage; end;";

// Relies on the function keys having consecutive codes.
constexpr int kKeyF4 = kKeyF1 + 3;
constexpr int kEnterCode = 13;

// -1 until read; then 0 or 1 for the rest of the console's life.
bool CachedCheatMode(int& cache) {
    if (cache < 0) cache = GetSettingBool(Setting::kCheatMode) ? 1 : 0;
    return cache != 0;
}

} // namespace

namespace {
// The consoles that exist, so a destroyed window can be taken out of each (main thread only).
std::vector<TLuaConsole*>& LiveConsoles() {
    // The first console's constructor creates this list, so the list is complete before that
    // console is and, for the static one in GetInstance, is destroyed after it. The destructor can
    // therefore still erase itself here.
    static std::vector<TLuaConsole*> consoles;
    return consoles;
}
} // namespace

struct TLuaConsole::TState {
    TLuaConsoleWindow* window = nullptr; // owned by the window manager as an overlay
    bool open = false;
    TScript* script = nullptr;
    // Focus to give back on closing; set only while the console is open, and null when there was
    // none or that window has gone.
    TWindow* previousFocus = nullptr;
    str contextName;
    TTextEdit* editField = nullptr;
    // Each cache is filled at its own first use, so a setting changed between opening and the
    // first event can leave the two with different answers.
    int cheatModeForOpen = -1;
    int cheatModeForEvents = -1;
};

TLuaConsole::TLuaConsole() : m_state(std::make_unique<TState>()) {
    LiveConsoles().push_back(this);
}

TLuaConsole::~TLuaConsole() {
    std::erase(LiveConsoles(), this);
}

// Compares addresses only. Without this, closing the console would hand the focus to a window that
// no longer exists; after it, closing sets a null focus instead.
void TLuaConsole::ForgetWindow(TWindow* window) {
    for (TLuaConsole* console : LiveConsoles())
        if (console->m_state->previousFocus == window) console->m_state->previousFocus = nullptr;
}

TLuaConsole& TLuaConsole::GetInstance() {
    static TLuaConsole console;
    return console;
}

bool TLuaConsole::IsCheatModeForOpen() {
    return CachedCheatMode(m_state->cheatModeForOpen);
}

bool TLuaConsole::IsCheatModeForEvents() {
    return CachedCheatMode(m_state->cheatModeForEvents);
}

bool TLuaConsole::IsOpen() const {
    return m_state->open;
}

TLuaConsoleWindow* TLuaConsole::GetWindow() const {
    return m_state->window;
}

str TLuaConsole::GetOutputText() const {
    return m_state->window ? m_state->window->GetOutput().GetText() : str();
}

// Without cheat mode or a window manager no window is made, and the output methods then see a null
// window: GetOutputText returns an empty string and AppendOutput drops its text.
void TLuaConsole::Open(int width, int height) {
    if (!IsCheatModeForOpen()) return;
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) return;

    auto* window = new TLuaConsoleWindow(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    m_state->window = window;
    manager->AddOverlayWindow(window);
    window->GetOutput().SetText("test");
    // Matches `open`, which starts false; the first F4 flips both.
    window->SetShown(false);
    window->SetSize(width, height);

    manager->RunScriptInWindow(window, kEditFieldScript);
    // The name must match the one in kEditFieldScript. If the field is not found, editField stays
    // null and HandleEvent reads an empty line.
    if (auto* edit = CheckedCast<TTextEdit>(window->FindChildWindow("editfield", -1))) {
        m_state->editField = edit;
        window->SetFocusWindow(edit);
    }
    Attach(manager->GetScript(), "GUI Thread");
}

void TLuaConsole::Shutdown() {}

// A null script detaches: typed lines are still echoed but not run. Print is registered before the
// routing script runs because the rerouted functions call p.
void TLuaConsole::Attach(TScript* script, const str& contextName) {
    m_state->contextName = contextName;
    m_state->script = script;
    if (!script) return;
    script->RegisterFunction("print", this, &TLuaConsole::Print);
    script->RegisterFunction("p", this, &TLuaConsole::Print);
    script->DoLuaString(kRouteOutputScript);
}

// Joins strings and numbers with spaces on a new line: print("a", 2) appends "\na 2". Tables go to
// the script's DumpTable, if there is one, and other types add nothing. The line is appended last,
// so anything DumpTable prints through p appears above it.
int TLuaConsole::Print(lua_State* L) {
    const int count = lua_gettop(L);
    str line = "\n";
    for (int i = 1; i <= count; ++i) {
        const int type = lua_type(L, i);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            // A copy, so that a number argument is not turned into a string in place.
            lua_pushvalue(L, i);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            line += str(text, static_cast<int>(length));
            lua_pop(L, 1);
            if (i < count) line += " ";
        } else if (type == LUA_TTABLE) {
            lua_getglobal(L, "DumpTable");
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, i);
                // A failed call leaves its error message on the stack and a successful one leaves
                // nothing, so popping only on failure keeps the stack level. The protected call
                // also lets the remaining arguments print.
                if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    AppendOutput(line);
    return 0;
}

void TLuaConsole::AppendOutput(const str& text) {
    TLuaConsoleWindow* window = m_state->window;
    if (!window) return;
    TTextGraphic& output = window->GetOutput();
    output.SetText(output.GetText() + text);
    // The last lines fill the window.
    output.SetFirstVisibleLine(static_cast<float>(output.GetLastPageStart(1.0f)));
}

// Returns true for events the console has used up. Alt+F4 is not taken as the toggle, and while
// the console is closed everything but F4 is passed on.
bool TLuaConsole::HandleEvent(const TEvent& event) {
    if (!IsCheatModeForEvents()) return false;
    TState& s = *m_state;
    TWindowManager* manager = TWindowManager::PeekInstance();

    if (event.kind == kEventKeyDown && event.value == kKeyF4 && !(event.modifiers & kModAlt)) {
        s.open = !s.open;
        if (manager) {
            if (s.open) {
                // Read before SetFocus moves it, or the edit field itself would be remembered.
                s.previousFocus = manager->GetFocus();
                manager->SetFocus(s.editField);
            } else {
                manager->SetFocus(s.previousFocus);
                s.previousFocus = nullptr;
            }
        }
        if (s.window) s.window->SetShown(s.open);
        return true;
    }
    if (!s.open) return false;

    // Mouse events stop here while the console is open; other keys and characters return false and
    // travel on.
    if (event.kind == kEventMouseDown || event.kind == kEventMouseUp || event.kind == kEventMouseMove)
        return true;
    if (event.kind == kEventChar && event.value == kEnterCode) {
        // The text is copied before the field is cleared, and echoed before it runs so that its
        // output lands below it. Typing "=1+2" echoes "=1+2", then runs "p(1+2)", which prints 3.
        str line = s.editField ? s.editField->GetText() : str();
        AppendOutput(str("\n") + line);
        if (s.editField) s.editField->SetText("");
        if (line.CStr()[0] == '=') line = str("p(") + line.Substr(1) + ")";
        if (s.script) s.script->DoLuaString(line);
        return true;
    }
    return false;
}

} // namespace TS50
