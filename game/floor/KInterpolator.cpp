/*
 * Speeds up until t = 0.5, then mirrors that curve back from b; t = 0.25 gives a + (b - a) / 8.
 */
#include "game/floor/KInterpolator.h"

namespace TS50 {

TVec2 EaseInOut(const TVec2& a, const TVec2& b, float t) {
    const TVec2 d = (b - a) * 2.0f;
    if (t <= 0.5f) return a + d * (t * t);
    const float rest = 1.0f - t;
    return b - d * (rest * rest);
}

} // namespace TS50
