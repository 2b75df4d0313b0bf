#pragma once
// Which parts a view can see: the six planes of a view-projection (perspective or orthographic) and a
// sphere round each unit mesh. No OpenGL here, so tests can check the culling.
#include <array>

#include "frontend/view_math.h"

struct Plane {
    Vector3 normal;  ///< points into the kept side
    float offset = 0.0f;
    float Distance(const Vector3& p) const { return Vector3::Dot(normal, p) + offset; }
};

class ViewVolume {
public:
    // The volume a view-projection maps into clip space's -1..1 cube.
    static ViewVolume FromViewProjection(const Mat4& viewProj);
    // True unless the sphere lies wholly outside one of the planes (a conservative test: a sphere near a
    // corner may be kept although it misses the volume, never dropped while it shows).
    bool Touches(const Vector3& centre, float radius) const;

    std::array<Plane, 6> planes;  ///< left, right, bottom, top, near, far
};

// A sphere that holds a unit mesh (one metre across, centred on the origin) placed by `model`.
struct Bounds {
    Vector3 centre;
    float radius = 0.0f;
};
Bounds UnitMeshBounds(const Mat4& model);
