/*
 * Replaces a level's customers with a controlled set and tells when the day is under way. The
 * functions keep no state of their own: what they change lives in the KCustomerHandler passed in.
 * WidestGroups reads the handler's groups, so it belongs before ReplaceTypes, which clears the
 * handler. RegisterGroup uses a look number as the member's type, so it counts on ReplaceTypes
 * having added the types in look order from 0.
 */
#include "tests/game/driver/SweepCustomers.h"

#include "core/base/str.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/framework/KGameState.h"
#include "game/framework/KMessages.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/sprites/KGameSprite.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace TS50;

namespace SweepCustomers {

namespace {
// A group comes in long after anything else of the level could bring it.
constexpr int kNeverOnItsOwn = 100000000;
// Level time after which the day has surely started, in ms.
constexpr int kDayStarted = 400;
} // namespace

std::map<int, int> WidestGroups(KCustomerHandler& handler) {
    std::map<int, int> widest;
    // A group counts towards its first member's place, so an empty one must be skipped before
    // front(). Groups of 2 and 4 at one place give 4.
    for (const KCustomerHandler::Group& group : handler.GetGroups())
        if (!group.empty())
            widest[group.front()->GetSpawnCabinet()] =
                std::max(widest[group.front()->GetSpawnCabinet()], static_cast<int>(group.size()));
    return widest;
}

void ReplaceTypes(KCustomerHandler& handler, int looks, const char* prefix, int patience) {
    // Held by value, so the first type outlives Clear and can still serve as the template below.
    const std::vector<std::shared_ptr<KLevelCustomers::sCustomerData>> types = handler.GetCustomerTypes();
    for (const std::shared_ptr<KCustomer>& customer : handler.GetCustomers())
        if (customer->GetParent()) customer->Leave();
    handler.GetMessages()->CancelAll();
    handler.Clear();
    for (int look = 0; look < looks; ++look) {
        auto type = std::make_shared<KLevelCustomers::sCustomerData>();
        // Copies the whole type first; the id, patience and looks set next override it. With no
        // types to copy, the other fields keep their defaults.
        if (!types.empty()) *type = *types.front();
        type->id = str::Printf("%s%d", prefix, look);
        type->patience = patience;
        type->looks = {look};
        handler.AddCustomerData(type);
    }
}

void RegisterGroup(KCustomerHandler& handler, int look, int place, int size, int startOrderTime) {
    KLevelCustomers::sGroup group;
    group.time = kNeverOnItsOwn;
    group.spawnCabinet = place;
    for (int i = 0; i < size; ++i) {
        KLevelCustomers::sCustomer member;
        member.type = look;
        // Positions count from 1: a group of three gets 1, 2 and 3.
        member.groupPosition = i + 1;
        member.groupTime = kNeverOnItsOwn;
        member.startOrderTime = startOrderTime;
        group.members.push_back(member);
    }
    handler.ScheduleGroup(group);
}

bool DayRunning(KStage& stage) {
    auto* handler = dynamic_cast<KCustomerHandler*>(stage.GetCustomerHandler().get());
    if (!stage.GetMap() || !handler) return false;
    if (stage.GetIntroButton() && stage.GetIntroButton()->IsVisible()) return false;
    KGameMain* main = DriverWindows::GameMain();
    auto* shop = main ? dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
    if (shop && shop->GetPopup() && shop->GetPopup()->IsVisible()) return false;
    if (const std::shared_ptr<KLevelStepTutorial> lesson = stage.GetTutorial(); lesson && lesson->IsActive())
        return false;
    // The clock test is inclusive: 399 is too early, 400 passes.
    return stage.GetState()->GetCurrent() == 0 && handler->GetMessages()->GetClock() >= kDayStarted;
}

} // namespace SweepCustomers
