/*
 * Paints the root screen's background and then the window manager's overlay, if there is one. The
 * two steps are independent, so the overlay appears even when the background is not filled.
 */
#include "core/window/TScreen.h"

#include "core/render/TRenderer.h"
#include "core/render/TRendererState.h"
#include "core/window/TScreenOverlay.h"
#include "core/window/TWindowManager.h"

namespace TS50 {

TScreen::TScreen() {
    SetName("_screen_");
    SetConstructionFlags(kOpaqueCover | kInternalPart);
}

TClassId TScreen::ClassId() {
    return ClassIdOf(&TScreen::ClassId);
}

const char* TScreen::GetTypeName() const {
    return "TScreen";
}

bool TScreen::IsA(TClassId id) const {
    return id == ClassId() || TModalWindow::IsA(id);
}

bool TScreen::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TScreen::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!renderer) return;
    const bool onTop = manager && manager->GetTopModal() == this;
    // m_noFill overrides both other conditions. Without it, the background is filled on request or
    // whenever this screen is the top modal window.
    if (!m_noFill && (m_fill || onTop)) {
        const TVec4 colour(m_background.GetRed() / 255.0f, m_background.GetGreen() / 255.0f,
                           m_background.GetBlue() / 255.0f, m_background.GetAlpha() / 255.0f);
        const TRendererState& state = renderer->GetState();
        renderer->FillRect(TRect(0, 0, state.screenWidth, state.screenHeight), colour);
    }
    if (manager && manager->GetScreenOverlay()) {
        // Remembers whether this call entered 2D mode, so that End2d does not close a pass the
        // caller opened.
        const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
        manager->GetScreenOverlay()->Draw(TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0));
        if (entered) renderer->End2d();
    }
}

} // namespace TS50
