// The game's program with a scripted user who shops before level 4: it starts exactly as the program
// does, names the first player when there is none, gives that player the scores of levels 1 to 3 (400
// to spend), presses "Play", opens level 4 through its door on the venue map and, behind the loading
// screen, level 4 opens. From the press on "Play" the game's time runs in steps of 16 ms, one a
// frame, with the particles' generator seeded. Level 4 opens paused behind the upgrade shop; the user
// buys item 5 and item 8 by clicking their icons, rests the pointer on item 13, captures the shop
// with its carousel, the item's description and the bar (TS_SHOP_FRAME), presses "Done", answers
// "Yes", closes the level's card that then opens with "Continue", sees the level run until its first
// customers come in, with the two units in the bar, picks item 8 up from the bar and drops it on the
// two-stand showcase, waits until the showcase has its third stand, puts item 5 on a free chair and
// item 13 (bought after the capture) on the three-stand showcase, and quits through the question
// Escape asks. With the replay flag the user only moves the mouse: the level plays the purchases, the
// closing and the placing back from its record. What it sees is printed on standard output, one line
// per step; a step that never completes ends the program with code 3.
#include "core/script/TWindowScript.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KChair.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KTable.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/meta/shop/KItemUpgradeButton.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/UpgradeItem.h"
#include "game/sprites/KGameSprite.h"
#include "game/ui/KButton.h"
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
    ShopShown,
    Bought,
    Captured,
    Confirmed,
    CardClosed,
    LevelRuns,
    Placed,
    Fitted,
    Cushioned,
    Refilled,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x5368u, 0x6f70u, 0x4c75u, 0x7334u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
constexpr int kLevel = 4;
// What the venue's first three levels scored: 400 to spend in level 4.
const int kScores[] = {150, 130, 120};
// Frames of the level, counted from its first, at which the user acts.
constexpr int kBuyFrames[] = {20, 40};
constexpr int kBoughtItems[] = {kUpgradeCushion, kUpgradeBronzeStand};
constexpr int kHoverFrame = 60;
constexpr int kHoveredItem = kUpgradeOneJewel;
constexpr int kCaptureFrame = 80;
constexpr int kDoneFrame = 100;
constexpr int kYesFrame = 115;
constexpr int kLevelRunsFrame = 130;
// Frames after the first customers came in at which the user picks item 8 up from the bar and drops
// it on the two-stand showcase (number 2), where no customer waits yet.
constexpr int kPickFrames = 10;
constexpr int kDropFrames = 20;
constexpr int kFittedCabinet = 2;
// Then item 5 goes onto a free chair of the right-hand table for two.
constexpr int kChairPickFrames = 10;
constexpr int kChairDropFrames = 20;
const TVec2 kCushionedTable(630, 470);
// Item 13, bought after the capture, refills the three-stand showcase (number 1) at last.
constexpr int kRefillBuyFrame = 92;
constexpr int kRefillItem = kUpgradeOneJewel;
constexpr int kRefilledCabinet = 1;
const int kDone[2] = {512, 584};
const int kYes[2] = {512 - 118, 384 + 150};

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gLevelFrames = 0;
int gRunsFrame = 0;
int gFittedFrame = 0;
int gCushionedFrame = 0;
std::shared_ptr<KChair> gChair;
bool gStepping = false;

bool Replaying() {
    return GetSettingBool(Setting::kReplay);
}

KDynamicShop* Shop() {
    KGameMain* main = GameMain();
    return main ? dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
}

// The user's click, or with the replay flag only the move (the record brings the click).
void ClickAt(int x, int y) {
    if (Replaying())
        ScriptedUser::Move(x, y);
    else
        ScriptedUser::Click(x, y);
}

void BuyAt(int frame) {
    for (size_t i = 0; i < std::size(kBuyFrames); ++i)
        if (frame == kBuyFrames[i])
            if (KDynamicShop* shop = Shop())
                if (const std::shared_ptr<KItemUpgradeButton> icon = shop->GetIcon(kBoughtItems[i])) {
                    const TVec2 at = icon->GetWorldPosition();
                    ClickAt(int(at.x) + 32, int(at.y) + 32);
                }
}

