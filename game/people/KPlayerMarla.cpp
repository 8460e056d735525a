/*
 * Runs the player character on the shop floor: she walks to objects, hands over what she carries,
 * takes new items and wears speed boosts. AddAction queues a walk; WalkTo gets a path from the
 * map, StepWalk follows it on each walking update, and arrival leads through OnArrived to
 * ServeTarget. Service gives first and takes second, and a visit ends when the front of the
 * actions queue is completed, either at once or by a delayed message. Two state machines share the
 * work: m_state says what she is doing, m_direction picks velocity, animation and mirroring.
 * Delayed callbacks hold weak pointers and look everything up again when they run. CreateVisuals
 * has to run before she can be drawn or hit by the mouse, since it loads the body and its size.
 */
#include "game/people/KPlayerMarla.h"

#include "core/base/TVec4.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "game/assets/GameSounds.h"
#include "game/floor/JewelType.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KClockAnim.h"
#include "game/floor/KFloorCustomer.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KHeldSubtypes.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTobin.h"
#include "game/floor/Lesson.h"
#include "game/floor/RequestKind.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameState.h"
#include "game/level/KStage.h"
#include "game/people/KActionsQueue.h"
#include "game/people/KPlayerHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/MedalKind.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

// Offsets from her own position, as the sprites placed there are her children. Negative y is up
// the screen, as in the kUp velocity.
const TVec2 kSpeedClockAt(0, -158);
const TVec2 kUpgradeHighlightAt(0, -70);
const TVec2 kWorkClockAt(30, -90);
const TVec2 kPriorityTextAt(0, 40);
constexpr int kEffectLayer = 9999;
constexpr int kApplyEffectTime = 1000;
constexpr int kPriorityTextSize = 16;

// One row per shop item that works on her. The duration serves both as the delay of the message
// that ends the boost and as the length of the clock; effect fills the number in "speed%d.lua".
struct sBoost {
    int item;
    int duration;
    int effect;
};
// The sandal shows the longest boost's effect, as its long clock would suggest.
constexpr sBoost kBoosts[] = {
    {kUpgradeSlippers, 40000, 1}, {kUpgradeWatch, 90000, 2}, {kUpgradeSandal, 140000, 2}};

// Gives a pointer into the constant table, or null for an item that is no boost. Mouse handling
// relies on that null to tell whether a dragged item can be used on her at all.
const sBoost* FindBoost(int item) {
    for (const sBoost& boost : kBoosts)
        if (boost.item == item) return &boost;
    return nullptr;
}

// Both ends belong to the range, so 400 and 550 each pass InRange(y, 400, 550).
bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// Casting through int cuts off the fraction, so what is placed by a specification sits on whole
// pixels: 12.7 becomes 12 and -12.7 becomes -12.
TVec2 SpecificationPosition(const str& id) {
    const KDataDrawSpecification::sSpecification spec =
        KDataDrawSpecification::GetInstance()->GetSpecification(id);
    return TVec2(static_cast<float>(static_cast<int>(spec.positionX)),
                 static_cast<float>(static_cast<int>(spec.positionY)));
}

void RemoveChildNamed(KEntityDisplay& parent, KEntityUpdate& owner, const char* name) {
    // Depth 2: her own children.
    if (const std::shared_ptr<KEntityDisplay> old = parent.FindChild(name, 2)) owner.RemoveChildLater(old);
}

} // namespace

// Only the state machines and the handler link are made here. Without a stage m_handler stays
// empty, Queue() returns null and AddAction then queues nothing.
KPlayerMarla::KPlayerMarla(std::weak_ptr<KStage> stage)
    : KEntityInput(str(), 0, true, TVec2(0, 0), {}), m_stage(std::move(stage)),
      m_state(std::make_shared<KGameState>()), m_direction(std::make_shared<KGameState>()) {
    SetUpStates();
    if (const std::shared_ptr<KStage> level = m_stage.lock())
        m_handler = std::dynamic_pointer_cast<KPlayerHandler>(level->GetPlayerHandler());
}

KPlayerMarla::~KPlayerMarla() = default;

// m_state moves by events along the table below, while m_direction has no transitions and is set
// directly with SetState. The callbacks capture a plain this, so neither machine may outlive her.
void KPlayerMarla::SetUpStates() {
    m_state->AddTransition(kIdle, kStartWalk, kWalking);
    // Busy can be entered from idle only. That is why OnArrived returns to idle before it serves:
    // a request that keeps her busy sends kGetBusy during the service.
    m_state->AddTransition(kIdle, kGetBusy, kBusy);
    m_state->AddTransition(kIdle, kGetMad, kMad);
    m_state->AddTransition(kWalking, kReached, kArrived);
    m_state->AddTransition(kWalking, kToIdle, kIdle);
    m_state->AddTransition(kBusy, kToIdle, kIdle);
    // Calming down is the one way out of kMad. A kToIdle sent meanwhile has no transition here,
    // which FinishAction checks for.
    m_state->AddTransition(kMad, kCalmDown, kIdle);
    m_state->AddTransition(kArrived, kToIdle, kIdle);
    m_state->SetStateCallback(kIdle, [this] { PlayIdle(); });
    m_state->SetStateCallback(kMad, [this] { PlayMad(); });
    m_state->SetStateCallback(kArrived, [this] { OnArrived(); });

    // Mirroring: 1 mirrored (facing left), 0 not, -1 as it was.
    m_direction->SetStateCallback(kLeft, [this] { SetDirectionVelocity(TVec2(-1, 0), "walkright%d", 1); });
    m_direction->SetStateCallback(kRight, [this] { SetDirectionVelocity(TVec2(1, 0), "walkright%d", 0); });
    m_direction->SetStateCallback(kUp, [this] { SetDirectionVelocity(TVec2(0, -1), "walkup%d", -1); });
    m_direction->SetStateCallback(kDown, [this] { SetDirectionVelocity(TVec2(0, 1), "walkdown%d", -1); });
    // m_diagonal is read when the callback runs, not when it is registered, so the value
    // CreateVisuals works out later is the one used.
    m_direction->SetStateCallback(
        kDownLeft, [this] { SetDirectionVelocity(TVec2(-m_diagonal.x, m_diagonal.y), "walkdown%d", 1); });
    m_direction->SetStateCallback(
        kUpLeft, [this] { SetDirectionVelocity(TVec2(-m_diagonal.x, -m_diagonal.y), "walkup%d", 1); });
    m_direction->SetStateCallback(
        kDownRight, [this] { SetDirectionVelocity(TVec2(m_diagonal.x, m_diagonal.y), "walkdown%d", 0); });
    m_direction->SetStateCallback(
        kUpRight, [this] { SetDirectionVelocity(TVec2(m_diagonal.x, -m_diagonal.y), "walkup%d", 0); });
    // PlayIdle itself sets kStanding, but only when the direction is something else; that test
    // keeps these two from calling each other without end.
    m_direction->SetStateCallback(kStanding, [this] { PlayIdle(); });
}

