/*
 * Converts rotations between matrices and quaternions and blends two quaternions. FromMatrix and
 * ToMatrix share one sign convention, so a sign changed in one must change in the other. The
 * quaternion arithmetic runs in double and narrows to float at the end. ToMatrix and Slerp expect
 * unit quaternions and do not check for them.
 */
#include "core/base/TQuat.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

TQuat TQuat::FromMatrix(const TMat4& source) {
    TMat4 m = source;
    // With the last column cleared, the translation row cannot affect the determinant.
    m[0][3] = m[1][3] = m[2][3] = 0;
    if (std::fabs(m.Determinant() - 1.0f) > 0.01f) {
        TVec3 x(m[0]);
        x.Normalize();
        // Row 0 keeps its direction, row 1 only fixes the plane and the old row 2 is ignored.
        // Taking z from a cross product also turns a mirrored basis into a proper rotation.
        TVec3 z = Cross(x, TVec3(m[1]));
        z.Normalize();
        const TVec3 y = Cross(z, x);
        m[0] = TVec4(x, 0);
        m[1] = TVec4(y, 0);
        m[2] = TVec4(z, 0);
    }
    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    const double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // Each branch divides by four times the component it takes from the root. Choosing a large
    // component keeps s at 2 or more for a rotation. Identity: trace 3, s = 4, qw = 1. Half turn
    // about x: trace -1, m00 largest, s = 4, qx = 1.
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        qw = s / 4;
        qx = (m12 - m21) / s;
        qy = (m20 - m02) / s;
        qz = (m01 - m10) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = 2 * std::sqrt(1 + m00 - m11 - m22);
        qx = s / 4;
        qw = (m12 - m21) / s;
        qy = (m10 + m01) / s;
        qz = (m20 + m02) / s;
    } else if (m11 > m22) {
        const double s = 2 * std::sqrt(1 + m11 - m00 - m22);
        qy = s / 4;
        qw = (m20 - m02) / s;
        qx = (m10 + m01) / s;
        qz = (m21 + m12) / s;
    } else {
        const double s = 2 * std::sqrt(1 + m22 - m00 - m11);
        qz = s / 4;
        qw = (m01 - m10) / s;
        qx = (m20 + m02) / s;
        qy = (m21 + m12) / s;
    }
    return TQuat(static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz),
                 static_cast<float>(qw));
}

TMat4 TQuat::ToMatrix() const {
    const double qx = x, qy = y, qz = z, qw = w;
    auto f = [](double v) { return static_cast<float>(v); };
    return TMat4(f(1 - 2 * qy * qy - 2 * qz * qz), f(2 * qx * qy + 2 * qw * qz), f(2 * qx * qz - 2 * qw * qy),
                 0, f(2 * qx * qy - 2 * qw * qz), f(1 - 2 * qx * qx - 2 * qz * qz),
                 f(2 * qy * qz + 2 * qw * qx), 0, f(2 * qx * qz + 2 * qw * qy), f(2 * qy * qz - 2 * qw * qx),
                 f(1 - 2 * qx * qx - 2 * qy * qy), 0, 0, 0, 0, 1);
}

TQuat Slerp(const TQuat& a, const TQuat& b, float t) {
    double d = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
               static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w;
    d = std::clamp(d, -1.0, 1.0);
    // q and -q are the same rotation, so a negative dot product flips b to take the shorter arc.
    const double sign = d < 0 ? -1.0 : 1.0;
    const double c = std::fabs(d);
    double wa, wb;
    if (c < 0.99) {
        const double theta = std::acos(c);
        const double sinTheta = std::sin(theta);
        wa = std::sin((1 - t) * theta) / sinTheta;
        wb = sign * std::sin(t * theta) / sinTheta;
    } else {
        wa = 1 - t;
        wb = t * sign;
    }
    double q[4] = {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    // The linear blend cuts across the arc and comes out slightly short; the sine weights already
    // keep unit length.
    if (c >= 0.99) {
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (length != 0)
            for (double& v : q)
                v /= length;
    }
    return TQuat(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                 static_cast<float>(q[3]));
}

} // namespace TS50