std::shared_ptr<KCabinet> Cabinet(int number) {
    const std::shared_ptr<KStage> stage = GameMain()->GetStage();
    return std::dynamic_pointer_cast<KCabinet>(
        stage->GetMap()->GetMapObject(KMapObject::kTypeCabinet, number));
}

std::shared_ptr<KCabinet> FittedCabinet() {
    return Cabinet(kFittedCabinet);
}

// A point on the showcase where no customer and not the player character stand.
bool FreePointOn(const KCabinet& cabinet, int& x, int& y) {
    const std::shared_ptr<KStage> stage = GameMain()->GetStage();
    const TVec2 at = cabinet.GetPosition();
    for (int dy = 10; dy <= 110; dy += 10)
        for (int dx = 10; dx <= 140; dx += 10) {
            x = int(at.x) - dx;
            y = int(at.y) - dy;
            if (const_cast<KCabinet&>(cabinet).HitTest(x, y) &&
                !stage->GetMap()->GetMapObjectAt(KMapObject::kTypeCustomer, x, y) &&
                !(stage->GetPlayerHandler() && stage->GetPlayerHandler()->HitTestCharacter(x, y)))
                return true;
        }
    return false;
}

// The first chair of the table at the place with nobody on it, and where the click finds it.
std::shared_ptr<KChair> FreeChair(int& x, int& y) {
    const std::shared_ptr<KStage> stage = GameMain()->GetStage();
    for (const std::shared_ptr<KMapObject>& object :
         stage->GetMap()->GetMapObjects(KMapObject::kTypeTable, kAnySubtype)) {
        const auto table = std::dynamic_pointer_cast<KTable>(object);
        if (!table || table->GetPosition() != kCushionedTable) continue;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
            if (chair->GetCustomer() || !chair->GetChairImage()) continue;
            const TVec2 at = chair->GetChairImage()->GetWorldPosition();
            x = int(at.x);
            y = int(at.y);
            if (chair->HitTest(x, y) && !stage->GetMap()->GetMapObjectAt(KMapObject::kTypeCustomer, x, y))
                return chair;
        }
    }
    return nullptr;
}

std::string BarText(const KDynamicShop& shop) {
    std::string text;
    for (const auto& entry : shop.GetBarEntries())
        text += (text.empty() ? "" : ", ") + std::string(entry->GetName().CStr()) + " x" +
                std::to_string(shop.GetUnitsOfItem(entry->GetName()));
    return text;
}

