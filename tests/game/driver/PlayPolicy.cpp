#include "tests/game/driver/PlayPolicy.h"

#include "core/base/str.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/customers/KHearts.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KChair.h"
#include "game/floor/KJewel.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTable.h"
#include "game/floor/KTobin.h"
#include "game/floor/Lesson.h"
#include "game/floor/RequestKind.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/meta/shop/KItemUpgradeButton.h"
#include "game/people/KActionsQueue.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/UpgradeItem.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/LessonReader.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/ScriptedUser.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

using namespace TS50;

namespace {
using Move = PlayPolicy::Move;
using Aim = PlayPolicy::Aim;
using Customer = std::shared_ptr<KCustomer>;

// What every rule looks at.
struct Floor {
    KStage& stage;
    KMap& map;
    KPlayerMarla* player = nullptr;
    KCustomerHandler* customers = nullptr;
    // The level's clock (ms), the eye, and when each request shown was first seen.
    int now = 0;
    PlayerEye* eye = nullptr;
    const std::map<const KRequest*, int>* firstSeen = nullptr;
};

// A customer is seen by her figure: the looks, standing or seated.
Aim AimAtFigure(KCustomer& customer) {
    return Aim::At(customer.GetLooks());
}

// A chair is seen by its picture (the table hides its seat).
Aim AimAtChair(const KChair& chair) {
    return Aim::At(chair.GetChairImage());
}

// The assistant is seen by his figure, not by the balloon or the glow beside him.
Aim AimAtAssistant(const std::shared_ptr<KTobin>& assistant) {
    return assistant ? Aim::At(assistant->GetAnimation()) : Aim();
}

std::optional<Move> Click(Aim target, std::string step, std::string what) {
    if (target.Empty()) return std::nullopt;
    Move move;
    move.kind = Move::kClick;
    move.target = std::move(target);
    move.step = std::move(step);
    move.what = std::move(what);
    return move;
}

std::optional<Move> Drag(Aim from, Aim to, std::string step, std::string what) {
    if (from.Empty() || to.Empty()) return std::nullopt;
    Move move;
    move.kind = Move::kDrag;
    move.target = std::move(from);
    move.drop = std::move(to);
    move.step = std::move(step);
    move.what = std::move(what);
    return move;
}

std::optional<Move> ClickButton(const std::shared_ptr<KButton>& button, const std::string& step,
                                const std::string& what) {
    if (!button || !button->IsVisible()) return std::nullopt;
    return Click(Aim::At(button), step, what);
}

int FrontWanted(KCustomer& customer, int* subtype = nullptr) {
    const std::vector<std::shared_ptr<KRequest>> wanted = customer.GetWantedItems();
    if (wanted.empty()) return -1;
    if (subtype) *subtype = wanted.front()->GetSubtype();
    return wanted.front()->GetKind();
}

std::vector<Customer> Customers(const Floor& floor) {
    std::vector<Customer> customers;
    for (const std::shared_ptr<KMapObject>& object :
         floor.map.GetMapObjects(KMapObject::kTypeCustomer, kAnySubtype))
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
    for (const std::shared_ptr<KMapObject>& object :
         floor.map.GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype))
        if (auto cabinet = std::dynamic_pointer_cast<KCabinet>(object)) cabinets.push_back(cabinet);
    return cabinets;
}

std::shared_ptr<KTobin> Assistant(const Floor& floor) {
    return std::dynamic_pointer_cast<KTobin>(floor.map.GetMapObject(KMapObject::kTypeAssistant, kAnySubtype));
}

// ---- Errands: where the shopkeeper walks next ---------------------------------------------------
//
// A good player does not serve the floor in a fixed order: she weighs what each walk brings against
// how long it takes. Every errand the floor offers (an order, a checkout, a jewel fetched and handed
// over, a bag, a delivery from the safe, the keys) gets a rough worth in points and the walking it
// takes to its end, and the errands are tried best worth per second first. A jewel or a delivery
// counts both legs (to the cabinet or the safe, then on), so a fetch near the customer beats one
// across the floor; serving the customers of one table one after another costs no walk at all; an
// action that carries a running score chain on (the same kind scored again) is worth its multiplied
// points; a customer whose hearts run low is worth more, since walking out costs points.

// A customer's checkout is where the points are: its own and a tip for each full heart left. Each
// step before it is worth a share of that checkout, as it brings it nearer: the order a little,
// the jewel more. A customer who will have walked out before her checkout is worth only the
// step's own points; one who would walk out unless served soon is worth the points her walking
// out would cost too.
constexpr double kOrderShare = 0.3, kJewelShare = 0.5;
constexpr double kWalkOutCost = 50;
// Two half hearts more, for a request served soon after it showed.
constexpr int kFastServiceHalves = 2;
// Points of the scored actions (the level's score table), as the player learns them on screen.
constexpr double kOrderPoints = 10, kJewelPoints = 20, kCheckoutPoints = 70, kPointsPerHeart = 50,
                 kBagPoints = 20;
