#pragma once

#include "core/base/TVec2.h"

namespace TS50 {

// Where a picture is drawn between two fixed steps: `t` (0 to 1) of the way from its world
// position at the last step to its world position now. A move of more than 30 pixels on either
// axis within one step is a jump, shown at once rather than slid.
TVec2 InterpolateStepPosition(const TVec2& previous, const TVec2& current, float t);

} // namespace TS50
