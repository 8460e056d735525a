/*
 * Provides 2D float arithmetic, with the binary operators built on the compound ones so each
 * formula exists once.
 */
#pragma once

namespace TS50 {

// A 2D point or size.
struct TVec2 {
    float x = 0, y = 0;

    TVec2() = default;
    TVec2(float x_, float y_) : x(x_), y(y_) {}

    TVec2& operator+=(const TVec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    TVec2& operator-=(const TVec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // s is passed by value, so v *= v.x scales both components by the old x.
    TVec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Zero is not checked here; Normalize tests the length before it divides.
    TVec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    TVec2 operator-() const { return TVec2(-x, -y); }
    // Exact comparison without tolerance; a NaN component makes a vector unequal even to itself.
    bool operator==(const TVec2& o) const { return x == o.x && y == o.y; }

    float LengthSq() const;
    float Length() const;
    // Divides by the length unless it is 0; a zero vector stays zero.
    void Normalize();
};

// a is a by-value copy, so the caller's operand stays unchanged.
inline TVec2 operator+(TVec2 a, const TVec2& b) {
    return a += b;
}
inline TVec2 operator-(TVec2 a, const TVec2& b) {
    return a -= b;
}
inline TVec2 operator*(TVec2 a, float s) {
    return a *= s;
}
inline TVec2 operator*(float s, TVec2 a) {
    return a *= s;
}
inline TVec2 operator/(TVec2 a, float s) {
    return a /= s;
}

float Dot(const TVec2& a, const TVec2& b);

} // namespace TS50
