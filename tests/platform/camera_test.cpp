/*
 * Checks how cameras map pixels to rays and back, which points they see, which one is the main
 * camera and how follow cameras steer the real one. A follow camera works out a pose from its
 * target, offset, damping and mouse drag; the brain on the real camera picks one of the enabled
 * follow cameras and copies its pose within the same frame. The projection tests use a fixed 1280
 * by 720 screen, while the follow tests move targets, run frames and read positions. Screen points
 * count from the bottom left, and a positive yaw turns from +z towards +x.
 */
#include <gtest/gtest.h>

#include "platform/base/device.h"
#include "platform/scene/camera.h"
#include "platform/storage/player_prefs.h"

#include <cmath>
#include "support/test_world.h"

namespace {

constexpr Vector2 kScreen{1280, 720};

// The tolerance holds for each axis on its own, not for the distance between the two points.
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

Camera& MakeCamera(TestWorld& world, Vector3 position, Vector3 euler, const char* name = "Camera") {
    return world.Spawn<Camera>(
        [&](Camera& c) {
            c.transform().SetPosition(position);
            c.transform().SetEulerAngles(euler);
        },
        name);
}

struct Pose {
    Vector3 position, euler;
};
// Angles are in degrees, as pitch, yaw and roll. The last pose uses all three at once, so a wrong
// rotation order shows there even if the simpler poses pass.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}},
    {{5, 2, -3}, {0, 90, 0}},
    {{-20, 15, 40}, {30, 200, 0}},
    {{1, 1, 1}, {-45, 10, 15}},
};

}  // namespace

TEST(Camera, TheRayThroughTheScreenCentreIsTheCameraForward) {
    for (const Pose& p : kPoses) {
        TestWorld world;
        Camera& cam = MakeCamera(world, p.position, p.euler);
        Vector3 origin, direction;
        // The ray starts on the near plane and not at the camera itself, so distances along it are
        // counted from there.
        cam.ScreenPointToRay({640, 360}, kScreen, origin, direction);
        ExpectNear(direction, cam.transform().forward(), "direction");
        ExpectNear(origin, p.position + cam.transform().forward() * cam.nearClipPlane, "origin on the near plane");
    }
}

TEST(Camera, ScreenAxesAreRightAndUpFromTheBottomLeft) {
    TestWorld world;
    Camera& cam = MakeCamera(world, {0, 0, 0}, {0, 0, 0});
    const Vector2 right = cam.WorldToScreenPoint({1, 0, 10}, kScreen);
    const Vector2 up = cam.WorldToScreenPoint({0, 1, 10}, kScreen);
    EXPECT_GT(right.x, 640);
    EXPECT_FLOAT_EQ(right.y, 360);
    EXPECT_GT(up.y, 360);
    EXPECT_FLOAT_EQ(up.x, 640);
    // The top edge of the view is half the vertical field of view above the forward axis.
    const float top = 10 * std::tan(30 * Mathf::Deg2Rad);
    // With a vertical field of view of 60 degrees, the view at depth 10 reaches 10 times tan 30 =
    // 5.77 above the axis, which lands on y = 720. Sideways the reach grows by the aspect ratio,
    // 1280 / 720, to about 10.26.
    EXPECT_NEAR(cam.WorldToScreenPoint({0, top, 10}, kScreen).y, 720, 1e-2f);
    EXPECT_NEAR(cam.WorldToScreenPoint({top * 1280 / 720, 0, 10}, kScreen).x, 1280, 1e-2f);
}

TEST(Camera, WorldToScreenPointUndoesScreenPointToRay) {
    const Vector2 pixels[] = {{640, 360}, {1, 1}, {1279, 719}, {100, 650}, {1200, 20}};
    for (const Pose& p : kPoses) {
        TestWorld world;
        Camera& cam = MakeCamera(world, p.position, p.euler);
        for (Vector2 px : pixels) {
            for (float distance : {1.0f, 25.0f, 400.0f}) {
                Vector3 origin, direction;
                cam.ScreenPointToRay(px, kScreen, origin, direction);
                const Vector3 point = origin + direction * distance;
                const Vector2 back = cam.WorldToScreenPoint(point, kScreen);
                EXPECT_NEAR(back.x, px.x, 0.05f) << px.x << "," << px.y << " at " << distance;
                EXPECT_NEAR(back.y, px.y, 0.05f) << px.x << "," << px.y << " at " << distance;
                // A point on this ray is at most distance + nearClipPlane deep, and less away from
                // the centre. While that sum is within the far plane the point must be visible;
                // beyond it the check accepts either answer.
                EXPECT_TRUE(cam.IsVisible(point, kScreen) || distance + cam.nearClipPlane > cam.farClipPlane);
            }
        }
    }
}

