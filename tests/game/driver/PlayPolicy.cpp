#include "tests/game/driver/PlayPolicy.h"

#include "core/base/str.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/customers/KHearts.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KChair.h"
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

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
};

Aim AimAt(KEntityDisplay* thing) {
    Aim aim;
    if (thing) aim.pieces.push_back(thing);
    return aim;
}

template <typename T> Aim AimAt(const std::shared_ptr<T>& thing) {
    return AimAt(static_cast<KEntityDisplay*>(thing.get()));
}

// A customer is seen by her figure: the looks, standing or seated.
Aim AimAtFigure(KCustomer& customer) {
    return AimAt(customer.GetLooks());
}

// A chair is seen by its picture (the table hides its seat).
Aim AimAtChair(const KChair& chair) {
    return AimAt(chair.GetChairImage());
}

// The assistant is seen by his figure, not by the balloon or the glow beside him.
Aim AimAtAssistant(const std::shared_ptr<KTobin>& assistant) {
    return assistant ? AimAt(assistant->GetAnimation()) : Aim();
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
    return Click(AimAt(button), step, what);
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

// ---- The rules, in the order they are tried ----------------------------------------------------

// A thief at a cabinet: the keys from the assistant, then to the cabinet.
std::optional<Move> DriveOffThief(const Floor& floor, const PlayPolicy::Options& options) {
    if (options.ignoreThief) return std::nullopt;
    const std::shared_ptr<KMapObject> attacked = floor.stage.GetAttackedCabinet();
    if (!attacked) return std::nullopt;
    if (Held(floor, kRequestKeys)) return Click(AimAt(attacked), "click_cabinet", "drive the thief off");
    const std::shared_ptr<KTobin> assistant = Assistant(floor);
    if (assistant && assistant->IsDisasterBalloonVisible() && floor.player->CountFreeHands() > 0)
        return Click(AimAtAssistant(assistant), "click_tobinn", "fetch the keys");
    return std::nullopt;
}

// Bags go to the assistant as soon as one is in hand.
std::optional<Move> DeliverBags(const Floor& floor, const PlayPolicy::Options&) {
    if (!Held(floor, kRequestBag)) return std::nullopt;
    return Click(AimAtAssistant(Assistant(floor)), "click_tobinn", "bring the bag to the assistant");
}

// A delivery from the safe goes into a cabinet with an empty stand.
std::optional<Move> StockCabinet(const Floor& floor, const PlayPolicy::Options&) {
    if (!Held(floor, kRequestDelivery)) return std::nullopt;
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
        if (cabinet->HasEmptyStand() && !cabinet->IsBusy())
            return Click(AimAt(cabinet), "click_cabinet", "refill a cabinet");
    return std::nullopt;
}

// A seated customer whose order starts or whose checkout is due.
std::optional<Move> ServeOrderOrCheckout(const Floor& floor, const PlayPolicy::Options&) {
    for (const Customer& customer : Customers(floor)) {
        if (!Seated(customer)) continue;
        const int kind = FrontWanted(*customer);
        if (kind == kRequestStartOrder || kind == kRequestCheckout)
            return Click(AimAtFigure(*customer), "click_customer",
                         kind == kRequestStartOrder ? "take an order" : "check a customer out");
    }
    return std::nullopt;
}

// A jewel a seated customer asks for: handed over when held, else fetched from its cabinet.
std::optional<Move> ServeJewel(const Floor& floor, const PlayPolicy::Options&) {
    for (const Customer& customer : Customers(floor)) {
        int jewel = -1;
        if (!Seated(customer) || FrontWanted(*customer, &jewel) != kRequestJewel) continue;
        if (Held(floor, kRequestJewel, jewel))
            return Click(AimAtFigure(*customer), "click_customer", "hand a jewel over");
    }
    if (floor.player->CountFreeHands() == 0) return std::nullopt;
    for (const Customer& customer : Customers(floor)) {
        int jewel = -1;
        if (!Seated(customer) || FrontWanted(*customer, &jewel) != kRequestJewel) continue;
        for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
            if ((jewel < 0 || cabinet->GetNumber() == jewel) && cabinet->GetLastFilledStand() >= 0 &&
                !cabinet->IsBusy() && cabinet != floor.stage.GetAttackedCabinet())
                return Click(AimAt(cabinet), "click_cabinet", "fetch a jewel");
    }
    return std::nullopt;
}

// A waiting group dragged by one of its figures onto a free chair of the table that fits it best:
// the fewest chairs left over (large tables stay free for large groups), then the most cushioned
// free chairs (a cushioned seat gives more patience and points).
std::optional<Move> SeatGroup(const Floor& floor, const PlayPolicy::Options&) {
    if (!floor.customers) return std::nullopt;
    for (const Customer& customer : Customers(floor)) {
        if (customer->GetStateMachine()->GetCurrent() != KCustomer::kWaiting) continue;
        if (FrontWanted(*customer) != kRequestSeat) continue;
        size_t members = 0;
        for (const KCustomerHandler::Group& group : floor.customers->GetGroups())
            if (std::find(group.begin(), group.end(), customer) != group.end()) members = group.size();
        if (members == 0) continue;
        std::shared_ptr<KChair> best;
        int bestSpare = 0, bestCushions = 0;
        for (const std::shared_ptr<KMapObject>& object :
             floor.map.GetMapObjects(KMapObject::kTypeTable, kAnySubtype)) {
            const auto table = std::dynamic_pointer_cast<KTable>(object);
            if (!table || table->IsDisabled() || table->GetFreeSeats() < static_cast<int>(members)) continue;
            std::shared_ptr<KChair> first;
            int cushions = 0;
            for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
                if (chair->IsOccupied() || chair->HasBag()) continue;
                if (!first) first = chair;
                cushions += std::max(chair->GetUpgradeLevel(), 0);
            }
            const int spare = table->GetFreeSeats() - static_cast<int>(members);
            if (!first || (best && (spare > bestSpare || (spare == bestSpare && cushions <= bestCushions))))
                continue;
            best = first;
            bestSpare = spare;
            bestCushions = cushions;
        }
        if (best) return Drag(AimAtFigure(*customer), AimAtChair(*best), "drag_customer", "seat a group");
    }
    return std::nullopt;
}

