/*
 * Draws a wish as a speech bubble and passes presses on it to the owning map object. Show builds
 * the bubble and adds the counter; UpdateCounter has to be called again after the done count
 * changes, as SetDone alone redraws nothing. Each update sets the glow of a jewel request from
 * what the player's hands hold. Without a bubble the pointer tests fail, so such a request takes
 * no input.
 */
#include "game/floor/KRequest.h"

#include "core/base/TVec4.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KFloorCustomer.h"
#include "game/floor/KHeldSubtypes.h"
#include "game/floor/KMapObject.h"
#include "game/floor/RequestKind.h"
#include "game/framework/CursorKind.h"
#include "game/progress/KGameGlobal.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"

namespace TS50 {

namespace {

// A pixel of the bubble takes a press when it is not fully clear.
constexpr int kHitAlpha = 1;

const char* const kCounterFont = "fonts/fontdesignosauritalic.mvec";
constexpr int kCounterSize = 20;
const TVec4 kBlack(0, 0, 0, 1);
const TVec2 kCounterAt(0, 22);

// Where the icon sits in its bubble, by the request's kind.
const char* IconPlacement(int kind) {
    switch (kind) {
    case kRequestStartOrder:
        return "reqstart";
    case kRequestCheckout:
        return "reqcheckout";
    case kRequestSeat:
        return "reqsit";
    default:
        return "reqnum";
    }
}

} // namespace

// The owner is held weakly: a map object keeps shared pointers to its wanted requests, and a
// shared pointer back would keep both alive.
KRequest::KRequest(int kind, int subtype, int requestTime, const str& icon, int count, int bubbleStyle,
                   std::weak_ptr<KMapObject> owner)
    : m_kind(kind), m_subtype(subtype), m_requestTime(requestTime), m_count(count),
      m_bubbleStyle(bubbleStyle), m_icon(icon), m_owner(std::move(owner)) {}

KRequest::~KRequest() = default;

// When the icon cannot be made the bubble is still kept and shown without it, and later calls do
// not try the icon again.
void KRequest::Show() {
    if (!m_bubble && !m_icon.IsEmpty()) {
        m_bubble = CreateSprite(str::Printf("elements/request/customer/elementbubble%d", m_bubbleStyle));
        const std::shared_ptr<KGameSprite> icon = CreateSprite(m_icon);
        if (m_bubble && icon) {
            icon->ApplyDrawSpec(IconPlacement(m_kind));
            m_bubble->AddChild(icon, 0);
        }
    }
    if (!m_bubble) return;
    AddChild(m_bubble, 0);
    UpdateCounter();
}

// A request for 3 with 1 done shows 2. The old text sprite is removed first, as each call makes a
// new one.
void KRequest::UpdateCounter() {
    if (m_count <= 1 || m_icon.IsEmpty()) return;
    if (m_counter) RemoveChild(m_counter);
    m_counter = CreateTextSpriteFull(str::Printf("%d", m_count - m_done), kCounterFont, kCounterSize, 0,
                                     false, 0, 0, 0, 50, 60, kBlack, kBlack);
    AddChild(m_counter, 0);
    m_counter->SetPosition(kCounterAt);
}

void KRequest::SetHighlight(bool on) {
    if (m_icon.IsEmpty()) return;
    if (!m_highlight) {
        m_highlight =
            CreateSprite(str::Printf("elements/request/customer/elementbubble%d_hl", m_bubbleStyle));
        if (!m_highlight) return;
        AddChild(m_highlight, -1);
        const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
        m_highlight->SetPosition(TVec2(static_cast<float>(globals->GetGlobalInt("offsetbubble_x", 0)),
                                       static_cast<float>(globals->GetGlobalInt("offsetbubble_y", 0))));
    }
    m_highlight->SetVisible(on);
}

void KRequest::OnUpdate(int32_t milliseconds) {
    KEntityInput::OnUpdate(milliseconds);
    if (m_kind != kRequestJewel) return;
    // Off first, then on when held, so the glow also goes out once the jewel no longer matches.
    SetHighlight(false);
    if (KHeldSubtypes::Either(m_subtype)) SetHighlight(true);
}

bool KRequest::BubbleHit(int x, int y) const {
    return m_bubble && m_bubble->HitTest(x, y, kHitAlpha);
}

// If the owner no longer exists the press is reported as not taken, even on the bubble.
bool KRequest::OnMouseDown(int x, int y) {
    const std::shared_ptr<KMapObject> owner = m_owner.lock();
    if (!owner || !BubbleHit(x, y)) return false;
    owner->OnClick();
    return true;
}

bool KRequest::OnMouseMove(int x, int y) {
    if (!BubbleHit(x, y)) return false;
    const auto customer = std::dynamic_pointer_cast<KFloorCustomer>(m_owner.lock());
    // An owner that is gone or is no customer fails the cast and gets the drag cursor.
    gCursorKind =
        customer && customer->GetCustomerState() == KFloorCustomer::kSeated ? kCursorOver : kCursorDrag;
    return false;
}

} // namespace TS50