// What taking a customer's bag, or bringing a delivery where jewels will be wanted, is worth
// besides its points: it lets the next customers on.
constexpr double kProgress = 40;
// A walk's fixed cost (ms): stopping, turning, the hand-over.
constexpr double kStopMs = 800;
// A walk this short (ms) is no walk: the shopkeeper stands there already.
constexpr double kThereMs = 150;
// The score kinds the level chains (same kind again: points times the chain's length).
enum : int { kScoreJewel = 0, kScoreCheckout = 2, kScoreBag = 8, kScoreOrder = 10 };

struct Errand {
    Move move;
    double worth = 0;
    double ms = 0;
    double Rate() const { return worth / (ms + kStopMs); }
};

TVec2 StandOf(KMapObject& object) {
    if (auto* customer = dynamic_cast<KCustomer*>(&object)) {
        TVec2 stand, mark;
        customer->ComputeServicePoint(stand, mark);
        return stand;
    }
    return object.GetStandPosition();
}

double Distance(const TVec2& a, const TVec2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The points an action of that score kind brings now: its own times the running chain's next
// multiplier when it carries the chain on.
double Chained(const Floor& floor, int kind, int index, double points) {
    const bool carriesOn =
        floor.stage.GetLastScoredKind() == kind && floor.stage.GetLastScoredIndex() == index;
    return points * (carriesOn ? floor.stage.GetChainCount() + 2 : 1);
}

int HalfHearts(const KCustomer& customer) {
    return customer.GetHearts() ? customer.GetHearts()->GetValue() : 10;
}

// Units of jewel `number` still wanted by seated customers, and a wanted jewel request.
struct JewelWant {
    Customer customer;
    std::shared_ptr<KRequest> request;
};

std::vector<JewelWant> JewelWants(const Floor& floor, int number) {
    std::vector<JewelWant> wants;
    for (const Customer& customer : Customers(floor)) {
        if (!Seated(customer)) continue;
        for (const std::shared_ptr<KRequest>& request : customer->GetWantedItems())
            if (request->GetKind() == kRequestJewel && (number < 0 || request->GetSubtype() == number))
                for (int unit = request->GetDone(); unit < std::max(request->GetCount(), 1); ++unit)
                    wants.push_back({customer, request});
    }
    return wants;
}

int CountHeld(const Floor& floor, int type, int subtype = -1) {
    int held = 0;
    for (int hand = 0; hand < 2; ++hand) {
        const std::shared_ptr<KCarryingItem>& item = floor.player->GetHand(hand);
        if (item && item->GetType() == type && (subtype < 0 || item->GetSubtype() == subtype)) ++held;
    }
    return held;
}

class ErrandList {
public:
    explicit ErrandList(const Floor& floor)
        : m_floor(floor), m_feet(floor.player->GetPosition()),
          m_speed(std::max(floor.player->GetSpeed(), 0.01f)) {}

    // The walk from where the shopkeeper stands (or from `from`) to the object.
    double WalkMs(KMapObject& object) const { return Distance(m_feet, StandOf(object)) / m_speed; }
    double WalkMs(KMapObject& from, KMapObject& to) const {
        return Distance(StandOf(from), StandOf(to)) / m_speed;
    }
    // A fetch: the walk to the source, then on to where the thing goes. Standing at the source with
    // something in hand already, the second thing rides along on the walk the first one takes.
    double FetchMs(KMapObject& source, KMapObject& destination) const {
        if (At(source) && m_floor.player->CountFreeHands() < 2) return 0;
        return WalkMs(source) + WalkMs(source, destination);
    }
    // Whether the shopkeeper stands at the object: she has just been there, or it is a step away.
    bool At(KMapObject& object) const {
        return m_floor.player->GetTarget().get() == &object || WalkMs(object) < kThereMs;
    }

    void Add(std::optional<Move> move, double worth, double ms) {
        if (move) m_errands.push_back({std::move(*move), worth, ms});
    }

    std::vector<Move> Ranked() {
        std::stable_sort(m_errands.begin(), m_errands.end(),
                         [](const Errand& a, const Errand& b) { return a.Rate() > b.Rate(); });
        // With TS_PLAYER_TRACE set, the best few with their worth and walk.
        if (std::getenv("TS_PLAYER_TRACE") && !m_errands.empty()) {
            std::string line = "    errands:";
            for (size_t i = 0; i < m_errands.size() && i < 5; ++i)
                line += " [" + m_errands[i].move.what + " " + std::to_string(int(m_errands[i].worth)) + "/" +
                        std::to_string(int(m_errands[i].ms)) + "]";
            std::printf("%s\n", line.c_str());
        }
        std::vector<Move> moves;
        for (Errand& errand : m_errands)
            moves.push_back(std::move(errand.move));
        return moves;
    }

    const Floor& floor() const { return m_floor; }

private:
    const Floor& m_floor;
    TVec2 m_feet;
    float m_speed;
    std::vector<Errand> m_errands;
};

// What serving a seated customer's request is worth when the shopkeeper gets there in `legMs`,
// and the rest of her service takes `restMs` more.
double ServiceWorth(const Floor& floor, const KCustomer& customer, const KRequest& request, double legMs,
                    double restMs) {
    const double patience = std::max(customer.GetPatience(), 1);
    const auto seen = floor.firstSeen->find(&request);
    const int fastService = KGameGlobal::GetInstance()->GetGlobalInt("timeFastService", 0);
    const bool fast = seen != floor.firstSeen->end() && floor.now + legMs - seen->second <= fastService;
    const double atArrival = HalfHearts(customer) - legMs / patience;
    if (atArrival <= 0) return 0;
    const double atCheckout = std::min(10.0, atArrival + (fast ? kFastServiceHalves : 0)) - restMs / patience;
    const int kind = request.GetKind();
    if (kind == kRequestCheckout) {
        const double halves = std::min(10.0, atArrival + (fast ? kFastServiceHalves : 0));
        return Chained(floor, kScoreCheckout, 1,
                       kCheckoutPoints + kPointsPerHeart * std::max(1, int(halves) / 2)) +
               (atArrival < 3 ? kWalkOutCost : 0);
    }
    const double own = kind == kRequestStartOrder ? Chained(floor, kScoreOrder, 1, kOrderPoints)
                                                  : Chained(floor, kScoreJewel, 1, kJewelPoints);
    if (atCheckout <= 0) return own;
    const double checkout = kCheckoutPoints + kPointsPerHeart * std::max(1, int(atCheckout) / 2) +
                            (atCheckout < 3 ? kWalkOutCost : 0);
    return own + (kind == kRequestStartOrder ? kOrderShare : kJewelShare) * checkout;
}

// How long a customer's jewel takes to fetch from her cabinet and bring, as a round trip.
double JewelTripMs(const ErrandList& list, const Floor& floor, KCustomer& customer) {
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
        if (cabinet->GetNumber() == customer.GetSpawnCabinet()) return 2 * list.WalkMs(*cabinet, customer);
    return 0;
}

// Seated customers: an order to take, a checkout, a jewel handed over when held, else fetched from
// its cabinet and brought.
void CustomerErrands(ErrandList& list, const std::shared_ptr<KMapObject>& attacked) {
    const Floor& floor = list.floor();
    const int freeHands = floor.player->CountFreeHands();
    const double checkoutWait = KGameGlobal::GetInstance()->GetGlobalInt("check_out_time", 0);
    for (const Customer& customer : Customers(floor)) {
        if (!Seated(customer)) continue;
        const double walk = list.WalkMs(*customer);
        for (const std::shared_ptr<KRequest>& request : customer->GetWantedItems()) {
            const int kind = request->GetKind();
            if (kind == kRequestStartOrder) {
                list.Add(Click(AimAtFigure(*customer), "click_customer", "take an order"),
                         ServiceWorth(floor, *customer, *request, walk,
                                      JewelTripMs(list, floor, *customer) + checkoutWait),
                         walk);
            } else if (kind == kRequestCheckout) {
                list.Add(Click(AimAtFigure(*customer), "click_customer", "check a customer out"),
                         ServiceWorth(floor, *customer, *request, walk, 0), walk);
            } else if (kind == kRequestJewel && Held(floor, kRequestJewel, request->GetSubtype())) {
                list.Add(Click(AimAtFigure(*customer), "click_customer", "hand a jewel over"),
                         ServiceWorth(floor, *customer, *request, walk, checkoutWait), walk);
            }
        }
    }
    if (freeHands == 0) return;
    // A jewel is fetched for the wanted units that no jewel in hand already serves.
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor)) {
        if (cabinet->GetLastFilledStand() < 0 || cabinet->IsBusy() || cabinet == attacked) continue;
        const std::vector<JewelWant> wants = JewelWants(floor, cabinet->GetNumber());
        if (static_cast<int>(wants.size()) <= CountHeld(floor, kRequestJewel, cabinet->GetNumber())) continue;
        double best = -1, bestMs = 0;
        for (const JewelWant& want : wants) {
            const double ms = list.FetchMs(*cabinet, *want.customer);
            const double worth =
                ServiceWorth(floor, *want.customer, *want.request,
                             list.WalkMs(*cabinet) + list.WalkMs(*cabinet, *want.customer), checkoutWait);
            if (best < 0 || worth / (ms + kStopMs) > best / (bestMs + kStopMs)) best = worth, bestMs = ms;
        }
        list.Add(Click(Aim::At(cabinet), "click_cabinet", "fetch a jewel"), best, bestMs);
    }
}

