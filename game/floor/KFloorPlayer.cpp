/*
 * Gives the optional player operations inert defaults, so an implementer overrides only those it
 * supports.
 */
#include "game/floor/KFloorPlayer.h"

namespace TS50 {

KFloorPlayer::~KFloorPlayer() = default;

void KFloorPlayer::ReserveRequest(int, int) {}

void KFloorPlayer::ReleaseReservation(int, int) {}

void KFloorPlayer::DropKeys() {}

bool KFloorPlayer::PutInHand(const std::shared_ptr<KCarryingItem>&) {
    return false;
}

} // namespace TS50
