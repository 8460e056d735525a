// The game's program with a scripted user who visits the venue map and the town, with the setting
// "cheat" on: it names the first player, gives them levels 1 to 3 open and seven stars, presses
// "Play" and, from that press on, runs the game's time in steps of 16 ms, one a frame. The venue map
// opens; the user reads which doors are open, captures it and opens level 1 through its door. In the
// level, the developer's instant win (F7) brings the town: the user points at the ring and at its
// first stone, captures the town, buys the ring with that stone, captures the town again and
// continues, which opens level 1 again (the instant win does not move the level on); then quits
// through the question Escape asks. The frames go to the PNG files TS_TOWN_FRAME_MAP,
// TS_TOWN_FRAME_CHOOSING and TS_TOWN_FRAME_BOUGHT. What it sees is printed on standard output, one
// line per step; a step that never completes ends the program with code 3.
#include "core/script/TWindowScript.h"
#include "core/window/TButton.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "game/level/KTutorial.h"
#include "game/meta/town/KJewelButton.h"
#include "game/meta/town/KMetastructure.h"
#include "game/meta/town/KTownItemList.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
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
    MapCaptured,
    LoadingShown,
    LevelShown,
    TownShown,
    RingPointedAt,
    StonePointedAt,
    ChoosingCaptured,
    BuyAsked,
    Bought,
    BoughtCaptured,
    LevelAgain,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x4c75u, 0x7374u, 0x7269u, 0x6e33u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
// Frames a screen is left to settle before the user acts on it.
constexpr int kSettleFrames = 10;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gFrames = 0;
int gLevelFrames = 0;
bool gStepping = false;
// The first level's main entity, held weakly: a new one may be made where a freed one lay.
std::weak_ptr<KEntityDisplay> gFirstLevel;

void Next(Step step) {
    gStep = step;
    gFrames = 0;
}

void StartCapture(const char* variable) {
    if (std::getenv(variable) && !gCapture.Start(1024, 768)) ScriptedUser::Say("capture: texture refused");
}

bool CaptureDone(const char* variable, const char* what) {
    const char* path = std::getenv(variable);
    if (!path || !gCapture.IsRunning()) return true;
    bool written = false;
    if (!gCapture.Poll(path, written)) return false;
    ScriptedUser::Say(written ? std::string(what) + " captured" : "capture: cannot write the frame");
    return true;
}

std::shared_ptr<KMetastructure> Town() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    return tutorial ? std::dynamic_pointer_cast<KMetastructure>(tutorial->FindChild("metastructure", -1))
                    : nullptr;
}

// A game button's middle on the screen (its pictures are centred on it).
void ClickEntity(const std::shared_ptr<KEntityDisplay>& entity) {
    if (!entity) return;
    const TVec2 at = entity->GetWorldPosition();
    ScriptedUser::Click(static_cast<int>(at.x), static_cast<int>(at.y));
}

// The middle of an item or jewel button, which is anchored at its top-left corner.
TVec2 MiddleOf(const std::shared_ptr<KJewelButton>& button) {
    return button->GetWorldPosition() + (button->IsItem() ? TVec2(38, 45) : TVec2(31, 29));
}

void MoveTo(const TVec2& at) {
    ScriptedUser::Move(static_cast<int>(at.x), static_cast<int>(at.y));
}

// Levels 1 to 3 open, with 3, 3 and 1 stars.
void GiveProgress() {
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    const int stars[] = {3, 3, 1};
    for (int level = 1; level <= 3; ++level) {
        progress->SetUserInt(str(kProgressUnlockedLevel) + str::FromInt(level), 1);
        progress->SetUserInt(str(kProgressStarsLevel) + str::FromInt(level), stars[level - 1]);
    }
}