// Bags: taken from the chairs (each gives its table a seat back, worth most while a group waits),
// two at a time when two lie about, and brought to the assistant (a second bag in a row scores
// twice).
void BagErrands(ErrandList& list) {
    const Floor& floor = list.floor();
    const std::shared_ptr<KTobin> assistant = Assistant(floor);
    if (!assistant) return;
    // The smallest group waiting for a table.
    size_t smallest = 0;
    if (floor.customers)
        for (const KCustomerHandler::Group& group : floor.customers->GetGroups())
            if (!group.empty() && group.front()->GetStateMachine()->GetCurrent() == KCustomer::kWaiting &&
                (smallest == 0 || group.size() < smallest))
                smallest = group.size();
    const int held = CountHeld(floor, kRequestBag);
    for (const std::shared_ptr<KMapObject>& object :
         floor.map.GetMapObjects(KMapObject::kTypeTable, kAnySubtype)) {
        const auto table = std::dynamic_pointer_cast<KTable>(object);
        if (!table || !table->HasBagOnChair() || floor.player->CountFreeHands() == 0) continue;
        size_t free = 0;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs())
            free += !chair->IsOccupied() && !chair->HasBag() ? 1 : 0;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
            auto* bag = dynamic_cast<KMapObject*>(chair->FindChild("mybag", -1).get());
            if (!bag || !chair->HasBag() || chair->IsOccupied()) continue;
            // A waiting group that this chair would let sit is worth what a table of guests brings.
            const bool seats = smallest > 0 && free + 1 >= smallest;
            list.Add(Click(Aim::At(bag), "click_bag", "take a bag"),
                     kBagPoints + (seats          ? 3 * kProgress
                                   : smallest > 0 ? kProgress
                                                  : 0),
                     list.FetchMs(*bag, *assistant));
        }
    }
    if (held > 0)
        list.Add(Click(AimAtAssistant(assistant), "click_tobinn", "bring the bag to the assistant"),
                 Chained(floor, kScoreBag, 0, kBagPoints) * held + 2 * kProgress, list.WalkMs(*assistant));
}

