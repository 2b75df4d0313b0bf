/*
 * Checks the matrices used for drawing against independent answers: quaternion arithmetic, known
 * points and the Camera component's own projection. The last check matters most, since drawing and
 * screen-point lookups must place a world point on the same pixel.
 */
#include "frontend/view_math.h"

#include <gtest/gtest.h>

#include "platform/scene/camera.h"
#include "platform/scene/world.h"

namespace {
// Pixel position of a world point through view and projection, as the GPU would place it.
Vector2 ToPixel(const Mat4& viewProj, Vector3 p, Vector2 screen) {
    float w = 0.0f;
    const Vector3 clip = viewProj.TransformPoint(p, &w);
    // Dividing by w gives -1 to 1, which is shifted and scaled to pixels: on a 1280 wide screen 0
    // lands at 640. Only meaningful for points in front of the camera, where w is positive.
    return {(clip.x / w + 1.0f) * 0.5f * screen.x, (clip.y / w + 1.0f) * 0.5f * screen.y};
}
}  // namespace

TEST(ViewMath, ComposeScalesThenRotatesThenMoves) {
    const Mat4 m = Mat4::Compose({10, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 1, 1});
    // x scaled to 2, then turned 90 degrees about y (x goes to -z in these axes), then moved.
    const Vector3 p = m.TransformPoint({1, 0, 0});
    // Comes to (10, 0, -2). Rotating before scaling would leave the length at 1 and give (10, 0,
    // -1).
    const Vector3 expected = Vector3{10, 0, 0} + Quaternion::Euler(0, 90, 0) * Vector3{2, 0, 0};
    EXPECT_NEAR(p.x, expected.x, 1e-5f);
    EXPECT_NEAR(p.y, expected.y, 1e-5f);
    EXPECT_NEAR(p.z, expected.z, 1e-5f);
}

TEST(ViewMath, ViewUndoesTheCameraPose) {
    const Vector3 at{3, 4, 5};
    const Quaternion turn = Quaternion::Euler(20, 70, 0);
    const Mat4 view = Mat4::View(at, turn);
    // The point is built as an offset in the camera's own axes, so the view must return exactly
    // that offset.
    const Vector3 ahead = view.TransformPoint(at + turn * Vector3{1, 2, 9});
    EXPECT_NEAR(ahead.x, 1, 1e-4f);
    EXPECT_NEAR(ahead.y, 2, 1e-4f);
    EXPECT_NEAR(ahead.z, 9, 1e-4f);
}

TEST(ViewMath, PerspectiveMapsTheClipPlanesToMinusOneAndOne) {
    const Mat4 p = Mat4::Perspective(60, 16.0f / 9.0f, 0.5f, 200.0f);
    // The near plane at 0.5 goes to -1 and the far plane at 200 to 1, the depth range of OpenGL's
    // clip space.
    for (auto [depth, ndc] : {std::pair{0.5f, -1.0f}, std::pair{200.0f, 1.0f}}) {
        float w = 0.0f;
        const Vector3 clip = p.TransformPoint({0, 0, depth}, &w);
        EXPECT_NEAR(clip.z / w, ndc, 1e-4f) << depth;
        EXPECT_GT(w, 0.0f);
    }
}

TEST(ViewMath, ProjectionAgreesWithTheCameraComponent) {
    World world;
    SceneObject* o = world.CreateObject("Eye");
    o->transform.SetPositionAndRotation({36, 3.5f, 28.5f}, Quaternion::Euler(22, 35, 0));
    Camera* camera = o->AddComponent<Camera>();
    camera->fieldOfView = 55;
    const Vector2 screen{1280, 720};
    // The angle must equal the one set on the component, while the clip planes are read from it so
    // the two cannot drift apart.
    const Mat4 vp = Mat4::Perspective(55, screen.x / screen.y, camera->nearClipPlane, camera->farClipPlane) *
                    Mat4::View(o->transform.position(), o->transform.rotation());
    for (Vector3 p : {Vector3{36, 0, 33}, Vector3{50, 2, 60}, Vector3{20, 10, 45}}) {
        const Vector2 ours = ToPixel(vp, p, screen);
        const Vector2 theirs = camera->WorldToScreenPoint(p, screen);
        EXPECT_NEAR(ours.x, theirs.x, 0.05f);
        EXPECT_NEAR(ours.y, theirs.y, 0.05f);
    }
}
