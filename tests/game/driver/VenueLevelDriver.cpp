// The game's program with a scripted user who opens one level directly, as "Play" does for the
// level the player stands at: TS_VENUE_LEVEL names it. From the press on, the game's time runs in
// steps of 16 ms, one a frame, with the particles' generator seeded. The user closes the intro and,
// where the level opens behind the upgrade shop, the shop, buying nothing (a run with the replay flag
// only moves: its level plays the clicks back from the stored record "user:record<L>.txt"); at the
// frame TS_VENUE_FRAME_AT (900 by default, about 14 s into the day) it captures the screen into the
// PNG file TS_VENUE_FRAME and quits through the question Escape asks. With TS_VENUE_WIN=1 it wins
// the level instead, with two stars, as the developer's key does, presses
// "Next Day" on the WIN card, leaves the town through its continue button (closing the crier's
// scroll first) and, where that leads to the closing card, captures it into TS_VENUE_FRAME_END and
// goes back to the main menu through its button. What it sees is printed on standard output, one
// line per step; a step that never completes ends the program with code 3.
#include "core/script/TWindowScript.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/framework/GameStrings.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/meta/town/KMetastructure.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    MenuShown,
    FirstNameTyped,
    LevelShown,
    Opened,
    Captured,
    WinShown,
    TownShown,
    ClosingCardShown,
    MenuAgain,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x5665u, 0x6e75u, 0x6573u, 0x3435u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
// Frames of the level, counted from its first, from which the user closes what opens before the
// day starts (the upgrade shop, its question whether to start without buying, the intro), one
// thing at a time.
constexpr int kFirstActFrame = 40;
constexpr int kActEvery = 30;
const int kIntroContinue[2] = {512, 574};
const int kShopDone[2] = {512, 584};
const int kShopYes[2] = {512 - 118, 384 + 150};
// The WIN card's "Next Day".
const int kNextDay[2] = {402, 564};
// Frames between two of the user's acts in the town and on the closing card.
constexpr int kSettleFrames = 30;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gLevel = 37;
int gCaptureFrame = 900;
int gLevelFrames = 0;
bool gStepping = false;
bool gCaptured = false;
int gStepFrames = 0;

bool Replaying() {
    return GetSettingBool(Setting::kReplay);
}

// The user's click, or with the replay flag only the move (the record brings the click).
void ClickAt(int x, int y) {
    if (Replaying())
        ScriptedUser::Move(x, y);
    else
        ScriptedUser::Click(x, y);
}

KDynamicShop* Shop() {
    KGameMain* main = GameMain();
    return main ? dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
}

std::shared_ptr<KMetastructure> Town() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    return tutorial ? std::dynamic_pointer_cast<KMetastructure>(tutorial->FindChild("metastructure", -1))
                    : nullptr;
}

bool WinShown() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    const std::shared_ptr<KEntityDisplay> popup = tutorial ? tutorial->GetPopup("WIN") : nullptr;
    return popup && popup->GetParent() == tutorial;
}

// A game button's middle on the screen (its pictures are centred on it).
void ClickEntity(const std::shared_ptr<KEntityDisplay>& entity) {
    if (!entity) return;
    const TVec2 at = entity->GetWorldPosition();
    ScriptedUser::Click(static_cast<int>(at.x), static_cast<int>(at.y));
}

void Enter(Step step) {
    gStep = step;
    gStepFrames = 0;
}

bool ShopShown() {
    return Shop() && Shop()->GetPopup();
}

// The frame TS_VENUE_FRAME asks for, whatever the user is doing then.
void Capture() {
    const char* path = std::getenv("TS_VENUE_FRAME");
    if (gCaptured || gLevelFrames < gCaptureFrame) return;
    if (!path) {
        gCaptured = true;
        return;
    }
    if (gLevelFrames == gCaptureFrame && !gCapture.Start(1024, 768))
        ScriptedUser::Say("capture: texture refused");
    bool written = false;
    if (gCapture.IsRunning() && !gCapture.Poll(path, written)) return;
    const size_t customers =
        GameMain()->GetStage()->GetMap()->GetMapObjects(KMapObject::kTypeCustomer, kAnySubtype).size();
    ScriptedUser::Say(std::string(written ? "captured" : "not captured") + " with " +
                      (customers > 0 ? "customers" : "no customers") + " on the floor");
    gCaptured = true;
}