// Empty stands: a delivery from the safe (or, in the palace, from the assistant's hands) brought to
// the cabinet; worth most where a customer waits for that cabinet's jewel and none is left.
void StockErrands(ErrandList& list, const std::shared_ptr<KMapObject>& attacked) {
    const Floor& floor = list.floor();
    const int held = CountHeld(floor, kRequestDelivery);
    std::vector<std::pair<std::shared_ptr<KCabinet>, double>> needs;
    int empty = 0;
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor)) {
        if (!cabinet->HasEmptyStand() || cabinet->IsUpgrading()) continue;
        // The jewels its customers will want soon (seated ones, and those waiting at it) against
        // the jewels on its stands.
        int filled = 0;
        for (int stand = 0;
             stand < cabinet->GetSize() && stand < static_cast<int>(cabinet->GetJewels().size()); ++stand)
            filled += cabinet->GetJewels()[static_cast<size_t>(stand)]->IsVisible() ? 1 : 0;
        empty += cabinet->GetSize() - filled;
        int demand = 0;
        for (const Customer& customer : Customers(floor))
            if (customer->GetSpawnCabinet() == cabinet->GetNumber() &&
                customer->GetStateMachine()->GetCurrent() != KCustomer::kLeaving)
                ++demand;
        needs.emplace_back(cabinet, 20 + kProgress * std::clamp(demand - filled, 0, 3));
    }
    for (const auto& [cabinet, worth] : needs) {
        if (held > 0 && !cabinet->IsBusy() && cabinet != attacked)
            list.Add(Click(Aim::At(cabinet), "click_cabinet", "refill a cabinet"), worth,
                     list.WalkMs(*cabinet));
        if (held >= empty || floor.player->CountFreeHands() == 0) continue;
        KMapObject* source = floor.map.GetMapObject(KMapObject::kTypeSafe, kAnySubtype).get();
        const std::shared_ptr<KTobin> assistant = Assistant(floor);
        const bool assistantHands = assistant && assistant->IsKing() && floor.player->CountFreeHands() == 2 &&
                                    !assistant->IsDisasterBalloonVisible();
        if (assistantHands && (!source || list.WalkMs(*assistant) < list.WalkMs(*source))) {
            list.Add(Click(AimAtAssistant(assistant), "click_tobinn", "fetch a delivery from the assistant"),
                     worth, list.FetchMs(*assistant, *cabinet));
        } else if (source) {
            list.Add(Click(Aim::At(floor.map.GetMapObject(KMapObject::kTypeSafe, kAnySubtype)), "click_safe",
                           "fetch a delivery from the safe"),
                     worth, list.FetchMs(*source, *cabinet));
        }
    }
}

// A thief at a cabinet: the keys from the assistant, who hands them only to free hands, then to the
// cabinet. A stolen jewel costs a trip to the safe, and the cabinet is shut while he is there.
void ThiefErrands(ErrandList& list, const PlayPolicy::Options& options,
                  const std::shared_ptr<KMapObject>& attacked) {
    const Floor& floor = list.floor();
    if (options.ignoreThief || !attacked) return;
    constexpr double kThiefWorth = 120;
    if (Held(floor, kRequestKeys)) {
        list.Add(Click(Aim::At(attacked), "click_cabinet", "drive the thief off"), kThiefWorth,
                 list.WalkMs(*attacked));
        return;
    }
    const std::shared_ptr<KTobin> assistant = Assistant(floor);
    if (assistant && assistant->IsDisasterBalloonVisible() && floor.player->CountFreeHands() == 2)
        list.Add(Click(AimAtAssistant(assistant), "click_tobinn", "fetch the keys"), kThiefWorth,
                 list.WalkMs(*assistant) + list.WalkMs(*assistant, *attacked));
}

// Every errand of the floor, the best worth per second first; with both hands full of what nobody
// wants, the assistant takes it.
std::vector<Move> Errands(const Floor& floor, const PlayPolicy::Options& options) {
    ErrandList list(floor);
    const std::shared_ptr<KMapObject> attacked = floor.stage.GetAttackedCabinet();
    ThiefErrands(list, options, attacked);
    CustomerErrands(list, attacked);
    BagErrands(list);
    StockErrands(list, attacked);
    std::vector<Move> moves = list.Ranked();
    if (moves.empty() && floor.player->CountFreeHands() == 0)
        if (std::optional<Move> drop =
                Click(AimAtAssistant(Assistant(floor)), "click_tobinn", "leave unwanted items"))
            moves.push_back(std::move(*drop));
    return moves;
}

