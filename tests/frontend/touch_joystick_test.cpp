/*
 * Feeds fingers and mouse clicks to the on-screen stick and reads the lean it leaves in the
 * world's input. Each step follows one order: set the touch or button, call BeginFrame, then Drive
 * with the ring's rectangle. The last test goes one stage further and lets a character walk from
 * that same input.
 */
#include "frontend/touch_joystick.h"

#include <gtest/gtest.h>

#include "platform/kits/character_kit.h"
#include "platform/scene/presentation.h"
#include "support/test_world.h"

namespace {
const Rect kRing{50, 50, 180, 180};  // centre (140, 140), radius 90

// A scene showing its touch stick.
struct TouchScheme {
    TestWorld world;
    // Built from world, so world must stay declared above it: members are initialised in order of
    // declaration.
    SceneObject* panel = MarkShownAs(world.CreateObject("Stick"), ScreenRole::TouchStick);
    TouchJoystick stick;

    Vector2 Finger(int id, Vector2 at, TouchPhase phase) {
        world.input.SetTouches({Touch{id, at, {}, phase}});
        world.input.BeginFrame();
        stick.Drive(world, kRing);
        return world.input.virtualStick();
    }
};

void ExpectNear(Vector2 got, Vector2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
}
}  // namespace

// The lean is the offset from the centre over the radius: 45 / 90 gives 0.5. At x = 500 the offset
// is four radii, which is cut to 1.
TEST(TouchJoystick, AFingerDownInTheRingMovesTheVirtualStickUntilItLifts) {
    TouchScheme t;
    ExpectNear(t.Finger(3, {140, 185}, TouchPhase::Began), {0.0f, 0.5f});  // half-way up
    // Sliding out of the ring keeps the stick, at full lean.
    ExpectNear(t.Finger(3, {500, 140}, TouchPhase::Moved), {1.0f, 0.0f});
    EXPECT_EQ(t.Finger(3, {500, 140}, TouchPhase::Ended), (Vector2{0, 0}));
}

TEST(TouchJoystick, TouchesOutsideTheRingLeaveTheStickCentred) {
    TouchScheme t;
    EXPECT_EQ(t.Finger(1, {600, 400}, TouchPhase::Began), (Vector2{0, 0}));
}

TEST(TouchJoystick, WithoutATouchStickOnScreenTheStickRestsAndNoFingerHoldsIt) {
    TouchScheme t;
    ExpectNear(t.Finger(2, {140, 185}, TouchPhase::Began), {0.0f, 0.5f});
    t.panel->SetActive(false);  // the keyboard scheme
    // A finger still in control here would give a full (0, 1), so the zero shows that hiding the
    // panel let go of it.
    EXPECT_EQ(t.Finger(2, {140, 230}, TouchPhase::Moved), (Vector2{0, 0}));
    // Shown again, the finger that went down before does not hold it.
    t.panel->SetActive(true);
    // Only a touch that begins in the ring takes hold, and this one arrives as Moved.
    EXPECT_EQ(t.Finger(2, {140, 230}, TouchPhase::Moved), (Vector2{0, 0}));
}

TEST(TouchJoystick, TheLeftButtonHeldInTheRingSteersLikeAFinger) {
    TouchScheme t;
    // 45 left of the centre, hence -0.5.
    t.world.input.SetMousePosition({95, 140});
    t.world.input.SetMouseButton(0, true);
    t.world.input.BeginFrame();
    t.stick.Drive(t.world, kRing);
    ExpectNear(t.world.input.virtualStick(), {-0.5f, 0.0f});
    t.world.input.SetMouseButton(0, false);
    t.world.input.BeginFrame();
    t.stick.Drive(t.world, kRing);
    EXPECT_EQ(t.world.input.virtualStick(), (Vector2{0, 0}));
}

// The stick reaches the officer through the input: his character kit walks where it points.
TEST(TouchJoystick, TheVirtualStickWalksATouchSchemeOfficerAndNotAKeyboardOne) {
    for (const bool touch : {true, false}) {
        TouchScheme t;
        SceneObject* officer = t.world.CreateObject("Officer");
        auto* character = officer->AddComponent<CharacterInput>();
        character->useJoystick = touch;
        // One frame before the start position is read, so that settling in does not count as
        // walking.
        t.world.Frame();
        const Vector3 start = officer->transform.position();
        for (int i = 0; i < 60; ++i) {
            // 89 of 90 up, just inside the ring. The stick is driven before the world's frame, so
            // the kit finds the lean already in the input.
            t.Finger(1, {140, 229}, i == 0 ? TouchPhase::Began : TouchPhase::Stationary);  // full lean forward
            t.world.Frame();
        }
        const Vector3 moved = officer->transform.position() - start;
        if (touch) {
            EXPECT_GT(moved.z, 0.5f) << "forward is north without a camera";
            EXPECT_NEAR(moved.x, 0.0f, 1e-3f);
        } else {
            // The same touches are fed in this case, so only useJoystick keeps him standing.
            EXPECT_NEAR(moved.magnitude(), 0.0f, 1e-4f);
        }
    }
}
