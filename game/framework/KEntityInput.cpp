/*
 * Routes mouse and key events down the entity tree, depth first. A dispatch call asks the entity's
 * own handler, then makes the same call on its input children until one returns true, and that
 * true travels back up to the caller. Left presses, releases and moves must first pass the
 * entity's run state, and pointer events go on to the children only while the entity is visible.
 * An accepted move also sets the hover flag and reports the entity to KGameInput; a leave later
 * clears the flag.
 */
#include "game/framework/KEntityInput.h"

#include "game/framework/KChildSnapshot.h"
#include "game/framework/KGameInput.h"

namespace TS50 {

namespace {
// In kPressesOnly a press gets through, but its release is refused below unless the state is
// kRunning again by then.
bool TakesPresses(KEntityUpdate::TRunState state) {
    return state == KEntityUpdate::kRunning || state == KEntityUpdate::kPressesOnly;
}

bool TakesReleasesAndMoves(KEntityUpdate::TRunState state) {
    return state == KEntityUpdate::kRunning;
}
} // namespace

KEntityInput::KEntityInput() = default;

KEntityInput::KEntityInput(const str& name, int32_t layer, bool visible, const TVec2& position,
                           std::weak_ptr<KEntityDisplay> parent)
    : KEntityUpdate(name, layer, visible, position, std::move(parent)) {}

KEntityInput::~KEntityInput() = default;

bool KEntityInput::OnMouseDown(int, int) {
    return false;
}

bool KEntityInput::OnMouseUp(int, int) {
    return false;
}

bool KEntityInput::OnMouseMove(int, int) {
    return false;
}

bool KEntityInput::OnKeyDown(int) {
    return false;
}

bool KEntityInput::OnKeyUp(int) {
    return false;
}

bool KEntityInput::OnRightMouseDown(int, int) {
    return false;
}

bool KEntityInput::OnRightMouseUp(int, int) {
    return false;
}

void KEntityInput::OnMouseOut() {}

std::shared_ptr<KEntityInput> KEntityInput::GetSharedThis() {
    std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    // The aliasing constructor shares ownership with self while pointing at this object, so no
    // cast down from KEntityDisplay is needed.
    return self ? std::shared_ptr<KEntityInput>(self, this) : nullptr;
}

// What a hidden entity holds is not drawn, so the player cannot aim at it: its children take no
// presses, releases or moves (a hidden note's buttons took clicks meant for what lay under them).
// A leave and keys still reach them.
template <class Offer> bool KEntityInput::OfferPointerToChildren(Offer offer) {
    // Visibility is tested only here, after the caller has asked the entity's own handler, so a
    // hidden entity can still take an event itself.
    return IsVisible() && OfferToChildren(offer);
}

template <class Offer> bool KEntityInput::OfferToChildren(Offer offer) {
    // A handler may add or remove children while the walk goes on, so it runs over a snapshot and
    // not over the live map, where an erased entry would invalidate the iterator.
    KChildSnapshot children(*GetChildren());
    // The index is compared before it is lowered: three children are visited as 2, 1, 0, and an
    // empty list ends at once.
    for (size_t i = children.Size(); i-- > 0;)
        if (KEntityInput* child = children.At(i)->AsInput())
            if (offer(*child)) return true;
    return false;
}

bool KEntityInput::DispatchMouseMove(int x, int y) {
    if (!TakesReleasesAndMoves(GetStateValue())) return false;
    if (OnMouseMove(x, y)) {
        // The previously hovered entity gets its OnMouseOut inside this call, before the flag here
        // is set; a further move over the same entity triggers none.
        KGameInput::GetInstance()->SetHoverEntity(GetSharedThis());
        m_hovered = true;
        return true;
    }
    return OfferPointerToChildren([x, y](KEntityInput& child) { return child.DispatchMouseMove(x, y); });
}

bool KEntityInput::DispatchMouseDown(int x, int y) {
    if (!TakesPresses(GetStateValue())) return false;
    if (OnMouseDown(x, y)) return true;
    return OfferPointerToChildren([x, y](KEntityInput& child) { return child.DispatchMouseDown(x, y); });
}

bool KEntityInput::DispatchMouseUp(int x, int y) {
    if (!TakesReleasesAndMoves(GetStateValue())) return false;
    if (OnMouseUp(x, y)) return true;
    return OfferPointerToChildren([x, y](KEntityInput& child) { return child.DispatchMouseUp(x, y); });
}

bool KEntityInput::DispatchRightDown(int x, int y) {
    if (OnRightMouseDown(x, y)) return true;
    return OfferPointerToChildren([x, y](KEntityInput& child) { return child.DispatchRightDown(x, y); });
}

bool KEntityInput::DispatchRightUp(int x, int y) {
    if (OnRightMouseUp(x, y)) return true;
    return OfferPointerToChildren([x, y](KEntityInput& child) { return child.DispatchRightUp(x, y); });
}

bool KEntityInput::DispatchMouseLeave() {
    // Neither run state nor visibility is asked, so an entity paused or hidden while hovered can
    // still lose its flag.
    if (m_hovered) {
        m_hovered = false;
        return true;
    }
    return OfferToChildren([](KEntityInput& child) { return child.DispatchMouseLeave(); });
}

bool KEntityInput::DispatchKeyDown(int key) {
    if (OnKeyDown(key)) return true;
    return OfferToChildren([key](KEntityInput& child) { return child.DispatchKeyDown(key); });
}

bool KEntityInput::DispatchKeyUp(int key) {
    if (OnKeyUp(key)) return true;
    return OfferToChildren([key](KEntityInput& child) { return child.DispatchKeyUp(key); });
}

} // namespace TS50
