#pragma once

#include "core/base/TMat3.h"
#include "core/base/TRect.h"
#include "core/base/str.h"
#include "core/sprite/TAnimationAnchor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace TS50 {

// One frame of an animated texture: a rectangle of the sheet, its registration point, named anchors,
// an optional transform and an opacity.
struct TAnimationFrame {
    // The value of transform[0] (a) that marks a frame without a transform.
    static constexpr float kNoTransform = -10000000.0f;

    str name;
    int x = 0, y = 0, w = 0, h = 0; // the rectangle in the sheet: left, top, width, height
    int regX = 0, regY = 0;         // registration point inside the frame
    std::vector<TAnimationAnchor> anchors;
    float transform[6] = {kNoTransform, 0, 0, 0, 0, 0}; // a, b, c, d, tx, ty
    float alpha = 1.0f;

    bool HasTransform() const { return transform[0] != kNoTransform; }
    // (x, y, x + w, y + h), the sums held inside the integer range (file values may be anything).
    TRect GetRect() const {
        auto sum = [](int a, int b) {
            return static_cast<int>(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
        };
        return TRect(x, y, sum(x, w), sum(y, h));
    }
    // The rows (a, b, 0), (c, d, 0), (tx, ty, 1).
    TMat3 GetMatrix() const {
        return TMat3(transform[0], transform[1], 0, transform[2], transform[3], 0, transform[4], transform[5],
                     1);
    }
};

} // namespace TS50
