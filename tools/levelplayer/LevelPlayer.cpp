// The scripted player: plays one level of the game from a fresh player through real input and keeps
// the level's record.
//
//     ts_level_player <level> <record> [--skip-tutorial] [--idle-after=<s>] [--ignore-thief]
//                     [--buy=<item,...>] [--buy-nothing] [--prior-score=<n>] [--allow-loss]
//                     [--place] [--home=<folder>]
//
// It starts the game headless in a fresh home (a folder of its own below the system's temporary
// folder unless --home names one), opens the level directly, runs the game's time in the fixed
// frames the replay tests use and, each frame, makes the move its rules choose (PlayPolicy). When
// the level's result card shows it copies the level's record to <record> and prints one line,
// "level <L> <win|lose> score <S> stars <N>". Its exit code is 0 for a win (or any result with
// --allow-loss), 1 for a loss, 2 for a usage error and 3 when the level never ended.
#include "core/base/str.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KHearts.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KChair.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTable.h"
#include "game/floor/KTobin.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/level/KTutorialLustrin.h"
#include "game/meta/KItemUpgrade.h"
#include "game/meta/KShopDrag.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/meta/shop/KItemUpgradeButton.h"
#include "game/people/KActionsQueue.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/sprites/KGameSprite.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/ScriptedUser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace TS50;

// What the scripted player does next, chosen from the level's state by a fixed list of rules tried
// in order (kRules, below): the first rule that finds something to do gives the move. A move
// is a click or a drag at game coordinates, named by the tutorial step it serves ("click_customer",
// "drag_customer", ...) so that a running step tutorial only gets the move it asks for.
class PlayPolicy {
public:
    struct Options {
        bool skipTutorial = false;
        // Level time (ms) after which the player stops acting; negative: never.
        int idleAfter = -1;
        bool ignoreThief = false;
        // Upgrade shop items to buy, in order; empty: whatever is affordable, cheapest first.
        std::vector<int> buy;
        // Buy nothing at all.
        bool buyNothing = false;
        // Units bought into the bar are placed during the day where they help.
        bool place = false;
    };

    struct Move {
        enum Kind { kNone, kClick, kDrag } kind = kNone;
        int x = 0, y = 0, toX = 0, toY = 0;
        // The tutorial step the move serves, or "" for one the tutorial does not name.
        std::string step;
        // Says what the move does, for the log.
        std::string what;
    };

    explicit PlayPolicy(Options options) : m_options(std::move(options)) {}

    // The move for this frame of the level, or kNone to wait.
    Move Next(TS50::KStage& stage, int levelMilliseconds);

    const Options& GetOptions() const { return m_options; }

private:
    Options m_options;
    // The shop's progress: purchases made.
    size_t m_bought = 0;
    int m_waitFrames = 0;
};

