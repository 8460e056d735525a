#pragma once

#include "core/base/str.h"

namespace TS50 {

// A named point of a frame, in pixels from the frame's top-left corner.
struct TAnimationAnchor {
    str name;
    int x = 0;
    int y = 0;
};

} // namespace TS50
