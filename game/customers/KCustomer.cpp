/*
 * Runs one customer from the queue to the exit. The state machine goes from waiting to picked up
 * to seated, and a refused drop walks back to waiting; Leave sets the leaving state directly.
 * Requests start in m_requests, timers move them to m_wanted as they are shown, and GiveItem
 * serves them until both lists are empty and FinishService starts the payment. A group acts
 * together: picking up, dragging and seating loop over the handler's list of members. Paying and
 * walking out both test for the leaving state, so only the first of them takes effect.
 */
#include "game/customers/KCustomer.h"

#include "core/script/LuaBind.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TSprite.h"
#include "game/assets/GameSounds.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/customers/KHearts.h"
#include "game/customers/KPopCheckOut.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KChair.h"
#include "game/floor/KFloorPlayer.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KInterpolator.h"
#include "game/floor/KMap.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTable.h"
#include "game/floor/Lesson.h"
#include "game/floor/RequestKind.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameState.h"
#include "game/fx/FxScript.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/MedalKind.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TS50 {

namespace {

const char* const kRequestUp = "03-Request Up";
const char* const kRequestDown = "10-Request Down";
const char* const kHappy = "05-Happy";
const char* const kLeaveLabel = "09-Leave";
const char* const kBagName = "mybag";
const char* const kServedSound = "audio/sfx/complete_customer_upgrade_request";
// The score pop-up's place from the customer's.
const TVec2 kScoreOffset(120.0f, -50.0f);
// Bubbles of a seated customer stand this far above it.
constexpr float kSeatedBubbleLift = 186.0f;
// Added to the customer's y, whereas kSeatedBubbleLift is subtracted; both move upwards.
constexpr float kSeatedHeartsLift = -95.0f;
constexpr int kHeartsFxLayer = 850;
constexpr int kHeartsFxTime = 1000;
constexpr int kUpgradeFxLayer = 9999;
constexpr int kUpgradeFxTime = 1000;
constexpr int kPatienceFxTime = 2000;
constexpr int kChargeFxTime = 1000;
// The thief's balloon makes each half heart go this much sooner.
constexpr int kDisasterHaste = 5;

TVec2 SpecPosition(const str& id) {
    const KDataDrawSpecification::sSpecification spec =
        KDataDrawSpecification::GetInstance()->GetSpecification(id);
    return TVec2(static_cast<float>(spec.positionX), static_cast<float>(spec.positionY));
}

TVec2 Truncated(const TVec2& v) {
    return TVec2(std::trunc(v.x), std::trunc(v.y));
}

bool IsChairFree(const std::shared_ptr<KChair>& chair) {
    // A chair with a bag still on it is not free, though nobody sits there.
    return chair && !chair->IsOccupied() && !chair->HasBag();
}

// Takes an entity off its parent, after the parent's current step when the parent is an updated
// entity (the floor may be walking its children).
void Detach(const std::shared_ptr<KEntityDisplay>& entity) {
    if (!entity) return;
    const std::shared_ptr<KEntityDisplay> parent = entity->GetParent();
    if (!parent) return;
    if (KEntityUpdate* updated = parent->AsUpdate())
        updated->RemoveChildLater(entity);
    else
        parent->RemoveChild(entity);
}

std::vector<std::shared_ptr<KMapObject>> AsMapObjects(const std::vector<std::shared_ptr<KCustomer>>& group) {
    return std::vector<std::shared_ptr<KMapObject>>(group.begin(), group.end());
}

} // namespace

KCustomer::KCustomer(std::weak_ptr<KCustomerHandler> handler, int typeIndex) : m_handler(std::move(handler)) {
    SetType(kTypeCustomer);
    SetSubtype(typeIndex);
    SetStandIndex(kStandRight);
    SetStandPoint(kStandRight, TVec2(0.0f, -10.0f));
    m_state = std::make_shared<KGameState>();
    // These are the moves made by events. No event leads out of the seated state; a seated
    // customer goes on only through Leave, which sets its state directly.
    m_state->AddTransition(kWaiting, kPickUpEvent, kPickedUp);
    m_state->AddTransition(kPickedUp, kSeatEvent, kSeated);
    m_state->AddTransition(kPickedUp, kRefusedEvent, kWalkingBack);
    m_state->AddTransition(kWalkingBack, kBackEvent, kWaiting);
    // The machine and the record are the customer's own parts: they never outlive it.
    m_state->SetStateCallback(kSeated, [this] { OnSeated(); });
    m_checkout = std::make_shared<KPopCheckOut>([this] { FinishService(); });
}

KCustomer::~KCustomer() = default;

std::shared_ptr<KCustomer> KCustomer::GetSharedCustomer() {
    const std::shared_ptr<KMapObject> self = GetSharedThis();
    // The aliasing constructor shares the ownership of GetSharedThis while pointing at this object
    // as a customer, so no second owner count arises. The result is empty when GetSharedThis is,
    // and callers that build weak pointers from it then get steps that do nothing.
    return self ? std::shared_ptr<KCustomer>(self, this) : nullptr;
}

int KCustomer::GetCustomerState() const {
    return m_state->GetCurrent();
}

std::shared_ptr<KCustomerPs> KCustomer::GetLooks() const {
    return m_looks.empty() ? nullptr : m_looks.front().lock();
}

// Empty when the handler is gone. Callers that must act at least on this customer, as SetDepth
// does, put it in themselves.
std::vector<std::shared_ptr<KCustomer>> KCustomer::Group() const {
    const std::shared_ptr<KCustomerHandler> handler = Handler();
    return handler ? handler->GetGroup(m_groupIndex) : std::vector<std::shared_ptr<KCustomer>>();
}

int KCustomer::Venue() const {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    return VenueOfLevel(stage ? stage->GetLevelNumber() : 0);
}

int KCustomer::LevelClock() const {
    const std::shared_ptr<KEntityUpdate> stage = std::dynamic_pointer_cast<KEntityUpdate>(GetStage());
    return stage ? stage->GetClock() : 0;
}

// Queues a member function on this customer's own message list. The weak pointer makes the step
// vanish with the customer; the step itself has to check whether the state still fits when it
// runs, as PayAndLeave and LeaveAngry do.
void KCustomer::Later(int delay, void (KCustomer::*step)()) {
    const std::weak_ptr<KCustomer> self = GetSharedCustomer();
    AddMessage(
        1, str(),
        [self, step] {
            if (const std::shared_ptr<KCustomer> customer = self.lock()) (customer.get()->*step)();
        },
        delay);
}

bool KCustomer::IsTutorialActive() const {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    return tutorial && tutorial->IsActive();
}

int KCustomer::TutorialStepNumber() const {
    const std::shared_ptr<KStage> stage = std::dynamic_pointer_cast<KStage>(GetStage());
    return stage && stage->GetTutorial() ? stage->GetTutorial()->GetStep() : 0;
}

void KCustomer::AdvanceTutorial() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    if (const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr)
        tutorial->AdvanceStep();
}

// ---- Graphics, depth and pointer ------------------------------------------------------------

