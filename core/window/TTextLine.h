#pragma once

#include "core/window/TTextRun.h"

#include <vector>

namespace TS50 {

// One laid-out line of runs.
struct TTextLine {
    int height = 0;        // pixels
    float outlineSize = 0; // the largest outline of its wide-tracked runs
    int baseline = 0;      // quarter pixels below the line top
    int x = 0;             // pixels: 0, half the box width or the box width minus 1
    float shift = 0;       // pixels added to x
    float correction = 0;  // the first glyph's lead-in (pixels), also counted in the run positions
    std::vector<TTextRun> runs;
};

} // namespace TS50
