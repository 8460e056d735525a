/*
 * Tracks the current markup style by moving a top index over fixed arrays, so a pop uncovers the
 * previous entry without copying anything.
 */
#include "core/window/TTextStyleState.h"

namespace TS50 {

void TTextStyleState::Reset(const TTextFontEntry& base) {
    m_fonts[0] = base;
    m_fontTop = 0;
    m_alignments[0] = -1;
    m_alignTop = 0;
    bold = italic = underline = false;
    linkId = str();
    linkHoverColor = base.color;
    outlineSize = 0;
    outlineColor = TVec4();
    wideTracking = 0;
}

void TTextStyleState::PushFont(const TTextFontEntry& entry) {
    // Slot 0 is the base font, so with 32 slots the 32nd push is dropped.
    if (m_fontTop + 1 >= kStackSize) return;
    m_fonts[++m_fontTop] = entry;
}

void TTextStyleState::PopFont() {
    if (m_fontTop > 0) --m_fontTop;
}

void TTextStyleState::PushAlignment(int alignment) {
    if (m_alignTop + 1 >= kStackSize) return;
    m_alignments[++m_alignTop] = alignment;
}

void TTextStyleState::PopAlignment() {
    if (m_alignTop > 0) --m_alignTop;
}

} // namespace TS50
