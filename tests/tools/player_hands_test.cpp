/*
 * Checks the helpers that act for a player: turning the orbit camera towards a world point,
 * finding the pixel where a point appears, and clicking a button by name. The camera tests share
 * one scene with an officer and a camera following him. A turn only changes the orbit's aim, so a
 * frame has to run before the pixel of a point is asked for.
 */
#include "tools/player_hands.h"

#include <gtest/gtest.h>

#include "platform/base/device.h"
#include "platform/kits/character_kit.h"
#include "platform/scene/camera.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {
// An officer at the origin and the orbit camera that follows it, tipped down to its limit as a pointer
// jump to a tapped pixel leaves it.
struct Orbit {
    TestWorld world;
    SceneObject* officer = world.CreateObject("Officer");
    ThirdPersonCamera* orbit = nullptr;

    // The frame at the end puts the camera in its place behind the target, so that a test starts
    // from a settled view.
    Orbit() {
        auto& cam = world.Spawn<Camera>([](Camera& c) { c.isMain = true; }, "MainCamera");
        orbit = cam.gameObject()->AddComponent<ThirdPersonCamera>();
        orbit->target = &officer->transform;
        orbit->pitch = 60.0f;
        world.Frame();
    }
};
}  // namespace

TEST(PlayerHands, TurningTheCameraBringsAPointAnywhereAroundTheOfficerOnScreen) {
    const Vector3 points[] = {{0, 0.6f, -12}, {15, 0.6f, 0}, {-6, 1, 6}, {3, 0.6f, -7}, {0, 1, 18}};
    for (const Vector3& p : points) {
        // A new scene for each point, so that every turn starts from the same yaw and the same
        // steep pitch.
        Orbit o;
        ASSERT_TRUE(PlayerHands::TurnCameraTowards(o.world, p));
        o.world.Frame();
        EXPECT_TRUE(PlayerHands::ScreenPointOf(o.world, p).has_value()) << p.x << " " << p.y << " " << p.z;
    }
}

// The radar measures what lies in the middle of the screen, so the turn must put the point there.
TEST(PlayerHands, TurningTheCameraPutsAPointWithinReachOfThePitchInTheMiddleOfTheScreen) {
    const Vector3 points[] = {{0, 0.6f, -12}, {15, 0.6f, 0}, {3, 0.8f, 25}, {-20, 1.2f, -20}, {0, 0.6f, 2}};
    for (const Vector3& p : points) {
        Orbit o;
        ASSERT_TRUE(PlayerHands::TurnCameraTowards(o.world, p));
        o.world.Frame();
        const auto pixel = PlayerHands::ScreenPointOf(o.world, p);
        ASSERT_TRUE(pixel.has_value()) << p.x << " " << p.z;
        const float w = static_cast<float>(o.world.device().screenWidth());
        const float h = static_cast<float>(o.world.device().screenHeight());
        // Being on screen is not enough here: the point must lie within 2 pixels of the centre on
        // both axes.
        EXPECT_NEAR(pixel->x, w * 0.5f, 2.0f) << p.x << " " << p.z;
        EXPECT_NEAR(pixel->y, h * 0.5f, 2.0f) << p.x << " " << p.z;
    }
}

TEST(PlayerHands, APointBehindTheCameraHasNoPixelAndNoOrbitCameraTurnsNothing) {
    Orbit o;
    // With yaw 0 the camera looks along +z from behind the officer, so z = -20 is at its back and
    // z = 20 in view.
    o.orbit->pitch = 15.0f;
    o.orbit->yaw = 0.0f;
    o.world.Frame();
    EXPECT_FALSE(PlayerHands::ScreenPointOf(o.world, {0, 1, -20}).has_value());
    EXPECT_TRUE(PlayerHands::ScreenPointOf(o.world, {0, 1, 20}).has_value());

    // A world with no camera makes the turn report false instead of failing.
    TestWorld empty;
    EXPECT_FALSE(PlayerHands::TurnCameraTowards(empty, {1, 0, 1}));
}

TEST(PlayerHands, ClicksOnlyAShownUsableButtonByNameOrLabel) {
    TestWorld world;
    int clicks = 0;
    auto& shown = world.Spawn<Button>([&](Button& b) { b.onClick.Add([&] { ++clicks; }); }, "GoButton");
    // Adds 100 rather than 1, so a wrong click on this button would show in the total.
    auto& off = world.Spawn<Button>([&](Button& b) { b.onClick.Add([&] { clicks += 100; }); }, "OffButton");
    off.interactable = false;
    EXPECT_TRUE(PlayerHands::ClickButton(world, "GoButton"));
    EXPECT_FALSE(PlayerHands::ClickButton(world, "OffButton"));
    shown.gameObject()->SetActive(false);
    EXPECT_FALSE(PlayerHands::ClickButton(world, "GoButton"));
    EXPECT_FALSE(PlayerHands::ClickButton(world, "Nothing"));
    // The refused calls must not only return false but also run no handler: the one good click is
    // all that counts.
    EXPECT_EQ(clicks, 1);
}