namespace {
using Move = PlayPolicy::Move;
using Customer = std::shared_ptr<KCustomer>;

// Request and item kinds as the floor's objects use them.
enum : int { kJewel = 1, kSeat = 3, kDelivery = 4, kBag = 5, kStartOrder = 11, kCheckout = 12, kKeys = 13 };

// What every rule looks at.
struct Floor {
    KStage& stage;
    KMap& map;
    KPlayerMarla* player = nullptr;
    KCustomerHandler* customers = nullptr;
};

Move Click(int x, int y, std::string step, std::string what) {
    Move move;
    move.kind = Move::kClick;
    move.x = x;
    move.y = y;
    move.step = std::move(step);
    move.what = std::move(what);
    return move;
}

// A point near `hint` where `hits` holds, looked for outwards in rings of 4 px up to `reach`.
std::optional<std::pair<int, int>> PointNear(int hintX, int hintY, int reach,
                                             const std::function<bool(int, int)>& hits) {
    if (hits(hintX, hintY)) return std::pair{hintX, hintY};
    for (int ring = 4; ring <= reach; ring += 4)
        for (int dy = -ring; dy <= ring; dy += 4)
            for (int dx = -ring; dx <= ring; dx += 4) {
                if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
                if (hits(hintX + dx, hintY + dy)) return std::pair{hintX + dx, hintY + dy};
            }
    return std::nullopt;
}

// The map object a press at the point reaches first: the highest on the floor that its hit test
// takes.
std::shared_ptr<KMapObject> TopObjectAt(const KMap& map, int x, int y) {
    for (const std::shared_ptr<KMapObject>& object : map.GetAllMapObjects())
        if (object->IsVisible() && object->HitTest(x, y)) return object;
    return nullptr;
}

// A point on the object that a press reaches it at, not hidden by another object or the player.
std::optional<std::pair<int, int>> PointOn(const Floor& floor, const std::shared_ptr<KMapObject>& object,
                                           int hintX, int hintY) {
    return PointNear(hintX, hintY, 160, [&](int x, int y) {
        if (x < 0 || y < 0 || x >= 1024 || y >= 768) return false;
        if (floor.stage.GetPlayerHandler() && floor.stage.GetPlayerHandler()->HitTestCharacter(x, y))
            return false;
        return TopObjectAt(floor.map, x, y) == object;
    });
}

std::optional<Move> ClickObject(const Floor& floor, const std::shared_ptr<KMapObject>& object,
                                const std::string& step, const std::string& what) {
    if (!object) return std::nullopt;
    const TVec2 at = object->GetWorldPosition();
    int hintX = static_cast<int>(at.x), hintY = static_cast<int>(at.y);
    // A cabinet's place is its picture's bottom-right corner.
    if (object->GetType() == KMapObject::kTypeCabinet) {
        hintX -= 70;
        hintY -= 60;
    }
    const auto point = PointOn(floor, object, hintX, hintY);
    if (!point) return std::nullopt;
    return Click(point->first, point->second, step, what);
}

std::optional<Move> ClickButton(const std::shared_ptr<KButton>& button, const std::string& step,
                                const std::string& what) {
    if (!button || !button->IsVisible()) return std::nullopt;
    const TVec2 at = button->GetWorldPosition();
    const auto point = PointNear(static_cast<int>(at.x), static_cast<int>(at.y), 200,
                                 [&](int x, int y) { return button->HitTest(x, y); });
    if (!point) return std::nullopt;
    return Click(point->first, point->second, step, what);
}

int FrontWanted(KCustomer& customer, int* subtype = nullptr) {
    const std::vector<std::shared_ptr<KRequest>> wanted = customer.GetWantedItems();
    if (wanted.empty()) return -1;
    if (subtype) *subtype = wanted.front()->GetSubtype();
    return wanted.front()->GetKind();
}

std::vector<Customer> Customers(const Floor& floor) {
    std::vector<Customer> customers;
    for (const std::shared_ptr<KMapObject>& object : floor.map.GetMapObjects(KMapObject::kTypeCustomer, -1))
        if (Customer customer = std::dynamic_pointer_cast<KCustomer>(object)) customers.push_back(customer);
    // The least patient first.
    std::stable_sort(customers.begin(), customers.end(), [](const Customer& a, const Customer& b) {
        const int left = a->GetHearts() ? a->GetHearts()->GetValue() : 10;
        const int right = b->GetHearts() ? b->GetHearts()->GetValue() : 10;
        return left < right;
    });
    return customers;
}

bool Seated(const Customer& customer) {
    return customer->GetStateMachine()->GetCurrent() == KCustomer::kSeated;
}

std::shared_ptr<KCarryingItem> Held(const Floor& floor, int type, int subtype = -1) {
    for (int hand = 0; hand < 2; ++hand) {
        const std::shared_ptr<KCarryingItem>& item = floor.player->GetHand(hand);
        if (item && item->GetType() == type && (subtype < 0 || item->GetSubtype() == subtype)) return item;
    }
    return nullptr;
}

std::vector<std::shared_ptr<KCabinet>> Cabinets(const Floor& floor) {
    std::vector<std::shared_ptr<KCabinet>> cabinets;
    for (const std::shared_ptr<KMapObject>& object : floor.map.GetMapObjects(KMapObject::kTypeCabinet, -1))
        if (auto cabinet = std::dynamic_pointer_cast<KCabinet>(object)) cabinets.push_back(cabinet);
    return cabinets;
}

std::shared_ptr<KTobin> Assistant(const Floor& floor) {
    return std::dynamic_pointer_cast<KTobin>(floor.map.GetMapObject(KMapObject::kTypeAssistant, -1));
}

// ---- The rules, in the order they are tried ----------------------------------------------------

// A thief at a cabinet: the keys from the assistant, then to the cabinet.
std::optional<Move> DriveOffThief(const Floor& floor, const PlayPolicy::Options& options) {
    if (options.ignoreThief) return std::nullopt;
    const std::shared_ptr<KMapObject> attacked = floor.stage.GetAttackedCabinet();
    if (!attacked) return std::nullopt;
    if (Held(floor, kKeys)) return ClickObject(floor, attacked, "click_cabinet", "drive the thief off");
    const std::shared_ptr<KTobin> assistant = Assistant(floor);
    if (assistant && assistant->IsDisasterBalloonVisible() && floor.player->CountFreeHands() > 0)
        return ClickObject(floor, assistant, "click_tobinn", "fetch the keys");
    return std::nullopt;
}

// Bags go to the assistant as soon as one is in hand.
std::optional<Move> DeliverBags(const Floor& floor, const PlayPolicy::Options&) {
    if (!Held(floor, kBag)) return std::nullopt;
    return ClickObject(floor, Assistant(floor), "click_tobinn", "bring the bag to the assistant");
}

// A delivery from the safe goes into a cabinet with an empty stand.
std::optional<Move> StockCabinet(const Floor& floor, const PlayPolicy::Options&) {
    if (!Held(floor, kDelivery)) return std::nullopt;
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
        if (cabinet->HasEmptyStand() && !cabinet->IsBusy())
            return ClickObject(floor, cabinet, "click_cabinet", "refill a cabinet");
    return std::nullopt;
}

// A seated customer whose order starts or whose checkout is due.
std::optional<Move> ServeOrderOrCheckout(const Floor& floor, const PlayPolicy::Options&) {
    for (const Customer& customer : Customers(floor)) {
        if (!Seated(customer)) continue;
        const int kind = FrontWanted(*customer);
        if (kind == kStartOrder || kind == kCheckout)
            return ClickObject(floor, customer, "click_customer",
                               kind == kStartOrder ? "take an order" : "check a customer out");
    }
    return std::nullopt;
}

// A jewel a seated customer asks for: handed over when held, else fetched from its cabinet.
std::optional<Move> ServeJewel(const Floor& floor, const PlayPolicy::Options&) {
    for (const Customer& customer : Customers(floor)) {
        int jewel = -1;
        if (!Seated(customer) || FrontWanted(*customer, &jewel) != kJewel) continue;
        if (Held(floor, kJewel, jewel))
            return ClickObject(floor, customer, "click_customer", "hand a jewel over");
    }
    if (floor.player->CountFreeHands() == 0) return std::nullopt;
    for (const Customer& customer : Customers(floor)) {
        int jewel = -1;
        if (!Seated(customer) || FrontWanted(*customer, &jewel) != kJewel) continue;
        for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
            if ((jewel < 0 || cabinet->GetNumber() == jewel) && cabinet->GetLastFilledStand() >= 0 &&
                !cabinet->IsBusy() && cabinet != floor.stage.GetAttackedCabinet())
                return ClickObject(floor, cabinet, "click_cabinet", "fetch a jewel");
    }
    return std::nullopt;
}

// While a lesson runs, level 1 seats its groups only at tables for one and level 2 only at tables
// for three or more (the table's subtype is its number of chairs).
bool LessonTakesTable(KStage& stage, const KTable& table) {
    const std::shared_ptr<KLevelStepTutorial> lesson = stage.GetTutorial();
    if (!lesson || !lesson->IsActive()) return true;
    if (stage.GetLevelNumber() == 1) return table.GetSubtype() <= 1;
    if (stage.GetLevelNumber() == 2) return table.GetSubtype() >= 3;
    return true;
}

// A waiting group dragged onto a table with a free chair for each member.
std::optional<Move> SeatGroup(const Floor& floor, const PlayPolicy::Options&) {
    if (!floor.customers) return std::nullopt;
    for (const Customer& customer : Customers(floor)) {
        if (customer->GetStateMachine()->GetCurrent() != KCustomer::kWaiting) continue;
        if (FrontWanted(*customer) != kSeat) continue;
        size_t members = 0;
        for (const KCustomerHandler::Group& group : floor.customers->GetGroups())
            if (std::find(group.begin(), group.end(), customer) != group.end()) members = group.size();
        if (members == 0) continue;
        for (const std::shared_ptr<KMapObject>& object :
             floor.map.GetMapObjects(KMapObject::kTypeTable, -1)) {
            const auto table = std::dynamic_pointer_cast<KTable>(object);
            if (!table || table->IsDisabled() || table->GetFreeSeats() < static_cast<int>(members) ||
                !LessonTakesTable(floor.stage, *table))
                continue;
            for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
                if (chair->IsOccupied() || chair->HasBag()) continue;
                const TRect seat = chair->GetSeatRect();
                const auto drop = PointNear(
                    (seat.left + seat.right) / 2, (seat.top + seat.bottom) / 2, 40, [&](int x, int y) {
                        return chair->HitTestSeat(x, y) &&
                               floor.map.GetMapObjectAt(KMapObject::kTypeTable, x, y) == table;
                    });
                const TVec2 at = customer->GetWorldPosition();
                const auto grab =
                    PointOn(floor, customer, static_cast<int>(at.x), static_cast<int>(at.y) - 60);
                if (!drop || !grab) continue;
                Move move;
                move.kind = Move::kDrag;
                move.x = grab->first;
                move.y = grab->second;
                move.toX = drop->first;
                move.toY = drop->second;
                move.step = "drag_customer";
                move.what = "seat a group";
                return move;
            }
        }
    }
    return std::nullopt;
}

