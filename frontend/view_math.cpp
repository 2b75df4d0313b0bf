/*
 * Builds and combines the 4x4 matrices that place objects and project them for a camera looking
 * along +z. Points are column vectors: translation sits in column 3, and in a product the
 * right-hand matrix acts first. Projections map the near and far planes to -1 and 1.
 */
#include "frontend/view_math.h"

#include <cmath>

Mat4 Mat4::Identity() {
    // Only the diagonal is written, so this relies on a new Mat4 being all zeros.
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1.0f;
    return r;
}

Mat4 Mat4::Compose(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Mat4 r = Identity();
    // Each column is a rotated axis times its scale, so a point is scaled, then rotated, then
    // moved.
    const Vector3 axes[3] = {rotation * Vector3::right() * scale.x, rotation * Vector3::up() * scale.y,
                             rotation * Vector3::forward() * scale.z};
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = axes[c].x;
        r.at(1, c) = axes[c].y;
        r.at(2, c) = axes[c].z;
    }
    r.at(0, 3) = position.x;
    r.at(1, 3) = position.y;
    r.at(2, 3) = position.z;
    return r;
}

Mat4 Mat4::View(const Vector3& position, const Quaternion& rotation) {
    // The rows of the inverse rotation are the camera's axes; then the position moves to the origin.
    Mat4 r = Identity();
    const Vector3 axes[3] = {rotation * Vector3::right(), rotation * Vector3::up(), rotation * Vector3::forward()};
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) = axes[row].x;
        r.at(row, 1) = axes[row].y;
        r.at(row, 2) = axes[row].z;
        // A camera at z = 5 without rotation gets -5 here, so a point at z = 7 has view depth 2.
        r.at(row, 3) = -Vector3::Dot(axes[row], position);
    }
    return r;
}

Mat4 Mat4::Perspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane) {
    Mat4 r;
    const float f = 1.0f / std::tan(verticalFovDegrees * 0.5f * Mathf::Deg2Rad);
    const float a = aspect > 0.0f ? aspect : 1.0f;
    r.at(0, 0) = f / a;
    r.at(1, 1) = f;
    // View depth is +z, so w takes +z and the near plane lands on -1.
    r.at(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
    // With near 1 and far 3 the terms are 2 and -3: depth 1 gives -1 / 1 = -1, depth 3 gives 3 / 3
    // = 1. The planes must differ.
    r.at(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    r.at(3, 2) = 1.0f;
    return r;
}

Mat4 Mat4::Orthographic(float halfWidth, float halfHeight, float nearPlane, float farPlane) {
    Mat4 r = Identity();
    r.at(0, 0) = 1.0f / halfWidth;
    r.at(1, 1) = 1.0f / halfHeight;
    r.at(2, 2) = 2.0f / (farPlane - nearPlane);
    // Near 1 and far 3 give z - 2, so the ends reach -1 and 1 with w left at 1.
    r.at(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vector3 Mat4::TransformPoint(const Vector3& p, float* w) const {
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] = 0.0f;
        for (int k = 0; k < 4; ++k) out[row] += at(row, k) * in[k];
    }
    // No division happens here: after a perspective matrix the caller must divide by w itself.
    if (w) *w = out[3];
    return {out[0], out[1], out[2]};
}
