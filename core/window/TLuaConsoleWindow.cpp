/*
 * Lays the console's output text over a half-transparent black panel. The text graphic is created
 * once, at the size passed to the constructor, and that same size spans the panel on each draw.
 */
#include "core/window/TLuaConsoleWindow.h"

#include "core/render/TDrawScope.h"
#include "core/render/TDrawState.h"
#include "core/render/TRenderer.h"
#include "core/window/TTextGraphic.h"

namespace TS50 {

TLuaConsoleWindow::TLuaConsoleWindow(uint32_t width, uint32_t height)
    : m_output(CreateTextGraphic("Lua Console", static_cast<int>(width), static_cast<int>(height), 0, "", 18,
                                 TVec4(1, 1, 1, 1))),
      m_width(width), m_height(height) {}

TLuaConsoleWindow::~TLuaConsoleWindow() = default;

void TLuaConsoleWindow::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    // Begin2d runs just when the renderer is not in 2D yet, so a caller's 2D pass is not entered
    // twice.
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    const TVec2 corners[4] = {TVec2(0, 0), TVec2(w, 0), TVec2(w, h), TVec2(0, h)};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    TDrawState state;
    state.color = TVec4(0, 0, 0, 1);
    state.alpha = 0.5f;
    // Drawn ahead of the text, which would otherwise end up behind the panel.
    renderer->DrawQuad(nullptr, corners, uv, state);
    if (m_output) m_output->Draw(TVec2(0, 0), h, 1.0f, 1.0f, nullptr);
}

} // namespace TS50
