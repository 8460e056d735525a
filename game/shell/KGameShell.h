#pragma once

#include "core/base/str.h"
#include "core/system/TPlatformData.h"

namespace TS50 {

struct TEvent;

// The game's side of start-up: the settings it applies before the engine starts and the five
// callbacks the engine's main loop calls. The program's entry and the whole-program tests share it.
class KGameShell {
public:
    // The engine's services (the program's composition root), then its start-up settings, then
    // the game's own.
    static void Prepare();
    static TGameCallbacks Callbacks();

    static bool Init(const str& commandLine);
    static bool Event(TEvent* event);
    static void Update(float elapsed);
    static void Draw();
    static void Shutdown();

private:
    static void ApplyGameSettings();
    static void HandToGame(const TEvent& event);
};

} // namespace TS50
