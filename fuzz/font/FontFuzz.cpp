// A vector font image: loading and checking it, every glyph's metrics, and rasterising glyphs at
// scales, angles and strokes taken from the input's own bytes.
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TVecFont.h"
#include "fuzz/support/FuzzCost.h"

#include <cmath>
#include <cstdint>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    TVecFont font(std::vector<uint8_t>(data, data + size));
    const int count = font.GetGlyphCount();
    // A font that fails its check must report no glyphs, since the loop below trusts the count
    // alone.
    if (count > 0 && !font.IsValid()) __builtin_trap();
    (void)font.FindGlyph('a');
    std::vector<uint8_t> pixels(40 * 40 * 4);
    // Points into pixels, which must keep its size while draw uses it; a row is 160 bytes.
    THvMiniVecDraw::TPixelTarget target{pixels.data(), 40 * 4, 40, 40};
    THvMiniVecDraw draw;
    for (int glyph = 0; glyph < count && glyph < 16; ++glyph) {
        (void)font.GetAdvance(glyph), (void)font.GetLeftExtent(glyph), (void)font.GetRightExtent(glyph);
        (void)font.GetTop(glyph), (void)font.GetBottom(glyph);
        if (!std::isfinite(font.GetFitFactor(glyph))) __builtin_trap();
        // The index wraps when there are more glyphs than bytes. These bytes also belong to the
        // font image, so changing one can alter both.
        const uint8_t knob = data[size_t(glyph) % size];
        // Each scale runs from 0.1 to 6.1; byte 86 gives 2.5 and 2.1.
        draw.SetScale(0.1f + float(knob % 16) * 0.4f, 0.1f + float(knob / 16) * 0.4f);
        const float angle = float(knob) * 0.05f;
        draw.SetRotation(std::cos(angle), std::sin(angle));
        draw.SetItalic(knob & 1);
        // Byte 9 has bits 2 and 4 clear but 8 set, giving widths 4 and 0.
        draw.SetStrokeWidths((knob & 6) == 0 ? float(knob % 5) : 0, (knob & 24) == 0 ? float(knob % 3) : 0);
        draw.SetWriteModes(knob & 32, knob & 64);
        // Origins run from -5 to 44 across and -5 to 39 down, so some lie outside the 40 by 40
        // target.
        draw.BeginDraw(float(knob % 50) - 5, float(knob % 45) - 5, &target);
        draw.DrawPath(font.GetPath(glyph), float(knob % 7), float(knob % 3));
    }
    draw.Flush();
    return 0;
}
