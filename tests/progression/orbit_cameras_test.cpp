#include <gtest/gtest.h>

#include "platform/base/device.h"
#include "progression/orbit_cameras.h"
#include "support/test_world.h"

namespace {
// A camera 5 m behind the origin looking at it, orbiting a target there.
RotateAround& OrbitAtOrigin(TestWorld& w) {
    Transform* target = &w.CreateObject("Target")->transform;
    return w.Spawn<RotateAround>([&](RotateAround& o) {
        o.transform().SetPosition({0, 0, -5});
        o.target = target;
    });
}

Touch Finger(int id, Vector2 at, Vector2 moved) { return {id, at, moved, TouchPhase::Moved}; }
}  // namespace

TEST(RotateAround, APitchDraggedPastTheLimitStaysAtTheLimit) {
    TestWorld w;
    RotateAround& orbit = OrbitAtOrigin(w);
    w.RunFrames(1);
    for (int i = 0; i < 60; ++i) {
        w.input.SetTouches({Finger(0, {400, 100}, {0, -400})});  // drag down: look down, pitch rises
        w.RunFrames(1);
    }
    EXPECT_FLOAT_EQ(orbit.yDeg, 80.0f);
    EXPECT_EQ(RotateAround::ClampAngle(-400.0f, -80.0f, 80.0f), -40.0f);  // wrapped first, then clamped
    EXPECT_EQ(RotateAround::ClampAngle(370.0f, -80.0f, 80.0f), 10.0f);
}

TEST(RotateAround, APinchOrTheWheelStopsAtTheNearestAndFarthestDistance) {
    TestWorld w;
    RotateAround& orbit = OrbitAtOrigin(w);
    w.RunFrames(1);
    EXPECT_FLOAT_EQ(orbit.desiredDistance, 5.0f);
    // Fingers moving apart bring the camera closer, down to 0.6 m.
    for (int i = 0; i < 200; ++i) {
        w.input.SetTouches({Finger(0, {100, 300}, {-60, 0}), Finger(1, {900, 300}, {60, 0})});
        w.RunFrames(1);
    }
    EXPECT_FLOAT_EQ(orbit.desiredDistance, 0.6f);
    w.input.SetTouches({});
    w.RunFrames(240);
    EXPECT_NEAR(Vector3::Distance(orbit.transform().position(), orbit.target->position()), 0.6f, 0.05f);
    // The wheel pulled toward the player backs away, up to 20 m.
    for (int i = 0; i < 100; ++i) {
        w.input.AddScroll(-3.0f);
        w.RunFrames(1);
    }
    EXPECT_FLOAT_EQ(orbit.desiredDistance, 20.0f);
}

TEST(RotateAround, ARightButtonDragOrbitsAroundTheTargetAtTheSameDistance) {
    TestWorld w;
    RotateAround& orbit = OrbitAtOrigin(w);
    w.RunFrames(1);
    w.input.SetMouseButton(1, true);
    for (int i = 0; i < 30; ++i) {
        w.input.AddMouseMotion({4, 0});
        w.RunFrames(1);
    }
    w.input.SetMouseButton(1, false);
    w.RunFrames(300);
    const Vector3 at = orbit.transform().position();
    EXPECT_GT(orbit.xDeg, 15.0f);
    EXPECT_LT(at.x, -1.0f);  // turned right about the target: the camera swings to its left
    EXPECT_NEAR(Vector3::Distance(at, orbit.target->position()), 5.0f, 0.05f);
    // Still looking at the target.
    EXPECT_GT(Vector3::Dot(orbit.transform().forward(), (orbit.target->position() - at).normalized()), 0.99f);
}

TEST(CameraOrbit, EdgeScrollingTakesTheFirstMatchingEdgeAndTurnsBackAtTheLimit) {
    struct Case {
        float startX;
        float expectedDirection;  // sign of the x movement
    };
    // The pointer in the bottom-right corner: right wins over the bottom edge; past the x limit the
    // rightward rule fails and the bottom edge (back) rule is next, so x stays and z falls.
    for (const Case c : {Case{0.0f, 1.0f}, Case{12.0f, 0.0f}}) {
        TestWorld w;
        w.device().SetScreenSize(1280, 720);
        auto& cam = w.Spawn<CameraOrbit>([&](CameraOrbit& o) { o.transform().SetPosition({c.startX, 5, 0}); });
        w.RunFrames(1);
        // The limits took the start in: 5 + |x|.
        EXPECT_FLOAT_EQ(cam.scroll_limit_x, 5.0f + c.startX);
        if (c.startX > 0) cam.transform().SetPosition({cam.scroll_limit_x + 0.5f, 5, 0});
        const Vector3 before = cam.transform().position();
        w.input.SetMousePosition({1279, 0});
        w.RunFrames(30);
        const Vector3 after = cam.transform().position();
        if (c.expectedDirection > 0) {
            EXPECT_GT(after.x, before.x);
            EXPECT_NEAR(after.z, before.z, 1e-4f);
        } else {
            EXPECT_NEAR(after.x, before.x, 1e-4f);
            EXPECT_LT(after.z, before.z);
        }
    }
}
