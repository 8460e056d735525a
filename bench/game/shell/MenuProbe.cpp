// The game as it starts for a player, which ends itself once the first frame that drew the main
// menu has been presented. Before ending it prints one line: "menu <peak resident set in kB>".
// That frame is presented at once, where the loop would present it next, so that the line follows
// the present as closely as the peer's does.
//
// With "--make-player NAME" (taken off the command line the game sees) it first makes that player
// the current one, so that later starts from the same user folder find a player already made.
#include "core/system/TPlatform.h"
#include "core/window/TWindowManager.h"
#include "game/shell/KGameShell.h"
#include "game/shell/TMainMenu.h"
#include "game/shell/TSettings.h"
#include "platform/sdl/RunEngine.h"
#include "platform/sdl/TSdlPlatformData.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace TS50;

namespace {
bool gReported = false;
const char* gNewPlayer = nullptr;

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
    TPlatform* platform = TPlatform::PeekInstance();
    static_cast<TSdlPlatformData*>(platform->GetPlatformData())->PresentFrame();
    std::printf("menu %ld\n", PeakResidentKilobytes());
    std::fflush(stdout);
    if (gNewPlayer)
        if (TSettings* settings = TSettings::Instance()) settings->CreateNewUser(str(gNewPlayer));
    platform->PostQuit(0);
}
} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--make-player") == 0 && i + 1 < argc) {
            gNewPlayer = argv[++i];
            continue;
        }
        arguments.push_back(argv[i]);
    }
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.draw = &Draw;
    return RunEngine(static_cast<int>(arguments.size()), arguments.data(), callbacks, false);
}