// A bag left on a chair is taken up.
std::optional<Move> TakeBag(const Floor& floor, const PlayPolicy::Options&) {
    if (floor.player->CountFreeHands() == 0) return std::nullopt;
    for (const std::shared_ptr<KMapObject>& object : floor.map.GetMapObjects(KMapObject::kTypeTable, -1)) {
        const auto table = std::dynamic_pointer_cast<KTable>(object);
        if (!table || !table->HasBagOnChair()) continue;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
            if (!chair->HasBag() || chair->IsOccupied()) continue;
            const TRect rect = chair->GetClickRect();
            const auto point =
                PointNear((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 40, [&](int x, int y) {
                    return chair->HitTest(x, y) &&
                           floor.map.GetMapObjectAt(KMapObject::kTypeTable, x, y) == table &&
                           !floor.map.GetCustomerAt(x, y) &&
                           !floor.stage.GetPlayerHandler()->HitTestCharacter(x, y);
                });
            if (point) return Click(point->first, point->second, "click_bag", "take a bag");
        }
    }
    return std::nullopt;
}

// A cabinet with an empty stand: a delivery from the safe.
std::optional<Move> FetchDelivery(const Floor& floor, const PlayPolicy::Options&) {
    if (floor.player->CountFreeHands() == 0 || Held(floor, kDelivery)) return std::nullopt;
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
        if (cabinet->HasEmptyStand() && !cabinet->IsUpgrading())
            return ClickObject(floor, floor.map.GetMapObject(KMapObject::kTypeSafe, -1), "click_safe",
                               "fetch a delivery from the safe");
    return std::nullopt;
}