// Without a stage the venue is that of level 1, so callers get a usable venue in any case.
int KPlayerMarla::Venue() const {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    return VenueOfLevel(stage ? stage->GetLevelNumber() : 1);
}

std::shared_ptr<KActionsQueue> KPlayerMarla::Queue() const {
    const std::shared_ptr<KPlayerHandler> handler = m_handler.lock();
    return handler ? handler->GetActionsQueue() : nullptr;
}

std::shared_ptr<KMap> KPlayerMarla::Map() const {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    return stage ? stage->GetMap() : nullptr;
}

int KPlayerMarla::GetMainState() const {
    return m_state->GetCurrent();
}

int KPlayerMarla::GetDirection() const {
    return m_direction->GetCurrent();
}

void KPlayerMarla::CreateVisuals() {
    m_selection = CreateSprite("elements/upgrades/selected");
    if (m_selection) {
        AddChild(m_selection, 0);
        m_selection->SetVisible(false);
        m_selection->ApplyDrawSpec("hl_marla");
    }
    m_body = CreateAnimatedSprite("animations/filmstrip/playermarla/marla.xml");
    // An empty animated sprite stands in when the file gives none, so the lines below can use
    // m_body without a test. Its missing texture leaves width and height at 0.
    if (!m_body) m_body = std::make_shared<KGameAnimatedSprite>();
    AddChild(m_body, 0);
    const std::shared_ptr<TAnimatedSprite> sprite = m_body->GetAnimation();
    const std::shared_ptr<TAnimatedTexture> texture = sprite ? sprite->GetAnimatedTexture() : nullptr;
    m_bodyWidth = texture ? static_cast<int>(texture->GetWidth()) : 0;
    m_bodyHeight = texture ? static_cast<int>(texture->GetHeight()) : 0;
    // Raises the body by a quarter of its height, in whole pixels: a height of 181 is halved to 90
    // and then to 45, giving y = -45.
    m_body->SetPosition(TVec2(0, static_cast<float>(-((m_bodyHeight / 2) / 2))));

    const std::shared_ptr<KMap> map = Map();
    const TVec2 cell = map ? map->GetCellSize() : TVec2(KMap::kCellWidth, KMap::kCellHeight);
    // Scales the cell's diagonal to length 1, so a diagonal walk follows the grid and is as fast
    // as a straight one. A cell of 60 by 45 has length 75 and gives (0.8, 0.6).
    const float length = std::sqrt(cell.x * cell.x + cell.y * cell.y);
    if (length > 0.0f) m_diagonal = TVec2(cell.x / length, cell.y / length);

    ReadLevelSettings();
    // A starting layer for this venue; the first UpdateDepth of a walk replaces it with one worked
    // out from her position.
    if (Venue() == kPalaceHall) ChangeDepth(127);
    PlayIdle();
}

// The four zone values shift the edges of the rectangle in HitTest. They are added as they stand,
// so a negative left or up value widens the zone and so does a positive right or down value.
void KPlayerMarla::ReadLevelSettings() {
    m_carriedOffset = SpecificationPosition("pos_carrying_items");
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    m_zoneLeft = globals->GetGlobalInt("zonemrl_l", 0);
    m_zoneRight = globals->GetGlobalInt("zonemrl_r", 0);
    m_zoneUp = globals->GetGlobalInt("zonemrl_u", 0);
    m_zoneDown = globals->GetGlobalInt("zonemrl_d", 0);
}

// Nothing moves yet: the walk is stored in the queue and starts when the queue runs the callback.
// During the serving lesson m_tutorialLock lets one action in at a time, and further clicks are
// dropped until the service or FinishAction clears it.
void KPlayerMarla::AddAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                             const TVec2& markOffset) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    if (tutorial && tutorial->IsActive() && stage->GetLevelNumber() == kLessonServing) {
        if (m_tutorialLock) return;
        m_tutorialLock = true;
    }
    const std::shared_ptr<KActionsQueue> queue = Queue();
    if (!queue) return;
    // The queue must not keep the object alive. If it is gone when the walk starts, WalkTo gets a
    // null target and she still walks to the stand.
    std::weak_ptr<KMapObject> weakTarget = target;
    const std::weak_ptr<KEntityDisplay> self = GetSharedThis();
    // The mark's place is fixed at the moment of the click; a target that moves later does not
    // take it along. With no target the offset counts from the origin.
    const TVec2 at = (target ? target->GetWorldPosition() : TVec2(0, 0)) + markOffset;
    queue->Add(
        adjustMark,
        [self, stand, weakTarget] {
            const std::shared_ptr<KPlayerMarla> player = std::static_pointer_cast<KPlayerMarla>(self.lock());
            if (player) player->WalkTo(stand, weakTarget.lock());
        },
        at);
}

