/*
 * Supplies the neutral answers for the optional parts of a level screen: null pointers, an empty
 * group, and scoring and disaster calls that do nothing. A level screen overrides what it has, so
 * callers must test each returned pointer before using it.
 */
#include "game/floor/KFloorStage.h"

#include "game/floor/KFloorPlayer.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"

namespace TS50 {

KFloorStage::~KFloorStage() = default;

std::shared_ptr<KMap> KFloorStage::GetFloor() const {
    return nullptr;
}

std::shared_ptr<KFloorTutorial> KFloorStage::GetFloorTutorial() const {
    return nullptr;
}

std::shared_ptr<KFloorPlayer> KFloorStage::GetFloorPlayer() const {
    return nullptr;
}

std::shared_ptr<KMapObject> KFloorStage::GetDraggedCustomer() const {
    return nullptr;
}

// An empty vector rather than null, so looping over the group needs no check.
std::vector<std::shared_ptr<KMapObject>> KFloorStage::GetGroupAtCabinet(int) const {
    return {};
}

void KFloorStage::AddActionScore(int, int, const str&, bool, int, const TVec2&) {}

void KFloorStage::BreakScoreChain() {}

void KFloorStage::ShowMedalPopup(int, int) {}

void KFloorStage::LeaveDisaster() {}

std::shared_ptr<KMapObject> KFloorStage::GetAttackedCabinet() const {
    return nullptr;
}

void KFloorStage::OnDisasterMessage(const str&) {}

} // namespace TS50