void KCustomer::CreateGraphics() {
    CreateVisuals(nullptr);
    const std::shared_ptr<KCustomerHandler> handler = Handler();
    if (handler) {
        const auto& types = handler->GetCustomerTypes();
        // A type index outside the handler's list leaves the patience at its earlier value.
        if (GetTypeIndex() >= 0 && static_cast<size_t>(GetTypeIndex()) < types.size())
            m_patience = types[static_cast<size_t>(GetTypeIndex())]->patience;
    }
    if (!m_markerMade) {
        // Set before the sprite is made, so a marker that could not be created is not tried again
        // on a later call.
        m_markerMade = true;
        m_marker = CreateSprite("elements/upgrades/selectedcustomer");
        if (m_marker) {
            AddChild(m_marker, 0);
            m_marker->SetVisible(false);
        }
    }
    m_body = std::make_shared<KEntityUpdate>(str(), 0, true, TVec2(0, 0), std::weak_ptr<KEntityDisplay>());
    RemoveChild(m_body);
    AddChild(m_body, 0);

    // The looks.
    auto looks = std::make_shared<KCustomerPs>(GetTypeIndex(), TVec2(0, 0));
    m_looks.push_back(looks);
    m_body->AddChild(looks, 0);
    looks->Init();
    // Type 0 has a click zone of its own: it reads "zonecusopera_xfixleft" and its siblings, the
    // other types "zonecus_xfixleft". HitTest adds these four margins to the picture's box.
    const str zone = GetTypeIndex() == 0 ? str("cusopera") : str("cus");
    m_zoneLeft = GlobalInt(str::Printf("zone%s_xfixleft", zone.CStr()));
    m_zoneUp = GlobalInt(str::Printf("zone%s_yfixup", zone.CStr()));
    m_zoneRight = GlobalInt(str::Printf("zone%s_xfixright", zone.CStr()));
    m_zoneDown = GlobalInt(str::Printf("zone%s_yfixdown", zone.CStr()));
    const std::shared_ptr<KGameAnimatedSprite> standing = looks->GetStandingBody().lock();
    const std::shared_ptr<TAnimatedSprite> sprite = standing ? standing->GetAnimation() : nullptr;
    const std::shared_ptr<TAnimatedTexture> texture = sprite ? sprite->GetAnimatedTexture() : nullptr;
    // Without a texture the size is 0 by 0, and the click box of HitTest comes down to the margins
    // alone.
    m_looksWidth = texture ? texture->GetWidth() : 0;
    m_looksHeight = texture ? texture->GetHeight() : 0;
    if (m_marker) m_marker->SetPosition(m_looksWidth / 2, -m_looksHeight);
    looks->SetOwner(GetSharedCustomer());

    // The checkout is appended after the requests added so far, so it is shown behind them.
    // Scheduling has to follow, because it starts from the front of the list and does nothing on
    // an empty one.
    AddCheckoutRequest();
    ScheduleRequests();

    const TVec2 stand = GetStandOffset(kStandRight);
    // Replaces the stand point of the constructor: y becomes 150 in all venues, while x stays as
    // it was except in the Sapphire Salon, where it is 50.
    SetStandPoint(kStandRight, TVec2(Venue() == kSapphireSalon ? 50.0f : stand.x, 150.0f));
}

void KCustomer::SetDepth(int layer) {
    const std::shared_ptr<KCustomerHandler> handler = Handler();
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KMap> floor = stage ? stage->GetFloor() : nullptr;
    if (!handler || !floor) return;
    // Moves the whole group to a layer by taking each member off the floor and adding it again.
    // This goes through the floor's messages because the floor may be walking its children at the
    // moment. A customer without a group is moved alone.
    std::vector<std::shared_ptr<KCustomer>> group = Group();
    if (group.empty()) group.push_back(GetSharedCustomer());
    const std::weak_ptr<KMap> weakFloor = floor;
    // Walked from the back, so the first member of the group is added last.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        const std::weak_ptr<KCustomer> member = *it;
        floor->AddMessage(
            1, str(),
            [weakFloor, member] {
                const std::shared_ptr<KMap> map = weakFloor.lock();
                const std::shared_ptr<KCustomer> customer = member.lock();
                // A member that hangs on another parent by the time the message runs is left there
                // by this step.
                if (map && customer && customer->GetParent() == map) map->RemoveChild(customer);
            },
            0);
        floor->AddMessage(
            1, str(),
            [weakFloor, member, layer] {
                const std::shared_ptr<KMap> map = weakFloor.lock();
                const std::shared_ptr<KCustomer> customer = member.lock();
                // A customer that has left meanwhile stays off the floor.
                if (map && customer && customer->GetCustomerState() != kLeaving)
                    map->AddChild(customer, layer);
            },
            0);
        (*it)->m_depth = layer;
    }
}

void KCustomer::PlayMood(const str& label) {
    for (const std::weak_ptr<KCustomerPs>& weak : m_looks)
        if (const std::shared_ptr<KCustomerPs> looks = weak.lock())
            looks->PlayLabel(label, m_state->GetCurrent() == kSeated);
}

void KCustomer::SetLooksPose(int pose) {
    for (const std::weak_ptr<KCustomerPs>& weak : m_looks)
        if (const std::shared_ptr<KCustomerPs> looks = weak.lock()) looks->SetPose(pose);
}

void KCustomer::SetRequestBubblesVisible(bool visible) {
    for (const std::shared_ptr<KRequest>& request : m_wanted)
        request->SetVisible(visible);
}

bool KCustomer::HitTest(int x, int y) {
    const std::shared_ptr<KCustomerPs> looks = GetLooks();
    const std::shared_ptr<KGameAnimatedSprite> body = looks ? looks->GetStandingBody().lock() : nullptr;
    if (!body) return false;
    // The box is the standing body's place plus its picture size, each edge shifted by its margin,
    // with the far edges excluded. At x 100 with width 80, left margin 10 and right margin -10,
    // the hits run from 110 to 169. A hit also has side effects: it sets the cursor and, for a
    // customer that is not waiting, raises the bubble.
    const TVec2 world = body->GetWorldPosition();
    const int px = static_cast<int>(world.x);
    const int py = static_cast<int>(world.y);
    const bool hit = px + m_zoneLeft <= x && x < px + m_zoneRight + m_looksWidth && py + m_zoneUp <= y &&
                     y < py + m_zoneDown + m_looksHeight;
    if (!hit) return false;
    const int state = m_state->GetCurrent();
    gCursorKind = state == kWaiting ? kCursorDrag : kCursorOver;
    // The raised flag lets the mood start once per hover; OnMouseMove lowers it when the pointer
    // leaves.
    if (state != kWaiting && m_bubbleUp && !m_bubbleRaised) {
        PlayMood(kRequestUp);
        m_bubbleRaised = true;
    }
    return true;
}

bool KCustomer::OnMouseMove(int x, int y) {
    m_pointerOver = false;
    const int state = m_state->GetCurrent();
    // A carried customer takes every move before any hit test, so a fast pointer that has run
    // ahead of the figure does not lose it.
    if (state == kPickedUp) {
        Drag(x, y);
        m_pointerOver = true;
        return true;
    }
    const bool hit = HitTest(x, y);
    if (state == kWaiting && hit) {
        if (!m_disaster && m_bubbleUp && !m_bubbleRaised) {
            PlayMood(kRequestUp);
            m_bubbleRaised = true;
        }
        gCursorKind = kCursorDrag;
        m_pointerOver = true;
        return true;
    }
    // A customer that was just seated may still be on a high layer from the drag; the next pointer
    // move brings it down to the seat layer. The table at (820, 300) in the Hall of Columns gets
    // one layer more, the same rule as in PreviewSeats.
    if (state == kSeated && m_depth > 150) {
        const std::shared_ptr<KTable> table = GetTable();
        SetDepth(Venue() == kHallOfColumns && table && table->GetPosition() == TVec2(820, 300)
                     ? kSeatLayer + 1
                     : kSeatLayer);
    }
    m_pointerOver = hit;
    if (!hit) {
        if (!m_disaster && m_bubbleRaised) {
            PlayMood(kRequestDown);
            m_bubbleRaised = false;
        }
        return false;
    }
    SetHovered(true);
    return true;
}

TVec2 KCustomer::GetStandPosition() {
    // A seated customer is reached at its table, any other at its own stand point.
    if (const std::shared_ptr<KTable> table = GetTable()) return table->GetStandPosition();
    return KMapObject::GetStandPosition();
}

// ---- Clicks --------------------------------------------------------------------------------

