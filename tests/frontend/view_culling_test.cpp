#include "frontend/view_culling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
// Inside the clip cube, as the GPU clips.
bool ClipInside(const Mat4& viewProj, Vector3 p) {
    float w = 0.0f;
    const Vector3 c = viewProj.TransformPoint(p, &w);
    return w > 0.0f && std::fabs(c.x) <= w && std::fabs(c.y) <= w && std::fabs(c.z) <= w;
}

Mat4 Camera(Vector3 at, Quaternion turn) {
    return Mat4::Perspective(60.0f, 16.0f / 9.0f, 0.5f, 200.0f) * Mat4::View(at, turn);
}
}  // namespace

TEST(ViewCulling, SpheresOutsideTheViewAreDroppedAndThoseReachingIntoItKept) {
    // A camera at the origin looking along +z: at 50 m the view is 28.9 m high and 51.3 m wide each side.
    const ViewVolume v = ViewVolume::FromViewProjection(Camera({0, 0, 0}, Quaternion::identity()));
    struct Case {
        Vector3 centre;
        float radius;
        bool kept;
    };
    const Case cases[] = {
        {{0, 0, 50}, 1, true},     // straight ahead
        {{0, 0, -10}, 1, false},   // behind
        {{0, 0, -10}, 11, true},   // behind, but big enough to reach past the near plane
        {{0, 0, 260}, 5, false},   // past the far plane
        {{0, 0, 203}, 5, true},    // its front pokes in before the far plane
        {{60, 0, 50}, 1, false},   // right of the view
        {{52, 0, 50}, 2, true},    // across the right edge
        {{-60, 0, 50}, 1, false},  // left
        {{0, 35, 50}, 2, false},   // above
        {{0, -30, 50}, 2, true},   // across the bottom edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(v.Touches(c.centre, c.radius), c.kept)
            << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << " r " << c.radius;
}

TEST(ViewCulling, PointsAreInsideExactlyWhereTheProjectionPutsThemOnScreen) {
    // A turned, moved camera and the sun's box (an orthographic projection): the planes must agree with the
    // matrix the GPU clips by, point for point.
    const Mat4 views[] = {Camera({12, 3, -40}, Quaternion::Euler(15, 130, 0)),
                          Mat4::Orthographic(70, 70, 1, 400) *
                              Mat4::View({80, 200, -30}, Quaternion::LookRotation(
                                                             Vector3{-0.4f, -0.8f, 0.3f}.normalized(), Vector3::up()))};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-250.0f, 250.0f);
    for (const Mat4& m : views) {
        const ViewVolume v = ViewVolume::FromViewProjection(m);
        int inside = 0;
        for (int i = 0; i < 4000; ++i) {
            const Vector3 p{coordinate(random), coordinate(random) * 0.5f, coordinate(random)};
            const bool expected = ClipInside(m, p);
            inside += expected ? 1 : 0;
            // Points within a hair of a plane may go either way in floating point.
            if (v.Touches(p, 0.0f) != expected) {
                EXPECT_TRUE(v.Touches(p, 0.01f) && !v.Touches(p, -0.01f));
            }
        }
        EXPECT_GT(inside, 40);  // the sample reached inside, so both answers were checked
    }
}

TEST(ViewCulling, TheSphereHoldsEveryCornerOfThePlacedUnitMesh) {
    // Scaled and turned, and a child turned under a parent's uneven scale (its axes sheared).
    const Mat4 models[] = {Mat4::Compose({5, 1, -3}, Quaternion::Euler(0, 37, 0), {2, 4, 6}),
                           Mat4::Compose({0, 0, 0}, Quaternion::identity(), {1, 8, 1}) *
                               Mat4::Compose({1, 2, 3}, Quaternion::Euler(30, 45, 10), {3, 1, 0.5f})};
    for (const Mat4& model : models) {
        const Bounds b = UnitMeshBounds(model);
        float farthest = 0.0f;
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f})
                    farthest = std::max(farthest, (model.TransformPoint({x, y, z}) - b.centre).magnitude());
        EXPECT_LE(farthest, b.radius + 1e-4f);
        EXPECT_LT(b.radius, farthest * 1.8f);  // not so loose that nothing is ever dropped
    }
}
