// The game's program with a scripted user who opens one level of a venue in the middle of its day: it
// starts exactly as the program does, names the first player when there is none, and from the main
// menu opens the level that TS_VENUE_LEVEL names behind the loading screen, as "Play" does for the
// level the player has reached. From then on the game's time runs in steps of 16 ms, one a frame, with
// the particles' generator seeded, so that every run shows the same frames. It closes the upgrade shop
// without buying and then the intro,
// leaves the day to run until its frame TS_VENUE_FRAME_AT (the first groups of customers in and
// waiting at their showcases), captures that frame into the PNG file TS_VENUE_FRAME and quits through
// the question Escape asks. What it sees is printed on standard output, one line per step; a step that
// never completes ends the program with code 3.
#include "core/particle/TParticleRandom.h"
#include "core/script/TWindowScript.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/floor/KMap.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SteppedClock.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    MenuShown,
    FirstNameTyped,
    LevelShown,
    IntroClosed,
    Captured,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x4c75u, 0x7374u, 0x7269u, 0x6e32u};
constexpr uint32_t kFrameStep = 16;
// Frames of the level at which the user clicks: the upgrade shop's "Done" and its question's "Yes"
// (the shop opens before every level but a venue's first), then the intro's "Continue".
constexpr int kClickFrames[] = {40, 55, 90};
const int kClickPoints[][2] = {{512, 584}, {394, 534}, {512, 574}};
constexpr int kContinueFrame = 90;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gLevel = 13;
int gCaptureFrame = 600;
int gLevelFrames = 0;
bool gStepping = false;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::max(1, std::atoi(text)) : fallback;
}

// As "Play" does for the level a player has reached.
void OpenLevel() {
    TWindowScript* script = TWindowManager::PeekInstance()->GetScript();
    script->SetGlobalNumber("gCurrentLevel", gLevel);
    script->SetGlobalNumber("gCurrentVenue", (gLevel - 1) / KStage::kLevelsPerVenue + 1);
    script->SetGlobalNumber("gLoadAssets", 1);
    script->SetGlobalString("gTransitionAfterModal", str("goGame"));
    script->CallFunction("doTransition", str("goLoading"));
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    if (LevelShown() == gLevel) ++gLevelFrames;
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1 && Child(root, "play")) {
            SteppedClock::Freeze();
            TParticleRandom::SetFixedSeed(kParticleSeed);
            gStepping = true;
            OpenLevel();
            gStep = Step::LevelShown;
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::MenuShown;
        break;
    case Step::LevelShown:
        if (RootOnTop() && LevelShown() == gLevel) {
            const std::shared_ptr<KStage> stage = GameMain()->GetStage();
            ScriptedUser::Say("level " + std::to_string(gLevel) + " shown in venue " +
                              std::to_string(stage->GetMap()->GetVenue()));
            gStep = Step::IntroClosed;
        }
        break;
    case Step::IntroClosed:
        for (size_t i = 0; i < std::size(kClickFrames); ++i)
            if (gLevelFrames == kClickFrames[i]) ScriptedUser::Click(kClickPoints[i][0], kClickPoints[i][1]);
        if (gLevelFrames == kContinueFrame) {
            ScriptedUser::Say("shop and intro closed");
            gStep = Step::Captured;
        }
        break;
    case Step::Captured:
        if (gLevelFrames == gCaptureFrame && std::getenv("TS_VENUE_FRAME") && !gCapture.Start(1024, 768))
            ScriptedUser::Say("capture: texture refused");
        if (gLevelFrames > gCaptureFrame) {
            const char* path = std::getenv("TS_VENUE_FRAME");
            bool written = false;
            if (path && gCapture.IsRunning() && !gCapture.Poll(path, written)) break;
            ScriptedUser::Say(!path || written ? "day captured" : "capture: cannot write the frame");
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            gStep = Step::QuitAsked;
        }
        break;
    case Step::QuitAsked:
        if (TModalWindow* popup = TopNamed("popupyesnobox"); popup && ClickOn(Child(popup, "yes"))) {
            ScriptedUser::Say("quit asked");
            gStep = Step::Done;
        }
        break;
    case Step::Done:
        return;
    }
    if (gUser.Stuck(static_cast<int>(gStep))) gStep = Step::Done;
}
} // namespace

int main(int argc, char** argv) {
    gLevel = EnvInt("TS_VENUE_LEVEL", gLevel);
    gCaptureFrame = std::max(EnvInt("TS_VENUE_FRAME_AT", gCaptureFrame), kContinueFrame + 1);
    return RunDrivenShell(argc, argv, &Drive);
}
