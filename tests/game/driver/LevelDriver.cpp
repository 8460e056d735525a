// The game's program with a scripted user who plays level 1: it starts exactly as the program does,
// names the first player when there is none, presses "Play" in the main menu, opens level 1 through
// its door on the venue map and, from the press on "Play", runs the game's time in steps of 16 ms,
// one a frame, with the particles' generator seeded, so that every run shows the same frames. Once level 1 is
// open it captures a frame, closes the intro and clicks the shop floor twice (a run with the replay
// flag only moves: its level plays the clicks back from the stored record), captures a second frame
// once the first customers have come in and quits through the question Escape asks. The frames go to the PNG
// files TS_LEVEL_FRAME_OPEN and TS_LEVEL_FRAME_LATER. What it sees is printed on standard output, one line
// per step; a step that never completes ends the program with code 3.
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/window/TModalWindow.h"
#include "game/floor/KMap.h"
#include "game/framework/KGameInput.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <cstdlib>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    MenuShown,
    FirstNameTyped,
    MapShown,
    LoadingShown,
    LevelShown,
    OpeningCaptured,
    Clicked,
    LaterCaptured,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x4c75u, 0x7374u, 0x7269u, 0x6e31u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
// Frames of the level, counted from its first, at which the user acts.
constexpr int kOpeningFrame = 30;
constexpr int kClickFrames[] = {40, 55, 70};
// The intro's "Continue", then two places on the floor.
const int kClickPoints[][2] = {{512, 574}, {700, 420}, {512, 700}};
// Past the first customers' coming in, 3 s into the running day.
constexpr int kLaterFrame = 300;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gLevelFrames = 0;
bool gStepping = false;

bool Replaying() {
    return GetSettingBool(Setting::kReplay);
}

// Starts a capture for the file the variable names, and says so when the renderer refuses.
void StartCapture(const char* variable) {
    if (std::getenv(variable) && !gCapture.Start(1024, 768)) ScriptedUser::Say("capture: texture refused");
}

// True once the capture is in (or none was asked for).
bool CaptureDone(const char* variable, const char* what) {
    const char* path = std::getenv(variable);
    if (!path || !gCapture.IsRunning()) return true;
    bool written = false;
    if (!gCapture.Poll(path, written)) return false;
    ScriptedUser::Say(written ? std::string(what) + " captured" : "capture: cannot write the frame");
    return true;
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    if (LevelShown() == 1) ++gLevelFrames;
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1 && ClickOn(Child(root, "play"))) {
            // From the press on, the game's time runs in steps.
            SteppedClock::Freeze();
            gParticles.Seed();
            gStepping = true;
            gStep = Step::MapShown;
        }
        break;
    case Step::MapShown:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap") && ClickOn(Child(root, "1"))) {
            ScriptedUser::Say("venue map shown");
            gStep = Step::LoadingShown;
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::MenuShown;
        break;
    case Step::LoadingShown:
        if (TopNamed("dialogload")) {
            ScriptedUser::Say("loading shown");
            gStep = Step::LevelShown;
        }
        break;
    case Step::LevelShown:
        if (RootOnTop() && LevelShown() == 1) {
            const std::shared_ptr<KStage> stage = GameMain()->GetStage();
            ScriptedUser::Say("level 1 shown in venue " + std::to_string(stage->GetMap()->GetVenue()) +
                              (KTutorial::GetInstance()->IsReplay() ? ", replaying" : ", recording"));
            gStep = Step::OpeningCaptured;
        }
        break;
    case Step::OpeningCaptured:
        if (gLevelFrames == kOpeningFrame) StartCapture("TS_LEVEL_FRAME_OPEN");
        if (gLevelFrames > kOpeningFrame && CaptureDone("TS_LEVEL_FRAME_OPEN", "opening"))
            gStep = Step::Clicked;
        break;
    case Step::Clicked:
        for (size_t i = 0; i < std::size(kClickFrames); ++i)
            if (gLevelFrames == kClickFrames[i]) {
                const int x = kClickPoints[i][0], y = kClickPoints[i][1];
                // The replay brings the clicks; the mouse moves all the same.
                if (Replaying())
                    ScriptedUser::Move(x, y);
                else
                    ScriptedUser::Click(x, y);
            }
        if (gLevelFrames > kClickFrames[std::size(kClickFrames) - 1]) {
            ScriptedUser::Say(Replaying() ? "moved over the floor"
                                          : "closed the intro and clicked the floor twice");
            gStep = Step::LaterCaptured;
        }
        break;
    case Step::LaterCaptured:
        if (gLevelFrames == kLaterFrame) StartCapture("TS_LEVEL_FRAME_LATER");
        if (gLevelFrames > kLaterFrame && CaptureDone("TS_LEVEL_FRAME_LATER", "later")) {
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            gStep = Step::QuitAsked;
        }
        break;
    case Step::QuitAsked:
        if (QuitAnswered()) gStep = Step::Done;
        break;
    case Step::Done:
        return;
    }
    if (gUser.Stuck(static_cast<int>(gStep))) gStep = Step::Done;
}
} // namespace

int main(int argc, char** argv) {
    return RunDrivenShell(argc, argv, &Drive);
}