void KPlayerMarla::WalkTo(const TVec2& stand, const std::shared_ptr<KMapObject>& target) {
    const std::shared_ptr<KMap> map = Map();
    std::vector<TVec2> path = map ? map->FindPath(GetPosition(), stand) : std::vector<TVec2>();
    // The clicked object is the one served, also when no way leads to it; she leaves the one
    // before, unless she stays standing at it.
    const std::shared_ptr<KMapObject> previous = m_target.lock();
    // Clicking the same object again with no path means she is already there, so no leave is
    // reported. A different target, or any real path, does report one.
    if (previous && (previous != target || !path.empty())) previous->OnPlayerLeave();
    m_target = target;
    // With no path to walk she serves from where she stands, without passing through kWalking.
    if (path.empty()) {
        OnArrived();
        return;
    }
    m_path.assign(path.begin() + 1, path.end());
    m_next = path.front();
    m_state->HandleEvent(kStartWalk);
    // She is put on the first waypoint at once, so the next StepWalk finds it reached and moves on
    // to the second. A path of a single point therefore arrives on that next update.
    SetPosition(m_next);
    ChooseDirection();
    m_last = GetPosition();
}

// Items are laid out on every update because hands, direction and mirroring can each change
// between two of them.
void KPlayerMarla::OnUpdate(int32_t milliseconds) {
    KEntityInput::OnUpdate(milliseconds);
    if (m_state->GetCurrent() == kWalking)
        StepWalk(milliseconds);
    else
        PlayIdle();
    LayoutCarriedItems();
    if (m_priorityText) m_priorityText->SetText(str::Printf("Priority: %d", GetLayer()));
}

void KPlayerMarla::StepWalk(int32_t milliseconds) {
    // The reach around a waypoint grows with speed and is cut to whole pixels: a speed of 0.25
    // gives 2. It is tested on each axis by itself, not as a distance.
    const int threshold = static_cast<int>(m_speed * 10.0f);
    TVec2 position = GetPosition();
    if (std::fabs(position.x - m_next.x) <= static_cast<float>(threshold) &&
        std::fabs(position.y - m_next.y) <= static_cast<float>(threshold)) {
        SetPosition(m_next);
        if (m_path.empty()) {
            // The target is read before the event, because the event leads to the service, and
            // what follows could set a new m_target. The layer below then still goes by the object
            // she walked to.
            const std::shared_ptr<KMapObject> target = m_target.lock();
            m_state->HandleEvent(kReached);
            // At a cabinet her layer follows the cabinet's own, lifted by a fixed amount, instead
            // of the venue rules in DepthAt.
            if (const auto cabinet = std::dynamic_pointer_cast<KCabinet>(target))
                ChangeDepth(cabinet->GetLayer() + kShowcaseDepthLift);
            else
                UpdateDepth();
            return;
        }
        m_last = m_next;
        m_next = m_path.front();
        m_path.pop_front();
        // The direction has to be chosen after m_last and m_next have moved on, as it is worked
        // out from that pair; it also sets the velocity used for the rest of this step.
        ChooseDirection();
        UpdateDepth();
    }
    // A step that would reach or pass the waypoint lands on it, whatever the speed.
    position = GetPosition();
    // Velocity is in pixels per millisecond: at speed 0.2 an update of 16 ms moves her 3.2 pixels.
    // If only 3 are left she is placed on the waypoint itself.
    const TVec2 step = m_velocity * static_cast<float>(milliseconds);
    const TVec2 left = m_next - position;
    const float stepLength = std::sqrt(step.x * step.x + step.y * step.y);
    const float leftLength = std::sqrt(left.x * left.x + left.y * left.y);
    SetPosition(stepLength >= leftLength && stepLength > 0.0f ? m_next : position + step);
}

// Small differences count as straight: less than 10 in y is a sideways walk, less than 15 in x an
// upright one, and sideways is tried first. From (100, 200) to (160, 204) gives kRight, to (160,
// 240) kDownRight, and to (110, 240) kDown.
void KPlayerMarla::ChooseDirection() {
    const float dx = std::fabs(m_last.x - m_next.x);
    const float dy = std::fabs(m_last.y - m_next.y);
    if (dx < 15 && dy < 10) m_direction->SetState(kStanding);
    int direction = -1;
    if (m_next.x > m_last.x && dy < 10)
        direction = kRight;
    else if (m_next.x < m_last.x && dy < 10)
        direction = kLeft;
    else if (m_next.y < m_last.y && dx < 15)
        direction = kUp;
    else if (m_next.y > m_last.y && dx < 15)
        direction = kDown;
    else if (m_next.x > m_last.x && m_next.y > m_last.y)
        direction = kDownRight;
    else if (m_next.x < m_last.x && m_next.y > m_last.y)
        direction = kDownLeft;
    else if (m_next.x < m_last.x && m_next.y < m_last.y)
        direction = kUpLeft;
    else if (m_next.x > m_last.x && m_next.y < m_last.y)
        direction = kUpRight;
    // The value stays -1 only when both points are equal; the kStanding set above then remains.
    // Any difference, however small, ends in one of the eight directions.
    if (direction >= 0) m_direction->SetState(direction);
}

// The speed goes into m_velocity here, so a change of m_speed during a walk is felt only once a
// direction is set again. A mirrored value of -1 keeps the flip from before, as the upright walks
// do.
void KPlayerMarla::SetDirectionVelocity(const TVec2& velocity, const char* animation, int mirrored) {
    m_velocity = velocity * m_speed;
    if (!m_body) return;
    if (mirrored >= 0) m_body->SetFlipped(mirrored == 1);
    // The format's number is the count of held items, so with one item "walkright%d" becomes
    // "walkright1". Each walk needs a timeline for every possible count.
    PlayBody(str::Printf(animation, kHands - CountFreeHands()));
}