double Global(const char* name) {
    return TWindowManager::PeekInstance()->GetScript()->GetGlobalNumber(name);
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    ++gFrames;
    const std::shared_ptr<KMetastructure> town = Town();
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) Next(Step::FirstNameTyped);
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1) {
            GiveProgress();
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
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap") && gFrames > kSettleFrames) {
            ScriptedUser::Say("venue map shown, venue " +
                              std::to_string(static_cast<int>(Global("gCurrentVenue"))) + ": " +
                              DoorsOf(root) + "; level " +
                              std::to_string(static_cast<int>(Global("gCurrentLevel"))) + " chosen");
            StartCapture("TS_TOWN_FRAME_MAP");
            Next(Step::MapCaptured);
        }
        break;
    case Step::MapCaptured:
        if (CaptureDone("TS_TOWN_FRAME_MAP", "map") && ClickOn(Child(RootOnTop(), "1")))
            Next(Step::LoadingShown);
        break;
    case Step::LoadingShown:
        if (TopNamed("dialogload")) {
            ScriptedUser::Say("loading shown");
            Next(Step::LevelShown);
        }
        break;
    case Step::LevelShown:
        if (RootOnTop() && LevelShown() == 1) {
            if (++gLevelFrames == 1) ScriptedUser::Say("level 1 shown");
            if (gLevelFrames == kSettleFrames) {
                gFirstLevel = KGameLogic::PeekInstance()->FindChild("gameMain", 2);
                ScriptedUser::Key(SDL_SCANCODE_F7);
                Next(Step::TownShown);
            }
        }
        break;
    case Step::TownShown:
        if (town && gFrames > kSettleFrames) {
            ScriptedUser::Say(
                "town shown; stars " + std::string(town->GetStarsText()->GetText().CStr()) +
                (town->GetScrollPopup() || town->IsTutorialRunning() ? ", with a message" : ""));
            MoveTo(MiddleOf(town->GetItemList()->FindButton("A0")));
            Next(Step::RingPointedAt);
        }
        break;
    case Step::RingPointedAt:
        if (town && gFrames > 2) {
            const std::shared_ptr<KJewelButton> stone = town->GetItemList()->FindButton("B2");
            if (stone && stone->IsVisible()) {
                MoveTo(MiddleOf(stone));
                Next(Step::StonePointedAt);
            }
        }
        break;
    case Step::StonePointedAt:
        if (town && gFrames == kSettleFrames) {
            ScriptedUser::Say("the ring's stones shown");
            StartCapture("TS_TOWN_FRAME_CHOOSING");
            Next(Step::ChoosingCaptured);
        }
        break;
    case Step::ChoosingCaptured:
        if (town && CaptureDone("TS_TOWN_FRAME_CHOOSING", "choosing")) {
            MoveTo(MiddleOf(town->GetItemList()->FindButton("B2")));
            const TVec2 at = MiddleOf(town->GetItemList()->FindButton("B2"));
            ScriptedUser::Click(static_cast<int>(at.x), static_cast<int>(at.y));
            Next(Step::BuyAsked);
        }
        break;
    case Step::BuyAsked:
        if (town && town->GetItemList()->IsPopupOpen() && gFrames > kSettleFrames) {
            ScriptedUser::Say("asked to buy");
            ClickEntity(town->GetItemList()->GetPopup()->FindChild("left_btn_special", 2));
            Next(Step::Bought);
        }
        break;
    case Step::Bought:
        if (town && !town->GetItemList()->IsPopupOpen() && gFrames > kSettleFrames) {
            const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
            ScriptedUser::Say("bought: shop list " +
                              std::string(progress->GetUserString("mtstruct_shoplist_venue1", str()).CStr()) +
                              ", stars spent " +
                              std::to_string(progress->GetUserInt(kProgressSpentStars, 0)) + ", counter " +
                              town->GetStarsText()->GetText().CStr());
            MoveTo(TVec2(512, 740));
            Next(Step::BoughtCaptured);
        }
        break;
    case Step::BoughtCaptured:
        if (gFrames == kSettleFrames) StartCapture("TS_TOWN_FRAME_BOUGHT");
        if (town && gFrames > kSettleFrames && CaptureDone("TS_TOWN_FRAME_BOUGHT", "bought")) {
            ScriptedUser::Say("continue leads to " + std::string(town->GetContinueTarget().CStr()));
            ClickEntity(town->GetContinueButton());
            Next(Step::LevelAgain);
        }
        break;
    case Step::LevelAgain:
        if (RootOnTop() && GameMain() && GameMain() != gFirstLevel.lock().get() && LevelShown() == 1) {
            ScriptedUser::Say("level 1 shown again");
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            Next(Step::QuitAsked);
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