void KCustomer::OnClick() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const int level = stage ? stage->GetLevelNumber() : 0;
    if (IsTutorialActive()) {
        const int step = TutorialStepNumber();
        const size_t members = Group().size();
        // Clicks that do not fit the lesson are swallowed. The swap lesson takes groups of two or
        // more. The other lessons take no groups up to the second step, and after it the safe
        // lesson takes no single customers.
        if ((level == kLessonSafe && step > kLessonSecondStep && members == 1) ||
            (level != kLessonSwap && step <= kLessonSecondStep && members > 1) ||
            (level == kLessonSwap && members < 2))
            return;
    }
    const int item = KShopDrag::GetDraggedItem();
    // An item dragged from the shop comes first: the click applies it and neither picks up the
    // customer nor calls the player.
    if (item != KShopDrag::kNothing) {
        ApplyShopUpgrade(item);
        return;
    }
    // Only members that still want a seat are picked up, so for a seated customer this merely
    // marks it as clicked and the service part below goes on.
    PickUpGroup();
    if (m_state->GetCurrent() != kSeated) return;

    gCursorKind = kCursorPress;
    TVec2 stand;
    TVec2 mark;
    ComputeServicePoint(stand, mark);
    if (stage) stage->AddPlayerAction(true, stand, GetSharedThis(), mark);

    // The checkout's clicks: a second click while the checkout shows takes the bag at once.
    const auto isCheckout = [](const std::shared_ptr<KRequest>& request) {
        return request && request->GetKind() == kRequestCheckout;
    };
    // The first click with the checkout next or showing raises the count from 0 to 1; a second one
    // then adds two and gives 3, while a click after the checkout was served adds one and gives 2.
    // Either way two clicks reach the 2 that FinishService asks for.
    if (m_checkoutClicks > 0) ++m_checkoutClicks;
    if ((!m_requests.empty() && isCheckout(m_requests.front()) && m_wanted.empty()) ||
        (!m_wanted.empty() && isCheckout(m_wanted.front())))
        ++m_checkoutClicks;
    const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr;
    // The first click marks the bag as pending, provided the player has a free hand; a later one
    // confirms it. The bag is handed over here only when nothing is wanted any more; otherwise
    // FinishService does it once the checkout is served.
    if (m_bagPending && !m_bagSecondClick) {
        m_bagSecondClick = true;
        if (m_wanted.empty()) HandBagToPlayer();
    } else if (!m_wanted.empty() && player && player->CountFreeHands() > 0 && isCheckout(m_wanted.front())) {
        m_bagPending = true;
    }
}

void KCustomer::HandBagToPlayer() {
    m_bagPending = false;
    // Inside a hand-over the player takes the bag as what the request she serves hands back;
    // outside one (a click after the checkout was served) it goes straight into her free hand.
    // Without either the bag is left on the chair when the customer pays.
    const std::shared_ptr<KChair> chair = GetChair();
    const std::shared_ptr<KTable> table = GetTable();
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr;
    if (!chair || !table) return;
    if (!m_servedRequest && !(player && player->CountFreeHands() > 0)) return;
    // The bag is made on the chair in the usual way, found there by its child name, hidden, and
    // emptied of its item, which is what changes hands. m_bagTaken then keeps PayAndLeave from
    // placing another bag.
    table->PlaceBag(m_body ? m_body->GetWorldPosition() : GetWorldPosition(), chair);
    const std::shared_ptr<KMapObject> bag =
        std::dynamic_pointer_cast<KMapObject>(chair->FindChild(kBagName, -1));
    if (!bag) return;
    bag->SetVisible(false);
    const std::shared_ptr<KCarryingItem> item = bag->TakeItem();
    if (!item) return;
    if (m_servedRequest) {
        m_servedRequest->AddReturnedItem(item);
        m_bagTaken = true;
    } else {
        // A player with a free hand takes it (one that holds nothing lets it go).
        player->PutInHand(item);
        m_bagTaken = true;
    }
}

void KCustomer::ComputeServicePoint(TVec2& stand, TVec2& mark) {
    const int venue = Venue();
    const std::shared_ptr<KTable> table = GetTable();
    stand = GetPosition();
    mark = TVec2(0, 0);
    // A venue number out of range leaves the customer's own position and a zero mark. Inside the
    // range the mark is 70 above, and the stand comes from the table as soon as there is one.
    if (venue < kVelvetParlour || venue > kVenueCount) return;
    mark = TVec2(0.0f, -70.0f);
    if (!table) return;
    const std::shared_ptr<KFloorStage> stage = GetStage();
    stand = TableServicePoint(venue, stage ? stage->GetLevelNumber() : 0, *table);
}

TVec2 KCustomer::TableServicePoint(int venue, int level, const KTable& table) {
    // The rows are read at the place whose rules the table follows, and the point moved with it.
    const TVec2 world = table.GetWorldPosition();
    // All comparisons below use this rule place, not the real one, and the last line adds the
    // difference again. A table at (100, 310) whose rule place is (90, 300) in the Hall of Columns
    // gets (95, 240) and, moved by (10, 10), ends at (105, 250).
    const TVec2 t = KTable::RulePlace(venue, world, KTable::kStandRules);
    const float w = static_cast<float>(table.GetImageWidth());
    const float half = static_cast<float>(table.GetImageWidth() / 2);
    // An exact comparison: a table one pixel off a listed place falls through to the general rules
    // of its venue.
    const auto at = [&t](float x, float y) { return t.x == x && t.y == y; };
    const float v1 = static_cast<float>(GlobalInt("v1_table_stand_y"));
    const float v2 = static_cast<float>(GlobalInt("v2_table_stand_y"));
    TVec2 p = t;
    switch (venue) {
    case kVelvetParlour:
        p.y = t.y + v1;
        // With a table 200 wide, half is 100: at x 750 the player stands at 700, at x 134 at 104,
        // and elsewhere 100 left of the table's x.
        p.x = at(750, 127) ? t.x - (half - 50) : at(134, 127) ? t.x + (70 - half) : t.x - half;
        break;
    case kFountainCourt:
        // Exact places have to stand before the ranges. The tables at x 432, 434 and 465 with y
        // 122 also lie between 380 and 630 above y 250, and would take that branch if it came
        // first. Fixed points such as (667, 202) ignore the table's width, but are still moved by
        // the final difference.
        if (at(895, 122))
            p = TVec2(667, 202);
        else if (at(875, 122))
            p = TVec2(650, 202);
        else if (at(855, 202)) // the back right single chair: served from in front of its table
            p = TVec2(t.x - half, t.y + v2 + 66);
        else if (at(690, 202)) // the back table for two: from the first row below the back band
            p = TVec2(t.x - half, t.y + v2 + 28);
        else if (at(895, 497))
            p = TVec2(810, 475);
        else if (at(432, 122))
            p = TVec2(t.x + w + 20, t.y + v2 - 15);
        else if (at(434, 122))
            p = TVec2(t.x + w + 75, t.y + v2 - 15);
        else if (at(465, 122))
            p = TVec2(t.x + w + 30, t.y + v2 - 15);
        else if (t.x >= 380 && t.x <= 630 && t.y < 250)
            p = TVec2(t.x + w, t.y + v2 - 15);
        else if (t.x <= 630)
            p = TVec2(t.x - half, t.y + v2);
        else if (at(735, 516) || at(710, 516) || at(695, 515) || at(690, 513))
            p = TVec2(t.x - half, t.y + v2 + 100);
        else if (at(810, 122))
            p = TVec2(t.x + static_cast<float>(GlobalInt("xfix_table_v2_810_122")) - half,
                      t.y + v2 + static_cast<float>(GlobalInt("yfix_table_v2_810_122")));
        else if (at(700, 122) || at(690, 122))
            p = TVec2(t.x - (half - 20), t.y + v2 - 10);
        else
            p = TVec2(t.x - half, t.y + v2 - 10);
        break;
    case kHallOfColumns:
        // Several places use the fixed x 971 whatever the table's own x is. The level number
        // matters at two places only: (60, 555) has its own point in level 34, and (800, 555) in
        // level 32. Unlisted tables are split at x 300: from there on they are served from the
        // right, the others from 40 left of their x.
        if (at(90, 300))
            p = TVec2(t.x + 5, t.y - 60);
        else if (at(840, 300) || at(850, 300) || at(820, 300))
            p = TVec2(971, t.y - 60);
        else if (at(100, 565))
            p = TVec2(t.x - 30, t.y - 50);
        else if (at(60, 555))
            p = level == 34 ? TVec2(t.x + 65, t.y) : TVec2(t.x + 30, t.y - 60);
        else if (at(800, 555))
            p = level == 32 ? TVec2(971, t.y - 30) : TVec2(t.x + 160, t.y - 60);
        else if (at(840, 555))
            p = TVec2(971, t.y - 20);
        else if (t.x >= 300)
            p = TVec2(t.x + w, t.y - 30);
        else
            p = TVec2(t.x - 40, t.y + 80);
        break;
    case kSapphireSalon:
        // The subtype is part of the test: a table at (490, 330) of subtype 1 falls through to the
        // general rule at the end, and so does one at (420, 115) of subtype 2 or less.
        if (at(490, 330) && table.GetSubtype() > 1)
            p = TVec2(t.x - 60, t.y + 60);
        else if (at(420, 115) && table.GetSubtype() > 2)
            p = TVec2(t.x - 40, t.y + 80);
        else if (at(560, 470)) // before the counter: left of it, the point below is on the counter
            p = TVec2(t.x - 40, t.y + 50);
        else
            p = TVec2(t.x + w + 40, t.y + 80);
        break;
    default: // the palace hall
        // With a table 120 wide, half is 60, so the one at (50, 166) is served from (80, 296).
        // Unlisted places take the middle of the width, 100 below.
        if (at(50, 166))
            p = TVec2(t.x + half - 30, t.y + 130);
        else if (at(160, 166))
            p = TVec2(t.x + half - 40, t.y + 100);
        else if (at(836, 166))
            p = TVec2(t.x + half - 50, t.y + 130);
        else
            p = TVec2(t.x + half, t.y + 100);
        break;
    }
    // Carries the point along from the rule place to where the table really stands.
    return p + (world - t);
}

