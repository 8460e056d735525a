#pragma once

#include "core/base/TVec4.h"
#include "core/base/str.h"

namespace TS50 {

class TVecFont;

// One stretch of laid-out characters in one style. Horizontal positions are pixels from the
// line's start; the run's scale turns font units into quarter pixels.
struct TTextRun {
    TVecFont* font = nullptr;    // the font drawn with
    TVecFont* ownFont = nullptr; // the face's own font when `font` is the fallback, else null
    float scale = 0;
    int size = 0;   // pixels; 0 for a run without characters
    int ascent = 0; // quarter pixels
    TVec4 color;
    TVec4 linkHoverColor;
    TVec4 outlineColor;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool cursor = false;
    int first = 0; // character indices, inclusive; last < first for a run without characters
    int last = -1;
    int startX = 0;
    int endX = 0;
    str linkId;
    float outlineSize = 0;
    int wideTracking = 0;
    int tabPosition = 0; // quarter pixels, 0 = none
    int savedFontTop = 0;
};

} // namespace TS50
