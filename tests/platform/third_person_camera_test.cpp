/*
 * Places a chase camera behind an officer, with or without a wall in between, and checks how far
 * back it stands after one frame.
 */
#include <gtest/gtest.h>

#include "platform/kits/character_kit.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace {
struct Chase {
    TestWorld world;
    SceneObject* officer = world.CreateObject("Officer");
    ThirdPersonCamera* orbit = world.CreateObject("CameraRig")->AddComponent<ThirdPersonCamera>();

    explicit Chase(bool wallBehind) {
        orbit->target = &officer->transform;
        orbit->yaw = 0;  // looking along +z, so the camera stands at negative z
        orbit->obstacleMask = LayerMaskOf(10);
        if (wallBehind) {
            World::BuildScope scope(world);
            SceneObject* wall = world.CreateObject("Wall");
            wall->layer = 10;
            // The wall is 0.5 thick around z = -2.5, so its near face lies at -2.5 + 0.25 = -2.25.
            // That is short of the 4 units the camera keeps in the open.
            wall->transform.SetPosition({0, 2, -2.5f});
            wall->AddComponent<BoxCollider>()->size = {10, 4, 0.5f};
        }
        world.Frame();
    }
};
}  // namespace

TEST(ThirdPersonCamera, StandsInFrontOfAWallBehindTheOfficerAndOtherwiseAtItsDistance) {
    Chase open(false);
    EXPECT_LT(open.orbit->transform().position().z, -4.0f);

    Chase walled(true);
    const float z = walled.orbit->transform().position().z;
    EXPECT_GT(z, -2.25f);  // on the officer's side of the wall's face
    EXPECT_LT(z, 0.0f);
}