// Both hands full and nothing to do with them: the assistant takes what nobody wants.
std::optional<Move> DropUnwanted(const Floor& floor, const PlayPolicy::Options&) {
    if (floor.player->CountFreeHands() > 0) return std::nullopt;
    return ClickObject(floor, Assistant(floor), "click_tobinn", "leave unwanted items");
}

// A lesson may name a step before the floor asks for it: level 1's note sends the player to the
// showcase as soon as the order is taken, a moment before the customer's bubble asks for the ring.
std::optional<Move> FollowLesson(const Floor& floor, const PlayPolicy::Options&) {
    const std::shared_ptr<KLevelStepTutorial> lesson = floor.stage.GetTutorial();
    if (!lesson || !lesson->IsActive()) return std::nullopt;
    const std::string step = lesson->GetCurrentStepId().CStr();
    if (step != "click_cabinet" || floor.player->CountFreeHands() == 0 || Held(floor, kJewel))
        return std::nullopt;
    int wanted = -1;
    for (const Customer& customer : Customers(floor))
        if (Seated(customer)) wanted = customer->GetSpawnCabinet();
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
        if ((wanted < 0 || cabinet->GetNumber() == wanted) && cabinet->GetLastFilledStand() >= 0)
            return ClickObject(floor, cabinet, step, "fetch the jewel the lesson points at");
    return std::nullopt;
}

// ---- Placing bought upgrades (--place) -----------------------------------------------------------

KDynamicShop* Shop();

// Who an upgrade item is for.
enum class UpgradeKind { kCustomers, kPlayer, kChairs, kCabinets, kNone };

UpgradeKind KindOfUpgrade(int item) {
    switch (item) {
    case 1:
    case 2:
    case 9:
        return UpgradeKind::kCustomers;
    case 3:
    case 4:
    case 10:
        return UpgradeKind::kPlayer;
    case 5:
    case 6:
    case 7:
        return UpgradeKind::kChairs;
    default:
        return item == 8 || (item >= 11 && item <= 15) ? UpgradeKind::kCabinets : UpgradeKind::kNone;
    }
}

// The chair level the item raises a chair to, or 0 when it does not raise one at that level.
int RaisedChairLevel(int item, int level) {
    const int raised = item - 4;
    return level < raised ? raised : 0;
}

// A waiting group, the one with the lowest meter first.
std::optional<Move> PatienceTarget(const Floor& floor, int item) {
    for (const Customer& customer : Customers(floor)) {
        if (customer->GetStateMachine()->GetCurrent() != KCustomer::kWaiting || !customer->GetHearts())
            continue;
        const TVec2 at = customer->GetWorldPosition();
        const auto point = PointOn(floor, customer, static_cast<int>(at.x), static_cast<int>(at.y) - 60);
        if (point)
            return Click(point->first, point->second, "",
                         "give item " + std::to_string(item) + " to the least patient waiting group");
    }
    return std::nullopt;
}

