/*
 * Supplies the scalar helpers, vectors and quaternions that the rotation code is built from.
 * Vectors and quaternions are plain values whose operators return new objects, apart from the
 * compound assignments. Degrees go in and out of the angle functions, and the conversion to
 * radians happens next to the trigonometric call. Cross products and quaternion products share one
 * sign convention, so a positive turn about y carries forward to right.
 */
#pragma once
// Vectors, rotations and the small numeric helpers every layer shares.
// Axes: x right, y up, z forward (left-handed); angles in the game's data are degrees.
#include <algorithm>
#include <cmath>

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;

// Expects lo <= hi. A NaN fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// With t outside 0 to 1 the result holds at an end; LerpUnclamped extrapolates instead.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends give 0 rather than a division by zero. The ends may run downwards: from 10 to 0, the
// value 2.5 gives 0.75.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
// The last step lands exactly on the target: from 0 to 10 by 3 the values are 3, 6, 9, 10. This
// holds for a maxDelta of zero or more; a negative one moves away from a distant target.
inline float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Angle wrapped into (-180, 180].
inline float WrapAngle(float deg) {
    // fmod leaves a value between -360 and 360, so one correction is enough: 270 becomes -90, and
    // -180 becomes 180.
    deg = std::fmod(deg, 360.0f);
    if (deg > 180.0f) deg -= 360.0f;
    if (deg <= -180.0f) deg += 360.0f;
    return deg;
}
// The shortest signed turn: from 350 to 10 the difference is -340, which wraps to 20.
inline float DeltaAngle(float from, float to) { return WrapAngle(to - from); }
// The tolerance is 1e-6 for values up to 1 in size and grows with them above that, so near 1000 it
// is about 0.001.
inline bool Approximately(float a, float b) {
    return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    // Compares the components exactly; there is no tolerance.
    bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector3&) const = default;
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Vectors of length 1e-5 or less become zero instead of being blown up by the division.
    // Quaternion::LookRotation relies on this to recognise a missing direction.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: up crossed with forward gives right, which is how
    // LookRotation finds its right axis.
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 MoveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        // The zero test matters when maxDelta is negative: the first test then fails even at the
        // target, and d / m would be 0 / 0.
        if (m <= maxDelta || m == 0.0f) return target;
        return cur + d / m * maxDelta;
    }
    // Dividing by the squared length means the normal need not be a unit vector: (1, 2, 3) with
    // normal (0, 2, 0) gives (1, 0, 3). A normal close to zero defines no plane, so v is returned
    // as it is.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
        float n2 = normal.sqrMagnitude();
        if (n2 < 1e-12f) return v;
        return v - normal * (Dot(v, normal) / n2);
    }
    // Unsigned angle in degrees between two directions.
    static float Angle(const Vector3& a, const Vector3& b) {
        float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (d < 1e-15f) return 0.0f;
        // Rounding can put the cosine of parallel vectors just outside -1 to 1, and acos would
        // then return NaN.
        return std::acos(Mathf::Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Signed angle in degrees from a to b around axis.
    static float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& axis) {
        // The cross product points along the axis for a positive turn: forward to right around up
        // is +90. A dot product of exactly zero keeps the angle positive.
        float angle = Angle(a, b);
        return Dot(axis, Cross(a, b)) < 0.0f ? -angle : angle;
    }
};
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

// A default-constructed quaternion is the identity. Rotating a vector, Inverse and Angle expect
// unit length, and the product does not renormalize, so long chains of products drift unless
// normalized() is called.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    // The right operand acts first: (a * b) * v equals a * (b * v). Swapping the operands
    // generally gives another rotation.
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vector3 operator*(const Vector3& v) const {
        // v' = v + 2w(u×v) + 2u×(u×v), u = (x, y, z)
        Vector3 u{x, y, z};
        // The doubled cross product serves both later terms, which avoids building a matrix. For a
        // 90 degree yaw of forward, t is (1.414, 0, 0), t * w adds (1, 0, 0) and the last term
        // cancels z, leaving right.
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    bool operator==(const Quaternion&) const = default;

    Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
    // A length near zero carries no rotation, so the identity is returned in its place.
    Quaternion normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        return m > 1e-9f ? Quaternion{x / m, y / m, z / m, w / m} : identity();
    }

    // Takes an axis of any length above the cutoff in normalized(). A quaternion stores half the
    // angle, so 180 degrees about y is (0, 1, 0, 0) apart from rounding.
    static Quaternion AngleAxis(float degrees, const Vector3& axis) {
        Vector3 a = axis.normalized();
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotation about z, then x, then y (yaw last), angles in degrees.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        // The rightmost factor acts first, so this order must stay in step with the matrix terms
        // that eulerAngles() reads back.
        return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) * AngleAxis(zDeg, Vector3::forward());
    }
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    // Euler angles in degrees in [0, 360), the inverse of Euler().
    Vector3 eulerAngles() const;
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b) {
        // The absolute value treats q and -q as the same rotation, which limits the result to 180
        // degrees. Rotations closer than about 0.16 degrees count as equal, and RotateTowards then
        // goes straight to its target.
        float d = std::min(std::fabs(Dot(a, b)), 1.0f);
        return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
    }
};
