/*
 * Anchors the interface's virtual destructor here; every other operation is pure virtual.
 */
#include "game/floor/KFloorCustomer.h"

namespace TS50 {

KFloorCustomer::~KFloorCustomer() = default;

} // namespace TS50