// ---- Seating ----------------------------------------------------------------------------------

// A waiting group dragged onto a free chair of the table that fits it best: the fewest chairs left
// over (large tables stay free for large groups), then the most cushioned free chairs (a cushioned
// seat gives more patience and points), then the one nearest the group's cabinet, where its jewels
// come from. The group is grabbed where it shows best, by a member's figure or its seat bubble: a
// figure half behind a showcase is a poor handle.
std::optional<Move> SeatGroup(const Floor& floor, const PlayPolicy::Options&) {
    if (!floor.customers) return std::nullopt;
    const std::vector<std::shared_ptr<KCabinet>> cabinets = Cabinets(floor);
    for (const Customer& customer : Customers(floor)) {
        if (customer->GetStateMachine()->GetCurrent() != KCustomer::kWaiting) continue;
        if (FrontWanted(*customer) != kRequestSeat || HalfHearts(*customer) == 0) continue;
        KCustomerHandler::Group members;
        for (const KCustomerHandler::Group& group : floor.customers->GetGroups())
            if (std::find(group.begin(), group.end(), customer) != group.end()) members = group;
        if (members.empty()) continue;
        const int size = static_cast<int>(members.size());
        TVec2 source = customer->GetPosition();
        for (const std::shared_ptr<KCabinet>& cabinet : cabinets)
            if (cabinet->GetNumber() == customer->GetSpawnCabinet()) source = StandOf(*cabinet);
        std::shared_ptr<KChair> best;
        int bestSpare = 0, bestCushions = 0;
        double bestDistance = 0;
        for (const std::shared_ptr<KMapObject>& object :
             floor.map.GetMapObjects(KMapObject::kTypeTable, kAnySubtype)) {
            const auto table = std::dynamic_pointer_cast<KTable>(object);
            if (!table || table->IsDisabled() || table->GetFreeSeats() < size) continue;
            // A paid customer whose bag went with the payment still sits a moment: her chair is
            // not free yet, whatever the table counts.
            std::shared_ptr<KChair> first;
            int cushions = 0, free = 0;
            for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
                if (chair->IsOccupied() || chair->HasBag()) continue;
                if (!first) first = chair;
                ++free;
                cushions += std::max(chair->GetUpgradeLevel(), 0);
            }
            if (!first || free < size) continue;
            const int spare = free - size;
            const double distance = Distance(source, first->GetWorldPosition());
            if (best &&
                std::tie(spare, bestCushions, distance) >= std::tie(bestSpare, cushions, bestDistance))
                continue;
            best = first;
            bestSpare = spare;
            bestCushions = cushions;
            bestDistance = distance;
        }
        if (!best) continue;
        // A figure or the group's seat bubble (a press on the bubble picks the group up too).
        std::vector<KEntityDisplay*> handles;
        for (const Customer& member : members) {
            if (member->GetLooks()) handles.push_back(member->GetLooks().get());
            for (const std::shared_ptr<KRequest>& request : member->GetWantedItems())
                if (request->GetKind() == kRequestSeat && request->IsVisible())
                    handles.push_back(request.get());
        }
        KEntityDisplay* handle = customer->GetLooks().get();
        if (floor.eye && handles.size() > 1) {
            int shown = -1;
            for (KEntityDisplay* candidate : handles)
                if (const int pixels = floor.eye->Look(*candidate).pixels; pixels > shown)
                    shown = pixels, handle = candidate;
        }
        return Drag(Aim::At(handle), AimAtChair(*best), "drag_customer", "seat a group");
    }
    return std::nullopt;
}

// ---- Placing bought upgrades ---------------------------------------------------------------------

KDynamicShop* Shop();

// A waiting group, the one with the lowest meter first.
std::optional<Move> PatienceTarget(const Floor& floor, int item) {
    for (const Customer& customer : Customers(floor)) {
        if (customer->GetStateMachine()->GetCurrent() != KCustomer::kWaiting || !customer->GetHearts())
            continue;
        return Click(AimAtFigure(*customer), "",
                     "give item " + std::to_string(item) + " to the least patient waiting group");
    }
    return std::nullopt;
}

// The player character.
std::optional<Move> SpeedTarget(const Floor& floor, int item) {
    return Click(Aim::At(floor.player->GetBody()), "",
                 "give item " + std::to_string(item) + " to the player");
}

// An empty chair the item raises, the lowest first.
std::optional<Move> ChairTarget(const Floor& floor, int item) {
    std::shared_ptr<KChair> best;
    for (const std::shared_ptr<KMapObject>& object :
         floor.map.GetMapObjects(KMapObject::kTypeTable, kAnySubtype)) {
        const auto table = std::dynamic_pointer_cast<KTable>(object);
        if (!table || table->IsDisabled()) continue;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
            if (chair->IsOccupied() || chair->HasBag() || !chair->GetChairImage() ||
                KChair::LevelRaisedBy(item, chair->GetUpgradeLevel()) == 0 ||
                (best && best->GetUpgradeLevel() <= chair->GetUpgradeLevel()))
                continue;
            best = chair;
        }
    }
    if (!best) return std::nullopt;
    return Click(AimAtChair(*best), "", "raise a chair with item " + std::to_string(item));
}

