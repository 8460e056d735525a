/*
 * Drives one level of the game to its result, frame by frame. Run keeps the options and callbacks
 * in file-wide state, since the shell calls Drive without arguments, and Drive works through the
 * phases from the first menu to the result. Once the menu is ready, game time moves only as Drive
 * advances it, so a level's time is its frame count times the frame step. Quit and OpenLevel steer
 * the session by setting the same phase that Drive reads.
 */
#include "tests/game/driver/LevelSession.h"

#include "core/base/str.h"
#include "core/files/FilePaths.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <cstdlib>
#include <filesystem>

using namespace TS50;
using namespace DriverWindows;

namespace LevelSession {
namespace {
enum class Phase { Start, Menu, Loading, Level, Result, Done };

const uint32_t kParticleSeed[4] = {0x4c65u, 0x7665u, 0x6c50u, 0x6c61u};
SeededParticles gParticles(kParticleSeed);
// The platform's generator, from which the level draws its record's seed: the same level played
// the same way makes the same record.
const uint32_t kPlatformSeed[4] = {0x5265u, 0x636fu, 0x7264u, 0x4c76u};

Options gOptions;
FrameCallback gOnFrame;
ResultCallback gOnResult;
AfterCallback gAfterResult;
int gAfterFrames = 0;
Phase gPhase = Phase::Start;
int gLevelFrames = 0;
bool gStepping = false;
ScriptedUser gUser;

TWindowScript* Script() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    return manager ? manager->GetScript() : nullptr;
}

bool MainMenuOnTop() {
    TModalWindow* root = RootOnTop();
    return root && root->FindChildWindow("mainmenu", -1);
}

// TS_LEVEL_SECONDS=90 gives 90000 ms. Text that does not start with a number reads as 0, a limit
// the first counted frame of 80 ms already passes.
uint32_t MaxLevelMilliseconds() {
    const char* seconds = std::getenv("TS_LEVEL_SECONDS");
    return seconds ? static_cast<uint32_t>(std::atoi(seconds)) * 1000u : kMaxLevelMilliseconds;
}

void GivePriorLevels() {
    GiveEarlierLevels(gOptions.level, gOptions.priorScore);
}

void StartLoading(TWindowScript& script) {
    const int level = gOptions.level;
    script.SetGlobalNumber("gCurrentLevel", level);
    script.SetGlobalNumber("gCurrentVenue", VenueOfLevel(level));
    script.SetGlobalNumber("gLoadAssets", 1);
    script.SetGlobalString("gTransitionAfterModal", str("goGame"));
    script.CallFunction("doTransition", str("goLoading"));
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    TWindowScript* script = Script();
    if (!Top() || !script) return;
    switch (gPhase) {
    case Phase::Start:
        if (TopNamed("newplayer")) {
            script->CallFunction("CreateNewUser", str("Ada"));
            script->CallFunction("doTransition", str("goMainMenu"));
            gPhase = Phase::Menu;
        } else if (MainMenuOnTop()) {
            gPhase = Phase::Menu;
        }
        break;
    case Phase::Menu:
        if (!MainMenuOnTop()) break;
        GivePriorLevels();
        // From here on the game's time runs in fixed frames, the particles seeded.
        SteppedClock::Freeze();
        gParticles.SeedForLevel();
        TPlatform::PeekInstance()->SeedRandom(kPlatformSeed, 4);
        gStepping = true;
        if (gOptions.beforeOpening) gOptions.beforeOpening();
        StartLoading(*script);
        gPhase = Phase::Loading;
        break;
    case Phase::Loading:
        if (RootOnTop() && LevelShown() == gOptions.level) {
            ScriptedUser::Say("level " + std::to_string(gOptions.level) + " shown");
            gPhase = Phase::Level;
        }
        break;
    case Phase::Level: {
        KGameMain* main = GameMain();
        const std::shared_ptr<KStage> stage = main ? main->GetStage() : nullptr;
        if (!stage) break;
        // Counted before the result check: the frame that shows the result is in the count but
        // gets no frame callback.
        ++gLevelFrames;
        if (stage->IsResultShown()) {
            // The phase changes before the callback, so that a Quit made inside it is not
            // overwritten. OpenLevel does nothing from there, as it needs Phase::Level.
            gPhase = Phase::Result;
            if (gOnResult) gOnResult(*stage);
            break;
        }
        // With the default limit of 900000 ms, frame 11250 is still allowed and frame 11251, at
        // 900080 ms, ends the program with code 3.
        if (LevelMilliseconds() > MaxLevelMilliseconds()) {
            ScriptedUser::Say("no result after " + std::to_string(MaxLevelMilliseconds() / 1000) + " s");
            Quit(3);
            break;
        }
        if (gOnFrame) gOnFrame(*stage, gLevelFrames);
        break;
    }
    case Phase::Result:
        if (gAfterResult) gAfterResult(++gAfterFrames);
        break;
    case Phase::Done:
        return;
    }
    // Play may stay in one phase for many frames, so the stuck check is left out here. Level has
    // its own time limit, but Result has none: a callback must call Quit.
    if (gPhase == Phase::Level || gPhase == Phase::Result)
        gUser.Rest();
    else if (gUser.Stuck(static_cast<int>(gPhase)))
        gPhase = Phase::Done;
}
} // namespace

int Run(int argc, char** argv, const Options& options, FrameCallback onFrame, ResultCallback onResult,
        AfterCallback afterResult) {
    // The phase and the frame counters are not reset here, so one process runs one session.
    gOptions = options;
    gAfterResult = std::move(afterResult);
    gOnFrame = std::move(onFrame);
    gOnResult = std::move(onResult);
    return RunDrivenShell(argc, argv, &Drive);
}

int LevelFrames() {
    return gLevelFrames;
}

uint32_t LevelMilliseconds() {
    return static_cast<uint32_t>(gLevelFrames) * kFrameStep;
}

void Quit(int code) {
    gPhase = Phase::Done;
    TPlatform::PeekInstance()->PostQuit(code);
}

// Ignored outside Phase::Level. The new level number is stored because Loading waits for it;
// earlier levels get no scores here and the platform's generator is not seeded again.
void OpenLevel(int level) {
    TWindowScript* script = Script();
    if (!script || gPhase != Phase::Level) return;
    gOptions.level = level;
    gLevelFrames = 0;
    gParticles.SeedForLevel();
    StartLoading(*script);
    gPhase = Phase::Loading;
}

// The level itself gets no score: in a venue that starts at level 6, level 8 stores scores for 6
// and 7 and unlocks 7 and 8. The first level of a venue stores nothing.
void GiveEarlierLevels(int level, int priorScore) {
    if (priorScore <= 0) return;
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    const int first = FirstLevelOfVenue(VenueOfLevel(level));
    for (int earlier = first; earlier < level; ++earlier) {
        progress->SetUserInt(str::Printf("score_level%d", earlier), priorScore);
        progress->SetUserInt(str::Printf("unlocked_level%d", earlier + 1), 1);
    }
}

// Deletes all that `home` holds, so it must be a folder of its own.
void UseFreshHome(const std::string& home) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(home, error);
    fs::create_directories(fs::path(home) / "data");
    fs::create_directories(fs::path(home) / "run");
    fs::permissions(fs::path(home) / "run", fs::perms::owner_all, error);
    setenv("XDG_DATA_HOME", (fs::path(home) / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (fs::path(home) / "run").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
}

std::string DiskPath(const std::string& enginePath) {
    return ResolvePath(str(enginePath.c_str()), false).CStr();
}

} // namespace LevelSession
