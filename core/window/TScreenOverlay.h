#pragma once

#include "core/render/TDrawState.h"

namespace TS50 {

// Something the root screen draws over its background (held by the window manager).
class TScreenOverlay {
public:
    virtual ~TScreenOverlay() = default;
    virtual void Draw(const TDrawState& placement) = 0;
};

} // namespace TS50
