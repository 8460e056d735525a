#include "game/floor/KFloorPlayer.h"

namespace TS50 {

KFloorPlayer::~KFloorPlayer() = default;

} // namespace TS50
