#pragma once

// Small fonts with round metrics for rich-text tests, installed as the text graphic's font source.
//
// "T": ascent 12, descent 4 (so at size 20 one font unit is one pixel, four quarter pixels):
//      lowercase letters, "W", "<", ">", "\", "-" are 10 wide with ink from 0 to 10, the space 5,
//      the soft hyphen 6 (a bar from 11 to 9 above the baseline). "g" reaches 4 below it.
// "F" (also the fallback "fonts/default.mvec"): ascent 24, descent 8 (half a pixel per unit at
//      size 20): "x" and "e" with acute, 20 wide.
// "Empty": no glyphs at all.  "Flat": one glyph "a" without height (the font gives it a unit box).
#include "core/window/TTextGraphic.h"
#include "core/window/TVecFont.h"
#include "tests/core/window/MvecBuilder.h"

#include <map>
#include <memory>
#include <string>

namespace textfonts {

using testfont::BuildFont;
using testfont::TGlyphSpec;
using testfont::TPath;

inline TGlyphSpec Box(uint32_t code, float width, float top = -10, float bottom = 0, float advance = -1) {
    return {code,
            0,
            width,
            top,
            bottom,
            advance < 0 ? width : advance,
            TPath()
                .Move(0, top)
                .StyleA(1)
                .Line(width, top)
                .Line(width, bottom)
                .Line(0, bottom)
                .Line(0, top)
                .End()
                .bytes};
}

inline std::vector<uint8_t> FontT() {
    std::vector<TGlyphSpec> glyphs;
    glyphs.push_back({' ', 0, 0, 0, 0, 5, TPath().End().bytes});
    glyphs.push_back(Box('-', 10, -6, -4));
    glyphs.push_back(Box('<', 10));
    glyphs.push_back(Box('>', 10));
    glyphs.push_back(Box('W', 10, -12, 0));
    glyphs.push_back(Box('\\', 10));
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        glyphs.push_back(c == 'g' ? Box(c, 10, -8, 4) : Box(c, 10, -8, 0));
    glyphs.push_back(Box(173, 6, -11, -9));
    return BuildFont(glyphs);
}

inline std::vector<uint8_t> FontF() {
    return BuildFont({Box('W', 20, -24, 0), Box('x', 20, -16, 8), Box(233, 20, -22, 0)});
}

class TTestFonts {
public:
    TTestFonts() {
        Add("T", FontT());
        Add("F", FontF());
        Add(TS50::TTextGraphic::kFallbackFace, FontF());
        Add("Empty", BuildFont({}));
        Add("Flat", BuildFont({{'a', 0, 10, 0, 0, 10, TPath().End().bytes}}));
        TS50::TTextGraphic::SetFontSource([this](const TS50::str& face) { return Find(face.CStr()); });
    }
    ~TTestFonts() { TS50::TTextGraphic::SetFontSource(nullptr); }

    void Add(const std::string& face, std::vector<uint8_t> image) {
        m_fonts[face] = std::make_unique<TS50::TVecFont>(std::move(image));
    }
    TS50::TVecFont* Get(const std::string& face) { return m_fonts.at(face).get(); }
    // Null for a face it does not have.
    TS50::TVecFont* Find(const std::string& face) {
        auto found = m_fonts.find(face);
        return found == m_fonts.end() ? nullptr : found->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<TS50::TVecFont>> m_fonts;
};

} // namespace textfonts
