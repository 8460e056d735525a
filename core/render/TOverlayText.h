#pragma once

#include "core/base/str.h"

namespace TS50 {

// The text the debug overlay draws: rich-text markup laid out in a 512 x 512 box in the default
// face at size 16, red. The rich-text layer supplies the implementation (TOverlayTextSource).
class TOverlayText {
public:
    virtual ~TOverlayText() = default;
    virtual void SetText(const str& markup) = 0;
    // Draws at (x, y) on the current target.
    virtual void Draw(float x, float y, float clipHeight, float scale, float alpha) = 0;
};

} // namespace TS50
