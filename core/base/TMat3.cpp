/*
 * Composes 2D affine transforms and applies them to points. Products are summed in double and
 * narrowed to float once per element, which limits rounding error when many transforms are
 * chained.
 */
#include "core/base/TMat3.h"

#include <cmath>

namespace TS50 {

namespace {
float Element(const TMat3& m, int row, int col) {
    // Columns are reached by indexing from x, so this needs x, y and z to be adjacent floats.
    return (&m[row].x)[col];
}

// Replaces the 2x2 linear part by L * (a b; c d), keeping the translation row.
void MultiplyLinear(TMat3& m, double a, double b, double c, double d) {
    for (int row = 0; row < 2; ++row) {
        // Both components are read before the row is overwritten, since each result needs the old
        // x and y.
        const double x = m[row].x, y = m[row].y;
        m[row] = TVec3(static_cast<float>(x * a + y * c), static_cast<float>(x * b + y * d), 0);
    }
}
} // namespace

TMat3 operator*(const TMat3& a, const TMat3& b) {
    TMat3 result;
    for (int i = 0; i < 3; ++i) {
        float* out = &result[i].x;
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += static_cast<double>(Element(a, i, k)) * Element(b, k, j);
            out[j] = static_cast<float>(sum);
        }
    }
    return result;
}

TMat3& TMat3::operator*=(const TMat3& o) {
    // The product is built in a separate matrix, so m *= m is well defined.
    return *this = *this * o;
}

TVec2 TransformPoint(const TVec2& p, const TMat3& m) {
    const double x = p.x, y = p.y;
    return TVec2(static_cast<float>(x * m[0].x + y * m[1].x + m[2].x),
                 static_cast<float>(x * m[0].y + y * m[1].y + m[2].y));
}

void TMat3::Rotate(float angle) {
    const double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
    MultiplyLinear(*this, c, s, -s, c);
}

void TMat3::Scale(float sx, float sy) {
    MultiplyLinear(*this, sx, 0, 0, sy);
}

} // namespace TS50