// A bag left on a chair is taken up.
std::optional<Move> TakeBag(const Floor& floor, const PlayPolicy::Options&) {
    if (floor.player->CountFreeHands() == 0) return std::nullopt;
    for (const std::shared_ptr<KMapObject>& object :
         floor.map.GetMapObjects(KMapObject::kTypeTable, kAnySubtype)) {
        const auto table = std::dynamic_pointer_cast<KTable>(object);
        if (!table || !table->HasBagOnChair()) continue;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
            if (!chair->HasBag() || chair->IsOccupied()) continue;
            return Click(AimAt(chair->FindChild("mybag", -1)), "click_bag", "take a bag");
        }
    }
    return std::nullopt;
}

// A cabinet with an empty stand: a delivery from the safe.
std::optional<Move> FetchDelivery(const Floor& floor, const PlayPolicy::Options&) {
    if (floor.player->CountFreeHands() == 0 || Held(floor, kRequestDelivery)) return std::nullopt;
    for (const std::shared_ptr<KCabinet>& cabinet : Cabinets(floor))
        if (cabinet->HasEmptyStand() && !cabinet->IsUpgrading())
            return Click(AimAt(floor.map.GetMapObject(KMapObject::kTypeSafe, kAnySubtype)), "click_safe",
                         "fetch a delivery from the safe");
    return std::nullopt;
}

// Both hands full and nothing to do with them: the assistant takes what nobody wants.
std::optional<Move> DropUnwanted(const Floor& floor, const PlayPolicy::Options&) {
    if (floor.player->CountFreeHands() > 0) return std::nullopt;
    return Click(AimAtAssistant(Assistant(floor)), "click_tobinn", "leave unwanted items");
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
    return Click(AimAt(floor.player->GetBody()), "", "give item " + std::to_string(item) + " to the player");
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
        return Click(AimAt(cabinet), "",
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
    return Click(AimAt(shop->GetBar()), "", "put the carried upgrade back");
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
        return Click(AimAt(icon), "", "pick item " + std::to_string(item) + " up");
    }
    return std::nullopt;
}

using Rule = std::optional<Move> (*)(const Floor&, const PlayPolicy::Options&);
// Tried in this order; the first that finds something gives the move.
const Rule kRules[] = {DropCarriedUpgrade,   PickUpgrade, DriveOffThief, DeliverBags, StockCabinet,
                       ServeOrderOrCheckout, ServeJewel,  SeatGroup,     TakeBag,     FetchDelivery,
                       DropUnwanted};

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

// With TS_PLAYER_TRACE set, a line of what the player sees every 50 frames.
void Trace(KStage& stage, int levelMilliseconds) {
    static int frames = 0;
    if (!std::getenv("TS_PLAYER_TRACE")) return;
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

bool PlayPolicy::See(Move& move) {
    const PlayerEye::Sight target = m_eye.Look(move.target.pieces);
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
    if (!See(*move)) return std::nullopt;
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
        Seen(Click(AimAt(shop.GetIcon(cheapest)), "", "buy item " + std::to_string(cheapest)), 3);
    if (!move) return std::nullopt;
    m_lastTried = cheapest;
    m_budgetBefore = shop.GetBudget();
    return move;
}

PlayPolicy::PlayPolicy(Options options)
    : m_options(std::move(options)),
      m_lesson(std::make_unique<LessonReader>(m_options.skipTutorial, m_options.wrongSeatOnce)) {}

PlayPolicy::~PlayPolicy() = default;

bool PlayPolicy::LessonFailed() const {
    return m_lesson->Failed();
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
            std::optional<Move> move = Seen(Click(AimAt(icon), "", "buy item " + std::to_string(item)), 3);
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
    Floor floor{stage, *stage.GetMap(), handler->GetPlayer().get(),
                dynamic_cast<KCustomerHandler*>(stage.GetCustomerHandler().get())};
    // While the shopkeeper walks, a waiting group can still be seated: a drag sends her nowhere.
    const bool idle = PlayerIdle(floor);
    for (Rule rule : kRules) {
        if (!idle && rule != &SeatGroup) continue;
        std::optional<Move> move = rule(floor, m_options);
        if (!move) continue;
        if (std::optional<Move> seen = Seen(std::move(move))) {
            return *seen;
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