// The player character, pressed where no floor object takes the press before her.
std::optional<Move> SpeedTarget(const Floor& floor, int item) {
    const auto handler = floor.stage.GetPlayerHandler();
    if (!handler) return std::nullopt;
    const TVec2 at = floor.player->GetWorldPosition();
    const auto point = PointNear(static_cast<int>(at.x), static_cast<int>(at.y), 120, [&](int x, int y) {
        return handler->HitTestCharacter(x, y) && !TopObjectAt(floor.map, x, y);
    });
    if (!point) return std::nullopt;
    return Click(point->first, point->second, "", "give item " + std::to_string(item) + " to the player");
}

// An empty chair the item raises, the lowest first.
std::optional<Move> ChairTarget(const Floor& floor, int item) {
    std::shared_ptr<KChair> best;
    std::pair<int, int> bestPoint;
    for (const std::shared_ptr<KMapObject>& object : floor.map.GetMapObjects(KMapObject::kTypeTable, -1)) {
        const auto table = std::dynamic_pointer_cast<KTable>(object);
        if (!table || table->IsDisabled()) continue;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
            if (chair->IsOccupied() || chair->HasBag() || !chair->GetChairImage() ||
                RaisedChairLevel(item, chair->GetUpgradeLevel()) == 0 ||
                (best && best->GetUpgradeLevel() <= chair->GetUpgradeLevel()))
                continue;
            const TVec2 at = chair->GetChairImage()->GetWorldPosition();
            const auto point =
                PointNear(static_cast<int>(at.x), static_cast<int>(at.y), 40, [&](int x, int y) {
                    return chair->HitTest(x, y) &&
                           !floor.map.GetMapObjectAt(KMapObject::kTypeCustomer, x, y) &&
                           !floor.stage.GetPlayerHandler()->HitTestCharacter(x, y);
                });
            if (!point) continue;
            best = chair;
            bestPoint = *point;
        }
    }
    if (!best) return std::nullopt;
    return Click(bestPoint.first, bestPoint.second, "", "raise a chair with item " + std::to_string(item));
}

// A free cabinet that can grow (items 8, 11, 12) or has an empty stand (the refills, 13 to 15).
std::optional<Move> CabinetTarget(const Floor& floor, int item) {
    const bool refill = item >= 13;
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor)) {
        if (cabinet->IsBusy() || cabinet == floor.stage.GetAttackedCabinet()) continue;
        if (refill ? !cabinet->HasEmptyStand() : cabinet->GetSize() >= 3) continue;
        if (std::optional<Move> move = ClickObject(floor, cabinet, "", "")) {
            move->what =
                (refill ? "refill a cabinet with item " : "grow a cabinet with item ") + std::to_string(item);
            return move;
        }
    }
    return std::nullopt;
}

// Where a unit of the item helps now.
std::optional<Move> UpgradeTarget(const Floor& floor, int item) {
    switch (KindOfUpgrade(item)) {
    case UpgradeKind::kCustomers:
        return PatienceTarget(floor, item);
    case UpgradeKind::kPlayer:
        return SpeedTarget(floor, item);
    case UpgradeKind::kChairs:
        return ChairTarget(floor, item);
    case UpgradeKind::kCabinets:
        return CabinetTarget(floor, item);
    case UpgradeKind::kNone:
        break;
    }
    return std::nullopt;
}

// A unit carried from the bar goes where it helps, or back into the bar when that place is gone.
std::optional<Move> DropCarriedUpgrade(const Floor& floor, const PlayPolicy::Options& options) {
    KDynamicShop* shop = options.place ? Shop() : nullptr;
    if (!shop || shop->GetCarriedItem() < 0) return std::nullopt;
    if (std::optional<Move> move = UpgradeTarget(floor, shop->GetCarriedItem())) return move;
    const std::shared_ptr<KGameSprite>& bar = shop->GetBar();
    if (!bar) return std::nullopt;
    const TVec2 at = bar->GetWorldPosition();
    const auto point = PointNear(static_cast<int>(at.x), static_cast<int>(at.y), 200, [&](int x, int y) {
        return bar->HitTest(x, y, 0) && !shop->IsOverFloorTarget(x, y);
    });
    if (!point) return std::nullopt;
    return Click(point->first, point->second, "", "put the carried upgrade back");
}

