/*
 * Builds each mesh kind as a plain list of vertices, three to a triangle, and checks the geometry
 * that drawing relies on: bounds, unit normals, winding and the outline proper to each shape. P
 * and N lift a vertex's position and normal into vectors for the arithmetic.
 */
#include "frontend/mesh_builder.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/base/math.h"

namespace {
Vector3 P(const MeshVertex& v) { return {v.px, v.py, v.pz}; }
Vector3 N(const MeshVertex& v) { return {v.nx, v.ny, v.nz}; }
// The bounds and winding tests loop over this list, so a new mesh kind is covered by them only
// once it is added here.
const MeshKind kKinds[] = {MeshKind::Box, MeshKind::Cylinder, MeshKind::Sphere, MeshKind::Quad, MeshKind::RoundedBox};
}  // namespace

TEST(MeshBuilder, EveryPrimitiveIsWholeTrianglesInsideTheUnitCube) {
    for (MeshKind kind : kKinds) {
        const auto mesh = BuildMesh(kind);
        ASSERT_FALSE(mesh.empty()) << static_cast<int>(kind);
        EXPECT_EQ(mesh.size() % 3, 0u);
        for (const MeshVertex& v : mesh) {
            for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(P(v)[axis]), 0.5f + 1e-5f);
            EXPECT_NEAR(N(v).magnitude(), 1.0f, 1e-4f);
        }
    }
}

TEST(MeshBuilder, FacesWindCounterClockwiseSeenFromOutside) {
    // Seen from where the normal points, in x-right y-up z-forward axes, a counter-clockwise triangle's
    // edge cross product points away from the viewer, against the normal.
    for (MeshKind kind : kKinds) {
        const auto mesh = BuildMesh(kind);
        for (size_t i = 0; i < mesh.size(); i += 3) {
            const Vector3 a = P(mesh[i]), b = P(mesh[i + 1]), c = P(mesh[i + 2]);
            // Vertices of a curved shape each have their own normal; the sum gives the side the
            // whole triangle faces, and its length does not matter for the sign.
            const Vector3 n = N(mesh[i]) + N(mesh[i + 1]) + N(mesh[i + 2]);
            EXPECT_LT(Vector3::Dot(Vector3::Cross(b - a, c - a), n), 0.0f)
                << static_cast<int>(kind) << " triangle " << i / 3;
        }
    }
}

TEST(MeshBuilder, ShapesHaveTheirOwnExtents) {
    // Six faces of two triangles with three vertices each make 36; a quad has one such face, so 6.
    EXPECT_EQ(BuildMesh(MeshKind::Box).size(), 36u);
    EXPECT_EQ(BuildMesh(MeshKind::Quad).size(), 6u);
    for (const MeshVertex& v : BuildMesh(MeshKind::Sphere, 12)) EXPECT_NEAR(P(v).magnitude(), 0.5f, 1e-4f);
    for (const MeshVertex& v : BuildMesh(MeshKind::Cylinder, 12)) {
        const float radial = std::sqrt(v.px * v.px + v.pz * v.pz);
        // A vertex lies either on a cap, at height 0.5 or -0.5, or on the side at radius 0.5.
        // Vertices inside a cap pass by the first half.
        EXPECT_TRUE(std::fabs(v.py) > 0.5f - 1e-5f || std::fabs(radial - 0.5f) < 1e-4f);
    }
    // More segments make a rounder cylinder, never fewer than a triangle's worth.
    EXPECT_GT(BuildMesh(MeshKind::Cylinder, 24).size(), BuildMesh(MeshKind::Cylinder, 8).size());
    // A count of 1 is raised to 3.
    EXPECT_EQ(BuildMesh(MeshKind::Cylinder, 1).size(), BuildMesh(MeshKind::Cylinder, 3).size());
}

TEST(MeshBuilder, ARoundedBoxKeepsItsFlatFacesOnTheUnitCubeButRoundsItsCorners) {
    const auto mesh = BuildMesh(MeshKind::RoundedBox);
    for (int axis = 0; axis < 3; ++axis) {
        float most = 0.0f;
        for (const MeshVertex& v : mesh) most = std::max(most, std::fabs(P(v)[axis]));
        EXPECT_NEAR(most, 0.5f, 1e-5f) << axis;
    }
    const Vector3 corner{0.5f, 0.5f, 0.5f};
    // A sharp corner would have a vertex at distance 0 from this point.
    for (const MeshVertex& v : mesh) EXPECT_GT((P(v) - corner).magnitude(), 0.05f);
}
