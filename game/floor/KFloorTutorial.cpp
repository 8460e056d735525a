/*
 * Anchors the virtual destructor; every other tutorial operation is pure virtual.
 */
#include "game/floor/KFloorTutorial.h"

namespace TS50 {

KFloorTutorial::~KFloorTutorial() = default;

} // namespace TS50
