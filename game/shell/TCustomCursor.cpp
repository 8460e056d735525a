/*
 * Draws a sprite at the mouse position on a window as large as the screen. Mouse moves store the
 * position and clear m_outside, leaving sets it again, and Draw depends on both that flag and the
 * sprite. As the flag starts out true, nothing shows before the first move.
 */
#include "game/shell/TCustomCursor.h"

#include "core/base/TVec3.h"
#include "core/render/TDrawScope.h"
#include "core/render/TDrawState.h"
#include "core/render/TRenderer.h"
#include "core/sprite/TSprite.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"

namespace TS50 {

TCustomCursor::TCustomCursor() = default;

TCustomCursor::~TCustomCursor() {
    m_sprite.reset();
}

bool TCustomCursor::OnActivate() {
    if (TWindowManager* manager = TWindowManager::PeekInstance())
        if (TWindow* screen = manager->GetScreenWindow()) SetSize(screen->GetWidth(), screen->GetHeight());
    return true;
}

void TCustomCursor::Draw() {
    if (m_outside || !m_sprite) return;
    // The third column holds the 2D translation, so the sprite itself carries the position and the
    // state passed to its Draw adds no offset.
    m_sprite->GetDrawState().transform[2] = TVec3(m_position.x, m_position.y, 1.0f);
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    // Ends 2D on every way out, an error in the sprite's drawing included.
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    m_sprite->Draw(TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0), -1);
}

bool TCustomCursor::OnMouseMove(const TPoint& point) {
    // Asked for on each move, because another modal window may have come to the top since the last
    // one.
    if (TWindowManager* manager = TWindowManager::PeekInstance())
        if (TModalWindow* top = manager->GetTopModal()) top->AddMouseTracking(this);
    m_position = TVec2(static_cast<float>(point.x), static_cast<float>(point.y));
    m_outside = false;
    // The move goes on to the windows below.
    return false;
}

bool TCustomCursor::OnMouseLeave() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) return false;
    if (TModalWindow* top = manager->GetTopModal()) top->RemoveMouseTracking(this);
    m_outside = true;
    // Needed so that the image drawn last disappears from the screen.
    manager->InvalidateScreen();
    return false;
}

void TCustomCursor::SetSprite(const TVec2& hotSpot, const std::shared_ptr<TSprite>& sprite) {
    if (sprite) {
        // This changes the shared sprite itself, so other holders of it see the new origin too,
        // and its earlier flags are replaced.
        sprite->GetDrawState().origin = hotSpot;
        sprite->GetDrawState().flags = TDrawState::kOriginAtPivot;
    }
    m_sprite = sprite;
}

} // namespace TS50
