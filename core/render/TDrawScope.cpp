/*
 * Ends 2D drawing once, if it was begun and a renderer still exists.
 */
#include "core/render/TDrawScope.h"

#include "core/render/TRenderer.h"

namespace TS50 {

void TDrawScope::DrawScopeEnd() {
    if (!m_began2d) return;
    m_began2d = false;
    if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->End2d();
}

} // namespace TS50
