/*
 * Forwards overlay calls to one rich-text graphic made at construction with empty text; passing a
 * null target to its Draw sends the output to the screen.
 */
#include "core/window/TTextOverlay.h"

#include "core/render/TRenderer.h"
#include "core/window/TTextGraphic.h"

namespace TS50 {

TTextOverlay::TTextOverlay()
    : m_graphic(CreateTextGraphic(str(), 512, 512, 0, TTextGraphic::kDefaultFace, 16, TVec4(1, 0, 0, 1))) {}

TTextOverlay::~TTextOverlay() = default;

void TTextOverlay::SetText(const str& markup) {
    m_graphic->SetText(markup);
}

void TTextOverlay::Draw(float x, float y, float clipHeight, float scale, float alpha) {
    m_graphic->Draw(TVec2(x, y), clipHeight, scale, alpha, nullptr);
}

} // namespace TS50
