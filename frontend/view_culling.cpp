#include "frontend/view_culling.h"

#include <cmath>

namespace {
Plane Normalised(float a, float b, float c, float d) {
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length < 1e-12f) return {{0, 0, 0}, 1.0f};  // a degenerate plane keeps everything
    return {{a / length, b / length, c / length}, d / length};
}
}  // namespace

ViewVolume ViewVolume::FromViewProjection(const Mat4& m) {
    // A point is inside when -w <= x, y, z <= w in clip space: each side is row 3 plus or minus a row.
    auto row = [&](int r, int c) { return m.at(r, c); };
    ViewVolume v;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            v.planes[static_cast<size_t>(axis * 2 + side)] = Normalised(
                row(3, 0) + sign * row(axis, 0), row(3, 1) + sign * row(axis, 1), row(3, 2) + sign * row(axis, 2),
                row(3, 3) + sign * row(axis, 3));
        }
    return v;
}

bool ViewVolume::Touches(const Vector3& centre, float radius) const {
    for (const Plane& p : planes)
        if (p.Distance(centre) < -radius) return false;
    return true;
}

Bounds UnitMeshBounds(const Mat4& model) {
    // Every corner of the unit cube is half a step along each of the three placed axes, so half the sum of
    // their lengths bounds it even when a parent's scale shears the axes.
    float sum = 0.0f;
    for (int c = 0; c < 3; ++c)
        sum += std::sqrt(model.at(0, c) * model.at(0, c) + model.at(1, c) * model.at(1, c) +
                         model.at(2, c) * model.at(2, c));
    return {{model.at(0, 3), model.at(1, 3), model.at(2, 3)}, sum * 0.5f};
}
