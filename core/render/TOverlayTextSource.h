#pragma once

#include "core/render/TOverlayText.h"

#include <memory>

namespace TS50 {

// Makes the debug overlay's text (the rich-text layer implements it: TTextOverlay). Without one
// the overlay draws its backdrop only.
class TOverlayTextSource {
public:
    virtual ~TOverlayTextSource() = default;

    virtual std::unique_ptr<TOverlayText> CreateOverlayText() = 0;
};

} // namespace TS50
