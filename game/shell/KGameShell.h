#pragma once

#include "core/base/str.h"
#include "core/system/TPlatformData.h"

namespace TS50 {

struct TEvent;

// The game's side of start-up: the settings it applies before the engine starts and the five
// callbacks the engine's main loop calls. The program's entry and the whole-program tests share it.
class KGameShell {
public:
    static constexpr const char* kMainScript = "scripts/mainloop.lua";
    static constexpr const char* kQuitScript = "scripts/popups/popupquitverify.lua";

    // The engine's services (the program's composition root), then its start-up settings, then
    // the game's own.
    static void Prepare();
    static TGameCallbacks Callbacks();

    // The window title, the usage-metrics definitions, the game's services, the main script and
    // (in cheat mode) the console.
    static bool Init(const str& commandLine);
    // A close request or Escape asks whether to quit; the event then goes to the console, the
    // windows and, unless a dialog that holds the game back is on top, the game's entities.
    static bool Event(TEvent* event);
    static void Update(float elapsed);
    static void Draw();
    static void Shutdown();

    // The game's own start-up settings, written after the settings file's.
    static void ApplyGameSettings();

private:
    static void HandToGame(const TEvent& event);
};

} // namespace TS50