// ---- Requests ------------------------------------------------------------------------------

std::shared_ptr<KRequest> KCustomer::AddSitRequest() {
    auto request = std::make_shared<KRequest>(kRequestSeat, kAnySubtype, 0,
                                              "elements/request/customer/elementsit", 0, 1, GetSharedThis());
    m_requests.push_back(request);
    const std::weak_ptr<KCustomer> self = GetSharedCustomer();
    // The meter is made by a message instead of here. CreateHearts takes m_patience, which
    // CreateGraphics fills in from the type, so that has to have run before the message does for
    // the type's value to count.
    AddMessage(
        1, str(),
        [self] {
            if (const std::shared_ptr<KCustomer> customer = self.lock()) customer->CreateHearts(kStartHearts);
        },
        0);
    return request;
}

std::shared_ptr<KRequest> KCustomer::AddStartOrderRequest(int time) {
    auto request =
        std::make_shared<KRequest>(kRequestStartOrder, kAnySubtype, time,
                                   "elements/request/customer/elementstartorder", 0, 1, GetSharedThis());
    m_requests.push_back(request);
    return request;
}

std::shared_ptr<KRequest> KCustomer::AddJewelRequest(int jewel, int time, int count, int pref) {
    const int venue = CurrentVenue();
    auto request = std::make_shared<KRequest>(
        kRequestJewel, jewel, time, str::Printf("elements/venues/venue%d/jewels/%d/sign", venue, jewel),
        count, 1, GetSharedThis());
    request->SetLastOfVisit(true);
    m_requests.push_back(request);
    // The checkout record gets the jewel now, when it is ordered, and not when it is served.
    m_checkout->AddJewel(jewel, pref);
    return request;
}

std::shared_ptr<KRequest> KCustomer::AddCheckoutRequest() {
    // In level 1 the checkout uses the fixed pay delay instead of the script's time.
    const int time = CurrentLevel() == 1 ? kCheckoutPayDelay : GlobalInt("check_out_time");
    auto request =
        std::make_shared<KRequest>(kRequestCheckout, kCheckoutSubtype, time,
                                   "elements/request/customer/elementcheckout", 0, 1, GetSharedThis());
    m_requests.push_back(request);
    return request;
}

void KCustomer::ScheduleRequests() {
    if (m_requests.empty()) return;
    // The front request sets the delay for its whole batch, with negative times taken as 0.
    // Requests behind it join as long as their time is -1: times 500, -1, 800 show the first two
    // at 500, and the third waits until GiveItem has emptied m_wanted and calls this again. A
    // request stays in m_requests until it is shown, so a second call before that would queue it
    // twice.
    const int delay = std::max(m_requests.front()->GetRequestTime(), 0);
    const std::weak_ptr<KCustomer> self = GetSharedCustomer();
    for (size_t i = 0; i < m_requests.size(); ++i) {
        if (i > 0 && m_requests[i]->GetRequestTime() != -1) break;
        const std::weak_ptr<KRequest> request = m_requests[i];
        AddMessage(
            1, str(),
            [self, request] {
                const std::shared_ptr<KCustomer> customer = self.lock();
                const std::shared_ptr<KRequest> shown = request.lock();
                if (customer && shown) customer->ShowRequest(shown);
            },
            delay);
        // The player notes what is about to be wanted, at the same time.
        const int kind = m_requests[i]->GetKind();
        const int subtype = m_requests[i]->GetSubtype();
        AddMessage(
            1, str(),
            [self, kind, subtype] {
                const std::shared_ptr<KCustomer> customer = self.lock();
                const std::shared_ptr<KFloorStage> stage = customer ? customer->GetStage() : nullptr;
                if (const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr)
                    player->ReserveRequest(kind, subtype);
            },
            delay);
    }
}

void KCustomer::ShowRequest(const std::shared_ptr<KRequest>& request) {
    if (!Handler() || !request) return;
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const int level = stage ? stage->GetLevelNumber() : 0;
    const std::vector<std::shared_ptr<KCustomer>> group = Group();
    if (IsTutorialActive() && level == kLessonServing && group.size() == 1) {
        const str step = stage->GetFloorTutorial()->GetCurrentStepId();
        if (step == "continue" || step == "drag_customer" || step == "click_customer") AdvanceTutorial();
    }
    // Wanted from here on, even when the method returns below without showing a bubble.
    m_wanted.push_back(request);
    m_requests.erase(std::remove(m_requests.begin(), m_requests.end(), request), m_requests.end());

    const int state = m_state->GetCurrent();
    // One sit bubble stands for the group: only the member at position 1 shows it, while the
    // others just keep the request as wanted.
    if (request->GetKind() == kRequestSeat && m_groupPosition != 1) return;
    if (state != kWaiting) request->SetBubbleStyle(1);
    // Relies on the order of the state values, with the states before sitting up to kWalkingBack.
    // Until then the bubble hangs on the first member and moves with it. A group of two reads its
    // place from "requestPosGroup2"; a single customer of type 3 adds "requestPos1type3" to the
    // place of its looks.
    if (state <= kWalkingBack) {
        const std::shared_ptr<KCustomer> first = group.empty() ? GetSharedCustomer() : group.front();
        first->AddChild(request, 0);
        if (group.size() >= 2) {
            request->SetPosition(
                SpecPosition(str::Printf("requestPosGroup%d", static_cast<int>(group.size()))));
        } else {
            const std::shared_ptr<KCustomerPs> looks = GetLooks();
            const TVec2 base = looks ? looks->GetPosition() : TVec2(0, 0);
            request->SetPosition(base + SpecPosition(str::Printf("requestPos1type%d", GetTypeIndex())));
        }
    } else {
        const std::shared_ptr<KMap> floor = stage ? stage->GetFloor() : nullptr;
        // For a seated customer the bubble is a child of the floor, one layer above the customer,
        // and no longer follows it; Leave has to take it off separately. A customer at (400.5,
        // 500) gets its bubble at (400, 314).
        if (floor) floor->AddChild(request, m_depth + 1);
        request->SetPosition(Truncated(GetPosition() - TVec2(0.0f, kSeatedBubbleLift)));
    }
    m_bubbleUp = true;
    request->Show();
    // GiveItem measures fast service from this moment.
    m_requestShownAt = LevelClock();
    PlaySound("audio/sfx/request", false);
}

void KCustomer::RemoveRequest(const std::shared_ptr<KRequest>& request) {
    Detach(request);
    m_wanted.erase(std::remove(m_wanted.begin(), m_wanted.end(), request), m_wanted.end());
}