// A free cabinet that can grow (items 8, 11, 12) or has an empty stand (the refills, 13 to 15).
std::optional<Move> CabinetTarget(const Floor& floor, int item) {
    const bool refill = item >= kUpgradeOneJewel;
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor)) {
        if (cabinet->IsBusy() || cabinet == floor.stage.GetAttackedCabinet()) continue;
        if (refill ? !cabinet->HasEmptyStand() : cabinet->GetSize() >= 3) continue;
        return Click(Aim::At(cabinet), "",
                     (refill ? "refill a cabinet with item " : "grow a cabinet with item ") +
                         std::to_string(item));
    }
    return std::nullopt;
}

// Where a unit of the item helps now.
std::optional<Move> UpgradeTarget(const Floor& floor, int item) {
    switch (UpgradeTargetOf(item)) {
    case eUpgradeTarget::kCustomers:
        return PatienceTarget(floor, item);
    case eUpgradeTarget::kPlayer:
        return SpeedTarget(floor, item);
    case eUpgradeTarget::kChairs:
        return ChairTarget(floor, item);
    case eUpgradeTarget::kShowcases:
        return CabinetTarget(floor, item);
    case eUpgradeTarget::kNone:
        break;
    }
    return std::nullopt;
}

// A unit carried from the bar goes where it helps, or back into the bar when that place is gone.
std::optional<Move> DropCarriedUpgrade(const Floor& floor, const PlayPolicy::Options& options) {
    KDynamicShop* shop = options.place ? Shop() : nullptr;
    if (!shop || shop->GetCarriedItem() < 0) return std::nullopt;
    if (std::optional<Move> move = UpgradeTarget(floor, shop->GetCarriedItem())) return move;
    return Click(Aim::At(shop->GetBar()), "", "put the carried upgrade back");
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
        return Click(Aim::At(icon), "", "pick item " + std::to_string(item) + " up");
    }
    return std::nullopt;
}

using Rule = std::vector<Move> (*)(const Floor&, const PlayPolicy::Options&);
template <std::optional<Move> (*Single)(const Floor&, const PlayPolicy::Options&)>
std::vector<Move> Only(const Floor& floor, const PlayPolicy::Options& options) {
    std::vector<Move> moves;
    if (std::optional<Move> move = Single(floor, options)) moves.push_back(std::move(*move));
    return moves;
}
// Tried in this order; the first that finds something that can be seen gives the move.
const Rule kRules[] = {Only<DropCarriedUpgrade>, Only<PickUpgrade>, Only<SeatGroup>, Errands};

// The button a yes-or-no question answers yes with: its left one.
std::shared_ptr<KButton> YesButton(const KEntityDisplay& question) {
    std::shared_ptr<KButton> yes;
    if (!question.GetChildren()) return yes;
    for (const auto& [layer, child] : *question.GetChildren())
        if (const auto button = std::dynamic_pointer_cast<KButton>(child))
            if (button->IsVisible() && (!yes || button->GetWorldPosition().x < yes->GetWorldPosition().x))
                yes = button;
    return yes;
}

KDynamicShop* Shop() {
    KGameMain* main = DriverWindows::GameMain();
    return main ? dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
}

bool PlayerIdle(const Floor& floor) {
    auto* handler = dynamic_cast<KPlayerHandler*>(floor.stage.GetPlayerHandler().get());
    const std::shared_ptr<KActionsQueue> queue = handler ? handler->GetActionsQueue() : nullptr;
    return queue && queue->GetCount() == 0 && floor.player->GetMainState() == KPlayerMarla::kIdle &&
           !floor.player->IsHandsBusy();
}

// When each request now shown was first seen, kept from frame to frame.
void NoteRequests(const Floor& floor, std::map<const KRequest*, int>& firstSeen) {
    std::map<const KRequest*, int> seen;
    for (const Customer& customer : Customers(floor))
        for (const std::shared_ptr<KRequest>& request : customer->GetWantedItems()) {
            const auto before = firstSeen.find(request.get());
            seen[request.get()] = before != firstSeen.end() ? before->second : floor.now;
        }
    firstSeen = std::move(seen);
}