// Besides the animation this stops her: the velocity is cleared even when there is no body to
// show.
void KPlayerMarla::PlayIdle() {
    m_velocity = TVec2(0, 0);
    if (m_body) {
        m_body->SetFlipped(false);
        const int free = CountFreeHands();
        PlayBody(free == kHands ? str("idle") : str::Printf("idle_carrying%d", kHands - free));
    }
    if (m_direction->GetCurrent() != kStanding) m_direction->SetState(kStanding);
}

void KPlayerMarla::PlayBody(const str& timeline) {
    // Standing asks for its timeline on every update; asked again, a timeline runs on rather than
    // starting over (the standing one would never get past its first frame).
    if (m_body && m_body->GetAnimationName() != timeline) m_body->PlayAnimation(timeline);
}

void KPlayerMarla::PlayMad() {
    if (m_body) m_body->PlayAnimation("mad");
}

// The rules are tried in order and the first match wins, so single points stand before the ranges
// that contain them. In kHallOfColumns (120, 546) gives 50, although its x would also fit the
// range 0 to 150 that gives 127. Where nothing matches, the layer is y + 1, so standing lower on
// the screen gives a higher layer.
int KPlayerMarla::DepthAt(int venue, const TVec2& position) {
    const int x = static_cast<int>(position.x);
    const int y = static_cast<int>(position.y);
    switch (venue) {
    case kVelvetParlour:
        if (InRange(y, 400, 550)) return 127;
        break;
    case kFountainCourt:
        if (InRange(y, 400, 550)) return 127;
        if (InRange(x, 380, 600) && InRange(y, 0, 250)) return 50;
        break;
    case kHallOfColumns:
        // Exact coordinates can match because StepWalk calls UpdateDepth only after placing her on
        // a waypoint.
        if (x == 120 && y == 546) return 50;
        if (x != 120 && InRange(x, 380, 963) && InRange(y, 120, 220)) return 127;
        if (InRange(x, 370, 660) && InRange(y, 295, 495)) return 127;
        if (InRange(x, 0, 150)) return 127;
        if (InRange(x, 760, 1200) && InRange(y, 220, 1000)) return 124;
        break;
    case kSapphireSalon:
        if (x == 240 && y == 494) return 127;
        if (x == 600 && y == 390) return 127;
        if (InRange(x, 600, 720) && InRange(y, 300, 370)) return 127;
        if (y > 600) return 9603;
        break;
    case kPalaceHall:
        // At y = 500 the layer is 515; from 565 on it is fixed at 9603.
        return y >= 565 ? 9603 : y + 15;
    default:
        break;
    }
    return y + 1;
}

void KPlayerMarla::UpdateDepth() {
    ChangeDepth(DepthAt(Venue(), GetPosition()));
}

// The change is handed to the map as a message, so code after this call must not count on
// GetLayer() giving the new value. Either the map or the player may be gone by then, in which case
// nothing happens.
void KPlayerMarla::ChangeDepth(int layer) {
    const std::shared_ptr<KMap> map = Map();
    if (!map) return;
    const std::weak_ptr<KEntityDisplay> self = GetSharedThis();
    const std::weak_ptr<KMap> weakMap = map;
    map->AddMessage(
        1, "changedepth",
        [self, weakMap, layer] {
            const std::shared_ptr<KMap> floor = weakMap.lock();
            const std::shared_ptr<KEntityDisplay> player = self.lock();
            if (floor && player) floor->SetChildLayer(player, layer);
        },
        1);
}

// Starting an order and checking out need nothing in hand, so they count as carried. FindCarried
// does not share this rule and can return null for a request that passes here.
bool KPlayerMarla::IsCarrying(int type, int subtype) const {
    if (type == kRequestStartOrder || type == kRequestCheckout) return true;
    for (const std::shared_ptr<KCarryingItem>& item : m_hands)
        if (item && item->GetType() == type && (subtype == kAnySubtype || item->GetSubtype() == subtype))
            return true;
    return false;
}

int KPlayerMarla::CountCarried(int type) const {
    return static_cast<int>(std::count_if(m_hands.begin(), m_hands.end(), [type](const auto& item) {
        return item && item->GetType() == type;
    }));
}

// Null is a normal answer, so callers have to test it. kAnySubtype matches whatever subtype is
// held, and the lower hand wins if both fit.
std::shared_ptr<KCarryingItem> KPlayerMarla::FindCarried(int type, int subtype) const {
    if (type == kRequestNothing) return nullptr;
    for (const std::shared_ptr<KCarryingItem>& item : m_hands)
        if (item && item->GetType() == type && (subtype == kAnySubtype || item->GetSubtype() == subtype))
            return item;
    return nullptr;
}

int KPlayerMarla::CountFreeHands() const {
    return static_cast<int>(std::count(m_hands.begin(), m_hands.end(), nullptr));
}

int KPlayerMarla::FirstFreeHand() const {
    for (int hand = 0; hand < kHands; ++hand)
        if (!m_hands[static_cast<size_t>(hand)]) return hand;
    return -1;
}

// The free hand is looked for before the automatic drop, so with both hands full the call fails
// and nothing is dropped. On success KHeldSubtypes gets the subtype under the same hand number,
// and the two have to stay in step.
bool KPlayerMarla::PutInHand(const std::shared_ptr<KCarryingItem>& item) {
    const int hand = FirstFreeHand();
    if (!item || hand < 0) return false;
    DropAutoItems();
    // Keys go to -2, below the body's 0, and everything else to 2, above it.
    AddChild(item, item->GetType() == kRequestKeys ? -2 : 2);
    m_hands[static_cast<size_t>(hand)] = item;
    KHeldSubtypes::Set(hand, item->GetSubtype());
    item->ShiftUp();
    return true;
}

