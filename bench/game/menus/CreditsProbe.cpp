// The game as a player reaches its credits: it starts, and once the first frame that drew the main
// menu has been presented it takes the menu's credits transition. Once the first frame that drew
// the credits window has been presented it prints one line and ends itself:
// "credits <milliseconds from the transition to that frame> <CPU milliseconds of the main thread
// in that time> <peak resident set in kB>"; the CPU time is the figure to compare on a busy machine.
// Run in a copy of the program folder whose credits.txt is the text to measure.
#include "core/system/TPlatform.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/menus/TCredits.h"
#include "game/shell/KGameFlow.h"
#include "game/shell/KGameShell.h"
#include "game/shell/TMainMenu.h"
#include "platform/sdl/RunEngine.h"
#include "platform/sdl/TSdlPlatformData.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

using namespace TS50;
using Clock = std::chrono::steady_clock;

namespace {
enum class TStage { kMenu, kTransitionDue, kCredits, kReported };
TStage gStage = TStage::kMenu;
Clock::time_point gTransitionStart;
double gTransitionCpu = 0;

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TWindow* FindOnScreen(const char* name) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    TWindow* screen = manager ? manager->GetScreenWindow() : nullptr;
    return screen ? screen->FindChildWindow(name, -1) : nullptr;
}

// The credits open as a modal window over the menu.
TWindow* FindOnTopModal(const char* name) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top ? top->FindChildWindow(name, -1) : nullptr;
}

// The transition is taken between frames, as a button press would take it.
void Update(float elapsed) {
    if (gStage == TStage::kTransitionDue) {
        gStage = TStage::kCredits;
        gTransitionStart = Clock::now();
        gTransitionCpu = ThreadCpuMilliseconds();
        // A fresh user folder shows the menu under the new player's prompt: the credits are taken
        // from the menu itself, as a player who has a name takes them.
        if (std::shared_ptr<KGameFlow> flow = KGameFlow::PeekInstance()) {
            flow->SetCurrentScreen("mainmenu");
            flow->DoTransition("goCredits");
        }
    }
    KGameShell::Update(elapsed);
}

void Draw() {
    KGameShell::Draw();
    TPlatform* platform = TPlatform::PeekInstance();
    auto* platformData = static_cast<TSdlPlatformData*>(platform->GetPlatformData());
    if (gStage == TStage::kMenu && CheckedCast<TMainMenu>(FindOnScreen("mainmenu"))) {
        platformData->PresentFrame();
        gStage = TStage::kTransitionDue;
    } else if (gStage == TStage::kCredits && CheckedCast<TCredits>(FindOnTopModal("creditsroll"))) {
        platformData->PresentFrame();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - gTransitionStart).count();
        std::printf("credits %.1f %.1f %ld\n", ms, ThreadCpuMilliseconds() - gTransitionCpu,
                    PeakResidentKilobytes());
        std::fflush(stdout);
        gStage = TStage::kReported;
        platform->PostQuit(0);
    }
}
} // namespace

int main(int argc, char** argv) {
    // Run it with "--multiple" beside another instance of the game.
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.update = &Update;
    callbacks.draw = &Draw;
    return RunEngine(argc, argv, callbacks, false);
}
