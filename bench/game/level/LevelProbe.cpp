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
//
// With TS_BENCH_SLOW=<ms> set, every measured frame at least that long is written to the standard
// error as it happens, split into its update, its draw and the rest (presenting, which waits for the
// frame before), with the kilobytes of textures it touched anew and the resident memory then: the
// frames that make the 99th percentile, and what happened in them. With TS_BENCH_MEMORY set, the
// resident memory (anonymous and file-backed) and the C library's heap are written there at the
// points of the start: the process started, the first frame, the main menu, the level shown, the end.
#include "core/render/TTextureTracker.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/system/TTimeSource.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/progress/Venue.h"
#include "game/shell/KGameShell.h"
#include "platform/sdl/RunEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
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
bool gSawFirstFrame = false;
uint32_t gNow = 0;
int gLevelFrames = 0;
std::vector<double> gFrameTimes;
std::chrono::steady_clock::time_point gLast;
double gSlowMs = 0; // 0: slow frames are not written
void (*gGameDraw)() = nullptr;

// The parts of the frame before the one being measured.
struct FrameParts {
    double update = 0;
    double draw = 0;
    std::chrono::steady_clock::time_point drawEnd;
    int upload = 0;
};
FrameParts gParts;

uint32_t SteppedNow() {
    return gNow;
}

// The process's peak resident set so far, from /proc/self/status ("VmHWM").
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

long PeakResidentKilobytes() {
    return StatusKilobytes("VmHWM");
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

bool gMemoryPoints = false;

// The resident memory and the C library's heap now, with what the point is.
void MemoryPoint(const char* point) {
    if (!gMemoryPoints) return;
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr,
                 "memory at %s: resident %ld kB (anonymous %ld, files %ld), peak %ld kB; heap %zu kB "
                 "(arenas %zu, mapped %zu), in use %zu kB\n",
                 point, StatusKilobytes("VmRSS"), StatusKilobytes("RssAnon"), StatusKilobytes("RssFile"),
                 StatusKilobytes("VmHWM"), (heap.arena + heap.hblkhd) / 1024, heap.arena / 1024,
                 heap.hblkhd / 1024, (heap.uordblks + heap.hblkhd) / 1024);
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

void Report() {
    MemoryPoint("the end");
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
        if (!gSawFirstFrame) {
            gSawFirstFrame = true;
            MemoryPoint("the first frame");
        }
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
        MemoryPoint("the main menu");
        // As "Play" does, for the level asked for; from now on the game's time runs in steps.
        script->SetGlobalNumber("gCurrentLevel", gLevel);
        script->SetGlobalNumber("gCurrentVenue", VenueOfLevel(gLevel));
        script->SetGlobalNumber("gLoadAssets", 1);
        script->SetGlobalString("gTransitionAfterModal", str("goGame"));
        script->CallFunction("doTransition", str("goLoading"));
        gNow = TTimeSource::Now();
        TTimeSource::SetReader(&SteppedNow);
        gStepping = true;
        gPhase = Phase::Loading;
        break;
    case Phase::Loading:
        if (LevelShown() == gLevel) {
            gPhase = Phase::Level;
            MemoryPoint("the level shown");
        }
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

double Ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void Update(float elapsed) {
    const auto start = std::chrono::steady_clock::now();
    if (gPhase == Phase::Level && gLevelFrames > kWarmUpFrames) {
        const double frame = Ms(gLast, start);
        gFrameTimes.push_back(frame);
        if (gSlowMs > 0 && frame >= gSlowMs)
            std::fprintf(stderr,
                         "slow frame %d: %.2f ms, update %.2f, draw %.2f, rest %.2f, upload %d kB, "
                         "resident %ld kB\n",
                         gLevelFrames, frame, gParts.update, gParts.draw, Ms(gParts.drawEnd, start),
                         gParts.upload / 1024, StatusKilobytes("VmRSS"));
    }
    gLast = start;
    if (gStepping) gNow += kStep;
    KGameShell::Update(elapsed);
    Drive();
    gParts.update = Ms(start, std::chrono::steady_clock::now());
}

void Draw() {
    const auto start = std::chrono::steady_clock::now();
    if (gGameDraw) gGameDraw();
    gParts.drawEnd = std::chrono::steady_clock::now();
    gParts.draw = Ms(start, gParts.drawEnd);
    gParts.upload = TTextureTracker::GetInstance().GetFrameUpload();
}
} // namespace

int main(int argc, char** argv) {
    if (const char* level = std::getenv("TS_BENCH_LEVEL")) gLevel = std::max(1, std::atoi(level));
    if (const char* frames = std::getenv("TS_BENCH_FRAMES")) gFrames = std::max(1, std::atoi(frames));
    if (const char* slow = std::getenv("TS_BENCH_SLOW")) gSlowMs = std::atof(slow);
    gMemoryPoints = std::getenv("TS_BENCH_MEMORY") != nullptr;
    MemoryPoint("the start");
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.update = &Update;
    gGameDraw = callbacks.draw;
    callbacks.draw = &Draw;
    return RunEngine(argc, argv, callbacks, false);
}