void KPlayerMarla::DropAutoItems() {
    for (const std::shared_ptr<KCarryingItem>& item : m_hands)
        if (item && item->GetLeaveOnNextTake()) RemoveFromHand(item);
}

// Matches by type and subtype, not by object, so the item passed in need not be the very one held.
// At most one hand is emptied per call, the lower one first.
bool KPlayerMarla::RemoveFromHand(const std::shared_ptr<KCarryingItem>& item) {
    if (!item) return false;
    for (int hand = 0; hand < kHands; ++hand) {
        std::shared_ptr<KCarryingItem>& held = m_hands[static_cast<size_t>(hand)];
        if (!held || held->GetType() != item->GetType()) continue;
        if (item->GetSubtype() != kAnySubtype && item->GetSubtype() != held->GetSubtype()) continue;
        // An item asked for with kAnySubtype takes over the subtype found, because the record and
        // the highlights below are looked up by it.
        item->SetSubtype(held->GetSubtype());
        const int type = held->GetType();
        RemoveChild(held);
        // The record is marked only while it still names this subtype; one that already says
        // something else is left alone.
        if (KHeldSubtypes::Get(hand) == item->GetSubtype())
            KHeldSubtypes::Set(hand, KHeldSubtypes::kGivenAway);
        held.reset();
        if (const std::shared_ptr<KMap> map = Map()) map->ResetHighlights(type, item->GetSubtype());
        return true;
    }
    return false;
}

void KPlayerMarla::DropKeys() {
    if (const std::shared_ptr<KCarryingItem> keys = FindCarried(kRequestKeys, kAnySubtype))
        RemoveFromHand(keys);
}

void KPlayerMarla::LayoutCarriedItems() {
    m_heldCount = kHands - CountFreeHands();
    const bool mirrored = m_body && m_body->IsFlipped();
    const int direction = m_direction->GetCurrent();
    // Two held items change sides for these directions. Walking left, mirroring alone would put
    // the first item on the far side, and the swap brings it back to the near one.
    const bool swap = m_heldCount == 2 && (direction == kLeft || direction == kUp || direction == kDown ||
                                           direction == kDownLeft || direction == kUpLeft);
    const TVec2 near(m_carriedOffset.x, m_carriedOffset.y);
    const TVec2 far(-m_carriedOffset.x, m_carriedOffset.y);
    int n = 0;
    for (const std::shared_ptr<KCarryingItem>& item : m_hands) {
        if (!item) continue;
        // Counts held items, not hands, so a single item in the second hand is placed like a first
        // one. With an offset of (20, -40) and no mirroring, the first goes to (20, -40) and the
        // second to (-20, -40).
        ++n;
        // The first item sits on the offset's side (mirrored with the body), the second opposite.
        bool onNear = (n == 1) != mirrored;
        if (swap) onNear = !onNear;
        item->SetPosition(onNear ? near : far);
    }
}

// Her position is the middle of the bottom edge. With a body of 100 by 200 at (300, 400) and all
// zone values 0, x from 250 to 349 and y from 200 to 399 hit; the right and bottom edges are
// outside.
bool KPlayerMarla::HitTest(int x, int y) {
    const TVec2 at = GetPosition();
    const int left =
        static_cast<int>(at.x - static_cast<float>(m_bodyWidth) / 2 + static_cast<float>(m_zoneLeft));
    const int right =
        static_cast<int>(at.x + static_cast<float>(m_bodyWidth) / 2 + static_cast<float>(m_zoneRight));
    const int top = static_cast<int>(at.y - static_cast<float>(m_bodyHeight) + static_cast<float>(m_zoneUp));
    const int bottom = static_cast<int>(at.y + static_cast<float>(m_zoneDown));
    return x >= left && x < right && y >= top && y < bottom;
}

void KPlayerMarla::ReserveRequest(int key, int value) {
    m_reservations.emplace(key, value);
}

// The value has to match as well as the key, so a reservation found with another value stays.
void KPlayerMarla::ReleaseReservation(int key, int value) {
    const auto found = m_reservations.find(key);
    if (found != m_reservations.end() && found->second == value) m_reservations.erase(found);
}

// Service

void KPlayerMarla::OnArrived() {
    // Comes first because the service may send kGetBusy, which is accepted from idle only.
    m_state->HandleEvent(kToIdle);
    // True means there is nothing to wait for, so the action ends here. Otherwise its end is left
    // to the service.
    if (ServeTarget()) FinishAction();
}

// Returns true if there is no target or it wanted nothing. The wants are read before anything is
// given, so the answer does not change when the service fulfils them.
bool KPlayerMarla::ServeTarget() {
    const std::shared_ptr<KMapObject> target = m_target.lock();
    if (!target) return true;
    const std::vector<std::shared_ptr<KRequest>> requests = target->GetWantedItems();
    const bool wantsNothing = requests.empty();
    GiveRequests(requests, target);
    TakeFromTarget(target);
    // GiveRequests posts no finishing message for an assistant, so an assistant that wanted
    // something has its action completed here.
    if (target->GetType() == KMapObject::kTypeAssistant && !wantsNothing) {
        if (const std::shared_ptr<KActionsQueue> queue = Queue()) queue->CompleteFront();
        m_tutorialLock = false;
    }
    return wantsNothing;
}