void Drive() {
    // On a display of its own the game starts full screen: the clicks follow it there.
    PlaceGameOnDisplay();
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    if (LevelShown() == kLevel) ++gLevelFrames;
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1) {
            const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
            for (int level = 1; level <= 3; ++level) {
                progress->SetUserInt(str::Printf("score_level%d", level), kScores[level - 1]);
                progress->SetUserInt(str::Printf("unlocked_level%d", level + 1), 1);
            }
            if (ClickOn(Child(root, "play"))) {
                SteppedClock::Freeze();
                gParticles.Seed();
                gStepping = true;
                gStep = Step::MapShown;
            }
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::MenuShown;
        break;
    case Step::MapShown:
        // Level 4's door is open, as the first three levels were played.
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap") && ClickOn(Child(root, "4")))
            gStep = Step::LoadingShown;
        break;
    case Step::LoadingShown:
        if (TopNamed("dialogload")) {
            ScriptedUser::Say("loading shown");
            gStep = Step::ShopShown;
        }
        break;
    case Step::ShopShown:
        if (RootOnTop() && LevelShown() == kLevel && Shop()) {
            const KDynamicShop& shop = *Shop();
            const bool paused = GameMain()->GetStage()->GetState()->GetCurrent() == KEntityUpdate::kPaused;
            ScriptedUser::Say("level 4 opens " +
                              std::string(paused && shop.HoldsLevelPaused() ? "paused " : "") +
                              "behind the shop with " + std::to_string(shop.GetBudget()) + " to spend" +
                              (KTutorial::GetInstance()->IsReplay() ? ", replaying" : ", recording"));
            gStep = Step::Bought;
        }
        break;
    case Step::Bought:
        BuyAt(gLevelFrames);
        if (gLevelFrames > kBuyFrames[std::size(kBuyFrames) - 1] + 5) {
            const KDynamicShop& shop = *Shop();
            ScriptedUser::Say("bought " + BarText(shop) + ", " + std::to_string(shop.GetBudget()) + " left");
            gStep = Step::Captured;
        }
        break;
    case Step::Captured:
        // The pointer rests on an icon: its rollover picture and the item's description show.
        if (gLevelFrames == kHoverFrame)
            if (const std::shared_ptr<KItemUpgradeButton> icon = Shop()->GetIcon(kHoveredItem)) {
                const TVec2 at = icon->GetWorldPosition();
                ScriptedUser::Move(int(at.x) + 32, int(at.y) + 32);
            }
        if (gLevelFrames == kCaptureFrame && std::getenv("TS_SHOP_FRAME") && !gCapture.Start(1024, 768))
            ScriptedUser::Say("capture: texture refused");
        if (gLevelFrames > kCaptureFrame) {
            bool written = false;
            const char* path = std::getenv("TS_SHOP_FRAME");
            if (!path || !gCapture.IsRunning()) {
                gStep = Step::Confirmed;
            } else if (gCapture.Poll(path, written)) {
                ScriptedUser::Say(written ? "shop captured" : "capture: cannot write the frame");
                gStep = Step::Confirmed;
            }
        }
        break;
    case Step::Confirmed:
        if (gLevelFrames == kRefillBuyFrame)
            if (const std::shared_ptr<KItemUpgradeButton> icon = Shop()->GetIcon(kRefillItem)) {
                const TVec2 at = icon->GetWorldPosition();
                ClickAt(int(at.x) + 32, int(at.y) + 32);
            }
        if (gLevelFrames == kDoneFrame) ClickAt(kDone[0], kDone[1]);
        if (gLevelFrames == kYesFrame) {
            if (Shop()->GetConfirmPopup()) ScriptedUser::Say("done asks first");
            ClickAt(kYes[0], kYes[1]);
        }
        if (gLevelFrames > kYesFrame) gStep = Step::CardClosed;
        break;
    case Step::CardClosed:
        // The level runs a moment, then opens on its card: its "Continue" lets the day go on.
        if (const std::shared_ptr<KButton>& button = GameMain()->GetStage()->GetIntroButton();
            button && button->IsVisible()) {
            ScriptedUser::Say("the level's card shows");
            const TVec2 at = button->GetWorldPosition();
            ClickAt(int(at.x), int(at.y));
            gStep = Step::LevelRuns;
        }
        break;
    case Step::LevelRuns:
        // Once the shop lets the level go, the level runs and its first customers come in.
        if (gLevelFrames >= kLevelRunsFrame) {
            const KDynamicShop& shop = *Shop();
            const std::shared_ptr<KStage> stage = GameMain()->GetStage();
            if (shop.GetPopup() ||
                stage->GetMap()->GetMapObjects(KMapObject::kTypeCustomer, kAnySubtype).empty())
                break;
            ScriptedUser::Say("the shop closed and the level ran until its first customers came in, the bar "
                              "holds " +
                              BarText(shop));
            gRunsFrame = gLevelFrames;
            gStep = Step::Placed;
        }
        break;
    case Step::Placed:
        // A unit of item 8 picked up from the bar rides the pointer and goes into the showcase.
        if (gLevelFrames == gRunsFrame + kPickFrames)
            if (const std::shared_ptr<KGameSprite> icon = Shop()->GetBarIcon("item8")) {
                const TVec2 at = icon->GetWorldPosition();
                ClickAt(int(at.x), int(at.y));
            }
        if (gLevelFrames == gRunsFrame + kDropFrames) {
            const std::shared_ptr<KCabinet> cabinet = FittedCabinet();
            int x = 0, y = 0;
            if (!cabinet || !FreePointOn(*cabinet, x, y)) break;
            const bool glows = bool(cabinet->GetUpgradeHighlight());
            ScriptedUser::Say("carrying item " + std::to_string(Shop()->GetCarriedItem()) + ", showcase 2 " +
                              (glows ? "glows" : "does not glow"));
            ClickAt(x, y);
        }
        if (gLevelFrames == gRunsFrame + kDropFrames + 2) {
            const std::shared_ptr<KCabinet> cabinet = FittedCabinet();
            ScriptedUser::Say(
                std::string("showcase 2 ") +
                (cabinet && cabinet->IsUpgrading() ? "is being fitted" : "is not being fitted") +
                ", carrying " + std::to_string(Shop()->GetCarriedItem()) + ", the bar holds " +
                BarText(*Shop()));
            gStep = Step::Fitted;
        }
        break;
    case Step::Fitted:
        if (const std::shared_ptr<KCabinet> cabinet = FittedCabinet(); cabinet && !cabinet->IsUpgrading()) {
            ScriptedUser::Say("showcase 2 has " + std::to_string(cabinet->GetSize()) + " stands, " +
                              (cabinet->HasEmptyStand() ? "not all filled" : "all filled"));
            gFittedFrame = gLevelFrames;
            gStep = Step::Cushioned;
        }
        break;
    case Step::Cushioned:
        if (gLevelFrames == gFittedFrame + kChairPickFrames)
            if (const std::shared_ptr<KGameSprite> icon = Shop()->GetBarIcon("item5")) {
                const TVec2 at = icon->GetWorldPosition();
                ClickAt(int(at.x), int(at.y));
            }
        if (gLevelFrames == gFittedFrame + kChairDropFrames) {
            int x = 0, y = 0;
            gChair = FreeChair(x, y);
            if (!gChair) break;
            ScriptedUser::Say("carrying item " + std::to_string(Shop()->GetCarriedItem()) +
                              ", the free chair " +
                              (gChair->GetUpgradeHighlight() ? "glows" : "does not glow"));
            ClickAt(x, y);
        }
        if (gChair && gLevelFrames == gFittedFrame + kChairDropFrames + 2) {
            ScriptedUser::Say("the chair is raised to " + std::to_string(gChair->GetUpgradeLevel()) +
                              ", the bar holds " + (BarText(*Shop()).empty() ? "nothing" : BarText(*Shop())));
            gChair.reset();
            gCushionedFrame = gLevelFrames;
            gStep = Step::Refilled;
        }
        break;
    case Step::Refilled:
        if (gLevelFrames == gCushionedFrame + kChairPickFrames)
            if (const std::shared_ptr<KGameSprite> icon = Shop()->GetBarIcon("item13")) {
                const TVec2 at = icon->GetWorldPosition();
                ClickAt(int(at.x), int(at.y));
            }
        if (gLevelFrames == gCushionedFrame + kChairDropFrames) {
            const std::shared_ptr<KCabinet> cabinet = Cabinet(kRefilledCabinet);
            int x = 0, y = 0;
            if (!cabinet || !FreePointOn(*cabinet, x, y)) break;
            ScriptedUser::Say("carrying item " + std::to_string(Shop()->GetCarriedItem()) + ", showcase 1 " +
                              (cabinet->GetUpgradeHighlight() ? "glows" : "does not glow"));
            ClickAt(x, y);
        }
        if (gLevelFrames == gCushionedFrame + kChairDropFrames + 2) {
            const std::shared_ptr<KCabinet> cabinet = Cabinet(kRefilledCabinet);
            ScriptedUser::Say("showcase 1 took the refill with " +
                              std::string(cabinet && cabinet->HasEmptyStand() ? "a stand still empty"
                                                                              : "every stand filled") +
                              ", carrying " + std::to_string(Shop()->GetCarriedItem()) + ", the bar holds " +
                              (BarText(*Shop()).empty() ? "nothing" : BarText(*Shop())));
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
