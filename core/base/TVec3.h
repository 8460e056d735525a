/*
 * Provides 3D float arithmetic, the binary operators working on a by-value copy through the
 * compound ones. Products and lengths are defined out of line.
 */
#pragma once

#include "core/base/TVec2.h"

namespace TS50 {

// Declaring the name is enough for a reference parameter; the constructor's definition needs the
// full type.
struct TVec4;

// A 3D point or direction.
struct TVec3 {
    float x = 0, y = 0, z = 0;

    TVec3() = default;
    TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    TVec3(const TVec2& v, float z_) : x(v.x), y(v.y), z(z_) {}
    // Drops w without dividing by it. Being explicit, it cannot lose a component through a silent
    // conversion.
    explicit TVec3(const TVec4& v); // the first three components

    TVec3& operator+=(const TVec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    TVec3& operator-=(const TVec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    TVec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    TVec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    TVec3 operator-() const { return TVec3(-x, -y, -z); }
    // Exact comparison, so results that differ by rounding are unequal.
    bool operator==(const TVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const TVec3& o) const { return !(*this == o); }

    float LengthSq() const;
    float Length() const;
    // Divides by the length unless it is 0; a zero vector stays zero.
    void Normalize();
};

inline TVec3 operator+(TVec3 a, const TVec3& b) {
    return a += b;
}
inline TVec3 operator-(TVec3 a, const TVec3& b) {
    return a -= b;
}
inline TVec3 operator*(TVec3 a, float s) {
    return a *= s;
}
inline TVec3 operator*(float s, TVec3 a) {
    return a *= s;
}
inline TVec3 operator/(TVec3 a, float s) {
    return a /= s;
}

float Dot(const TVec3& a, const TVec3& b);
// Order matters: swapping a and b negates the result.
TVec3 Cross(const TVec3& a, const TVec3& b);

} // namespace TS50
