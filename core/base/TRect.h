#pragma once

#include <cstdint>

namespace TS50 {

// An integer rectangle of window and screen areas.
struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    TRect() = default;
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    bool operator==(const TRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }

    // (min left, min top, max right, max bottom).
    static TRect Union(const TRect& a, const TRect& b);
    // (max left, max top, min right, min bottom); not checked for emptiness, so disjoint
    // rectangles give one whose right is left of its left or whose bottom is above its top.
    static TRect Intersect(const TRect& a, const TRect& b);
    // The largest rectangle of width x height's shape that fits an area of that size, centred in it:
    // where a picture of that size lands when it is scaled to fill the area without being stretched.
    static TRect FitCentred(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight);
};

} // namespace TS50
