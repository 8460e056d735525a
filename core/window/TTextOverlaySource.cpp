/*
 * Returns a new overlay on each call, owned by the caller.
 */
#include "core/window/TTextOverlaySource.h"

#include "core/window/TTextOverlay.h"

namespace TS50 {

std::unique_ptr<TOverlayText> TTextOverlaySource::CreateOverlayText() {
    return std::make_unique<TTextOverlay>();
}

} // namespace TS50
