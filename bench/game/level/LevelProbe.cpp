// The game as a player replays a level, measured: it starts like the program (naming a player
// "Bench" when there is none), opens the level that TS_BENCH_LEVEL names (3 by default) through the
// loading screen as "Play" does, and then runs the level's time in steps of 16 ms, one a frame, as
// fast as the machine draws them, for TS_BENCH_FRAMES frames (3750 by default, one minute of the
// level's time). With "options=replay=1" the level plays its record "user:record<L>.txt" back. The
// level runs whatever it holds: its floor, its display and, once it ends, its result card.
//
// It measures every frame from the start of one update to the start of the next (update, draw and
// presenting), leaving out the first 30 of the level, and ends by printing one line:
// "frames <n> median <ms> p99 <ms> peak <resident kB>".
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/system/TTimeSource.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/shell/KGameShell.h"
#include "platform/sdl/RunEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace TS50;

namespace {
enum class Phase { Start, Menu, Loading, Level, Done };

constexpr uint32_t kStep = 16;
constexpr int kWarmUpFrames = 30;

Phase gPhase = Phase::Start;
int gLevel = 3;
int gFrames = 3750;
bool gStepping = false;
uint32_t gNow = 0;
int gLevelFrames = 0;
std::vector<double> gFrameTimes;
std::chrono::steady_clock::time_point gLast;

uint32_t SteppedNow() {
    return gNow;
}

// The process's peak resident set so far, from /proc/self/status ("VmHWM").
long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TModalWindow* Top() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    return manager ? manager->GetTopModal() : nullptr;
}

TWindowScript* Script() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    return manager ? manager->GetScript() : nullptr;
}

// The root screen shows the main menu and nothing is open above it.
bool MainMenuOnTop(TModalWindow* top) {
    return !top->GetParent() && top->FindChildWindow("mainmenu", -1);
}

int LevelShown() {
    const std::shared_ptr<KGameLogic> root = KGameLogic::PeekInstance();
    auto* main = root ? dynamic_cast<KGameMain*>(root->FindChild("gameMain", 2).get()) : nullptr;
    return main && main->GetStage() ? main->GetStage()->GetLevelNumber() : 0;
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

void Report() {
    if (gFrameTimes.empty()) {
        std::printf("no frames\n");
    } else {
        std::printf("frames %zu median %.3f p99 %.3f peak %ld\n", gFrameTimes.size(),
                    Percentile(gFrameTimes, 0.5), Percentile(gFrameTimes, 0.99), PeakResidentKilobytes());
    }
    std::fflush(stdout);
    TPlatform::PeekInstance()->PostQuit(0);
}

void Drive() {
    TModalWindow* top = Top();
    TWindowScript* script = Script();
    if (!top || !script) return;
    switch (gPhase) {
    case Phase::Start:
        // The first start asks a name: a player is made as the dialog would make one.
        if (top->GetName() == str("newplayer")) {
            script->CallFunction("CreateNewUser", str("Bench"));
            script->CallFunction("doTransition", str("goMainMenu"));
            gPhase = Phase::Menu;
        } else if (MainMenuOnTop(top)) {
            gPhase = Phase::Menu;
        }
        break;
    case Phase::Menu:
        if (!MainMenuOnTop(top)) break;
        // As "Play" does, for the level asked for; from now on the game's time runs in steps.
        script->SetGlobalNumber("gCurrentLevel", gLevel);
        script->SetGlobalNumber("gCurrentVenue", (gLevel - 1) / KStage::kLevelsPerVenue + 1);
        script->SetGlobalNumber("gLoadAssets", 1);
        script->SetGlobalString("gTransitionAfterModal", str("goGame"));
        script->CallFunction("doTransition", str("goLoading"));
        gNow = TTimeSource::Now();
        TTimeSource::SetReader(&SteppedNow);
        gStepping = true;
        gPhase = Phase::Loading;
        break;
    case Phase::Loading:
        if (LevelShown() == gLevel) gPhase = Phase::Level;
        break;
    case Phase::Level:
        if (++gLevelFrames >= gFrames + kWarmUpFrames) {
            gPhase = Phase::Done;
            Report();
        }
        break;
    case Phase::Done:
        break;
    }
}

void Update(float elapsed) {
    const auto start = std::chrono::steady_clock::now();
    if (gPhase == Phase::Level && gLevelFrames > kWarmUpFrames)
        gFrameTimes.push_back(std::chrono::duration<double, std::milli>(start - gLast).count());
    gLast = start;
    if (gStepping) gNow += kStep;
    KGameShell::Update(elapsed);
    Drive();
}
} // namespace

int main(int argc, char** argv) {
    if (const char* level = std::getenv("TS_BENCH_LEVEL")) gLevel = std::max(1, std::atoi(level));
    if (const char* frames = std::getenv("TS_BENCH_FRAMES")) gFrames = std::max(1, std::atoi(frames));
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.update = &Update;
    return RunEngine(argc, argv, callbacks, false);
}
