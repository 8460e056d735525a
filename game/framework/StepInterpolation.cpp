/*
 * Blends two positions linearly, unless either axis moved more than 30; a move of exactly 30 still
 * blends.
 */
#include "game/framework/StepInterpolation.h"

#include <cmath>

namespace TS50 {

namespace {
constexpr float kJumpDistance = 30.0f;
} // namespace

TVec2 InterpolateStepPosition(const TVec2& previous, const TVec2& current, float t) {
    if (std::fabs(previous.x - current.x) > kJumpDistance ||
        std::fabs(previous.y - current.y) > kJumpDistance)
        return current;
    return previous * (1.0f - t) + current * t;
}

} // namespace TS50
