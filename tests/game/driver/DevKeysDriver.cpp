// The game's program with a developer at the keys, the setting "cheat" on: it names the first
// player, opens level 1 only, presses "Play" and, from that press on, runs the game's time in steps
// of 16 ms, one a frame. On the venue map it presses Z, which plays the chosen level; in that level
// Q, which wins it and opens the next; there F8, back to the venue map, and at once Z again, with no
// click first. Each level is captured once it has settled (into TS_KEYS_FRAME_1 to _3), and a
// loading screen seen on the way is said; then it quits through the question Escape asks. What it
// sees is printed on standard output, one line per step; a step that never completes ends the
// program with code 3.
#include "core/script/TWindowScript.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "game/progress/KGameGlobal.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <cstdlib>
#include <memory>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    MenuShown,
    FirstNameTyped,
    MapShown,
    LevelShown,
    LevelCaptured,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x6b65u, 0x7973u, 0x6465u, 0x7631u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
// Frames a screen is left to settle before the user acts on it; a level is captured after these.
constexpr int kSettleFrames = 10;
constexpr int kLevelSettleFrames = 60;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gFrames = 0;
bool gStepping = false;
bool gLoadingSeen = false;
// Which of the three levels the user is in, from 1.
int gVisit = 0;
// The main entity of the level before, held weakly: a new one may be made where a freed one lay.
std::weak_ptr<KEntityDisplay> gLevelBefore;

void Next(Step step) {
    gStep = step;
    gFrames = 0;
}

std::string FrameVariable() {
    return "TS_KEYS_FRAME_" + std::to_string(gVisit);
}

bool NewLevelShown() {
    KGameMain* main = GameMain();
    return RootOnTop() && main && LevelShown() > 0 &&
           main != static_cast<KEntityDisplay*>(gLevelBefore.lock().get());
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    ++gFrames;
    if (TopNamed("dialogload") && !gLoadingSeen) {
        gLoadingSeen = true;
        ScriptedUser::Say("loading shown");
    }
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) Next(Step::FirstNameTyped);
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1) {
            KGameGlobal::GetInstance()->SetUserInt(str(kProgressUnlockedLevel) + str::FromInt(1), 1);
            if (ClickOn(Child(root, "play"))) {
                SteppedClock::Freeze();
                gParticles.Seed();
                gStepping = true;
                Next(Step::MapShown);
            }
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) Next(Step::MenuShown);
        break;
    case Step::MapShown:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap") && gFrames == kSettleFrames) {
            ScriptedUser::Say("venue map shown; Z");
            ScriptedUser::Key(SDL_SCANCODE_Z);
            ++gVisit;
            gLoadingSeen = false;
            Next(Step::LevelShown);
        }
        break;
    case Step::LevelShown:
        if (NewLevelShown() && gFrames > 0) {
            ScriptedUser::Say("level " + std::to_string(LevelShown()) + " shown");
            Next(Step::LevelCaptured);
        }
        break;
    case Step::LevelCaptured:
        if (gFrames == kLevelSettleFrames && std::getenv(FrameVariable().c_str()) &&
            !gCapture.Start(1024, 768))
            ScriptedUser::Say("capture: texture refused");
        if (gFrames > kLevelSettleFrames) {
            bool written = false;
            if (gCapture.IsRunning() && !gCapture.Poll(std::getenv(FrameVariable().c_str()), written)) break;
            if (written) ScriptedUser::Say("level captured");
            gLevelBefore = KGameLogic::PeekInstance()->FindChild("gameMain", 2);
            gLoadingSeen = false;
            if (gVisit == 1) {
                ScriptedUser::Say("Q");
                ScriptedUser::Key(SDL_SCANCODE_Q);
                ++gVisit;
                Next(Step::LevelShown);
            } else if (gVisit == 2) {
                ScriptedUser::Say("F8");
                ScriptedUser::Key(SDL_SCANCODE_F8);
                Next(Step::MapShown);
            } else {
                ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
                Next(Step::QuitAsked);
            }
        }
        break;
    case Step::QuitAsked:
        if (QuitAnswered()) Next(Step::Done);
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