TEST(Camera, SeesOnlyWhatLiesInsideTheViewBetweenTheClipPlanes) {
    struct Case {
        const char* name;
        Vector3 point;
        bool visible;
    };
    // At depth 10 the upper edge lies 5.77 above the axis, so 5.7 and 5.8 sit just on either side
    // of it.
    const Case cases[] = {
        {"ahead", {0, 0, 50}, true},
        {"behind", {0, 0, -50}, false},
        {"closer than the near plane", {0, 0, 0.1f}, false},
        {"beyond the far plane", {0, 0, 1200}, false},
        {"far off to the side", {100, 0, 10}, false},
        {"just inside the top edge", {0, 5.7f, 10}, true},
        {"just above the top edge", {0, 5.8f, 10}, false},
    };
    TestWorld world;
    // IsVisible without a size argument takes the screen from the device, so the size must be set
    // before the cases run.
    world.device().SetScreenSize(1280, 720);
    Camera& cam = MakeCamera(world, {0, 0, 0}, {0, 0, 0});
    for (const Case& c : cases) EXPECT_EQ(cam.IsVisible(c.point), c.visible) << c.name;
    // Depth is measured along the camera's forward axis and has a sign, so a point behind the
    // camera gives a negative value.
    EXPECT_GT(cam.ViewDepth({3, 3, 12}), 11.99f);
    EXPECT_LT(cam.ViewDepth({0, 0, -1}), 0.0f);
}

TEST(Camera, MainIsTheFirstShownFlaggedCameraElseTheFirstShownOne) {
    TestWorld world;
    EXPECT_EQ(Camera::Main(world), nullptr);
    // Not flagged as main, yet it is chosen while no shown camera has the flag. Once the others
    // are flagged it loses its place, although it is the oldest.
    Camera& minimap = MakeCamera(world, {}, {}, "Minimap");
    EXPECT_EQ(Camera::Main(world), &minimap);
    Camera& player = MakeCamera(world, {}, {}, "Player");
    Camera& heli = MakeCamera(world, {}, {}, "Helicopter");
    player.isMain = true;
    heli.isMain = true;
    EXPECT_EQ(Camera::Main(world), &player);
    player.gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(world), &heli);
    player.gameObject()->SetActive(true);
    EXPECT_EQ(Camera::Main(world), &player) << "creation order, not the order of enabling";
}

TEST(CameraBrain, PutsTheCameraWhereTheFollowCameraStandsBehindItsTarget) {
    TestWorld world;
    // The brain is made first: its place in the frame must not matter.
    SceneObject* real = world.CreateObject("MainCamera");
    real->AddComponent<Camera>();
    auto* brain = real->AddComponent<CameraBrain>();
    SceneObject* car = world.CreateObject("Car");
    car->transform.SetPosition({50, 0, 20});
    car->transform.SetEulerAngles({0, 90, 0});  // facing +x
    auto& follow = world.Spawn<FollowCamera>(
        [&](FollowCamera& f) {
            f.follow = &car->transform;
            f.lookAt = &car->transform;
            // Seven behind and three above a car at (50, 0, 20) that faces +x gives the expected
            // (43, 3, 20).
            f.offset = {0, 3, -7};
            f.damping = 0.5f;
        },
        "Virtual");

    world.Frame();
    ExpectNear(real->transform.position(), {43, 3, 20}, "behind the car on the first frame, without damping");
    const Vector3 toCar = (car->transform.position() - real->transform.position()).normalized();
    ExpectNear(real->transform.forward(), toCar, "looking at the car");
    EXPECT_EQ(brain->activeCamera(), &follow);

    // The new goal is x = 80 - 7 = 73. After one damped frame the camera must stand strictly
    // between the old 43 and that.
    car->transform.SetPosition({80, 0, 20});
    world.Frame();
    const float lagging = real->transform.position().x;
    EXPECT_GT(lagging, 43.0f);
    EXPECT_LT(lagging, 73.0f) << "damping lags behind a sudden move";
    world.AdvanceGameSeconds(10.0);
    ExpectNear(real->transform.position(), {73, 3, 20}, "and catches up");
    ExpectNear(real->transform.position(), follow.transform().position(), "the brain copies the pose exactly", 1e-5f);

    brain->SetEnabled(false);
    // The follow camera would now head for x = -7, so a real camera still beyond 70 shows that the
    // brain no longer copies the pose.
    car->transform.SetPosition({0, 0, 0});
    world.AdvanceGameSeconds(1.0);
    EXPECT_GT(real->transform.position().x, 70.0f) << "a disabled brain leaves the camera alone";
}