// A unit in the bar is picked up once there is a place where it helps.
std::optional<Move> PickUpgrade(const Floor& floor, const PlayPolicy::Options& options) {
    KDynamicShop* shop = options.place ? Shop() : nullptr;
    if (!shop || shop->GetCarriedItem() >= 0 || (shop->GetPopup() && shop->GetPopup()->IsVisible()))
        return std::nullopt;
    for (const std::shared_ptr<KItemUpgrade>& entry : shop->GetBarEntries()) {
        const int item = entry->GetNumber();
        const std::shared_ptr<KGameSprite> icon = shop->GetBarIcon(entry->GetName());
        if (!icon || !UpgradeTarget(floor, item)) continue;
        const TVec2 at = icon->GetWorldPosition();
        const auto point = PointNear(static_cast<int>(at.x), static_cast<int>(at.y), 80,
                                     [&](int x, int y) { return shop->IsItemButtonHit(item, x, y); });
        if (point) return Click(point->first, point->second, "", "pick item " + std::to_string(item) + " up");
    }
    return std::nullopt;
}

using Rule = std::optional<Move> (*)(const Floor&, const PlayPolicy::Options&);
// Tried in this order; the first that finds something gives the move.
const Rule kRules[] = {DropCarriedUpgrade,   PickUpgrade, DriveOffThief, DeliverBags, StockCabinet,
                       ServeOrderOrCheckout, ServeJewel,  SeatGroup,     TakeBag,     FetchDelivery,
                       DropUnwanted,         FollowLesson};

// "customer" of "drag_customer" and "click_customer".
std::string StepObject(const std::string& step) {
    const size_t cut = step.find('_');
    return cut == std::string::npos ? step : step.substr(cut + 1);
}

// The shop's "Yes" under the question "Done" asks.
const int kShopYes[2] = {512 - 118, 384 + 150};

// Level 3's lesson in the upgrade shop: the item its step names is bought (free while it runs),
// then "Done" closes the shop.
std::optional<Move> FollowShopLesson(const KDynamicShop& shop, const std::string& step) {
    for (const int item : {8, 3})
        if (step == "buy_" + std::to_string(item)) {
            const std::shared_ptr<KItemUpgradeButton> icon = shop.GetIcon(item);
            if (!icon || !icon->IsVisible()) return std::nullopt;
            const TVec2 at = icon->GetWorldPosition();
            return Click(static_cast<int>(at.x) + 32, static_cast<int>(at.y) + 32, "",
                         "buy item " + std::to_string(item) + " as the lesson asks");
        }
    if (step == "click_done")
        return ClickButton(shop.GetDoneButton(), "", "close the shop as the lesson asks");
    return std::nullopt;
}

// What a running lesson lets through, as its input gate reads it: the action a game object
// reported (the bag taken names the assistant), else the current step.
std::string LessonAction(const KTutorialLustrin& lesson) {
    const str& reported = lesson.GetReportedAction();
    return (reported.IsEmpty() ? lesson.GetCurrentStepId() : reported).CStr();
}

KDynamicShop* Shop() {
    KGameMain* main = DriverWindows::GameMain();
    return main ? dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
}

// The note of a step tutorial, when one shows and waits for the player.
KTutorialLustrin* StepTutorial(KStage& stage) {
    auto* tutorial = dynamic_cast<KTutorialLustrin*>(stage.GetTutorial().get());
    return tutorial && tutorial->IsActive() ? tutorial : nullptr;
}

bool PlayerIdle(const Floor& floor) {
    auto* handler = dynamic_cast<KPlayerHandler*>(floor.stage.GetPlayerHandler().get());
    const std::shared_ptr<KActionsQueue> queue = handler ? handler->GetActionsQueue() : nullptr;
    return queue && queue->GetCount() == 0 && floor.player->GetMainState() == KPlayerMarla::kIdle &&
           !floor.player->IsHandsBusy();
}

// With TS_PLAYER_TRACE set, a line of what the player sees every 50 frames and whenever the lesson
// changes its step.
void Trace(KStage& stage, int levelMilliseconds) {
    static int frames = 0;
    static int lessonStep = 0;
    if (!std::getenv("TS_PLAYER_TRACE")) return;
    auto* tutorial = dynamic_cast<KTutorialLustrin*>(stage.GetTutorial().get());
    const int step = tutorial ? tutorial->GetStep() : 0;
    if (++frames % 50 != 0 && step == lessonStep) return;
    lessonStep = step;
    auto* handler = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
    std::string customers;
    if (stage.GetMap())
        for (const std::shared_ptr<KMapObject>& object :
             stage.GetMap()->GetMapObjects(KMapObject::kTypeCustomer, -1))
            if (auto* customer = dynamic_cast<KCustomer*>(object.get()))
                customers += " c" + std::to_string(customer->GetStateMachine()->GetCurrent()) + "/" +
                             std::to_string(FrontWanted(*customer)) + "/" +
                             std::to_string(customer->GetHearts() ? customer->GetHearts()->GetValue() : -1);
    std::printf(
        "    trace %d ms: paused %d tutorial %s step %d '%s' popup %d waiting %d queue %zu state %d%s\n",
        levelMilliseconds, stage.GetState()->GetCurrent(), tutorial && tutorial->IsActive() ? "on" : "off",
        tutorial ? tutorial->GetStep() : 0, tutorial ? tutorial->GetCurrentStepId().CStr() : "",
        tutorial && tutorial->IsPopupShown() ? 1 : 0, tutorial && tutorial->IsWaiting() ? 1 : 0,
        handler && handler->GetActionsQueue() ? handler->GetActionsQueue()->GetCount() : 0,
        handler && handler->GetPlayer() ? handler->GetPlayer()->GetMainState() : -1,
        (customers + " carried " + std::to_string(KShopDrag::GetDraggedItem())).c_str());
    std::fflush(stdout);
}
} // namespace

