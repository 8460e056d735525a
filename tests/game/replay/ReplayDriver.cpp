// The game's program playing a level's stored record back: it starts as the program does (run it
// with "options=replay=1" and the record in the user folder as "record<L>.txt"), makes a fresh
// player, opens level TS_REPLAY_LEVEL directly (its venue's earlier levels stored with the score
// TS_REPLAY_PRIOR_SCORE, when set) and runs the game's time in the scripted player's fixed frames,
// moving nothing: the level plays its record. While it plays it counts what the record should show
// (customers who walked out angry, thieves and the jewels they took, units of bought upgrades placed
// from the bar on the floor by whom they are for); once the result card shows it prints "level <L>
// <win|lose> score <S> stars <N>", then "angry <n> thieves <n> thefts <n>", then "placed_customers
// <n> placed_player <n> placed_chairs <n> placed_cabinets <n>", then "replay_box <n>" (the frames
// that showed the developer box "Playing Replay" over the level), then
// what the player's progress holds ("score_level<L> <n> stars_level<L> <n> unlocked_level<L+1> <n>
// lastLevel <n>"). With
// TS_REPLAY_THEN=next it then presses the WIN card's "Next Day" and says what opened: "level <L+1>
// shown" or "town shown".
#include "game/customers/KCustomer.h"
#include "game/customers/KHearts.h"
#include "game/floor/KDisaster.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/progress/KGameGlobal.h"
#include "game/sprites/KGameTextSprite.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/ScriptedUser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
// The WIN card's left button, "Next Day".
constexpr int kNextDayX = 402, kNextDayY = 564;
// Frames after the result before the press, and the frames allowed for what it opens.
constexpr int kPressFrame = 20;
constexpr int kOpenFrames = 400;

std::set<const void*> gAngry;
std::set<const void*> gThieves;
std::set<const void*> gThefts;

// Units placed from the bar, by whom they are for: customers (items 1, 2, 9), the player (3, 4, 10),
// chairs (5, 6, 7), cabinets (8, 11 to 15).
const char* const kPlacedKinds[] = {"customers", "player", "chairs", "cabinets"};
std::array<int, 4> gPlaced{};
// The unit carried from the bar last frame, and how many of its item the bar held then.
int gCarried = -1;
int gCarriedUnits = 0;
// Frames whose tutorial entity showed the developer box with "Playing Replay".
int gReplayBoxFrames = 0;

int PlacedKind(int item) {
    if (item == 1 || item == 2 || item == 9) return 0;
    if (item == 3 || item == 4 || item == 10) return 1;
    if (item >= 5 && item <= 7) return 2;
    return 3;
}

int UnitsInBar(const KDynamicShop& shop, int item) {
    return shop.GetUnitsOfItem(str::Printf("item%d", item));
}

// A carry that ends without the unit back in the bar put it on the floor.
void WatchPlacing() {
    KGameMain* main = GameMain();
    const auto* shop = main ? dynamic_cast<const KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
    if (!shop) return;
    const int carried = shop->GetCarriedItem();
    if (gCarried >= 0 && carried != gCarried && UnitsInBar(*shop, gCarried) <= gCarriedUnits)
        ++gPlaced[static_cast<size_t>(PlacedKind(gCarried))];
    gCarried = carried;
    gCarriedUnits = carried >= 0 ? UnitsInBar(*shop, carried) : 0;
}

int EnvironmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

void WatchReplayBox() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    const std::shared_ptr<KEntityDisplay> box = tutorial ? tutorial->FindChild("replay_box", -1) : nullptr;
    const std::shared_ptr<KEntityDisplay> text = box ? box->FindChild("tab_textInfo", -1) : nullptr;
    const auto* words = dynamic_cast<const KGameTextSprite*>(text.get());
    if (words && std::string(words->GetText().CStr()).find("Playing Replay") != std::string::npos)
        ++gReplayBoxFrames;
}

void Watch(KStage& stage) {
    WatchPlacing();
    WatchReplayBox();
    if (const std::shared_ptr<KDisaster>& disaster = stage.GetDisaster()) {
        if (stage.GetAttackedCabinet()) gThieves.insert(disaster.get());
        if (disaster->GetStolenJewel()) gThefts.insert(disaster.get());
    }
    if (!stage.GetMap()) return;
    for (const std::shared_ptr<KMapObject>& object :
         stage.GetMap()->GetMapObjects(KMapObject::kTypeCustomer, kAnySubtype)) {
        // An empty meter walks the customer out angry.
        const auto* customer = dynamic_cast<const KCustomer*>(object.get());
        if (customer && customer->GetHearts() && customer->GetHearts()->GetValue() == 0)
            gAngry.insert(customer);
    }
}

int Stars(const KGameData& data) {
    int stars = 0;
    for (int goal : data.GetGoals())
        if (goal > 0 && data.GetScore() >= goal) ++stars;
    return std::min(stars, 3);
}

bool TownShown() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    return tutorial && tutorial->FindChild("metastructure", -1);
}
} // namespace

int main(int argc, char** argv) {
    LevelSession::Options options;
    options.level = EnvironmentNumber("TS_REPLAY_LEVEL", 1);
    options.priorScore = EnvironmentNumber("TS_REPLAY_PRIOR_SCORE", 0);
    const char* then = std::getenv("TS_REPLAY_THEN");
    const bool next = then && std::string(then) == "next";
    const int level = options.level;
    return LevelSession::Run(
        argc, argv, options, [](KStage& stage, int) { Watch(stage); },
        [&](KStage& stage) {
            const KGameData* data = stage.GetGameData().get();
            std::printf("level %d %s score %d stars %d\nangry %zu thieves %zu thefts %zu\n", level,
                        stage.IsWon() ? "win" : "lose", data ? data->GetScore() : 0, data ? Stars(*data) : 0,
                        gAngry.size(), gThieves.size(), gThefts.size());
            for (size_t kind = 0; kind < gPlaced.size(); ++kind)
                std::printf("%splaced_%s %d", kind ? " " : "", kPlacedKinds[kind], gPlaced[kind]);
            std::printf("\nreplay_box %d\n", gReplayBoxFrames);
            const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
            std::printf("score_level%d %d stars_level%d %d unlocked_level%d %d lastLevel %d\n", level,
                        progress->GetUserInt(str::Printf("score_level%d", level), -1), level,
                        progress->GetUserInt(str::Printf("stars_level%d", level), -1), level + 1,
                        progress->GetUserInt(str::Printf("unlocked_level%d", level + 1), -1),
                        progress->GetUserInt("lastLevel", -1));
            std::fflush(stdout);
            if (!next || !stage.IsWon()) LevelSession::Quit(0);
        },
        [level](int frame) {
            if (frame == kPressFrame) ScriptedUser::Click(kNextDayX, kNextDayY);
            if (frame <= kPressFrame) return;
            if (TownShown()) {
                ScriptedUser::Say("town shown");
                LevelSession::Quit(0);
            } else if (LevelShown() == level + 1) {
                ScriptedUser::Say("level " + std::to_string(level + 1) + " shown");
                LevelSession::Quit(0);
            } else if (frame > kPressFrame + kOpenFrames) {
                ScriptedUser::Say("nothing opened");
                LevelSession::Quit(3);
            }
        });
}