// With TS_PLAYER_TRACE set, a line of what the player sees every 50 frames.
void Trace(KStage& stage, int levelMilliseconds) {
    static int frames = 0;
    if (!std::getenv("TS_PLAYER_TRACE")) return;
    // A customer who walks out with her hearts gone, the moment she goes.
    static std::map<const KCustomer*, int> hearts;
    std::map<const KCustomer*, int> now;
    if (stage.GetMap())
        for (const std::shared_ptr<KMapObject>& object :
             stage.GetMap()->GetMapObjects(KMapObject::kTypeCustomer, kAnySubtype))
            if (auto* customer = dynamic_cast<KCustomer*>(object.get()))
                now[customer] = customer->GetStateMachine()->GetCurrent() * 100 +
                                (customer->GetHearts() ? customer->GetHearts()->GetValue() : 10);
    for (const auto& [customer, last] : hearts)
        if (!now.count(customer) && last % 100 == 0)
            std::printf("    trace %d ms: a customer walked out (state %d)\n", levelMilliseconds, last / 100);
    hearts = std::move(now);
    if (++frames % 50 != 0) return;
    auto* handler = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
    std::string customers;
    if (stage.GetMap())
        for (const std::shared_ptr<KMapObject>& object :
             stage.GetMap()->GetMapObjects(KMapObject::kTypeCustomer, kAnySubtype))
            if (auto* customer = dynamic_cast<KCustomer*>(object.get()))
                customers += " c" + std::to_string(customer->GetStateMachine()->GetCurrent()) + "/" +
                             std::to_string(FrontWanted(*customer)) + "/" +
                             std::to_string(customer->GetHearts() ? customer->GetHearts()->GetValue() : -1);
    std::printf("    trace %d ms: paused %d queue %zu state %d%s\n", levelMilliseconds,
                stage.GetState()->GetCurrent(),
                handler && handler->GetActionsQueue() ? handler->GetActionsQueue()->GetCount() : 0,
                handler && handler->GetPlayer() ? handler->GetPlayer()->GetMainState() : -1,
                (customers + " carried " + std::to_string(KShopDrag::GetDraggedItem())).c_str());
    std::fflush(stdout);
}
} // namespace

// With TS_PLAYER_SIGHTS=<folder>, each move's frame is written there with what the player saw of its
// targets marked (a box round the shown pixels, a cross where it aims), for a look at its aim.
void WriteSights(PlayerEye& eye, const Move& move, const std::vector<PlayerEye::Sight>& sights) {
    static int written = 0;
    const char* folder = std::getenv("TS_PLAYER_SIGHTS");
    if (!folder) return;
    std::string name = move.what;
    std::replace(name.begin(), name.end(), ' ', '-');
    eye.WriteMarked(std::string(folder) + "/" + std::to_string(++written) + "-" +
                        std::to_string(LevelSession::LevelMilliseconds()) + "-" + name + ".png",
                    sights);
}

bool PlayPolicy::See(Move& move, const std::vector<std::pair<int, int>>& missed) {
    const PlayerEye::Sight target = m_eye.LookAvoiding(move.target.pieces, missed);
    if (!target.Seen()) return false;
    move.x = target.x;
    move.y = target.y;
    if (move.kind != Move::kDrag) {
        WriteSights(m_eye, move, {target});
        return true;
    }
    const PlayerEye::Sight drop = m_eye.Look(move.drop.pieces);
    if (!drop.Seen()) return false;
    move.toX = drop.x;
    move.toY = drop.y;
    WriteSights(m_eye, move, {target, drop});
    return true;
}

std::optional<Move> PlayPolicy::Seen(std::optional<Move> move, int frames) {
    if (!move) return std::nullopt;
    // The same move made again and again changed nothing: a person tries something else a while.
    const std::string said =
        move->what + (move->target.Empty()
                          ? ""
                          : std::to_string(reinterpret_cast<uintptr_t>(move->target.pieces.front())));
    if (const auto rested = m_resting.find(said); rested != m_resting.end()) {
        if (m_frame < rested->second) return std::nullopt;
        m_resting.erase(rested);
    }
    // The same press again at once: the last one did nothing, so this one goes elsewhere on the thing.
    const bool again = said == m_lastSaid && m_frame - m_lastMoveFrame <= kMissedWithinFrames;
    std::vector<std::pair<int, int>> missed = again ? m_missed : std::vector<std::pair<int, int>>();
    if (again) missed.emplace_back(m_lastMoveX, m_lastMoveY);
    if (!See(*move, missed)) return std::nullopt;
    m_missed = std::move(missed);
    m_lastMoveFrame = m_frame;
    m_lastMoveX = move->x, m_lastMoveY = move->y;
    m_repeats = said == m_lastSaid ? m_repeats + 1 : 1;
    m_lastSaid = said;
    if (m_repeats >= kFruitlessRepeats) {
        m_resting[said] = m_frame + kRestFrames;
        m_repeats = 0;
    }
    m_waitFrames = frames;
    return move;
}

std::optional<Move> PlayPolicy::BuyCheapest(KDynamicShop& shop) {
    // A purchase the shop refused (a limit reached, a price above what was thought) left the budget
    // as it was: that item is not tried again.
    if (m_lastTried >= 0 && shop.GetBudget() == m_budgetBefore) m_refused.insert(m_lastTried);
    m_lastTried = -1;
    int cheapest = -1, lowest = 0;
    for (const int item : shop.GetShownItems()) {
        const std::shared_ptr<KItemUpgradeButton> icon = shop.GetIcon(item);
        const std::shared_ptr<KItemUpgrade> upgrade = icon ? icon->GetItem() : nullptr;
        if (!upgrade || !upgrade->IsUnlocked() || m_refused.count(item) ||
            upgrade->GetPrice() > shop.GetBudget())
            continue;
        if (cheapest < 0 || upgrade->GetPrice() < lowest) cheapest = item, lowest = upgrade->GetPrice();
    }
    if (cheapest < 0) return std::nullopt;
    std::optional<Move> move =
        Seen(Click(Aim::At(shop.GetIcon(cheapest)), "", "buy item " + std::to_string(cheapest)), 3);
    if (!move) return std::nullopt;
    m_lastTried = cheapest;
    m_budgetBefore = shop.GetBudget();
    return move;
}

