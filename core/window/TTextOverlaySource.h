#pragma once

#include "core/render/TOverlayTextSource.h"

namespace TS50 {

// Makes the renderer's debug-overlay text as rich text (TTextOverlay).
class TTextOverlaySource : public TOverlayTextSource {
public:
    std::unique_ptr<TOverlayText> CreateOverlayText() override;
};

} // namespace TS50
