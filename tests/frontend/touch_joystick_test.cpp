#include "frontend/touch_joystick.h"

#include <gtest/gtest.h>

#include "platform/kits/character_kit.h"
#include "support/test_world.h"

namespace {
const Rect kRing{50, 50, 180, 180};  // centre (140, 140), radius 90

struct Officer {
    TestWorld world;
    CharacterInput* character = nullptr;
    TouchJoystick stick;

    Officer() {
        SceneObject* o = world.CreateObject("Officer");
        o->tag = "Player";
        character = o->AddComponent<CharacterInput>();
        character->useJoystick = true;
    }
    void Finger(int id, Vector2 at, TouchPhase phase) {
        world.input.SetTouches({Touch{id, at, {}, phase}});
        world.input.BeginFrame();
        stick.Drive(world, kRing);
    }
};
}  // namespace

TEST(TouchJoystick, AFingerDownInTheRingSteersUntilItLifts) {
    Officer o;
    o.Finger(3, {140, 185}, TouchPhase::Began);  // half-way up
    EXPECT_NEAR(o.character->joystick.x, 0.0f, 1e-4f);
    EXPECT_NEAR(o.character->joystick.y, 0.5f, 1e-4f);
    // Sliding out of the ring keeps the stick, at full lean.
    o.Finger(3, {500, 140}, TouchPhase::Moved);
    EXPECT_NEAR(o.character->joystick.x, 1.0f, 1e-4f);
    EXPECT_NEAR(o.character->joystick.y, 0.0f, 1e-4f);
    o.Finger(3, {500, 140}, TouchPhase::Ended);
    EXPECT_EQ(o.character->joystick, (Vector2{0, 0}));
}

TEST(TouchJoystick, TouchesOutsideTheRingAndTheKeyboardSchemeLeaveTheStickAlone) {
    Officer o;
    o.Finger(1, {600, 400}, TouchPhase::Began);
    EXPECT_EQ(o.character->joystick, (Vector2{0, 0}));

    o.character->useJoystick = false;
    o.character->joystick = {0.3f, 0.3f};
    o.Finger(2, {140, 185}, TouchPhase::Began);
    EXPECT_EQ(o.character->joystick, (Vector2{0.3f, 0.3f}));
}

TEST(TouchJoystick, TheLeftButtonHeldInTheRingSteersLikeAFinger) {
    Officer o;
    o.world.input.SetMousePosition({95, 140});
    o.world.input.SetMouseButton(0, true);
    o.world.input.BeginFrame();
    o.stick.Drive(o.world, kRing);
    EXPECT_NEAR(o.character->joystick.x, -0.5f, 1e-4f);
    o.world.input.SetMouseButton(0, false);
    o.world.input.BeginFrame();
    o.stick.Drive(o.world, kRing);
    EXPECT_EQ(o.character->joystick, (Vector2{0, 0}));
}