PlayPolicy::PlayPolicy(Options options)
    : m_options(std::move(options)),
      m_lesson(std::make_unique<LessonReader>(m_options.skipTutorial, m_options.wrongSeatOnce, true,
                                              m_options.lessonPace)) {}

PlayPolicy::~PlayPolicy() = default;

bool PlayPolicy::LessonFailed() const {
    return m_lesson->Failed();
}

bool PlayPolicy::LessonOver() const {
    return m_lesson->Over();
}

PlayPolicy::Move PlayPolicy::Next(KStage& stage, int levelMilliseconds) {
    Trace(stage, levelMilliseconds);
    ++m_frame;
    m_eye.NewFrame();
    if (m_waitFrames > 0) {
        --m_waitFrames;
        return {};
    }
    // The game has not yet read the last move's clicks: a second click on a lesson's button would
    // reach it after the first had moved the lesson on (a hidden note's button still takes presses).
    if (SDL_HasEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL)) return {};
    // The intro's card.
    if (std::optional<Move> move = Seen(ClickButton(stage.GetIntroButton(), "", "close the intro")))
        return *move;
    // A lesson's note: its words say what to do, and nothing else is done while it shows.
    if (std::optional<Move> lesson =
            m_lesson->Follow(stage, m_eye, static_cast<uint32_t>(std::max(levelMilliseconds, 0)))) {
        if (lesson->kind == Move::kNone) return {};
        return Seen(std::move(lesson), 3).value_or(Move());
    }
    // The upgrade shop before the level: the purchases asked for, then "Done" and "Yes".
    if (KDynamicShop* shop = Shop(); shop && shop->GetPopup() && shop->GetPopup()->IsVisible()) {
        if (const std::shared_ptr<KEntityDisplay>& question = shop->GetConfirmPopup())
            return Seen(ClickButton(YesButton(*question), "", "confirm the shop is done"), 3)
                .value_or(Move());
        while (m_bought < m_options.buy.size()) {
            const int item = m_options.buy[m_bought];
            const std::shared_ptr<KItemUpgradeButton> icon = shop->GetIcon(item);
            if (!icon) {
                ++m_bought;
                continue;
            }
            std::optional<Move> move = Seen(Click(Aim::At(icon), "", "buy item " + std::to_string(item)), 3);
            if (!move) return {};
            ++m_bought;
            return *move;
        }
        if (m_options.buy.empty() && !m_options.buyNothing)
            if (std::optional<Move> move = BuyCheapest(*shop)) return *move;
        return Seen(ClickButton(shop->GetDoneButton(), "", "close the shop"), 3).value_or(Move());
    }
    if (m_options.idleAfter >= 0 && levelMilliseconds >= m_options.idleAfter) return {};
    if (!stage.GetMap()) return {};
    auto* handler = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
    if (!handler || !handler->GetPlayer()) return {};
    Floor floor{stage,
                *stage.GetMap(),
                handler->GetPlayer().get(),
                dynamic_cast<KCustomerHandler*>(stage.GetCustomerHandler().get()),
                levelMilliseconds,
                &m_eye,
                &m_firstSeen};
    NoteRequests(floor, m_firstSeen);
    // A checkout clicked twice hands the customer's bag over with the payment: no walk back for it.
    if (const Customer again = m_checkoutAgain.lock(); again) {
        m_checkoutAgain.reset();
        if (Seated(again) && FrontWanted(*again) == kRequestCheckout && floor.player->CountFreeHands() > 0)
            if (std::optional<Move> move = Seen(
                    Click(AimAtFigure(*again), "click_customer", "click the checkout again for the bag")))
                return *move;
    }
    // While the shopkeeper walks, a waiting group can still be seated: a drag sends her nowhere.
    const bool idle = PlayerIdle(floor);
    for (Rule rule : kRules) {
        if (!idle && rule != &Only<SeatGroup>) continue;
        for (Move& move : rule(floor, m_options)) {
            if (std::optional<Move> seen = Seen(std::move(move))) {
                if (seen->what == "check a customer out")
                    for (const Customer& customer : Customers(floor))
                        if (!seen->target.Empty() &&
                            customer->GetLooks().get() == seen->target.pieces.front())
                            m_checkoutAgain = customer;
                return *seen;
            }
        }
    }
    return {};
}

void PlayPolicy::Perform(const Move& move) {
    if (move.kind == Move::kNone) return;
    ScriptedUser::Say("  " + std::to_string(LevelSession::LevelMilliseconds()) + " ms: " + move.what +
                      (std::getenv("TS_PLAYER_TRACE")
                           ? " at " + std::to_string(move.x) + "," + std::to_string(move.y)
                           : ""));
    if (move.kind == Move::kClick)
        ScriptedUser::Click(move.x, move.y);
    else
        ScriptedUser::Drag(move.x, move.y, move.toX, move.toY);
}