void KPlayerMarla::GiveRequests(const std::vector<std::shared_ptr<KRequest>>& requests,
                                const std::shared_ptr<KMapObject>& target) {
    target->OnPlayerArrive();
    // Counted before the loop, because a hand-over without delay empties a hand at once. With two
    // bags held, the first bag request compares 1 with 2 and the second 2 with 2, so only the
    // second is passed on as last.
    const int bagsHeld = CountCarried(kRequestBag);
    int bagsGiven = 0;
    int longestTime = 0;
    int longestBusyTime = 0;
    for (const std::shared_ptr<KRequest>& request : requests) {
        // Tested anew for each request: an item given a moment ago may be missing for the next
        // one, and that request is then skipped. A skipped request cannot end the loop through
        // IsLastOfVisit either.
        if (!CanServe(request)) continue;
        if (request->GetKind() == kRequestBag) {
            ++bagsGiven;
            m_handsBusy = true;
        }
        GiveRequest(request, target, bagsGiven == bagsHeld, longestTime, longestBusyTime);
        if (request->IsLastOfVisit()) break;
    }
    const bool assistant = target->GetType() == KMapObject::kTypeAssistant;
    if (CountFreeHands() < kHands && bagsHeld == 0 && std::dynamic_pointer_cast<KTobin>(target)) {
        m_handsBusy = true;
        DropUnwantedItems();
        return;
    }
    // Posted even if no request could be served, so that a visit in vain still ends. The delay is
    // the longest time among requests that keep her busy, not among all: with 3000 busy and 5000
    // not busy, she is free after 3000 while the clock runs for 5000.
    if (!requests.empty() && !assistant) {
        const std::weak_ptr<KEntityDisplay> self = GetSharedThis();
        AddMessage(
            1, "giveRequestOnTime",
            [self] {
                if (const auto player = std::static_pointer_cast<KPlayerMarla>(self.lock()))
                    player->FinishAction();
            },
            longestBusyTime);
    }
    if (longestTime > 0) ShowWorkClock(longestTime, TVec2(0, 0));
}

// The two longest times are carried from request to request by reference, so the caller ends up
// with the maximum over the whole visit.
void KPlayerMarla::GiveRequest(const std::shared_ptr<KRequest>& request,
                               const std::shared_ptr<KMapObject>& target, bool last, int& longestTime,
                               int& longestBusyTime) {
    if (!request) return;
    // Hands over what is still open: a count of 3 with 1 done gives 2 rounds. At least one round
    // runs, even when the count is used up. All rounds share the same delay and do not follow one
    // another.
    const int times = std::max(1, request->GetCount() - request->GetDone());
    const std::weak_ptr<KMapObject> weakTarget = target;
    for (int i = 0; i < times; ++i) {
        const int time = request->GetHandOverTime();
        if (time > 0) {
            const std::weak_ptr<KEntityDisplay> self = GetSharedThis();
            AddMessage(
                1, "giveRequestOnTime",
                [self, request, weakTarget, last] {
                    if (const auto player = std::static_pointer_cast<KPlayerMarla>(self.lock()))
                        player->GiveRequestOnTime(request, weakTarget, last);
                },
                time);
        } else {
            GiveRequestOnTime(request, weakTarget, last);
        }
        longestTime = std::max(longestTime, time);
        if (request->IsPlayerBusy()) {
            m_state->HandleEvent(kGetBusy);
            longestBusyTime = std::max(longestBusyTime, time);
        }
    }
}

// Needs both the right item, where one is asked for, and room for what comes back. Hands are
// counted as they are now, so the item about to be given does not count as a free hand.
bool KPlayerMarla::CanServe(const std::shared_ptr<KRequest>& request) const {
    if (!request) return false;
    const bool item = request->GetKind() == kRequestNothing ||
                      IsCarrying(request->GetKind(), request->GetSubtype()) || !request->NeedsItem();
    const bool hands = static_cast<int>(request->GetReturnedItems().size()) <= CountFreeHands();
    return item && hands;
}

// May run long after GiveRequest, so the target and the hands are checked again; if either no
// longer fits, nothing is given.
void KPlayerMarla::GiveRequestOnTime(const std::shared_ptr<KRequest>& request,
                                     const std::weak_ptr<KMapObject>& weakTarget, bool last) {
    const std::shared_ptr<KMapObject> target = weakTarget.lock();
    if (!target || !CanServe(request)) return;
    const int kind = request->GetKind();
    const int subtype = request->GetSubtype();
    const std::shared_ptr<KCarryingItem> item = FindCarried(kind, subtype);
    // Set before GiveItem, so that the target can already find it on the request. The item may be
    // null here, for requests that need none.
    if (item) request->SetHandedItem(item->GetSourceStand());
    // If the target refuses, she keeps her item and gets nothing back.
    if (!target->GiveItem(request, last)) return;

    if (auto* customer = dynamic_cast<KFloorCustomer*>(target.get());
        customer && item && item->GetType() == kRequestJewel) {
        if (item->GetGrade() == kGradeBlack) {
            const int venue = Venue();
            if (KGameGlobal::GetInstance()->AchieveMedal(kMedalFineJewels, venue))
                if (const std::shared_ptr<KStage> stage = m_stage.lock())
                    stage->ShowMedalPopup(kMedalFineJewels, venue);
        }
        customer->RecordJewelGrade(item->GetGrade());
    }
    // What comes back is taken before the given item leaves, which fits CanServe counting free
    // hands without it.
    PutReturnedItemsInHands(request->GetReturnedItems());
    if ((kind == kRequestBag || kind == kRequestDelivery) && item) RemoveFromHand(item);
    // An item already handed over is decided on no further: the rule below would take a second
    // item of its kind from the other hand.
    if (!item || std::find(m_hands.begin(), m_hands.end(), item) == m_hands.end()) return;

    // Decides whether the given item is used up. Bringing it to an object of its own kind and
    // subtype always takes it away, and so does a count of 0 or 1. Otherwise it stays, unless it
    // is marked to be kept only while wanted and nobody on the map asks for it.
    bool leaves;
    if (target->GetType() == kind && target->GetSubtype() == subtype)
        leaves = true;
    else if (item->GetCount() == 0 || item->GetCount() == 1)
        leaves = true;
    else if (!item->GetKeepWhileWanted())
        leaves = false;
    else {
        const std::shared_ptr<KMap> map = Map();
        leaves = !(map && map->IsRequestedByAnyObject(kind, subtype));
    }
    if (leaves) {
        // An item without that mark and with a count of 3 serves three times: it goes to 2, then
        // to 1, and leaves with the third. A count of -1 is not counted down.
        RemoveFromHand(item);
    } else if (item->GetCount() != -1) {
        item->SetCount(item->GetCount() - 1);
    }
}