bool KCustomer::GiveItem(const std::shared_ptr<KRequest>& request, bool) {
    if (!request) return false;
    // What the hand-over gives back rides on the request being served.
    m_servedRequest = request;
    const int kind = request->GetKind();
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const int level = stage ? stage->GetLevelNumber() : 0;
    if (kind != kRequestSeat) {
        // The limit itself still counts: with a limit of 3000, a request shown at 10000 earns the
        // hearts when served at 13000, but not at 13001. Sitting down is left out of this.
        if (LevelClock() - m_requestShownAt <= GlobalInt("timeFastService")) AddHearts(kFastServiceHearts);
        if (IsTutorialActive() && TutorialStepNumber() < kServingStepClosingNotes &&
            level == kLessonServing && stage->GetFloorTutorial()->GetCurrentStepId() == "click_customer")
            AdvanceTutorial();
    }
    request->SetDone(request->GetDone() + 1);
    request->UpdateCounter();
    m_bubbleUp = false;
    m_bubbleRaised = false;
    if (kind != kRequestSeat) PlayMood(kRequestDown);
    if (const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr)
        player->ReleaseReservation(kind, request->GetSubtype());
    // A request for two pieces stays after the first (2 <= 1 fails) and is removed after the
    // second.
    if (request->GetCount() <= request->GetDone()) {
        RemoveRequest(request);
        // The next batch starts only when nothing shown is left. It remains in m_requests until
        // its timer fires, so the test in OnRequestDone does not take the visit for finished.
        if (m_wanted.empty()) ScheduleRequests();
        if (kind != kRequestSeat) OnRequestDone(request);
    }
    if (kind == kRequestCheckout) {
        const int venue = Venue();
        if (KGameGlobal::GetInstance()->AchieveMedal(kMedalCheckouts, venue) && stage)
            stage->ShowMedalPopup(kMedalCheckouts, venue);
        PlayMood(kHappy);
    }
    PlaySound(kServedSound, false);
    // Cleared last, because OnRequestDone can reach HandBagToPlayer through FinishService, and the
    // bag then travels on this request. Left set, it would make a later click attach the bag to a
    // request already served.
    m_servedRequest.reset();
    return true;
}

void KCustomer::OnRequestDone(const std::shared_ptr<KRequest>& request) {
    if (m_state->GetCurrent() == kLeaving || !request) return;
    const std::shared_ptr<KFloorStage> stage = GetStage();
    if (stage) {
        const int kind = request->GetKind();
        const int action = kind == kRequestCheckout     ? kScoreCheckout
                           : kind == kRequestStartOrder ? kScoreStartOrder
                                                        : kScoreRequest;
        // Only the checkout pays extra: half the hearts, rounded down, but at least 1. Seven
        // hearts give 3; one heart, or no meter, gives 1.
        const int extra =
            kind == kRequestCheckout ? std::max(1, (m_hearts ? m_hearts->GetValue() : 0) / 2) : 0;
        stage->AddActionScore(action, 1, str(), true, extra, GetPosition() + kScoreOffset);
    }
    // Ends the service only when nothing is shown and nothing is still to come.
    if (m_wanted.empty() && m_requests.empty()) FinishService();
}

// ---- Seating and drag ----------------------------------------------------------------------

void KCustomer::SetHighlightedTables(bool on) {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KMap> floor = stage ? stage->GetFloor() : nullptr;
    if (!floor) return;
    const std::vector<std::shared_ptr<KMapObject>> group = AsMapObjects(Group());
    for (const std::shared_ptr<KMapObject>& object : floor->GetMapObjects(kTypeTable, kAnySubtype)) {
        const std::shared_ptr<KTable> table = std::dynamic_pointer_cast<KTable>(object);
        if (!table) continue;
        // Old highlights go from every table first, so switching on again while dragging leaves no
        // stale ones.
        table->ClearChairHighlights();
        if (!on) continue;
        const std::vector<std::shared_ptr<KChair>> chairs = table->GetChairs();
        // The first chair answers for the whole table.
        if (!chairs.empty() && chairs.front()->CanSeatGroup(group)) table->HighlightFreeChairs();
    }
}

void KCustomer::PickUpGroup() {
    const std::shared_ptr<KCustomer> self = GetSharedCustomer();
    for (const std::shared_ptr<KCustomer>& member : Group()) {
        const int state = member->m_state->GetCurrent();
        // A member whose sit request is not showing yet has an empty wanted list and stays where
        // it is. The state test keeps a member already in hand from being picked up twice.
        if (!member->m_wanted.empty() && member->m_wanted.front()->GetKind() == kRequestSeat &&
            state != kPickedUp) {
            member->m_state->HandleEvent(kPickUpEvent);
            SetDepth(kDragLayer);
            SetHighlightedTables(true);
        }
        if (member->m_state->GetCurrent() == kPickedUp) gCursorKind = kCursorDragOver;
        // Marks the member the pointer holds. Drag puts that one at the pointer, and PreviewSeats
        // counts the seats of the others from it.
        if (member == self) m_clicked = true;
    }
}

void KCustomer::Drag(int x, int y) {
    const std::shared_ptr<KFloorStage> floorStage = GetStage();
    if (const std::shared_ptr<KStage> stage = std::dynamic_pointer_cast<KStage>(floorStage))
        stage->SetDraggedCustomer(GetSharedThis());
    gCursorKind = kCursorDragOver;
    const std::shared_ptr<KChair> chair = FindChairAt(x, y);
    const std::vector<std::shared_ptr<KCustomer>> group = Group();
    // The links of the last preview go first. Otherwise the group's own chairs would count as
    // occupied, and PreviewSeats would turn down the chair it chose a move earlier.
    if (m_state->GetCurrent() != kSeated)
        for (const std::shared_ptr<KCustomer>& member : group)
            if (const std::shared_ptr<KChair> linked = member->GetChair()) {
                linked->SetCustomer({});
                member->m_chair.reset();
            }
    if (chair && chair->CanSeatGroup(AsMapObjects(group))) {
        PreviewSeats(chair);
        return;
    }
    // Away from a usable chair the clicked member is at the pointer and the others line up to its
    // right, one spacing apart, in group order. Members that are leaving take no place in the
    // line.
    int k = 0;
    for (const std::shared_ptr<KCustomer>& member : group) {
        if (member->m_clicked) {
            member->FollowPointer(x, y + static_cast<int>(kFollowOffset));
        } else if (member->m_state->GetCurrent() != kLeaving) {
            ++k;
            member->FollowPointer(x + static_cast<int>(kMemberSpacing) * k,
                                  y + static_cast<int>(kFollowOffset));
        }
    }
}

void KCustomer::FollowPointer(int x, int y) {
    SetDepth(kDragLayer);
    if (m_hearts) {
        // The meter may hang on another parent; it comes back to the customer so that it moves
        // along with the drag.
        if (m_hearts->GetParent().get() != this) {
            if (const std::shared_ptr<KEntityDisplay> parent = m_hearts->GetParent())
                parent->RemoveChild(m_hearts);
            AddChild(m_hearts, 0);
        }
        m_hearts->SetPosition(GetHeartsOffset());
    }
    // From here the traces of a seat preview are undone: the chair link is dropped, the standing
    // pose returns and the bubbles that PreviewSeats hid show again.
    LeaveSeat();
    SetLooksPose(0);
    SetRequestBubblesVisible(true);
    SetPosition(TVec2(static_cast<float>(x), static_cast<float>(y) + kFollowOffset));
}

std::shared_ptr<KChair> KCustomer::FindChairAt(int x, int y) const {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KMap> floor = stage ? stage->GetFloor() : nullptr;
    // The table is looked up first, so a chair is found only where its table also answers for the
    // point.
    const std::shared_ptr<KTable> table =
        floor ? std::dynamic_pointer_cast<KTable>(floor->GetMapObjectAt(kTypeTable, x, y)) : nullptr;
    if (!table) return nullptr;
    for (const std::shared_ptr<KChair>& chair : table->GetChairs())
        if (chair->HitTestSeat(x, y)) return chair;
    return nullptr;
}

