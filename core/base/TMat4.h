#pragma once

#include "core/base/TVec4.h"

namespace TS50 {

// A 4x4 matrix in the row-vector convention: element [row][column], translation in row 3;
// a * b applies a first, then b.
struct TMat4 {
    TVec4 r[4] = {TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)};

    TMat4() = default;
    TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
          float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : r{TVec4(m00, m01, m02, m03), TVec4(m10, m11, m12, m13), TVec4(m20, m21, m22, m23),
            TVec4(m30, m31, m32, m33)} {}
    TMat4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3) : r{r0, r1, r2, r3} {}

    TVec4& operator[](int row) { return r[row]; }
    const TVec4& operator[](int row) const { return r[row]; }

    TMat4& operator/=(float s);
    float Determinant() const;
    TMat4 Transpose() const;
    // The inverse, or the identity when the determinant is exactly 0.
    TMat4 Inverse() const;
    // Left-handed off-centre orthographic projection; depth maps near to 0 and far to 1.
    void SetOrthoOffCenter(float left, float right, float bottom, float top, float nearZ, float farZ);
};

TMat4 operator*(const TMat4& a, const TMat4& b);
TVec4 operator*(const TVec4& v, const TMat4& m);
// (x, y, z, 1) times the matrix, first three components, no division by w.
TVec3 TransformPoint(const TVec3& p, const TMat4& m);
// The column convention: the matrix times (x, y, z, 1), first three components.
TVec3 TransformPoint(const TMat4& m, const TVec3& p);

} // namespace TS50
