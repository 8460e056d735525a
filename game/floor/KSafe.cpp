/*
 * Gives the safe a highlight that depends on the venue, its own cursor changes and a tutorial
 * report, leaving the item exchange to the grab base class. SetupHighlight calls CreateVisuals
 * itself, which can find the stage through a map linked earlier or the parent.
 */
#include "game/floor/KSafe.h"

#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KMap.h"
#include "game/floor/Lesson.h"
#include "game/framework/CursorKind.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameSprite.h"

namespace TS50 {

KSafe::KSafe(const str& image, const str& itemImage) : KMapObjectGrab(kTypeSafe, image, itemImage) {}

KSafe::~KSafe() = default;

void KSafe::SetupHighlight() {
    CreateVisuals(nullptr);
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const int venue = VenueOfLevel(stage ? stage->GetLevelNumber() : 0);
    // This has to precede the positioning below: it replaces the highlight sprite, and an offset
    // set on the old one would be lost.
    SetRequestHighlightImage(KMap::GetWalkImagePath(venue, "safehl"));
    TVec2 at(0, 0);
    if (venue == kVelvetParlour) {
        at = TVec2(-5, -3);
        SetTutorialClickable(true);
        SetTutorialStep(kSafeStep);
    } else if (venue == kFountainCourt || venue == kSapphireSalon) {
        at = TVec2(-3, -1);
    }
    if (const std::shared_ptr<KGameSprite>& highlight = GetRequestHighlightSprite())
        highlight->SetPosition(at);
}

bool KSafe::OnMouseMove(int x, int y) {
    if (!KMapObject::HitTest(x, y)) return false;
    gCursorKind = kCursorOver;
    // While something is dragged the move is taken here, so OnMouseOver is not reached.
    if (KShopDrag::GetDraggedItem() != KShopDrag::kNothing) {
        gCursorKind = kCursorNormal;
        return true;
    }
    if (KMapObject::HitTest(x, y)) OnMouseOver();
    return false;
}

std::shared_ptr<KCarryingItem> KSafe::TakeItem() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    // Reported before the take, so the report goes out even when the safe is disabled or already
    // taken and hands out nothing.
    if (tutorial && tutorial->IsActive() && tutorial->GetCurrentStepId() == str("click_safe"))
        tutorial->ReportAction("click_cabinet");
    return KMapObjectGrab::TakeItem();
}

} // namespace TS50
