#pragma once

#include "game/floor/KMapObjectGrab.h"

namespace TS50 {

// The safe: one per level, placed by the factory. Every visit of the player character hands out a
// new delivery (a carried item of kind kRequestDelivery) for a cabinet with an empty stand; the
// cabinets make its request highlight pulse while jewels are missing.
class KSafe : public KMapObjectGrab {
public:
    KSafe(const str& image, const str& itemImage);
    ~KSafe() override;

    // The safe's pictures on its floor and its pulsing highlight, placed for the venue.
    virtual void SetupHighlight();
    // The over cursor; while the upgrade shop drags an item, the plain cursor, and the move is taken.
    bool OnMouseMove(int x, int y) override;
    // A delivery; during the tutorial's "click_safe" step it reports "click_cabinet" first.
    std::shared_ptr<KCarryingItem> TakeItem() override;
};

} // namespace TS50