std::vector<int> KCustomer::PreviewCandidates(int c, int n, int g, int p) {
    if (n <= 0) return {};
    // The second remainder is for negative numbers: with 4 chairs, -1 % 4 is -1, and adding 4
    // gives 3.
    const auto wrap = [n](int i) { return ((i % n) + n) % n; };
    std::vector<int> positions;
    // c is the chair's number from 1, the results are indices from 0. With 4 chairs and the
    // pointer on chair 2, the grabbed member tries 1, 2, 3, 0, so its own chair comes first. The
    // member one place after it tries 2, 3, 0, and the one before it goes the other way round: 0,
    // 3, 2. The group's order is thus kept around the table.
    if (p == g) {
        for (int i = -1; i <= 2; ++i)
            positions.push_back(wrap(c + i));
    } else if (p > g) {
        const int start = c + (p - g) - 1;
        for (int i = 0; i < 3; ++i)
            positions.push_back(wrap(start + i));
    } else {
        const int start = c - (g - p) - 1;
        for (int i = 0; i < 3; ++i)
            positions.push_back(wrap(start - i));
    }
    return positions;
}

void KCustomer::PreviewSeats(const std::shared_ptr<KChair>& chair) {
    if (!chair || chair->IsOccupied()) return;
    const std::shared_ptr<KTable> table = chair->GetTable().lock();
    if (!table) return;
    const std::vector<std::shared_ptr<KChair>> chairs = table->GetChairs();
    const auto found = std::find(chairs.begin(), chairs.end(), chair);
    if (found == chairs.end()) return;
    const int c = static_cast<int>(found - chairs.begin()) + 1;
    const int n = static_cast<int>(chairs.size());
    const std::vector<std::shared_ptr<KCustomer>> group = Group();
    // Falls back to this customer's own position when no member is marked as clicked.
    int grabbed = m_groupPosition;
    for (const std::shared_ptr<KCustomer>& member : group)
        if (member->m_clicked) grabbed = member->m_groupPosition;
    const int layer =
        Venue() == kHallOfColumns && table->GetPosition() == TVec2(820, 300) ? kSeatLayer + 1 : kSeatLayer;
    const TVec2 fix(static_cast<float>(GlobalInt("customerdrag_xfix")),
                    static_cast<float>(GlobalInt("customerdrag_yfix")));
    for (const std::shared_ptr<KCustomer>& member : group) {
        std::shared_ptr<KChair> seat;
        // Each seat is taken in the same round by SetCustomer, so a later member finds it occupied
        // and moves on to its next candidate.
        for (int position : PreviewCandidates(c, n, grabbed, member->m_groupPosition))
            if (IsChairFree(chairs[static_cast<size_t>(position)])) {
                seat = chairs[static_cast<size_t>(position)];
                break;
            }
        // Members placed before this one keep their preview chairs. A release in this condition is
        // refused, since OnMouseUp asks for a chair for every member, and it then frees them.
        if (!seat) return;
        member->SetRequestBubblesVisible(false);
        member->SetDepth(layer);
        member->SetLooksPose(1);
        member->SetPosition(seat->GetWorldPosition() + fix);
        seat->SetCustomer(member->GetSharedThis());
        member->m_chair = seat;
    }
}

bool KCustomer::OnMouseUp(int x, int y) {
    if (m_state->GetCurrent() != kPickedUp) return false;
    // A release over a chair that seats the group places it as a move there would: a played-back
    // record keeps no moves, and a pointer may jump between its last move and the release.
    if (const std::shared_ptr<KChair> under = FindChairAt(x, y);
        under && under->CanSeatGroup(AsMapObjects(Group())))
        Drag(x, y);
    const std::shared_ptr<KFloorStage> floorStage = GetStage();
    const std::shared_ptr<KStage> stage = std::dynamic_pointer_cast<KStage>(floorStage);
    const std::vector<std::shared_ptr<KCustomer>> group = Group();
    std::shared_ptr<KChair> chair = FindChairAt(x, y);
    // A release beside the chairs still counts for the chair of the last preview, if there is one.
    if (!chair) chair = GetChair();
    bool refused = !chair;
    for (const std::shared_ptr<KCustomer>& member : group)
        if (!member->GetChair()) refused = true;
    const std::shared_ptr<KTable> table = chair ? chair->GetTable().lock() : nullptr;
    if (!table) refused = true;
    if (!refused && IsTutorialActive()) {
        const int level = floorStage ? floorStage->GetLevelNumber() : 0;
        // The lessons accept only their own kind of seat: a table of subtype 3 or more for the
        // safe lesson, subtype 1 or less for the serving lesson, and an upgraded chair for the
        // swap lesson, which also shows a hint to try again. Each line may overwrite the flag
        // because it was false on entry.
        if (level == kLessonSafe) {
            refused = table->GetSubtype() < 3;
        } else if (level == kLessonServing) {
            refused = table->GetSubtype() > 1;
        } else if (level == kLessonSwap) {
            const std::shared_ptr<KChair> own = GetChair();
            refused = !own || own->GetUpgradeLevel() == KChair::kPlain;
            if (refused) floorStage->GetFloorTutorial()->ShowTryAgain();
        }
    }
    bool seated = false;
    // The sit effects are asked for only after all other tests passed, and their false answer
    // sends the group back as well.
    if (!refused && table->PlaySitEffects(AsMapObjects(group))) {
        seated = true;
        for (const std::shared_ptr<KCustomer>& member : group) {
            // The table has to be set before the event, since the event runs OnSeated, which reads
            // it and gives up without one.
            member->m_table = table;
            member->m_state->HandleEvent(kSeatEvent);
        }
        SetHighlightedTables(false);
    }
    if (!seated) {
        // The target of the walk back is the cabinet the group came from, or the floor's origin
        // when there is none.
        TVec2 place(0, 0);
        const std::shared_ptr<KMap> floor = floorStage ? floorStage->GetFloor() : nullptr;
        if (floor) {
            const std::vector<std::shared_ptr<KMapObject>> cabinets =
                floor->GetMapObjects(kTypeCabinet, m_spawnCabinet);
            if (!cabinets.empty()) place = cabinets.front()->GetPosition();
        }
        SetHighlightedTables(false);
        for (const std::shared_ptr<KCustomer>& member : group) {
            member->m_state->HandleEvent(kRefusedEvent);
            member->m_clicked = false;
            // The chairs the last preview gave the group are free again at once.
            member->LeaveSeat();
            const TVec2 from = member->GetPosition();
            // Each member returns to its own place in the line: queue index 2 stands two spacings
            // right of the cabinet and 15 below it.
            const TVec2 to(place.x + kMemberSpacing * static_cast<float>(member->m_queueIndex),
                           place.y + 15.0f);
            const std::weak_ptr<KCustomer> weak = member;
            // The start and the target are copied into the walk, so it does not depend on this
            // call's variables. Its last step is OnBackInQueue, which makes the customer waiting
            // again.
            member->AddChild(std::make_shared<KInterpolator<TVec2>>(
                                 kWalkBackTime, [from, to](float t) { return EaseInOut(from, to, t); },
                                 [weak](TVec2 at) {
                                     if (const std::shared_ptr<KCustomer> m = weak.lock()) m->SetPosition(at);
                                 },
                                 [weak] {
                                     if (const std::shared_ptr<KCustomer> m = weak.lock()) m->OnBackInQueue();
                                 }),
                             0);
        }
    }
    if (stage) stage->SetDraggedCustomer(nullptr);
    return true;
}

void KCustomer::OnBackInQueue() {
    m_state->HandleEvent(kBackEvent);
    // Reached once per arriving member, yet each call moves the whole group, so the last to arrive
    // decides the layer.
    SetDepth(WaitingLayer(Venue(), GetWorldPosition()));
    for (const std::shared_ptr<KCustomer>& member : Group())
        member->SetLooksPose(0);
}

int KCustomer::WaitingLayer(int venue, const TVec2& world) {
    switch (venue) {
    case kHallOfColumns:
        return world.y >= 500 ? 9601 : kSeatLayer;
    case kSapphireSalon:
        return world.y >= 600 ? 9602 : kSeatLayer;
    case kPalaceHall:
        // In the palace hall the layer follows the y, so a lower customer gets a higher one: y
        // 300.7 gives 301. The place (640, 395) is the exception and gets 4 instead of 396.
        return world == TVec2(640, 395) ? 4 : static_cast<int>(world.y) + 1;
    default:
        return kSeatLayer;
    }
}

