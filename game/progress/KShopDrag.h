#pragma once

#include <functional>

namespace TS50 {

// The upgrade shop's drag as the rest of the level sees it: the number of the upgrade item the
// player is dragging from the shop (-1 while nothing is dragged, and while there is no shop), and
// the two ways a drag ends from outside the shop. The open shop sets the number and binds its own
// ends of a drag; floor objects read the number, and when they have used the item they cancel the
// drag, or hand an item they cannot use back to the shop's drop (the items and whom each is for:
// eUpgradeItem). Main thread only.
class KShopDrag {
public:
    static constexpr int kNothing = -1;

    static int GetDraggedItem();
    static void SetDraggedItem(int item);
    // The shop's ends of a drag: `cancel` takes the dragged icon away without applying the item,
    // `drop` runs the shop's own drop step. Empty functions unbind them.
    static void BindShop(std::function<void()> cancel, std::function<void()> drop);
    // A floor object used the item. The dragged item is -1 afterwards in any case.
    static void CancelDrag();
    // A floor object hands the item back to the shop's own drop. -1 afterwards in any case.
    static void DropDraggedItem();
    // Nothing dragged and no shop bound (a closing shop, a new level).
    static void Reset();
};

} // namespace TS50
