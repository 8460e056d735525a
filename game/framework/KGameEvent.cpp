/*
 * Defines the event base's virtual destructor outside the header.
 */
#include "game/framework/KGameEvent.h"

namespace TS50 {

KGameEvent::~KGameEvent() = default;

} // namespace TS50