// Relies on CanServe having found enough free hands; a failed PutInHand is not reported.
void KPlayerMarla::PutReturnedItemsInHands(const std::vector<std::shared_ptr<KCarryingItem>>& items) {
    for (const std::shared_ptr<KCarryingItem>& item : items)
        PutInHand(item);
}

// m_skipTake works once: it is cleared by the visit that it keeps from taking. m_handsBusy, set
// when a bag is handed over, likewise blocks taking on that visit and is cleared at the end.
void KPlayerMarla::TakeFromTarget(const std::shared_ptr<KMapObject>& target) {
    if (!target || m_skipTake) {
        m_skipTake = false;
        return;
    }
    const bool assistant = target->GetType() == KMapObject::kTypeAssistant;
    if (!m_handsBusy && ((target->IsGrabbable() && FirstFreeHand() != -1) || assistant)) {
        const std::shared_ptr<KCarryingItem> item = target->TakeItem();
        if (item) PutInHand(item);
        if (item && item->GetType() == kRequestKeys) {
            const std::shared_ptr<KStage> stage = m_stage.lock();
            // Casting a null pointer gives null, so with no stage or no attacked cabinet this step
            // is left out.
            if (const auto cabinet =
                    std::dynamic_pointer_cast<KCabinet>(stage ? stage->GetAttackedCabinet() : nullptr)) {
                cabinet->SetBusy(false);
                cabinet->SetThiefBalloonVisible(true);
            }
            if (const auto tobin = std::dynamic_pointer_cast<KTobin>(target))
                tobin->SetDisasterBalloonVisible(false);
        }
    }
    m_handsBusy = false;
}

void KPlayerMarla::DropUnwantedItems() {
    // Local copies keep both items alive while RemoveFromHand clears the slots.
    const std::shared_ptr<KCarryingItem> a = m_hands[0];
    const std::shared_ptr<KCarryingItem> b = m_hands[1];
    const std::shared_ptr<KMap> map = Map();
    const auto wanted = [&map](const std::shared_ptr<KCarryingItem>& item) {
        return map && map->IsRequestedByAnyObject(item->GetType(), item->GetSubtype());
    };
    if (!a && b) {
        if (!wanted(b)) RemoveFromHand(b);
        return;
    }
    if (a && !b) {
        if (!wanted(a)) RemoveFromHand(a);
        return;
    }
    if (a && b) {
        const bool stockA = a->GetType() == kRequestDelivery;
        const bool stockB = b->GetType() == kRequestDelivery;
        const bool wantA = wanted(a);
        const bool wantB = wanted(b);
        std::shared_ptr<KCarryingItem> leaves;
        // With no delivery in hand, the first unwanted item goes and the other stays, even if both
        // are unwanted. With exactly one delivery, something goes only if one item is wanted and
        // the other is not, and then it is the unwanted one.
        if (!stockA && !stockB)
            leaves = !wantA ? a : (!wantB ? b : nullptr);
        else if (stockA && !stockB)
            leaves = (!wantA && wantB) ? a : ((wantA && !wantB) ? b : nullptr);
        else if (stockB && !stockA)
            leaves = (wantA && !wantB) ? b : ((!wantA && wantB) ? a : nullptr);
        else
            leaves = !wantA ? a : nullptr;
        if (leaves) RemoveFromHand(leaves);
    }
    m_handsBusy = false;
}

// The message that calls this may come while she is in a state that kToIdle does not leave, such
// as kMad. The action then stays at the front of the queue and the tutorial lock stays on.
void KPlayerMarla::FinishAction() {
    m_state->HandleEvent(kToIdle);
    if (m_state->GetCurrent() != kIdle) return;
    // The lock is released before the queue moves on, so that a new action can be accepted from
    // then on.
    m_tutorialLock = false;
    if (const std::shared_ptr<KActionsQueue> queue = Queue()) queue->CompleteFront();
}

// The name makes the clock findable, so a new one replaces the one still showing. A position of
// (0, 0) stands for the usual place beside her and cannot be asked for as a real one.
void KPlayerMarla::ShowWorkClock(int duration, const TVec2& position) {
    RemoveChildNamed(*this, *this, "clockRadio");
    auto clock = std::make_shared<KClockAnim>(duration);
    AddChild(clock, 0);
    clock->Start("animations/filmstrip/clockanim.xml");
    clock->SetName("clockRadio");
    clock->SetPosition(position.x == 0.0f && position.y == 0.0f ? kWorkClockAt : position);
}

// Upgrades

void KPlayerMarla::SetSpeed(float speed) {
    m_speed = speed;
}

// While a boost runs only the base is stored; the current speed stays as it is until the last
// boost ends and returns to the new base.
void KPlayerMarla::SetBaseSpeed(float speed) {
    m_baseSpeed = speed;
    if (m_boostsRunning == 0) m_speed = speed;
}

