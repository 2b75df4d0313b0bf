/*
 * Builds rotations from directions, blends between them and reads them back as Euler angles.
 * LookRotation makes three perpendicular axes and FromBasis turns them into a quaternion;
 * RotateTowards measures the angle and hands a fraction of it to Slerp. The degenerate inputs,
 * such as zero, parallel or opposite vectors and nearly equal rotations, are caught before the
 * general formula, which would divide by a value near zero there.
 */
#include "platform/base/math.h"

namespace {
// fmod keeps the sign of its input, so -90 becomes 270 after one addition. The last test turns
// 359.99995 into 0, so that rounding just below zero does not read as a full turn.
float Wrap360(float deg) {
    deg = std::fmod(deg, 360.0f);
    if (deg < 0.0f) deg += 360.0f;
    if (deg >= 360.0f - 1e-4f) deg = 0.0f;
    return deg;
}

// Expects unit axes at right angles. Each branch takes the root for a component that is large
// enough to divide by; for the identity the trace is 3, s is 4 and w is 1.
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
    // Matrix of Ry * Rx * Rz; see Euler().
    float m02 = 2 * (x * z + w * y), m22 = 1 - 2 * (x * x + y * y);
    float m12 = 2 * (y * z - w * x);
    float m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
    float m00 = 1 - 2 * (y * y + z * z), m20 = 2 * (x * z - w * y);
    // Rounding can push the sine slightly past 1, where asin returns NaN.
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx), ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {  // looking straight up or down: roll folds into yaw
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    // normalized() gives length 1 or 0, so 0.5 merely tells the two apart.
    if (f.sqrMagnitude() < 0.5f) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // An up vector parallel to f, or a zero one, leaves no right axis. World right replaces it, or
    // world forward when f itself lies close to x.
    if (r.sqrMagnitude() < 1e-8f) r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
    r = r.normalized();
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-6f) return identity();
    // Opposite vectors have no cross product to turn about, so a half turn about some axis
    // perpendicular to a is used.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product and 1 + cos are the half-angle quaternion times a common factor, so
    // normalizing replaces the trigonometry. At 90 degrees w is 1 / sqrt(2), about 0.707.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Mathf::Clamp01(t);
    Quaternion b = bIn;
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping one takes the shorter arc.
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Here sin(theta) is close to zero, so a normalized linear blend stands in for the division
    // below.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle <= maxDegrees || angle == 0.0f) return to;
    return Slerp(from, to, maxDegrees / angle);
}
