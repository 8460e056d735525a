// The game's program with a scripted user who plays two levels to their ends, with levels 1 and 2
// replaced by small level files (thresholds 100, 200, 300 and 1, 2, 3) without their step tutorials,
// and the customers by a stand-in that the user controls: while it says customers are left, a level
// goes on, and it tells the display how much of the day has gone. The user names the first player
// when there is none, presses "Play" and opens level 1 through its door on the venue map; from the
// press on "Play" the game's time runs in steps of 16 ms, one a frame, with the particles'
// generator seeded.
//
// Level 1: the intro opens and the user presses "Continue"; the day runs to its middle while the
// level's score passes its goal and then all three thresholds (as customers would make it), which
// the display shows with its stars; a frame is captured (TS_LEVEL_FRAME_HUD). The customers go, the
// level ends and its WIN card shows; a frame is captured (TS_LEVEL_FRAME_WIN) and the user presses
// "Next Day", which opens level 2 and shows what the win stored in the player's progress. Level 2
// ends at once with a score below its goal: on its LOSE card the user presses "Try Again", which
// opens level 2 afresh; then the user quits through the question Escape asks. What the user sees is
// printed on standard output, one line per step; a step that never completes ends the program with
// code 3.
#include "core/files/FilePaths.h"
#include "core/window/TModalWindow.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelHud.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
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
    IntroShown,
    DayRuns,
    HudCaptured,
    WinShown,
    WinCaptured,
    LevelTwoShown,
    LoseShown,
    LevelTwoAgain,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x4c75u, 0x7374u, 0x7269u, 0x6e32u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
// Frames a card has shown when its button is clicked: it takes clicks once it has been drawn.
constexpr int kClickFrame = 10;
// Frames after the last star when the display is captured, and after the WIN card shows when it
// is: their stars have filled.
constexpr int kCaptureFrame = 90;
// Where the user clicks: the intro's continue button, the left button of both result cards.
constexpr int kContinueX = 512, kContinueY = 574;
constexpr int kLeftButtonX = 402, kLeftButtonY = 564;

const char kLevelOne[] = "<level><playerdata><walkingSpeed>2</walkingSpeed></playerdata>"
                         "<goal>100</goal><expert>200</expert><superexpert>300</superexpert></level>";
const char kLevelTwo[] = "<level><playerdata><walkingSpeed>2</walkingSpeed></playerdata>"
                         "<goal>1</goal><expert>2</expert><superexpert>3</superexpert></level>";

// The customers as the user makes them: still to come or gone, and the day's share gone.
bool gCustomersLeft = true;
float gDayGone = 0.0f;

class TStandInCustomers : public KLevelCustomers {
public:
    using KLevelCustomers::KLevelCustomers;
    bool HasCustomersLeft() const override { return gCustomersLeft; }
    void UpdateProgress() override {
        const std::shared_ptr<KStage> stage = GetStage();
        if (stage && stage->GetHud()) stage->GetHud()->SetDayProgress(gDayGone);
    }
};

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gFrames = 0;
bool gStepping = false;
std::weak_ptr<KEntityDisplay> gFirstLevelTwo;

bool PopupShown(const char* name) {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    const std::shared_ptr<KEntityDisplay> popup = tutorial ? tutorial->GetPopup(name) : nullptr;
    return popup && popup->GetParent() == tutorial;
}

std::string Stored(const char* key) {
    return std::string(key) + " " + std::to_string(KGameGlobal::GetInstance()->GetUserInt(key, -1));
}

// Starts a capture at the frame for the file the variable names; true once it is in (or none was
// asked for).
bool Captured(const char* variable, const char* what) {
    const char* path = std::getenv(variable);
    if (!path) return gFrames > kCaptureFrame;
    if (gFrames == kCaptureFrame && !gCapture.Start(1024, 768)) ScriptedUser::Say("capture: texture refused");
    if (gFrames <= kCaptureFrame || !gCapture.IsRunning()) return false;
    bool written = false;
    if (!gCapture.Poll(path, written)) return false;
    ScriptedUser::Say(written ? std::string(what) + " captured" : "capture: cannot write the frame");
    return true;
}

