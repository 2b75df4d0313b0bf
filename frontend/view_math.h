#pragma once
// Column-major 4x4 matrices for the renderer, in the game's left-handed axes (x right, y up, z forward).
// The view looks along +z; the projection maps depth near..far to -1..1 as OpenGL expects.
#include <array>

#include "platform/base/math.h"

struct Mat4 {
    std::array<float, 16> m{};  ///< column-major: m[column * 4 + row]

    static Mat4 Identity();
    // Translation, rotation and scale applied scale first.
    static Mat4 Compose(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    // The inverse of a camera's pose (rotation and position only).
    static Mat4 View(const Vector3& position, const Quaternion& rotation);
    static Mat4 Perspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane);
    // A box of view space: x and y within the half extents, depth near..far onto -1..1.
    static Mat4 Orthographic(float halfWidth, float halfHeight, float nearPlane, float farPlane);

    float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
    Mat4 operator*(const Mat4& o) const;
    // The point with w = 1; returns the homogeneous w through `w` when asked.
    Vector3 TransformPoint(const Vector3& p, float* w = nullptr) const;
};
