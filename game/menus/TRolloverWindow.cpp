/*
 * Shows another window of the same modal window while the mouse is over this one, and can set its
 * text. The first mouse move starts the hover, and a move outside, OnMouseLeave or destruction
 * ends it; m_hovering keeps the start and end paired. The handlers return false throughout.
 */
#include "game/menus/TRolloverWindow.h"

#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

namespace TS50 {

TRolloverWindow::TRolloverWindow() = default;

TRolloverWindow::~TRolloverWindow() {
    // A window destroyed while hovered would otherwise leave its target on screen.
    if (!m_hovering) return;
    TrackMouse(false);
    ShowTarget(false);
}

TWindow* TRolloverWindow::Create() {
    return new TRolloverWindow();
}

TClassId TRolloverWindow::ClassId() {
    return ClassIdOf(&TRolloverWindow::Create);
}

const char* TRolloverWindow::GetTypeName() const {
    return "TRolloverWindow";
}

bool TRolloverWindow::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TRolloverWindow::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TRolloverWindow::PostChildrenInit(const TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    m_activate = style.GetString("activate", str());
    m_text = style.GetString("text", str());
}

bool TRolloverWindow::OnMouseMove(const TPoint& point) {
    if (!m_hovering) {
        m_hovering = true;
        TrackMouse(true);
        ShowTarget(true);
        return false;
    }
    const TRect client = GetClientRect();
    // While the mouse is tracked, a move may lie outside the client area, and that ends the hover
    // just as OnMouseLeave does.
    const bool inside =
        point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
    if (inside) return false;
    TrackMouse(false);
    m_hovering = false;
    ShowTarget(false);
    return false;
}

bool TRolloverWindow::OnMouseLeave() {
    if (m_hovering) {
        TrackMouse(false);
        ShowTarget(false);
        m_hovering = false;
    }
    return false;
}

void TRolloverWindow::ShowTarget(bool show) {
    TModalWindow* modal = GetModalWindow();
    // The target is looked up by name on each call, so no pointer to it is kept between calls.
    TWindow* target = !m_activate.IsEmpty() && modal ? modal->FindChildWindow(m_activate, -1) : nullptr;
    if (target) {
        target->SetShown(show);
        // The text is set only on showing; hiding leaves it in place.
        if (show && !m_text.IsEmpty())
            if (auto* text = CheckedCast<TText>(target)) text->SetText(m_text);
    }
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

} // namespace TS50
