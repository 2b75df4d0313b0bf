/*
 * Pins down the rotation conventions of Quaternion by turning known axes and comparing the results
 * within a small tolerance.
 */
#include "platform/base/math.h"

#include <gtest/gtest.h>

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Quaternion, EulerYawTurnsForwardTowardsRight) {
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    // A positive pitch tips forward downwards, so looking up takes a negative angle.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{0, 270, 0}, Vector3{350, 45, 5}, Vector3{0, 0, 0}}) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        Quaternion a = Quaternion::Euler(e), b = Quaternion::Euler(back);
        // Compares the rotations and not the angles, since different Euler triples can describe
        // the same rotation.
        EXPECT_LT(Quaternion::Angle(a, b), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    ExpectNear(Quaternion::Euler(10, 20, 30).eulerAngles(), {10, 20, 30}, 1e-2f);
}

TEST(Quaternion, LookRotationPointsForwardAlongTheDirection) {
    for (Vector3 d : {Vector3{1, 0, 0}, Vector3{0, 0, -1}, Vector3{1, 1, 1}, Vector3{0, 1, 0}}) {
        // The direction need not have unit length: (1, 1, 1) is compared with its normalized form.
        ExpectNear(Quaternion::LookRotation(d) * Vector3::forward(), d.normalized());
    }
}
