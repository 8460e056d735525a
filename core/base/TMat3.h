#pragma once

#include "core/base/TVec3.h"

namespace TS50 {

// A 2D affine transform in the row-vector convention: rows 0 and 1 hold the linear part (x, y
// used), row 2 the translation (x, y) and 1. a * b applies a first, then b.
struct TMat3 {
    TVec3 r[3] = {TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(0, 0, 1)};

    TMat3() = default;
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : r{TVec3(m00, m01, m02), TVec3(m10, m11, m12), TVec3(m20, m21, m22)} {}
    TMat3(const TVec3& r0, const TVec3& r1, const TVec3& r2) : r{r0, r1, r2} {}

    TVec3& operator[](int row) { return r[row]; }
    const TVec3& operator[](int row) const { return r[row]; }

    void SetIdentity() { *this = TMat3(); }
    TMat3& operator*=(const TMat3& o);

    // The linear part L becomes L * R(angle) (radians; (x, y) turns towards +y); the
    // translation row stays, so rotation acts about the local origin.
    void Rotate(float angle);
    // The linear part L becomes L * diag(sx, sy); the translation row stays.
    void Scale(float sx, float sy);
    void Scale(float s) { Scale(s, s); }
};

TMat3 operator*(const TMat3& a, const TMat3& b);
// (x * m00 + y * m10 + m20, x * m01 + y * m11 + m21).
TVec2 TransformPoint(const TVec2& p, const TMat3& m);

} // namespace TS50
