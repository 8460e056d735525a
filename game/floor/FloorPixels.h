#pragma once

#include "core/base/TVec2.h"

#include <cmath>
#include <limits>

namespace TS50 {

// A floor position in whole pixels, truncated towards zero. Places come from map files and level
// globals as any int, and a float that far out has no int of its own: such values stop at the
// ends of the int range (NaN reads 0).
inline int TruncPixel(float value) {
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(static_cast<double>(value));
    if (whole <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (whole >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(whole);
}

// A sum of pixel values worked out in 64 bits, stopped at the ends of the int range.
inline int ClampPixel(long long value) {
    if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Whether a place is exactly (x, y): the floor's rules keyed by an object's place compare the place
// the map file gives, as it is.
inline bool At(const TVec2& p, float x, float y) {
    return p.x == x && p.y == y;
}

} // namespace TS50
