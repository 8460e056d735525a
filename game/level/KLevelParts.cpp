/*
 * Holds one set of makers; Reset empties it in place, so references from Get stay valid.
 */
#include "game/level/KLevelParts.h"

namespace TS50 {

namespace {
KLevelParts gParts;
} // namespace

KLevelParts& KLevelParts::Get() {
    return gParts;
}

void KLevelParts::Reset() {
    gParts = KLevelParts();
}

} // namespace TS50
