#pragma once

#include "core/base/TVec4.h"
#include "core/base/str.h"

#include <array>

namespace TS50 {

// One entry of the markup's font stack.
struct TTextFontEntry {
    str face;
    int size = 0;
    TVec4 color;
};

// The markup state while text is laid out: font and alignment stacks, bold, italic, underline,
// the open link and the outline. Both stacks have fixed room; pushes beyond it are ignored and
// pops never remove the first entry.
class TTextStyleState {
public:
    static constexpr int kStackSize = 32;

    // Only the base font on the font stack, the box's own alignment, everything else off.
    void Reset(const TTextFontEntry& base);

    const TTextFontEntry& GetFont() const { return m_fonts[m_fontTop]; }
    int GetFontTop() const { return m_fontTop; }
    void PushFont(const TTextFontEntry& entry);
    void PopFont();

    // -1 is the box's own alignment, 0 left, 1 centre, 2 right.
    int GetAlignment() const { return m_alignments[m_alignTop]; }
    void PushAlignment(int alignment);
    void PopAlignment();

    bool bold = false;
    bool italic = false;
    bool underline = false;
    str linkId;
    TVec4 linkHoverColor;
    float outlineSize = 0;
    TVec4 outlineColor;
    int wideTracking = 0;

private:
    std::array<TTextFontEntry, kStackSize> m_fonts;
    int m_fontTop = 0;
    std::array<int, kStackSize> m_alignments{};
    int m_alignTop = 0;
};

} // namespace TS50