TEST(CameraBrain, FollowsTheHighestPriorityAndTheLastEnabledAmongEquals) {
    TestWorld world;
    SceneObject* real = world.CreateObject("MainCamera");
    auto* brain = real->AddComponent<CameraBrain>();
    // With a zero offset and no turn, a follow camera stands exactly on its target. The x of the
    // real camera, 1, 2 or 3, then tells which one was chosen.
    auto make = [&](const char* name, Vector3 at, int priority) -> FollowCamera& {
        SceneObject* target = world.CreateObject(std::string(name) + "Target");
        target->transform.SetPosition(at);
        return world.Spawn<FollowCamera>(
            [&](FollowCamera& f) {
                f.follow = &target->transform;
                f.offset = {0, 0, 0};
                f.priority = priority;
            },
            name);
    };
    FollowCamera& low = make("Low", {1, 0, 0}, 5);
    FollowCamera& high = make("High", {2, 0, 0}, 20);
    FollowCamera& equal = make("Equal", {3, 0, 0}, 20);
    world.Frame();
    EXPECT_EQ(brain->activeCamera(), &equal);
    EXPECT_FLOAT_EQ(real->transform.position().x, 3);

    // Switching the camera off and on makes it the one enabled last, which decides between the two
    // with priority 20.
    high.SetEnabled(false);
    high.SetEnabled(true);
    world.Frame();
    EXPECT_EQ(brain->activeCamera(), &high) << "enabled again, it is the newest of the two";
    EXPECT_FLOAT_EQ(real->transform.position().x, 2);

    // One rival goes by its inactive object and the other by its disabled component. Both ways
    // must take a camera out of the choice, which leaves the one with priority 5.
    high.gameObject()->SetActive(false);
    equal.SetEnabled(false);
    world.Frame();
    EXPECT_EQ(brain->ChooseCamera(), &low);
    EXPECT_FLOAT_EQ(real->transform.position().x, 1);
}

TEST(FollowCamera, KeepsItsOffsetInTheTargetsYawUnlessToldWorldSpace) {
    struct Case {
        bool world;
        Vector3 expected;
    };
    // A yaw of -90 turns +z into -x, so the offset (0, 2, 13) from (10, 0, 10) ends at (-3, 2,
    // 10). In world space the offset (0, 2, -7) is added as it is and gives (10, 2, 3).
    for (Case c : {Case{false, {-3, 2, 10}}, Case{true, {10, 2, 3}}}) {
        TestWorld world;
        SceneObject* target = world.CreateObject("Target");
        target->transform.SetPosition({10, 0, 10});
        target->transform.SetEulerAngles({20, -90, 0});  // pitch does not tilt the offset
        auto& f = world.Spawn<FollowCamera>([&](FollowCamera& fc) {
            fc.follow = &target->transform;
            fc.offset = {0, 2, c.world ? -7.0f : 13.0f};
            fc.offsetInWorldSpace = c.world;
            fc.damping = 0;
        });
        world.Frame();
        ExpectNear(f.transform().position(), c.expected, c.world ? "world" : "yaw frame");
    }
}

