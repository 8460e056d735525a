#pragma once

#include "core/base/TMat4.h"

namespace TS50 {

// A rotation quaternion; w is the scalar part (same layout as TVec4).
struct TQuat {
    float x = 0, y = 0, z = 0, w = 0;

    TQuat() = default;
    TQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    TQuat& operator+=(const TQuat& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }

    // The rotation held in the upper 3x3 of m; a scaled or skewed basis is re-orthonormalised
    // first when its determinant is not within 0.01 of 1.
    static TQuat FromMatrix(const TMat4& m);
    // The rotation matrix of a unit quaternion (row-vector convention).
    TMat4 ToMatrix() const;
};

inline TQuat operator*(float s, const TQuat& q) {
    return TQuat(s * q.x, s * q.y, s * q.z, s * q.w);
}

// Spherical interpolation along the shorter arc; nearly parallel inputs blend linearly and
// renormalise.
TQuat Slerp(const TQuat& a, const TQuat& b, float t);

} // namespace TS50
