// The kits the officer uses: walking, driving, riding and flying from the keys.
#include <gtest/gtest.h>

#include "content/vehicle_templates.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace {
// As in the drive tests the top of the slab lies at y 0, here with 200 m to each side of the
// origin.
void AddGround(World& w) {
    SceneObject* ground = w.CreateObject("Ground");
    ground->transform.SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
}

// The capsule is 1.8 high and centred 0.9 above the object, so the object's origin is at the feet.
// It starts 0.05 above the ground and has to fall onto it, which is why the tests let it settle
// before measuring.
SceneObject* AddWalker(World& w) {
    World::BuildScope scope(w);
    SceneObject* officer = w.CreateObject("Officer");
    officer->transform.SetPosition({0, 0.05f, 0});
    officer->AddComponent<Rigidbody>()->mass = 80.0f;
    auto* capsule = officer->AddComponent<CapsuleCollider>();
    capsule->radius = 0.35f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    officer->AddComponent<CharacterInput>();
    return officer;
}

// Vehicles and walker start facing +z, so z alone measures the way covered.
float Forward(SceneObject* o) { return o->transform.position().z; }
}  // namespace

TEST(CharacterInput, WalksAndRunsForwardThroughItsBody) {
    struct Case {
        bool run;
        float minDistance, maxDistance;
    };
    // Over one second the distance equals the average speed in m/s. The two ranges do not overlap,
    // so a Shift key without effect fails the running case.
    for (Case c : {Case{false, 1.5f, 2.6f}, Case{true, 4.0f, 6.0f}}) {
        TestWorld world;
        AddGround(world);
        SceneObject* officer = AddWalker(world);
        world.RunSeconds(0.5);  // settle on the ground
        const float start = Forward(officer);
        world.input.SetKey(Key::W, true);
        world.input.SetKey(Key::LeftShift, c.run);
        world.RunSeconds(1.0);
        const float walked = Forward(officer) - start;
        EXPECT_GT(walked, c.minDistance) << (c.run ? "run" : "walk");
        EXPECT_LT(walked, c.maxDistance) << (c.run ? "run" : "walk");
        EXPECT_GT(officer->transform.position().y, -0.2f);  // still on the ground
    }
}

TEST(CharacterInput, DisabledItLeavesTheOfficerStanding) {
    TestWorld world;
    AddGround(world);
    SceneObject* officer = AddWalker(world);
    world.RunSeconds(0.5);
    officer->GetComponent<CharacterInput>()->SetEnabled(false);
    world.input.SetKey(Key::W, true);
    // Taken after the settling time, so the drop onto the ground does not count as movement.
    const float start = Forward(officer);
    world.RunSeconds(1.0);
    EXPECT_LT(std::fabs(Forward(officer) - start), 0.2f);
}

TEST(CarController, DrivesThePoliceCarFromTheKeysAndBrakesItToAStop) {
    TestWorld world;
    AddGround(world);
    SceneObject* car = BuildPoliceCar(world, PoliceCarSetup());
    world.RunSeconds(1.0);  // settle on the springs
    auto* controller = car->GetComponent<CarController>();
    controller->SetEnabled(true);
    world.input.SetKey(Key::W, true);
    world.RunSeconds(4.0);
    EXPECT_GT(controller->speed, 20.0f);
    EXPECT_GT(Forward(car), 5.0f);
    world.input.SetKey(Key::W, false);
    // W is released first, so the stop is tested without the motor pulling against the brake.
    world.input.SetKey(Key::Space, true);
    world.RunSeconds(4.0);
    EXPECT_LT(controller->speed, 1.0f);
}

TEST(BikeController, RidesOnlyWhileItsEngineIsOn) {
    TestWorld world;
    AddGround(world);
    SceneObject* bike = BuildMotorcycle(world);
    auto* controller = bike->GetComponent<BikeController>();
    controller->SetEnabled(true);
    // W stays down through both halves. The engine switch is the one thing that changes, so it
    // alone explains why the motorcycle stands first and rides later.
    world.input.SetKey(Key::W, true);
    world.RunSeconds(1.0);
    EXPECT_NEAR(Forward(bike), 0.0f, 1e-3f);
    controller->engineOn = true;
    world.RunSeconds(2.0);
    EXPECT_GT(controller->speed, 20.0f);
    EXPECT_GT(Forward(bike), 5.0f);
}

TEST(HelicopterController, ClimbsOnceTheRotorHasSpunUpAndCannotSinkBelowThePad) {
    TestWorld world;
    AddGround(world);
    SceneObject* heli = BuildHelicopter(world, nullptr);
    auto* flight = heli->GetComponent<HelicopterController>();
    flight->SetEnabled(true);
    world.input.SetKey(Key::Space, true);
    world.RunSeconds(1.0);
    EXPECT_NEAR(flight->altitude(), 0.0f, 1e-3f);  // rotor still spinning up
    world.RunSeconds(3.0);
    EXPECT_GT(flight->altitude(), 3.0f);
    // Ten seconds of sinking is far longer than the climb took, so the altitude would go well
    // below zero if nothing held it at the starting height.
    world.input.SetKey(Key::Space, false);
    world.input.SetKey(Key::C, true);
    world.RunSeconds(10.0);
    EXPECT_NEAR(flight->altitude(), 0.0f, 1e-3f);
}

TEST(TouchControlSwitch, TheTouchSchemeHandsTheOfficerToTheJoystickAndBack) {
    TestWorld world;
    auto* walker = world.CreateObject("Officer")->AddComponent<CharacterInput>();
    // The switch is given no reference to the walker, so Refresh has to find it in the world by
    // itself.
    auto* touchSwitch = world.CreateObject("ControlSwitch")->AddComponent<TouchControlSwitch>();
    touchSwitch->touch = true;
    touchSwitch->Refresh();
    EXPECT_TRUE(walker->useJoystick);
    // The way back is checked on the same objects, since a switch that just turns the joystick on
    // would pass the first half.
    touchSwitch->touch = false;
    touchSwitch->Refresh();
    EXPECT_FALSE(walker->useJoystick);
}
