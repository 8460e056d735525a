#pragma once

#include "core/window/TPoint.h"

namespace TS50 {

class TWindow;

// Answers TWindow's default OnHover (installed in the window manager).
class TWindowEventHook {
public:
    virtual ~TWindowEventHook() = default;
    virtual bool OnHover(TWindow* window, const TPoint& point) = 0;
};

} // namespace TS50
