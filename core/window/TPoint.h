#pragma once

#include <cstdint>

namespace TS50 {

// An integer point in window or screen coordinates.
struct TPoint {
    int32_t x = 0, y = 0;

    TPoint() = default;
    TPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
};

} // namespace TS50
