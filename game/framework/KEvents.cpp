#include "game/framework/KEvents.h"

namespace TS50 {

KEvents::~KEvents() = default;

} // namespace TS50