void AddScore(int points) {
    if (KGameMain* main = GameMain(); main && main->GetStage())
        main->GetStage()->GetGameData()->AddScore(points);
}

bool IntroShown() {
    KGameMain* main = GameMain();
    return main && main->GetStage() && main->GetStage()->GetIntroBackground();
}

// The next step, its frames counted from 0.
void Enter(Step step) {
    gStep = step;
    gFrames = 0;
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    ++gFrames;
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1 && ClickOn(Child(root, "play"))) {
            // The small levels and the customers' stand-in replace the game's own.
            RegisterMemoryFile("levels/level1.xml", kLevelOne, sizeof kLevelOne - 1);
            RegisterMemoryFile("levels/level2.xml", kLevelTwo, sizeof kLevelTwo - 1);
            KLevelParts::Get().customers = [](std::weak_ptr<KStage> stage) {
                return std::make_shared<TStandInCustomers>(std::move(stage));
            };
            // The stand-in levels teach nothing: level 1 opens with its intro, without its lesson.
            KLevelParts::Get().stepTutorial = nullptr;
            SteppedClock::Freeze();
            gParticles.Seed();
            gStepping = true;
            Enter(Step::MapShown);
        }
        break;
    case Step::MapShown:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap") && ClickOn(Child(root, "1")))
            Enter(Step::IntroShown);
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::MenuShown;
        break;
    case Step::IntroShown:
        if (!RootOnTop() || LevelShown() != 1 || !IntroShown()) gFrames = 0;
        if (gFrames == kClickFrame) {
            ScriptedUser::Say("level 1 shown with its intro");
            ScriptedUser::Click(kContinueX, kContinueY);
            Enter(Step::DayRuns);
        }
        break;
    case Step::DayRuns:
        // Half the day goes, the score passes the goal and then every threshold.
        if (gFrames == kClickFrame && !IntroShown()) {
            ScriptedUser::Say("intro closed");
            gDayGone = 0.5f;
            AddScore(150);
        }
        if (gFrames == 4 * kClickFrame) {
            AddScore(200);
            Enter(Step::HudCaptured);
        }
        break;
    case Step::HudCaptured:
        if (Captured("TS_LEVEL_FRAME_HUD", "display")) {
            gCustomersLeft = false;
            Enter(Step::WinShown);
        }
        break;
    case Step::WinShown:
        if (PopupShown("WIN")) {
            ScriptedUser::Say("WIN shown");
            Enter(Step::WinCaptured);
        }
        break;
    case Step::WinCaptured:
        if (Captured("TS_LEVEL_FRAME_WIN", "WIN")) {
            ScriptedUser::Click(kLeftButtonX, kLeftButtonY);
            ScriptedUser::Say("next level chosen");
            Enter(Step::LevelTwoShown);
        }
        break;
    case Step::LevelTwoShown:
        if (RootOnTop() && LevelShown() == 2) {
            gFirstLevelTwo = KGameLogic::GetInstance()->FindChild("gameMain", 2);
            ScriptedUser::Say("level 2 shown; stored " + Stored("score_level1") + ", " +
                              Stored("stars_level1") + ", " + Stored("unlocked_level2") + ", " +
                              Stored("lastLevel"));
            Enter(Step::LoseShown);
        }
        break;
    case Step::LoseShown:
        if (!PopupShown("LOSE") || PopupShown("WIN")) gFrames = 0;
        if (gFrames == kClickFrame) {
            ScriptedUser::Say("LOSE shown");
            ScriptedUser::Click(kLeftButtonX, kLeftButtonY);
            ScriptedUser::Say("retry chosen");
            Enter(Step::LevelTwoAgain);
        }
        break;
    case Step::LevelTwoAgain:
        // A new game window built the level again: the first main entity of level 2 is gone.
        if (RootOnTop() && LevelShown() == 2 && gFirstLevelTwo.expired()) {
            ScriptedUser::Say("level 2 shown again; stored " + Stored("unlocked_level3"));
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            Enter(Step::QuitAsked);
        }
        break;
    case Step::QuitAsked:
        if (QuitAnswered()) Enter(Step::Done);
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
