/*
 * Implements the 3D products and length functions; Length and Normalize both build on Dot through
 * LengthSq.
 */
#include "core/base/TVec3.h"

#include <cmath>

#include "core/base/TVec4.h"

namespace TS50 {

TVec3::TVec3(const TVec4& v) : x(v.x), y(v.y), z(v.z) {}

// Products are formed in double precision and stored as floats.
float Dot(const TVec3& a, const TVec3& b) {
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                              static_cast<double>(a.z) * b.z);
}

// The result is perpendicular to both inputs: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). Parallel
// inputs or a zero vector give zero, which Normalize then leaves alone.
TVec3 Cross(const TVec3& a, const TVec3& b) {
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    return TVec3(static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
                 static_cast<float>(ax * by - ay * bx));
}

float TVec3::LengthSq() const {
    return Dot(*this, *this);
}

float TVec3::Length() const {
    return std::sqrt(LengthSq());
}

void TVec3::Normalize() {
    const float length = Length();
    if (length != 0) *this /= length;
}

} // namespace TS50
