#pragma once

#include "core/base/TVec3.h"

namespace TS50 {

class TColor;

// A 4D vector; also a float colour (r, g, b, a in 0..1) as x, y, z, w.
struct TVec4 {
    float x = 0, y = 0, z = 0, w = 0;

    TVec4() = default;
    TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    TVec4(const TVec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    TVec4& operator+=(const TVec4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    TVec4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    TVec4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    TVec4 operator-() const { return TVec4(-x, -y, -z, -w); }
    // Exact comparison of all four components (also the float colour comparison).
    bool operator==(const TVec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const TVec4& o) const { return !(*this == o); }

    float LengthSq() const;
    float Length() const;
    // Divides by the length unless it is 0; a zero vector stays zero.
    void Normalize();

    // Float colour from a packed colour: each byte / 255.
    void SetFromColor(TColor color);
    // Float colour from four components 0-255.
    void SetFromColor(int r, int g, int b, int a);
};

inline TVec4 operator+(TVec4 a, const TVec4& b) {
    return a += b;
}
inline TVec4 operator*(TVec4 a, float s) {
    return a *= s;
}
inline TVec4 operator*(float s, TVec4 a) {
    return a *= s;
}
inline TVec4 operator/(TVec4 a, float s) {
    return a /= s;
}

float Dot(const TVec4& a, const TVec4& b);
// The 4D vector orthogonal to a, b and c.
TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& c);

} // namespace TS50
