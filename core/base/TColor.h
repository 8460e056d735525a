#pragma once

#include <cstdint>

#include "core/base/TVec4.h"

namespace TS50 {

// A packed 32-bit colour: alpha in bits 24-31, then red, green, blue (in memory: B, G, R, A).
class TColor {
public:
    uint32_t argb = 0;

    TColor() = default; // transparent black
    TColor(uint32_t packed) : argb(packed) {}
    // Packs the low 8 bits of each component.
    TColor(int r, int g, int b, int a);
    // Each component times 255, truncated toward zero; components belong in 0..1.
    TColor(const TVec4& color);

    int GetAlpha() const { return static_cast<int>(argb >> 24); }
    int GetRed() const { return static_cast<int>((argb >> 16) & 0xFF); }
    int GetGreen() const { return static_cast<int>((argb >> 8) & 0xFF); }
    int GetBlue() const { return static_cast<int>(argb & 0xFF); }
    void SetAlpha(int a) { argb = (argb & 0x00FFFFFFu) | (static_cast<uint32_t>(a & 0xFF) << 24); }

    bool operator==(const TColor& o) const { return argb == o.argb; }
};

// The float colour (r, g, b, alpha) of a hue, saturation and lightness, all 0..1 (hue as a
// fraction of a turn).
TVec4 HslToRgb(float hue, float saturation, float lightness, float alpha);

} // namespace TS50
