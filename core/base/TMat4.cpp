/*
 * Provides the 4x4 matrix arithmetic: inversion through cofactors, an orthographic projection,
 * products and point transforms. Determinant and Inverse both build on the three-vector Cross,
 * which yields the cofactors belonging to the remaining row.
 */
#include "core/base/TMat4.h"

namespace TS50 {

TMat4& TMat4::operator/=(float s) {
    for (TVec4& row : r)
        row /= s;
    return *this;
}

float TMat4::Determinant() const {
    return Dot(r[0], Cross(r[1], r[2], r[3]));
}

TMat4 TMat4::Transpose() const {
    TMat4 t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i][j] = r[j][i];
    return t;
}

TMat4 TMat4::Inverse() const {
    // Row i holds the cofactors of row i, with signs alternating from row to row.
    const TMat4 cofactors(Cross(r[1], r[2], r[3]), -Cross(r[0], r[2], r[3]), Cross(r[0], r[1], r[3]),
                          -Cross(r[0], r[1], r[2]));
    // Expanding along row 0 reuses the cofactors already computed, so Determinant need not be
    // called.
    const float det = Dot(cofactors[0], r[0]);
    if (det == 0) return TMat4();
    // The transposed cofactor matrix divided by the determinant is the inverse.
    TMat4 inverse = cofactors.Transpose();
    inverse /= det;
    return inverse;
}

// The last row shifts the scaled box into place: with l = 0 and rt = 800, x = 800 gives 2 - 1 = 1
// and x = 0 gives -1. Opposite planes must differ, or a division by zero results.
void TMat4::SetOrthoOffCenter(float l, float rt, float b, float t, float n, float f) {
    *this = TMat4(2 / (rt - l), 0, 0, 0, //
                  0, 2 / (t - b), 0, 0,  //
                  0, 0, 1 / (f - n), 0,  //
                  (l + rt) / (l - rt), (t + b) / (b - t), n / (n - f), 1);
}

TMat4 operator*(const TMat4& a, const TMat4& b) {
    TMat4 result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a[i][k]) * b[k][j];
            result[i][j] = static_cast<float>(sum);
        }
    return result;
}

TVec4 operator*(const TVec4& v, const TMat4& m) {
    TVec4 result;
    for (int j = 0; j < 4; ++j) {
        double sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += static_cast<double>(v[k]) * m[k][j];
        result[j] = static_cast<float>(sum);
    }
    return result;
}

TVec3 TransformPoint(const TVec3& p, const TMat4& m) {
    // The w of 1 makes row 3, the translation, count in full.
    return TVec3(TVec4(p, 1) * m);
}

TVec3 TransformPoint(const TMat4& m, const TVec3& p) {
    float out[3];
    // Here the translation is read from column 3, so a matrix built for the row-vector overload
    // must be transposed first.
    for (int row = 0; row < 3; ++row)
        out[row] =
            static_cast<float>(static_cast<double>(m[row][0]) * p.x + static_cast<double>(m[row][1]) * p.y +
                               static_cast<double>(m[row][2]) * p.z + m[row][3]);
    return TVec3(out[0], out[1], out[2]);
}

} // namespace TS50
