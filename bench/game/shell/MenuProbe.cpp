// The game as it starts for a player, which ends itself after the first frame that drew the main
// menu. Before ending it prints one line: "menu <peak resident set in kB>".
#include "core/system/TPlatform.h"
#include "core/window/TWindowManager.h"
#include "game/shell/KGameShell.h"
#include "game/shell/TMainMenu.h"
#include "platform/sdl/RunEngine.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace TS50;

namespace {
bool gReported = false;

// The process's peak resident set so far, from /proc/self/status ("VmHWM").
long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void Draw() {
    KGameShell::Draw();
    if (gReported) return;
    TWindowManager* manager = TWindowManager::PeekInstance();
    TWindow* screen = manager ? manager->GetScreenWindow() : nullptr;
    if (!CheckedCast<TMainMenu>(screen ? screen->FindChildWindow("mainmenu", -1) : nullptr)) return;
    gReported = true;
    std::printf("menu %ld\n", PeakResidentKilobytes());
    std::fflush(stdout);
    TPlatform::PeekInstance()->PostQuit(0);
}
} // namespace

int main(int argc, char** argv) {
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.draw = &Draw;
    return RunEngine(argc, argv, callbacks, false);
}
