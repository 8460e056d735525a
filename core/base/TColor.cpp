#include "core/base/TColor.h"

#include <cmath>

namespace TS50 {

namespace {

uint32_t Byte(int v) {
    return static_cast<uint32_t>(v) & 0xFF;
}

// 255 * v truncated toward zero, kept inside int range so that out-of-range inputs cannot reach
// an undefined conversion (their byte is then meaningless, as it always was).
int ScaleComponent(float v) {
    const double scaled = static_cast<double>(v) * 255.0;
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
    return static_cast<int>(scaled);
}

double Channel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * 6 * (2.0 / 3 - t);
    return p;
}

} // namespace

TColor::TColor(int r, int g, int b, int a)
    : argb((Byte(a) << 24) | (Byte(r) << 16) | (Byte(g) << 8) | Byte(b)) {}

TColor::TColor(const TVec4& c)
    : TColor(ScaleComponent(c.x), ScaleComponent(c.y), ScaleComponent(c.z), ScaleComponent(c.w)) {}

TVec4 HslToRgb(float hue, float saturation, float lightness, float alpha) {
    const double h = hue, s = saturation, l = lightness;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return TVec4(static_cast<float>(Channel(p, q, h + 1.0 / 3)), static_cast<float>(Channel(p, q, h)),
                 static_cast<float>(Channel(p, q, h - 1.0 / 3)), alpha);
}

} // namespace TS50
