/*
 * Runs the game's engine loop with the update callback swapped for one that plays the game's own
 * update and then calls the driver's function, held in a file-level pointer because the callback
 * receives only the elapsed time.
 */
#include "tests/game/driver/RunDrivenShell.h"

#include "game/shell/KGameShell.h"
#include "platform/gl/TGlDevice.h"
#include "platform/sdl/RunEngine.h"
#include "tests/game/driver/ScriptedUser.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace TS50;

namespace {
void (*gDrive)() = nullptr;

void Update(float elapsed) {
    KGameShell::Update(elapsed);
    gDrive();
}
} // namespace

int RunDrivenShell(int argc, char** argv, void (*drive)()) {
    // Set before RunEngine, because Update calls through it on its first run.
    gDrive = drive;
    // Level records played back by the thousand frames need what the game does, not its pixels.
    if (const char* off = std::getenv("TS_DRAWING_OFF"); off && std::strcmp(off, "1") == 0)
        TGlDevice::SetDrawingOff(true);
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.update = &Update;
    const int code = RunEngine(argc, argv, callbacks, false);
    ScriptedUser::Say("exit " + std::to_string(code));
    return code;
}
