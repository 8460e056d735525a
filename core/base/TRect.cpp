/*
 * Combines integer rectangles edge by edge and fits a picture's shape into an area.
 */
#include "core/base/TRect.h"

#include <algorithm>

namespace TS50 {

// Empty rectangles are not skipped: a default one still pulls the point (0, 0) into the result.
TRect TRect::Union(const TRect& a, const TRect& b) {
    return TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

TRect TRect::Intersect(const TRect& a, const TRect& b) {
    return TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}

TRect TRect::FitCentred(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight) {
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return TRect();
    // The side that limits the scale fills the area exactly; the other is rounded.
    int64_t fittedWidth = areaWidth, fittedHeight = areaHeight;
    // Cross-multiplying in 64 bits compares the two scales without overflow or division. 1920x1080
    // in 1024x768: 1105920 <= 1474560, so the width limits, the height becomes 576 and the result
    // is (0, 96, 1024, 672).
    if (int64_t(areaWidth) * height <= int64_t(areaHeight) * width)
        fittedHeight = (int64_t(areaWidth) * height * 2 + width) / (int64_t(width) * 2);
    else
        fittedWidth = (int64_t(areaHeight) * width * 2 + height) / (int64_t(height) * 2);
    // An odd leftover pixel goes to the right or bottom.
    const auto left = static_cast<int32_t>((areaWidth - fittedWidth) / 2);
    const auto top = static_cast<int32_t>((areaHeight - fittedHeight) / 2);
    return TRect(left, top, left + static_cast<int32_t>(fittedWidth),
                 top + static_cast<int32_t>(fittedHeight));
}

} // namespace TS50
