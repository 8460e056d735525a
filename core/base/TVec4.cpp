#include "core/base/TVec4.h"

#include <cmath>

#include "core/base/TColor.h"

namespace TS50 {

// Products are formed in double precision and stored as floats.
float Dot(const TVec4& a, const TVec4& b) {
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                              static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w);
}

namespace {
// Determinant of the 3x3 matrix whose columns are p, q, r.
double Det3(double p0, double p1, double p2, double q0, double q1, double q2, double r0, double r1,
            double r2) {
    return p0 * (q1 * r2 - q2 * r1) - q0 * (p1 * r2 - p2 * r1) + r0 * (p1 * q2 - p2 * q1);
}
} // namespace

TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& c) {
    // D(p, q, r): determinant of the columns p, q, r of the 3x4 matrix with rows a, b, c.
    auto d = [&](int p, int q, int r) { return Det3(a[p], b[p], c[p], a[q], b[q], c[q], a[r], b[r], c[r]); };
    return TVec4(static_cast<float>(d(1, 2, 3)), static_cast<float>(-d(0, 2, 3)),
                 static_cast<float>(d(0, 1, 3)), static_cast<float>(-d(0, 1, 2)));
}

float TVec4::LengthSq() const {
    return Dot(*this, *this);
}

float TVec4::Length() const {
    return std::sqrt(LengthSq());
}

void TVec4::Normalize() {
    const float length = Length();
    if (length != 0) *this /= length;
}

void TVec4::SetFromColor(TColor color) {
    SetFromColor(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
}

void TVec4::SetFromColor(int r, int g, int b, int a) {
    x = static_cast<float>(r) / 255.0f;
    y = static_cast<float>(g) / 255.0f;
    z = static_cast<float>(b) / 255.0f;
    w = static_cast<float>(a) / 255.0f;
}

} // namespace TS50
