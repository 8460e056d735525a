/*
 * Adds only a distinct type to catch; KExeptionGame keeps the message.
 */
#include "game/level/KExeptionLevel.h"

namespace TS50 {

KExeptionLevel::KExeptionLevel(const str& message) : KExeptionGame(message) {}

KExeptionLevel::~KExeptionLevel() = default;

} // namespace TS50
