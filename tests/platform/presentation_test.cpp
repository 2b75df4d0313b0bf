/*
 * Checks how objects are marked with a screen role and looked up by it, and how the virtual stick
 * input is limited. A lookup searches one world and finds a mark only while both the object and
 * its ShownAs component are switched on.
 */
#include "platform/scene/presentation.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "support/test_world.h"

TEST(Presentation, AMarkIsFoundWhileItsObjectIsShownAndOnlyInItsOwnWorld) {
    TestWorld world, other;
    SceneObject* panel = MarkShownAs(world.CreateObject("Panel"), ScreenRole::DrivingControls);
    // The three lookups differ in one thing each: the right role and world, another role, and
    // another world.
    EXPECT_EQ(FindShown(world, ScreenRole::DrivingControls), panel);
    EXPECT_EQ(FindShown(world, ScreenRole::FlyingControls), nullptr);
    EXPECT_EQ(FindShown(other, ScreenRole::DrivingControls), nullptr);
    EXPECT_TRUE(IsShownAs(*panel, ScreenRole::DrivingControls));
    EXPECT_FALSE(IsShownAs(*panel, ScreenRole::Minimap));

    panel->SetActive(false);
    EXPECT_EQ(FindShown(world, ScreenRole::DrivingControls), nullptr);
    panel->SetActive(true);
    EXPECT_EQ(FindShown(world, ScreenRole::DrivingControls), panel);
    // Switching off the mark alone hides the object from both lookups, though the object itself
    // stays active.
    panel->GetComponent<ShownAs>()->SetEnabled(false);
    EXPECT_EQ(FindShown(world, ScreenRole::DrivingControls), nullptr);
    EXPECT_FALSE(IsShownAs(*panel, ScreenRole::DrivingControls));
}

TEST(Presentation, ADestroyedMarkIsGoneAfterTheFrame) {
    TestWorld world;
    SceneObject* officer = MarkShownAs(world.CreateObject("Officer"), ScreenRole::Officer);
    world.Destroy(officer);
    // The lookup is made after a full frame, so a removal that waits for the end of the frame also
    // passes.
    world.Frame();
    EXPECT_EQ(FindShown(world, ScreenRole::Officer), nullptr);
}

TEST(Presentation, TheVirtualStickIsCutToTheUnitCircleAndReleasedWithEverythingElse) {
    Input input;
    input.SetVirtualStick({0.3f, -0.4f});
    EXPECT_EQ(input.virtualStick(), (Vector2{0.3f, -0.4f}));
    // (3, 4) has length 5 and is scaled to (0.6, 0.8), which keeps its direction. The earlier
    // (0.3, -0.4) has length 0.5 and must pass through unchanged.
    input.SetVirtualStick({3, 4});
    EXPECT_NEAR(input.virtualStick().x, 0.6f, 1e-5f);
    EXPECT_NEAR(input.virtualStick().y, 0.8f, 1e-5f);
    input.ReleaseAll();
    EXPECT_EQ(input.virtualStick(), (Vector2{0, 0}));
}