PlayPolicy::Move PlayPolicy::Next(KStage& stage, int levelMilliseconds) {
    Trace(stage, levelMilliseconds);
    if (m_waitFrames > 0) {
        --m_waitFrames;
        return {};
    }
    // The game has not yet read the last move's clicks: a second click on a lesson's button would
    // reach it after the first had moved the lesson on (a hidden note's button still takes presses).
    if (SDL_HasEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL)) return {};
    // The intro's card.
    if (const std::optional<Move> move = ClickButton(stage.GetIntroButton(), "", "close the intro")) {
        m_waitFrames = 2;
        return *move;
    }
    KTutorialLustrin* tutorial = StepTutorial(stage);
    const std::string step = tutorial ? tutorial->GetCurrentStepId().CStr() : "";
    const std::shared_ptr<KEntityDisplay> note = tutorial ? tutorial->GetPopup() : nullptr;
    if (note && note->IsVisible() && !tutorial->IsWaiting()) {
        if (m_options.skipTutorial) {
            const std::shared_ptr<KButton> skip =
                tutorial->GetBoxSkipButton() ? tutorial->GetBoxSkipButton() : tutorial->GetSkipButton();
            if (const std::optional<Move> move = ClickButton(skip, "", "skip the tutorial")) {
                m_waitFrames = 2;
                return *move;
            }
        }
        if (step == "continue") {
            if (const std::optional<Move> move =
                    ClickButton(tutorial->GetNextButton(), "", "continue the tutorial")) {
                m_waitFrames = 2;
                return *move;
            }
            return {};
        }
    }
    // The upgrade shop before the level: the purchases asked for, then "Done" and "Yes".
    if (KDynamicShop* shop = Shop(); shop && shop->GetPopup() && shop->GetPopup()->IsVisible()) {
        m_waitFrames = 3;
        if (shop->GetConfirmPopup()) return Click(kShopYes[0], kShopYes[1], "", "confirm the shop is done");
        if (tutorial && !m_options.skipTutorial) return FollowShopLesson(*shop, step).value_or(Move());
        while (m_bought < m_options.buy.size()) {
            const int item = m_options.buy[m_bought++];
            if (const std::shared_ptr<KItemUpgradeButton> icon = shop->GetIcon(item)) {
                const TVec2 at = icon->GetWorldPosition();
                return Click(static_cast<int>(at.x) + 32, static_cast<int>(at.y) + 32, "",
                             "buy item " + std::to_string(item));
            }
        }
        if (const std::optional<Move> move = ClickButton(shop->GetDoneButton(), "", "close the shop"))
            return *move;
        return {};
    }
    if (m_options.idleAfter >= 0 && levelMilliseconds >= m_options.idleAfter) return {};
    if (!stage.GetMap()) return {};
    auto* handler = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
    if (!handler || !handler->GetPlayer()) return {};
    Floor floor{stage, *stage.GetMap(), handler->GetPlayer().get(),
                dynamic_cast<KCustomerHandler*>(stage.GetCustomerHandler().get())};
    if (!PlayerIdle(floor)) return {};
    for (Rule rule : kRules) {
        std::optional<Move> move = rule(floor, m_options);
        if (!move) continue;
        // A running step tutorial lets only presses on its step's object through (the part after
        // "click_" or "drag_", as its input gate reads it).
        if (tutorial && !step.empty() && step != "continue" && !KTutorial::GetInstance()->GetBagFlag() &&
            StepObject(move->step) != StepObject(LessonAction(*tutorial)))
            continue;
        m_waitFrames = 2;
        return *move;
    }
    return {};
}