namespace {
// A follow camera behind a target looking along +z, 7 m back; the target is never moved.
struct LookRig {
    // Declared first because the initializer of target already uses it; members are built in the
    // order of their declaration.
    TestWorld world;
    SceneObject* target = world.CreateObject("Car");
    FollowCamera* chase = nullptr;
    explicit LookRig(float sensitivity = 1.0f, int invert = 0) {
        // Both keys are written for every rig, so a setting from an earlier case cannot carry over
        // into the next.
        PlayerPrefs::SetFloat(LookSettings::kSensitivityKey, sensitivity);
        PlayerPrefs::SetInt(LookSettings::kInvertYKey, invert);
        chase = world.CreateObject("Chase")->AddComponent<FollowCamera>();
        chase->follow = &target->transform;
        chase->lookAt = &target->transform;
        chase->offset = {0, 0, -7};
        chase->damping = 0;
        // This frame places the camera straight behind the target, so a drag starts from a bearing
        // of 0.
        world.Frame();
    }
    // Right button held, the mouse moved by these pixels in one frame.
    void Drag(Vector2 pixels) {
        // The button stays down after this call; a test that wants the view to swing back has to
        // release it.
        world.input.SetMouseButton(1, true);
        world.input.AddMouseMotion(pixels);
        world.Frame();
    }
    float Bearing() const {  // degrees of the camera around the target, 0 straight behind
        const Vector3 p = chase->transform().position();
        // Behind the target is -z, so the resting place (0, 0, -7) gives atan2(0, 7) = 0. A camera
        // on the +x side has a positive bearing.
        return std::atan2(p.x, -p.z) * Mathf::Rad2Deg;
    }
};
}  // namespace

TEST(FollowCamera, ARightDragLooksAroundTheVehicleAtTheSettingsRate) {
    struct Case {
        float sensitivity;
        int invert;
        Vector2 drag;
        float bearing, height;
    };
    // 0.3 degrees a pixel at sensitivity 1; dragging up (positive y) lowers the view unless inverted.
    for (Case c : {Case{1.0f, 0, {100, 0}, -30.0f, 0.0f}, Case{2.0f, 0, {100, 0}, -60.0f, 0.0f},
                   Case{1.0f, 0, {0, 50}, 0.0f, -1.0f}, Case{1.0f, 1, {0, 50}, 0.0f, 1.0f}}) {
        // 100 pixels at 0.3 degrees turn the view by 30 degrees, and by 60 at sensitivity 2. A
        // drag to the right moves the camera to the -x side, hence the minus. 50 pixels up make 15
        // degrees, which on a 7 m arm is about 1.8 m of height.
        LookRig rig(c.sensitivity, c.invert);
        rig.Drag(c.drag);
        EXPECT_NEAR(rig.Bearing(), c.bearing, 0.5f) << c.sensitivity;
        const float y = rig.chase->transform().position().y;
        // Only the sign of the expected height counts: the camera must be more than 1 m below or
        // above the target, or level with it when the drag was purely sideways.
        if (c.height < 0) {
            EXPECT_LT(y, -1.0f);
        } else if (c.height > 0) {
            EXPECT_GT(y, 1.0f);
        } else {
            EXPECT_NEAR(y, 0.0f, 1e-3f);
        }
    }
}

TEST(FollowCamera, PointingWithoutTheRightButtonLeavesTheViewAndLettingGoSwingsItBack) {
    LookRig rig;
    rig.world.input.AddMouseMotion({200, 0});
    rig.world.Frame();
    EXPECT_NEAR(rig.Bearing(), 0.0f, 1e-3f);
    rig.Drag({200, 0});
    // 200 pixels amount to about 60 degrees; the bound of 50 leaves some room.
    EXPECT_LT(rig.Bearing(), -50.0f);
    rig.world.input.SetMouseButton(1, false);
    // The return gets three seconds and a tolerance of one degree, as it need not be complete in a
    // single frame.
    rig.world.RunSeconds(3.0);
    EXPECT_NEAR(rig.Bearing(), 0.0f, 1.0f);
}

TEST(LookSettings, AnUnusableSensitivityReadsAsTheUsualRate) {
    // Zero, a negative and a far too large value all read as 1. The large one is not cut down to
    // some upper limit but replaced like the others.
    for (float stored : {0.0f, -2.0f, 1000.0f}) {
        TestWorld world;
        PlayerPrefs::SetFloat(LookSettings::kSensitivityKey, stored);
        EXPECT_EQ(LookSettings::Read().sensitivity, 1.0f) << stored;
    }
}
