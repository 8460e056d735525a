#include "game/floor/KFloorStage.h"

namespace TS50 {

KFloorStage::~KFloorStage() = default;

} // namespace TS50
