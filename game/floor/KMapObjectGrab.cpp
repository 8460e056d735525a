/*
 * Hands out carried items and, for an object taken once, remembers that it was taken until
 * something comes back. TakeItem records the clock and sets the mark; GiveItem checks both before
 * clearing it. The mark also decides whether GetWantedItems reports the stored wants.
 */
#include "game/floor/KMapObjectGrab.h"

#include "game/floor/KCarryingItem.h"
#include "game/floor/KRequest.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

namespace TS50 {

KMapObjectGrab::KMapObjectGrab(int type, const str& image, const str& itemImage) : m_itemImage(itemImage) {
    SetType(type);
    SetSubtype(kAnySubtype);
    SetGrabbable(true);
    SetNormalSprite(CreateSprite(image));
}

KMapObjectGrab::~KMapObjectGrab() = default;

bool KMapObjectGrab::GiveItem(const std::shared_ptr<KRequest>&, bool) {
    // With a grab at 5000 ms, a give at 5099 is refused and one at 5100 accepted.
    if (!m_taken || GetClock() < m_grabTime + kGiveBackDelay) return false;
    SetTaken(false);
    m_taken = false;
    return true;
}

std::shared_ptr<KCarryingItem> KMapObjectGrab::TakeItem() {
    std::shared_ptr<KCarryingItem> item;
    if (!IsDisabled() && !m_taken) {
        item =
            std::make_shared<KCarryingItem>(GetType(), GetSubtype(), m_itemCount, CreateSprite(m_itemImage));
        item->SetKeepWhileWanted(m_keepWhileWanted);
        if (m_takeOnce) {
            m_grabTime = GetClock();
            // Asks the base directly, because this class's own GetWantedItems is empty until the
            // mark is set below. With wants the object is highlighted but not disabled, so it can
            // still be clicked to bring something back.
            if (!KMapObject::GetWantedItems().empty())
                SetHighlighted(true);
            else
                SetTaken(true);
            m_taken = true;
        }
    }
    // Even when nothing was handed out: a bag on a chair goes on its first take.
    if (m_removeOnTake)
        if (const std::shared_ptr<KEntityDisplay> parent = GetParent())
            if (KEntityUpdate* owner = parent->AsUpdate())
                owner->RemoveChildLater(KEntityDisplay::GetSharedThis());
    return item;
}

std::vector<std::shared_ptr<KRequest>> KMapObjectGrab::GetWantedItems() {
    if (!m_taken) return {};
    return KMapObject::GetWantedItems();
}

void KMapObjectGrab::SetTaken(bool on) {
    m_taken = on;
    SetHighlighted(on);
    SetDisabled(on);
}

// Leaves the picture and the disabled state as they are, unlike SetTaken.
void KMapObjectGrab::SetTakenFlag(bool on) {
    m_taken = on;
}

} // namespace TS50