namespace {
struct Arguments {
    LevelSession::Options session;
    PlayPolicy::Options policy;
    std::string record;
    std::string home;
    bool allowLoss = false;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool Parse(int argc, char** argv, Arguments& out) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--skip-tutorial") {
            out.policy.skipTutorial = true;
        } else if (StartsWith(argument, "--idle-after=")) {
            out.policy.idleAfter = std::atoi(argument.c_str() + 13) * 1000;
        } else if (argument == "--ignore-thief") {
            out.policy.ignoreThief = true;
        } else if (StartsWith(argument, "--buy=")) {
            std::istringstream items(argument.substr(6));
            for (std::string item; std::getline(items, item, ',');)
                out.policy.buy.push_back(std::atoi(item.c_str()));
        } else if (argument == "--buy-nothing") {
            out.policy.buyNothing = true;
        } else if (argument == "--place") {
            out.policy.place = true;
        } else if (StartsWith(argument, "--prior-score=")) {
            out.session.priorScore = std::atoi(argument.c_str() + 14);
        } else if (argument == "--allow-loss") {
            out.allowLoss = true;
        } else if (StartsWith(argument, "--home=")) {
            out.home = argument.substr(7);
        } else if (StartsWith(argument, "--")) {
            std::fprintf(stderr, "unknown option %s\n", argument.c_str());
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) return false;
    out.session.level = std::atoi(positional[0].c_str());
    out.record = positional[1];
    return out.session.level >= 1 && out.session.level <= 60;
}

int Stars(const KGameData& data) {
    int stars = 0;
    for (int goal : data.GetGoals())
        if (goal > 0 && data.GetScore() >= goal) ++stars;
    return std::min(stars, 3);
}

// TS_PLAYER_FRAME=<file.png>@<ms>: the frame at that level time, for a look at what the player saw.
void CaptureWhenAsked() {
    static FrameCapture capture;
    static bool done = false;
    const char* asked = std::getenv("TS_PLAYER_FRAME");
    const char* at = asked ? std::strchr(asked, '@') : nullptr;
    if (done || !at) return;
    if (!capture.IsRunning() &&
        LevelSession::LevelMilliseconds() >= static_cast<uint32_t>(std::atoi(at + 1))) {
        capture.Start(1024, 768);
        return;
    }
    bool written = false;
    if (capture.IsRunning() && capture.Poll(std::string(asked, at), written)) done = true;
}

void Perform(const PlayPolicy::Move& move) {
    if (move.kind == PlayPolicy::Move::kNone) return;
    ScriptedUser::Say("  " + std::to_string(LevelSession::LevelMilliseconds()) + " ms: " + move.what +
                      (std::getenv("TS_PLAYER_TRACE")
                           ? " at " + std::to_string(move.x) + "," + std::to_string(move.y)
                           : ""));
    if (move.kind == PlayPolicy::Move::kClick)
        ScriptedUser::Click(move.x, move.y);
    else
        ScriptedUser::Drag(move.x, move.y, move.toX, move.toY);
}
} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!Parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: ts_level_player <level> <record> [--skip-tutorial] [--idle-after=<s>] "
                             "[--ignore-thief] [--buy=<item,...>] [--buy-nothing] [--prior-score=<n>] "
                             "[--allow-loss] [--place] [--home=<folder>]\n");
        return 2;
    }
    const std::string record = std::filesystem::absolute(arguments.record).string();
    std::string home = arguments.home;
    if (home.empty())
        home = (std::filesystem::temp_directory_path() / ("ts_level_player." + std::to_string(getpid())))
                   .string();
    LevelSession::UseFreshHome(home);

    PlayPolicy policy(arguments.policy);
    const int level = arguments.session.level;
    const bool allowLoss = arguments.allowLoss;
    char* programOnly[] = {argv[0], nullptr};
    const int code = LevelSession::Run(
        1, programOnly, arguments.session,
        [&policy](KStage& stage, int) {
            CaptureWhenAsked();
            Perform(policy.Next(stage, static_cast<int>(LevelSession::LevelMilliseconds())));
        },
        [&](KStage& stage) {
            // The record is written as the level's recording stops.
            KGameInput::GetInstance()->SaveRecord();
            std::error_code error;
            std::filesystem::copy_file(LevelSession::DiskPath(KStage::RecordFileName(level).CStr()), record,
                                       std::filesystem::copy_options::overwrite_existing, error);
            const bool won = stage.IsWon();
            const KGameData* data = stage.GetGameData().get();
            std::printf("level %d %s score %d stars %d\n", level, won ? "win" : "lose",
                        data ? data->GetScore() : 0, data ? Stars(*data) : 0);
            std::fflush(stdout);
            if (error)
                std::fprintf(stderr, "cannot copy the record to %s: %s\n", record.c_str(),
                             error.message().c_str());
            LevelSession::Quit(error ? 4 : won || allowLoss ? 0 : 1);
        });
    if (arguments.home.empty()) {
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }
    return code;
}