// Each call adds one to m_boostsRunning and posts one message that takes it off again, and the
// count is right only while these stay paired. A base of 0.2 gives 0.26, and a second boost on top
// still gives 0.26.
void KPlayerMarla::ApplySpeedBoost(int item) {
    const sBoost* boost = FindBoost(item);
    if (!boost) return;
    // Boosts do not add up: each is the level's speed and 30 per cent.
    SetSpeed(m_baseSpeed + m_baseSpeed * kBoostPercent / 100.0f);
    ++m_boostsRunning;
    const std::weak_ptr<KEntityDisplay> self = GetSharedThis();
    AddMessage(
        1, str(),
        [self] {
            if (const auto player = std::static_pointer_cast<KPlayerMarla>(self.lock())) player->OnBoostEnd();
        },
        boost->duration);
    ShowSpeedUpgradeEffect(item, boost->duration, kSpeedClockAt);
}

void KPlayerMarla::OnBoostEnd() {
    // An earlier boost ending while a later one runs keeps her fast; the last one's end brings
    // back the level's speed, not the boosted speed that was in force when it began.
    if (m_boostsRunning > 0) --m_boostsRunning;
    // With slippers applied at 0 and the watch at 10000, the end at 40000 leaves one boost
    // running; the speed drops back at 100000.
    if (m_boostsRunning == 0) SetSpeed(m_baseSpeed);
}

// The old clock goes at once, while the new one is posted to appear when the apply effect has had
// its time.
void KPlayerMarla::ShowSpeedUpgradeEffect(int item, int duration, const TVec2& position) {
    RemoveChildNamed(*this, *this, "bar_speed_clock");
    CreateFxSpriteTimed(str::Printf("animations/fluidfx/upgrade/apply/item%d.lua", item), kApplyEffectTime,
                        true, kEffectLayer, false, GetSharedThis(), TVec2(0, 0), nullptr);
    const std::weak_ptr<KEntityDisplay> self = GetSharedThis();
    AddMessage(
        1, str(),
        [self, duration, position, item] {
            if (const auto player = std::static_pointer_cast<KPlayerMarla>(self.lock()))
                player->ShowSpeedClock(duration, position, item);
        },
        kApplyEffectTime);
}

void KPlayerMarla::ShowSpeedClock(int duration, const TVec2& position, int item) {
    auto clock = std::make_shared<KClockAnim>(duration);
    AddChild(clock, 0);
    clock->Start("animations/filmstrip/bar/bar.xml");
    clock->SetName("bar_speed_clock");
    clock->SetPosition(position);
    const sBoost* boost = FindBoost(item);
    const std::shared_ptr<KFxSprite> effect = CreateFxSpriteTimed(
        str::Printf("animations/fluidfx/speed/speed%d.lua", boost ? boost->effect : -1), -1, true, -1, false,
        GetSharedThis(), SpecificationPosition("fx_marla_speed"), nullptr);
    (void)effect;
}

// Hiding first keeps it to one highlight; otherwise the member would be overwritten and the
// earlier effect could no longer be removed through it.
void KPlayerMarla::ShowUpgradeHighlight() {
    HideUpgradeHighlight();
    m_upgradeHighlight =
        CreateFxSpriteTimed("animations/fluidfx/upgrade/upgrade_hl.lua", -1, true, kEffectLayer, false,
                            GetSharedThis(), kUpgradeHighlightAt, nullptr);
}

void KPlayerMarla::HideUpgradeHighlight() {
    if (!m_upgradeHighlight) return;
    RemoveChild(m_upgradeHighlight);
    m_upgradeHighlight.reset();
}

// Outside her zone the cursor is left untouched. Inside it, the kind depends on whether the
// dragged item is one of the boosts.
bool KPlayerMarla::OnMouseMove(int x, int y) {
    if (!HitTest(x, y)) return false;
    gCursorKind = FindBoost(KShopDrag::GetDraggedItem()) ? kCursorOver : kCursorNormal;
    return true;
}

// Returns false when nothing is dragged, so a plain click on her is not reported as handled. An
// item that is no boost is dropped, and that click does count as handled.
bool KPlayerMarla::OnMouseDown(int x, int y) {
    if (!HitTest(x, y)) return false;
    const int item = KShopDrag::GetDraggedItem();
    if (item == KShopDrag::kNothing) return false;
    if (!FindBoost(item)) {
        KShopDrag::DropDraggedItem();
        return true;
    }
    // The drag is ended only after the item's number has been read into a local, which the boost
    // below still needs.
    KShopDrag::CancelDrag();
    ApplySpeedBoost(item);
    PlaySound("audio/sfx/complete_customer_upgrade_request", false);
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    // The stage needs no test of its own here: a tutorial can only have come from an existing
    // stage.
    if (tutorial && stage->GetLevelNumber() == kLessonShop && tutorial->IsActive()) {
        tutorial->ReportAction(str());
        tutorial->AdvanceStep();
    }
    return true;
}

// With the cheat setting on, P switches a text with her current layer on and off, which helps to
// check the rules in DepthAt. OnUpdate refreshes it as long as m_priorityText is set, so the
// pointer has to be cleared together with the child.
bool KPlayerMarla::OnKeyDown(int key) {
    if (!GetSettingBool(Setting::kCheat) || (key != 'P' && key != 'p')) return false;
    if (m_priorityText) {
        RemoveChild(m_priorityText);
        m_priorityText.reset();
        return true;
    }
    m_priorityText = CreateTextSpriteFull(str::Printf("Priority: %d", GetLayer()),
                                          "fonts/fontquellstoneserifique.mvec", kPriorityTextSize, 0, false,
                                          0, 0, 0, 200, 40, TVec4(1, 1, 1, 1), TVec4(0, 0, 0, 1));
    AddChild(m_priorityText, 0);
    m_priorityText->SetPosition(kPriorityTextAt);
    return true;
}

} // namespace TS50