int KCustomer::ChairReward(int upgradeLevel) {
    switch (upgradeLevel) {
    case KChair::kCushioned:
        return 3;
    case KChair::kArmchair:
        return 4;
    case KChair::kThrone:
        return 6;
    default:
        // Levels above the throne pay as the throne does; a plain chair, or any level below it,
        // pays 1.
        return upgradeLevel > KChair::kThrone ? 6 : 1;
    }
}

void KCustomer::OnSeated() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::vector<std::shared_ptr<KCustomer>> group = Group();
    if (IsTutorialActive()) {
        const int level = stage->GetLevelNumber();
        const bool dragStep = stage->GetFloorTutorial()->GetCurrentStepId() == "drag_customer";
        if (dragStep &&
            (group.size() == 1 || (group.size() == 2 && (level == kLessonSafe || level == kLessonSwap))))
            AdvanceTutorial();
    }
    // Seated away from the thief's cabinet, the customer no longer waits under the balloon: its
    // meter and pose come back; the sit bubble stays hidden until it is handed over.
    if (m_disaster) {
        HideDisasterBubble();
        SetRequestBubblesVisible(false);
    }
    const std::shared_ptr<KTable> table = GetTable();
    const std::shared_ptr<KChair> chair = GetChair();
    // The m_seated test makes everything below happen once per customer.
    if (!table || !chair || m_seated) return;
    const std::weak_ptr<KCustomer> self = GetSharedCustomer();
    // The sit request is served by a message, after the event that seated the customer is over.
    // The wanted list is checked again then, as it may have changed.
    AddMessage(
        1, str(),
        [self] {
            const std::shared_ptr<KCustomer> customer = self.lock();
            if (customer && !customer->m_wanted.empty() &&
                customer->m_wanted.front()->GetKind() == kRequestSeat)
                customer->GiveItem(customer->m_wanted.front(), true);
        },
        0);
    // The group's waiting place is given back once. OnMouseUp seats the members in order, and the
    // first is not yet marked when its own turn comes; the later ones find it marked and skip
    // this.
    if (!group.empty() && !group.front()->m_seated)
        if (const std::shared_ptr<KCustomerHandler> handler = Handler())
            handler->FreeWaitingPlace(GetSharedCustomer(), false);
    const int upgrade = chair->GetUpgradeLevel();
    AddHearts(ChairReward(upgrade));
    if (upgrade > 0 && stage)
        stage->AddActionScore(kScoreSeating, upgrade, str(), true, 0, GetPosition() + kScoreOffset);
    MoveHeartsToTable();
    m_seated = true;
    const std::shared_ptr<KStage> level = std::dynamic_pointer_cast<KStage>(stage);
    // Undoes the freeze of CreateHearts, but only where the level has no tutorial.
    if (m_hearts && !(level && level->GetTutorial())) m_hearts->m_frozen = false;
}

void KCustomer::LeaveSeat() {
    m_table.reset();
    // The chair's side of the link is cleared as well; with only the customer's side gone, the
    // chair would stay occupied.
    if (const std::shared_ptr<KChair> chair = m_chair.lock()) chair->SetCustomer({});
    m_chair.reset();
    if (m_body) m_body->SetPosition(TVec2(0, 0));
}

// ---- Patience, checkout and leaving --------------------------------------------------------

void KCustomer::CreateHearts(int value) {
    m_hearts = std::make_shared<KHearts>();
    AddChild(m_hearts, 0);
    m_hearts->AddChild(m_hearts->GetHolder(), 0);
    m_hearts->SetValue(value);
    // Period and countdown are set together, as in ShowDisasterBubble and HideDisasterBubble.
    m_hearts->m_period = m_patience;
    m_hearts->m_countdown = m_patience;
    const std::weak_ptr<KCustomer> self = GetSharedCustomer();
    m_hearts->SetEmptyCallback([self] {
        if (const std::shared_ptr<KCustomer> customer = self.lock()) customer->OnPatienceOut();
    });
    if (IsTutorialActive()) m_hearts->m_frozen = true;
    m_hearts->SetPosition(GetHeartsOffset());
}

void KCustomer::AddHearts(int n) {
    // Before the meter exists no hearts are added and only the happy mood plays.
    if (m_hearts) {
        m_hearts->SetValue(m_hearts->GetValue() + n);
        if (const std::shared_ptr<KFxSprite> fx =
                CreateFxSpriteTimed("animations/fluidfx/customersit/hearts.lua", kHeartsFxTime, true,
                                    kHeartsFxLayer, true, m_hearts, TVec2(0, 0), nullptr))
            fx->ApplyDrawSpec("fx_hearts_increment");
    }
    PlayMood(kHappy);
}

TVec2 KCustomer::GetHeartsOffset() const {
    if (!Handler()) return TVec2(0, 0);
    const std::shared_ptr<KCustomerPs> looks = GetLooks();
    const std::shared_ptr<KGameAnimatedSprite> body = looks ? looks->GetStandingBody().lock() : nullptr;
    const TVec2 base = body ? Truncated(body->GetPosition()) : TVec2(0, 0);
    return base + SpecPosition(str::Printf("offset_hearts%d", GetTypeIndex()));
}

TVec2 KCustomer::GetSeatedHeartsOffset() const {
    return GetPosition() +
           TVec2(SpecPosition(str::Printf("offset_hearts%d_sit", GetTypeIndex())).x, kSeatedHeartsLift);
}

void KCustomer::MoveHeartsToTable() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KMap> floor = stage ? stage->GetFloor() : nullptr;
    if (!m_hearts || !floor) return;
    if (const std::shared_ptr<KEntityDisplay> parent = m_hearts->GetParent()) parent->RemoveChild(m_hearts);
    // As a child of the floor the meter needs a floor position instead of an offset from the
    // customer, and Leave must detach it on its own.
    floor->AddChild(m_hearts, GlobalInt("table_depth") + 1);
    m_hearts->SetPosition(GetSeatedHeartsOffset());
}

void KCustomer::ApplyShopUpgrade(int item) {
    const int state = m_state->GetCurrent();
    // From the seated state on, without a meter, or with any other item, the item is dropped
    // without effect.
    if (state >= kSeated || !m_hearts ||
        (item != kUpgradeTea && item != kUpgradeChocolates && item != kUpgradeBouquet)) {
        KShopDrag::DropDraggedItem();
        return;
    }
    const int amount = item == kUpgradeChocolates ? 6 : 4;
    KShopDrag::CancelDrag();
    // Tea serves the clicked customer's group only. Chocolates and the bouquet serve every group
    // not yet seated, with 6 hearts per member for chocolates and 4 for the bouquet, as for tea.
    if (item == kUpgradeTea) {
        const std::vector<std::shared_ptr<KCustomer>> group = Group();
        for (const std::shared_ptr<KCustomer>& member : group)
            member->AddHearts(amount);
        const TVec2 at =
            SpecPosition(str::Printf("fx_apply_upgrade_heart_cus_%d", GetTypeIndex())) + GetPosition();
        CreateFxSpriteTimed("animations/fluidfx/upgrade/apply/item1.lua", kUpgradeFxTime, true,
                            kUpgradeFxLayer, true, GetParent(), at, nullptr);
        ShowPatienceUpgradeEffect(amount, static_cast<int>(group.size()));
    } else if (const std::shared_ptr<KCustomerHandler> handler = Handler()) {
        for (const KCustomerHandler::Group& group : handler->GetGroups()) {
            // The first member speaks for its group: if it sits already or has no meter, the whole
            // group is passed over.
            if (group.empty() || group.front()->m_state->GetCurrent() >= kSeated || !group.front()->m_hearts)
                continue;
            for (const std::shared_ptr<KCustomer>& member : group)
                member->AddHearts(amount);
            group.front()->ShowPatienceUpgradeEffect(amount, static_cast<int>(group.size()));
        }
    }
    PlaySound(kServedSound, false);
}