void Drive() {
    PlaceGameOnDisplay();
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    if (LevelShown() == gLevel) ++gLevelFrames;
    Capture();
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1 && Child(root, "play")) {
            // As "Play" does for the level asked for; from now on the game's time runs in steps.
            TWindowScript* script = TWindowManager::PeekInstance()->GetScript();
            script->SetGlobalNumber("gCurrentLevel", gLevel);
            script->SetGlobalNumber("gCurrentVenue", VenueOfLevel(gLevel));
            script->SetGlobalNumber("gLoadAssets", 1);
            script->SetGlobalString("gTransitionAfterModal", str("goGame"));
            script->CallFunction("doTransition", str("goLoading"));
            SteppedClock::Freeze();
            gParticles.SeedForLevel();
            gStepping = true;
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
                              std::to_string(stage->GetMap()->GetVenue()) +
                              (KTutorial::GetInstance()->IsReplay() ? ", replaying" : ", recording"));
            gStep = Step::Opened;
        }
        break;
    case Step::Opened:
        // Every so often: the shop's done button, its question's "Yes", or the intro's button.
        if (gLevelFrames >= kFirstActFrame && (gLevelFrames - kFirstActFrame) % kActEvery == 0) {
            const std::shared_ptr<KStage> stage = GameMain()->GetStage();
            const std::shared_ptr<KButton>& intro = stage->GetIntroButton();
            if (Shop() && Shop()->GetConfirmPopup())
                ClickAt(kShopYes[0], kShopYes[1]);
            else if (ShopShown())
                ClickAt(kShopDone[0], kShopDone[1]);
            else if (intro && intro->IsVisible())
                ClickAt(kIntroContinue[0], kIntroContinue[1]);
            else if (gLevelFrames > kFirstActFrame) {
                ScriptedUser::Say("the level runs");
                gStep = Step::Captured;
            }
        }
        break;
    case Step::Captured:
        if (gLevelFrames > gCaptureFrame && gCaptured) {
            if (std::getenv("TS_VENUE_WIN")) {
                GameMain()->GetStage()->WinLevel(1, true);
                Enter(Step::WinShown);
            } else {
                ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
                Enter(Step::QuitAsked);
            }
        }
        break;
    case Step::WinShown:
        if (WinShown() && ++gStepFrames == kSettleFrames) {
            ScriptedUser::Say("WIN shown");
            ScriptedUser::Click(kNextDay[0], kNextDay[1]);
            Enter(Step::TownShown);
        }
        break;
    case Step::TownShown:
        if (const std::shared_ptr<KMetastructure> town = Town(); town && ++gStepFrames % kSettleFrames == 0) {
            if (town->GetScrollPopup()) {
                ClickEntity(town->GetScrollButton());
            } else {
                ScriptedUser::Say("the town's continue leads to " +
                                  std::string(town->GetContinueTarget().CStr()));
                ClickEntity(town->GetContinueButton());
                Enter(Step::ClosingCardShown);
            }
        }
        break;
    case Step::ClosingCardShown:
        if (TModalWindow* root = RootOnTop();
            root && Child(root, "endgame") && ++gStepFrames >= kSettleFrames) {
            if (gStepFrames == kSettleFrames && std::getenv("TS_VENUE_FRAME_END") &&
                !gCapture.Start(1024, 768))
                ScriptedUser::Say("capture: texture refused");
            bool written = false;
            if (gCapture.IsRunning() && !gCapture.Poll(std::getenv("TS_VENUE_FRAME_END"), written)) break;
            ScriptedUser::Say(std::string("closing card shown") + (written ? " and captured" : "") + ", " +
                              kProgressStartedVenue + "6 " +
                              std::to_string(KGameGlobal::GetInstance()->GetUserInt(
                                  str(kProgressStartedVenue) + str::FromInt(6), -1)));
            ClickOn(Child(root, "mainmenu"));
            Enter(Step::MenuAgain);
        }
        break;
    case Step::MenuAgain:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "play")) {
            ScriptedUser::Say("main menu shown");
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            Enter(Step::QuitAsked);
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
    if (const char* level = std::getenv("TS_VENUE_LEVEL")) gLevel = std::clamp(std::atoi(level), 1, 60);
    if (const char* at = std::getenv("TS_VENUE_FRAME_AT")) gCaptureFrame = std::max(1, std::atoi(at));
    return RunDrivenShell(argc, argv, &Drive);
}
