/*
 * Checks the vector, matrix and quaternion types against results that can be worked out by hand.
 * The helpers supply comparisons with a tolerance, plus translation matrices and axis-angle
 * quaternions built independently of the code under test. Most tests use the row-vector
 * convention, where a point multiplies from the left, translation sits in the last row and the
 * left factor of a product acts first. Quaternion results are compared as rotations, regardless of
 * overall sign.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/TMat3.h"
#include "core/base/TMat4.h"
#include "core/base/TQuat.h"

using namespace TS50;

namespace {

constexpr float kPi = 3.14159265358979f;

// The tolerance is absolute and applies to each component separately, so large values need a
// larger eps.
void ExpectNear(const TVec3& a, const TVec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectNear(const TMat4& a, const TMat4& b, float eps = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], eps) << "[" << i << "][" << j << "]";
}

// The same rotation may come back as q or -q.
void ExpectSameRotation(const TQuat& a, const TQuat& b, float eps = 1e-5f) {
    // A negative dot product means that the two quaternions have opposite signs, so b is flipped
    // before the components are compared.
    const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, eps);
    EXPECT_NEAR(a.y, sign * b.y, eps);
    EXPECT_NEAR(a.z, sign * b.z, eps);
    EXPECT_NEAR(a.w, sign * b.w, eps);
}

TMat4 Translation(float x, float y, float z) {
    // The offsets occupy the last row, where a row vector with w = 1 picks them up.
    return TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// A unit quaternion stores half the angle, hence angle / 2 in both terms. The axis may have any
// length except zero; it is normalised on a local copy.
TQuat AxisAngle(TVec3 axis, float angle) {
    axis.Normalize();
    const float s = std::sin(angle / 2);
    return TQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

} // namespace

TEST(Vectors, ArithmeticLengthsAndZeroNormalise) {
    TVec2 z2;
    // Normalising a zero vector must leave it at zero instead of dividing by its length and
    // producing NaN.
    z2.Normalize();
    EXPECT_EQ(z2, TVec2());
    TVec3 z3;
    z3.Normalize();
    EXPECT_EQ(z3, TVec3());
    TVec4 z4;
    z4.Normalize();
    EXPECT_EQ(z4, TVec4());

    TVec2 v(3, 4);
    EXPECT_FLOAT_EQ(v.Length(), 5);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    // The product binds first: (1, 2) + (6, 8) - (1, 1) = (6, 9).
    EXPECT_EQ(TVec2(1, 2) + TVec2(3, 4) * 2 - TVec2(1, 1), TVec2(6, 9));
    EXPECT_EQ(2.0f * TVec3(1, 2, 3) / 2.0f, TVec3(1, 2, 3));
    EXPECT_EQ(-TVec3(1, -2, 3), TVec3(-1, 2, -3));
    EXPECT_EQ(Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)), TVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(Dot(TVec4(1, 2, 3, 4), TVec4(4, 3, 2, 1)), 20);
    EXPECT_EQ(TVec3(TVec4(1, 2, 3, 4)), TVec3(1, 2, 3));
    EXPECT_EQ(TVec4(TVec3(1, 2, 3), 4), TVec4(1, 2, 3, 4));

    // The 4D cross product is orthogonal to all three inputs.
    const TVec4 a(1, 2, 0, 1), b(0, 1, 3, 2), c(2, 0, 1, 5);
    const TVec4 n = Cross(a, b, c);
    EXPECT_FLOAT_EQ(Dot(n, a), 0);
    EXPECT_FLOAT_EQ(Dot(n, b), 0);
    EXPECT_FLOAT_EQ(Dot(n, c), 0);
    // A zero vector would pass the three orthogonality checks as well, so it has to be ruled out.
    EXPECT_NE(n, TVec4());
}

TEST(Mat4, InverseDeterminantAndProducts) {
    ExpectNear(Translation(3, 4, 5).Inverse(), Translation(-3, -4, -5));
    // The row of zeros makes the determinant 0. The inverse of such a matrix comes back as the
    // identity, which is what TMat4() builds.
    const TMat4 zeroRow(1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 1, 1, 1);
    ExpectNear(zeroRow.Inverse(), TMat4());

    const TMat4 m(2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1);
    // The last column is 0, 0, 0, 1, so the upper 3x3 block decides: 2 * (3 * 4) + 1 * (1 * 1) =
    // 25.
    EXPECT_NEAR(m.Determinant(), 25, 1e-4);
    ExpectNear(m * m.Inverse(), TMat4());
    ExpectNear(m.Inverse() * m, TMat4());
    EXPECT_EQ(m.Transpose()[3][0], 0.0f);
    // The 5 stood at row 3, column 0 of m.
    EXPECT_EQ(m.Transpose()[0][3], 5.0f);

    // Row vectors: a * b applies a first.
    const TMat4 scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    ExpectNear(TransformPoint(TVec3(1, 0, 0), Translation(10, 0, 0)), TVec3(11, 0, 0));
    // Moving first gives (2, 1, 1), then doubling gives (4, 2, 2). In the other order doubling
    // gives (2, 2, 2), then moving gives (3, 2, 2).
    ExpectNear(TransformPoint(TVec3(1, 1, 1), Translation(1, 0, 0) * scale), TVec3(4, 2, 2));
    ExpectNear(TransformPoint(TVec3(1, 1, 1), scale * Translation(1, 0, 0)), TVec3(3, 2, 2));
    // Column convention reads the translation from the last column.
    ExpectNear(TransformPoint(Translation(10, 0, 0).Transpose(), TVec3(1, 0, 0)), TVec3(11, 0, 0));
}

TEST(Mat4, OrthoOffCenterProjection) {
    TMat4 p;
    // The arguments are left, right, bottom, top, near and far. With bottom 600 and top 0, y grows
    // downwards as on a screen, so the top left corner maps to (-1, 1).
    p.SetOrthoOffCenter(0, 800, 600, 0, 0, 1);
    const TVec4 topLeft = TVec4(0, 0, 0, 1) * p;
    const TVec4 bottomRight = TVec4(800, 600, 1, 1) * p;
    EXPECT_NEAR(topLeft.x, -1, 1e-6);
    EXPECT_NEAR(topLeft.y, 1, 1e-6);
    EXPECT_NEAR(topLeft.z, 0, 1e-6);
    EXPECT_NEAR(bottomRight.x, 1, 1e-6);
    EXPECT_NEAR(bottomRight.y, -1, 1e-6);
    EXPECT_NEAR(bottomRight.z, 1, 1e-6);
    EXPECT_EQ(bottomRight.w, 1);
    p.SetOrthoOffCenter(-1, 1, -1, 1, 2, 4);
    // Depth maps to the range 0 to 1, not -1 to 1: (3 - 2) / (4 - 2) = 0.5.
    EXPECT_NEAR((TVec4(0, 0, 3, 1) * p).z, 0.5f, 1e-6);
}

TEST(Mat3, RotateScaleAndTranslate) {
    TMat3 m;
    m.Rotate(kPi / 2);
    const TVec2 p = TransformPoint(TVec2(1, 0), m);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);

    TMat3 moved(1, 0, 0, 0, 1, 0, 5, 7, 1);
    moved.Rotate(kPi / 2);
    EXPECT_EQ(moved[2], TVec3(5, 7, 1)); // rotation acts before the translation
    // The point (1, 0) turns to (0, 1) and is then moved by (5, 7), giving (5, 8).
    const TVec2 q = TransformPoint(TVec2(1, 0), moved);
    EXPECT_NEAR(q.x, 5, 1e-6);
    EXPECT_NEAR(q.y, 8, 1e-6);
    // The scale acts after the rotation but before the translation. Scaling ahead of the rotation
    // would give y = 9 instead of 10.
    moved.Scale(2, 3);
    const TVec2 r = TransformPoint(TVec2(1, 0), moved);
    EXPECT_NEAR(r.x, 5, 1e-6);
    EXPECT_NEAR(r.y, 10, 1e-6); // rotated to (0, 1), then scaled to (0, 3)

    TMat3 first(2, 0, 0, 0, 2, 0, 0, 0, 1), second(1, 0, 0, 0, 1, 0, 10, 20, 1);
    const TVec2 s = TransformPoint(TVec2(1, 1), first * second);
    // (1, 1) doubles to (2, 2), then moves by (10, 20) to (12, 22).
    EXPECT_EQ(s, TVec2(12, 22));
    first *= second;
    EXPECT_EQ(TransformPoint(TVec2(1, 1), first), TVec2(12, 22));
    first.SetIdentity();
    EXPECT_EQ(TransformPoint(TVec2(3, 4), first), TVec2(3, 4));
}

// The trace of a rotation's 3x3 part is 1 + 2 cos(angle). An angle of 0.7 gives about 2.53, while
// 3.0 gives about -0.98, which forces the branches that depend on the largest diagonal element.
TEST(Quat, MatrixRoundTrip) {
    // Each branch of the matrix-to-quaternion conversion: trace > 0, then x, y, z dominant.
    const TQuat cases[] = {AxisAngle(TVec3(1, 2, 3), 0.7f), AxisAngle(TVec3(1, 0, 0), 3.0f),
                           AxisAngle(TVec3(0, 1, 0), 3.0f), AxisAngle(TVec3(0, 0, 1), 3.0f),
                           AxisAngle(TVec3(-1, 1, 0.5f), 2.5f)};
    for (const TQuat& q : cases)
        ExpectSameRotation(TQuat::FromMatrix(q.ToMatrix()), q);

    // The matrix turns a row vector the way the quaternion says: z-axis quarter turn maps x to y.
    const TMat4 quarter = AxisAngle(TVec3(0, 0, 1), kPi / 2).ToMatrix();
    ExpectNear(TransformPoint(TVec3(1, 0, 0), quarter), TVec3(0, 1, 0));

    // Scaling is removed; a determinant within 0.01 of 1 is used as it is.
    const TQuat q = cases[0];
    // Doubling three rows multiplies the determinant by 8, far from 1, so the scale has to be
    // taken out before conversion.
    TMat4 scaled = q.ToMatrix();
    for (int i = 0; i < 3; ++i)
        scaled[i] *= 2;
    // The translation row must have no influence on the extracted rotation.
    scaled[3] = TVec4(7, 8, 9, 1);
    ExpectSameRotation(TQuat::FromMatrix(scaled), q);
    TMat4 nearly = q.ToMatrix();
    // Stretching one row makes the determinant about 1.005, inside the tolerance. The matrix is
    // then converted unnormalised, and the result must differ measurably from that of the exact
    // rotation.
    nearly[0] *= 1.005f;
    const TQuat fromNearly = TQuat::FromMatrix(nearly);
    const TQuat fromOrthonormal = TQuat::FromMatrix(q.ToMatrix());
    EXPECT_GT(std::fabs(fromNearly.w - fromOrthonormal.w) + std::fabs(fromNearly.x - fromOrthonormal.x),
              1e-5);
}

TEST(Quat, SlerpTakesTheShorterArc) {
    const TQuat q = AxisAngle(TVec3(0, 1, 0), 0.8f);
    // Both ends are the same rotation with opposite signs; a plain blend would cancel to zero at
    // the midpoint.
    ExpectSameRotation(Slerp(q, -1.0f * q, 0.5f), q);
    const TQuat identity(0, 0, 0, 1);
    const TQuat turn = AxisAngle(TVec3(0, 0, 1), kPi / 2);
    // Half of a quarter turn is an eighth, kPi / 4.
    const TQuat half = Slerp(identity, turn, 0.5f);
    ExpectSameRotation(half, AxisAngle(TVec3(0, 0, 1), kPi / 4));
    ExpectSameRotation(Slerp(identity, turn, 0), identity);
    ExpectSameRotation(Slerp(identity, turn, 1), turn);
    // Interpolating towards the negated target still turns the short way.
    ExpectSameRotation(Slerp(identity, -1.0f * turn, 0.5f), AxisAngle(TVec3(0, 0, 1), kPi / 4));
}