void KCustomer::ShowPatienceUpgradeEffect(int amount, int groupSize) {
    TVec2 offset(25.0f, static_cast<float>(GlobalInt("htsfx_y")));
    // The effect is 25 to the right for a single customer and 50 for groups of two or three.
    if (groupSize == 2 || groupSize == 3) offset.x += 25.0f;
    const std::shared_ptr<KCustomerPs> looks = GetLooks();
    const TVec2 at = (looks ? looks->GetPosition() : TVec2(0, 0)) + offset;
    const std::shared_ptr<KFxSprite> effect =
        CreateFxSpriteTimed("animations/fluidfx/upgrade/upgradepatience.lua", kPatienceFxTime, true,
                            kUpgradeFxLayer, true, GetSharedThis(), at, nullptr);
    const std::shared_ptr<TFxSprite> fx = effect ? effect->GetFx() : nullptr;
    if (!fx) return;
    // The count reaches the effect's script as its global, set from the number itself.
    TLuaParticleSystem& system = fx->GetSystem();
    if (lua_State* L = system.GetLuaState()) {
        // The script's global and the system's own count are set to the same number, so a script
        // that reads the global agrees with it.
        LuaPush(L, amount);
        lua_setglobal(L, "gNumParticles");
    }
    system.SetNumParticles(amount);
}

void KCustomer::ShowUpgradeHighlight() {
    const int size = static_cast<int>(Group().size());
    const TVec2 at(static_cast<float>(GlobalInt(str::Printf("customer_upgrade_fx_x_%d", size)) + 20),
                   static_cast<float>(GlobalInt(str::Printf("customer_upgrade_fx_y_%d", size))));
    m_upgradeHighlight = CreateFxSpriteTimed("animations/fluidfx/upgrade/upgrade_hl.lua", -1, true,
                                             kUpgradeFxLayer, true, GetSharedThis(), at, nullptr);
}

void KCustomer::HideUpgradeHighlight() {
    if (!m_upgradeHighlight) return;
    RemoveChild(m_upgradeHighlight);
    m_upgradeHighlight.reset();
}

void KCustomer::ShowDisasterBubble() {
    m_disaster = true;
    if (m_disasterBubble) return;
    if (!m_wanted.empty()) m_wanted.front()->SetVisible(false);
    m_disasterBubble = CreateSprite("elements/request/customer/elementbubble1");
    if (m_disasterBubble) {
        int layer = 0;
        // In the Velvet Parlour the balloon goes five layers above the player's own; elsewhere, or
        // without a player entity, it stays at 0.
        if (Venue() == kVelvetParlour)
            if (const std::shared_ptr<KStage> stage = std::dynamic_pointer_cast<KStage>(GetStage()))
                if (const std::shared_ptr<KLevelPlayer> player = stage->GetPlayerHandler())
                    if (const std::shared_ptr<KEntityDisplay> body = player->GetPlayerEntity())
                        layer = body->GetLayer() + 5;
        AddChild(m_disasterBubble, layer);
        if (const std::shared_ptr<KGameSprite> thief = CreateSprite("elements/request/disaster/reqthief")) {
            m_disasterBubble->AddChild(thief, 0);
            thief->ApplyDrawSpec("req_keys_thief");
        }
        m_disasterBubble->ApplyDrawSpec("customer_disaster_bubble");
    }
    if (m_hearts) {
        // With a patience of 20 the period becomes 15, and the countdown starts over from there.
        m_hearts->m_period = m_patience - kDisasterHaste;
        m_hearts->m_countdown = m_patience - kDisasterHaste;
    }
}

void KCustomer::HideDisasterBubble() {
    // Only a customer that shows the balloon has a shortened meter and a hidden bubble to get back.
    if (!m_disaster) return;
    m_disaster = false;
    if (m_disasterBubble) m_disasterBubble->SetVisible(false);
    if (m_hearts) {
        // The full period returns and the countdown restarts, so time already run off under the
        // balloon is not charged.
        m_hearts->m_period = m_patience;
        m_hearts->m_countdown = m_patience;
    }
    if (!m_wanted.empty()) m_wanted.front()->SetVisible(true);
}

void KCustomer::FinishService() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr;
    // The player gets the bag only after two clicks at the checkout and with a hand free; in other
    // cases PayAndLeave leaves it on the chair. The payment is delayed, so the customer may walk
    // out before it comes due.
    if (player && player->CountFreeHands() > 0 && m_checkoutClicks >= 2 && !m_bagTaken) HandBagToPlayer();
    Later(kCheckoutPayDelay, &KCustomer::PayAndLeave);
}

void KCustomer::PayAndLeave() {
    // Paid once: a customer that has already gone (walked out meanwhile) pays nothing.
    if (m_state->GetCurrent() == kLeaving) return;
    // Keeps this object alive to the end of the method, whatever owners Leave removes. Chair,
    // table and bag place are also noted beforehand, while the customer is still in its place.
    const std::shared_ptr<KCustomer> self = GetSharedCustomer();
    const std::shared_ptr<KChair> chair = GetChair();
    const std::shared_ptr<KTable> table = GetTable();
    const TVec2 bagAt = m_body ? m_body->GetWorldPosition() : GetWorldPosition();
    Leave();
    if (const std::shared_ptr<KEntityUpdate> stage = std::dynamic_pointer_cast<KEntityUpdate>(GetStage()))
        stage->GetState()->SetState(kRunning);
    Detach(m_checkout);
    if (!m_bagTaken && table && chair) table->PlaceBag(bagAt, chair);
    PlaySound("audio/sfx/checkout", false);
    if (!chair) return;
    const std::shared_ptr<KGameSprite> charge = CreateSprite(str());
    chair->AddChild(charge, 0);
    charge->ApplyDrawSpec("fx_charge");
    RunFxScript("animations/fluidfx/charge/charge.lua", charge->GetSprite());
    // On the chair's clock: the customer is off the floor and no longer updated.
    const std::weak_ptr<KGameSprite> weak = charge;
    chair->AddMessage(
        1, str(),
        [weak] {
            if (const std::shared_ptr<KGameSprite> sprite = weak.lock())
                if (sprite->GetSprite()) sprite->GetSprite()->RemoveAllChildren();
        },
        kChargeFxTime);
}

void KCustomer::Leave() {
    const std::shared_ptr<KCustomer> self = GetSharedCustomer();
    if (const std::shared_ptr<KCustomerHandler> handler = Handler()) handler->RemoveCustomer(self);
    // The stage must not go on dragging a customer that has left, and the chair highlights belong
    // to that drag.
    if (const std::shared_ptr<KStage> stage = std::dynamic_pointer_cast<KStage>(GetStage()))
        if (stage->GetDraggedCustomer() == GetSharedThis()) {
            stage->SetDraggedCustomer(nullptr);
            SetHighlightedTables(false);
        }
    // Set directly, not by an event, so it works from every state. Depth messages still queued on
    // the floor see this state and do not put the customer back.
    m_state->SetState(kLeaving);
    // Meter and bubbles may hang on the floor or on another member, so they do not go away with
    // this customer.
    Detach(m_hearts);
    for (const std::shared_ptr<KRequest>& request : m_wanted)
        Detach(request);
    m_hearts.reset();
}

void KCustomer::OnPatienceOut() {
    PlayMood(kLeaveLabel);
    // The leaving mood gets time to play; a payment falling due in that time wins, and LeaveAngry
    // then does nothing.
    Later(kAngryLeaveDelay, &KCustomer::LeaveAngry);
}

void KCustomer::LeaveAngry() {
    // Gone once: a customer that has paid meanwhile does not walk out as well.
    if (m_state->GetCurrent() == kLeaving) return;
    const std::shared_ptr<KCustomer> self = GetSharedCustomer();
    if (const std::shared_ptr<KTable> table = GetTable()) table->FreeSeat();
    Leave();
    if (const std::shared_ptr<KFloorStage> stage = GetStage())
        stage->AddActionScore(kScoreLostCustomer, 0, str(), true, 0, GetPosition() + kScoreOffset);
    // After Leave the previous state is the one the customer left from. One that was not seated
    // still held its waiting place, which is freed here; for a seated one OnSeated saw to that.
    if (m_state->GetPrevious() != kSeated)
        if (const std::shared_ptr<KCustomerHandler> handler = Handler())
            handler->FreeWaitingPlace(self, m_state->GetCurrent() == kLeaving);
    if (m_body) {
        // Removed after the current step, because this runs from the customer's own messages and
        // its children may be in use. The pointer is cleared at once, so code that tests m_body
        // sees it gone.
        RemoveChildLater(m_body);
        m_body.reset();
    }
}

} // namespace TS50
