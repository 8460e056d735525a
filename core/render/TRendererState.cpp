/*
 * Builds and destroys the renderer's state where the types owned by its smart pointers are
 * complete, as the header only declares them.
 */
#include "core/render/TRendererState.h"

#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TOverlayText.h"
#include "core/render/TTexture.h"

namespace TS50 {

TRendererState::TRendererState() = default;

TRendererState::~TRendererState() {
    // This is the reverse of the order in which the four are declared.
    overlayText.reset();
    drawCache.reset();
    currentEffect.reset();
    effect2d.reset();
}

} // namespace TS50
