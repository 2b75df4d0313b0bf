/*
 * Runs cars through a PhysicsWorld and checks the outcome in numbers: resting height, speed,
 * stopping distance, turning, wheel poses, sleep and refused input. A driving test fills a
 * DriveControl, then alternates DriveStep for a car with Step, which moves the whole world on by
 * 0.02 s; the controls go first so that the step can use them. Many tests start from a car that
 * has settled for 3 s. Forward is +z, right is +x, up is +y. On ground at height 0 the car's
 * origin rests at 0.025, half of the 0.05 wheel travel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/base/value.h"
#include "support/physics_fixtures.h"

namespace {

constexpr float Dt = 0.02f;

void Drive(PhysicsWorld& world, const TestCar& car, const DriveControl& control, float seconds) {
    // Rounds, because a float quotient can fall just under a whole number and a plain cast would
    // then lose a step: 3 s gives 150 steps.
    const int steps = static_cast<int>(std::lround(seconds / Dt));
    for (int i = 0; i < steps; ++i) {
        DriveStep(world, car, control);
        world.Step(Dt);
    }
}

void Wait(PhysicsWorld& world, float seconds) {
    const int steps = static_cast<int>(std::lround(seconds / Dt));
    for (int i = 0; i < steps; ++i) world.Step(Dt);
}

// Angle in degrees between the car's own up and the world's up. Turning on the spot does not
// change it; pitch and roll do.
float UpTilt(const PhysicsWorld& world, const TestCar& car) {
    return Vector3::Angle(world.GetRotation(car.body) * Vector3::up(), Vector3::up());
}

// Wheel centre below the top of its travel, in metres.
float WheelTravel(const PhysicsWorld& world, const TestCar& car, int wheel) {
    Vector3 position;
    Quaternion rotation;
    world.GetWheelWorldPose(car.vehicle, wheel, position, rotation);
    // The wheel's mounting point is given in body space, so it is turned and moved with the body
    // first. Comparing y alone gives the full travel for a level car; on a tilted one it reads
    // shorter.
    const Vector3 top = world.GetPosition(car.body) +
                        world.GetRotation(car.body) * world.GetWheelDef(car.vehicle, wheel).localPosition;
    return top.y - position.y;
}

// A car on the ground at its resting height, settled.
struct ParkedCar {
    PhysicsWorld world;
    TestCar car;
    ParkedCar() {
        MakeGround(world);
        // Spawned 5 mm above the resting height of 0.025, so the car drops a little and is given 3
        // s to come to rest.
        car = MakeTrafficCar(world, {0, 0.03f, 0});
        Wait(world, 3);
    }
};

}  // namespace

TEST(PhysicsVehicle, TrafficCarRestsOnItsWheelsAtTheTargetPosition) {
    ParkedCar p;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(p.world.IsWheelGrounded(p.car.vehicle, i));
        EXPECT_NEAR(WheelTravel(p.world, p.car, i), 0.025f, 0.004f) << "wheel " << i;
    }
    EXPECT_LT(UpTilt(p.world, p.car), 0.2f);
    // Still, level and steady from here on.
    float low = 1e9f, high = -1e9f;
    // Two seconds with both extremes kept, so slow sinking or bouncing shows up even if the car
    // ends where it began.
    for (int i = 0; i < 100; ++i) {
        p.world.Step(Dt);
        low = std::min(low, p.world.GetPosition(p.car.body).y);
        high = std::max(high, p.world.GetPosition(p.car.body).y);
    }
    EXPECT_LT(high - low, 0.004f);
    EXPECT_LT(p.world.GetLinearVelocity(p.car.body).magnitude(), 0.05f);
}

TEST(PhysicsVehicle, DroppedCarLandsOnItsWheelsNotItsFloor) {
    PhysicsWorld world;
    MakeGround(world);
    TestCar car = MakeTrafficCar(world, {0, 0.8f, 0});
    float lowest = 1e9f;
    for (int i = 0; i < 200; ++i) {
        world.Step(Dt);
        // With the wheels pushed to the top of their travel the origin is at 0, so a minimum above
        // -0.05 still leaves the floor 0.3 m clear of the ground.
        lowest = std::min(lowest, world.GetPosition(car.body).y);
    }
    // The floor is 0.35 m above the car's origin; the top of the wheel travel holds it up.
    EXPECT_GT(lowest, -0.05f);
    EXPECT_NEAR(world.GetPosition(car.body).y, 0.025f, 0.01f);
    EXPECT_TRUE(world.Contacts().empty());  // the body never touched the ground
    EXPECT_LT(UpTilt(world, car), 0.5f);
}

TEST(PhysicsVehicle, TrafficCarReachesAndHoldsItsSpeedLimit) {
    ParkedCar p;
    DriveControl control;
    Drive(p.world, p.car, control, 15);
    float low = 1e9f, high = 0;
    // Ten seconds with both extremes kept, so a single step of overshoot or sag counts, which an
    // average would hide.
    for (int i = 0; i < 500; ++i) {
        DriveStep(p.world, p.car, control);
        p.world.Step(Dt);
        const float speed = SpeedKmh(p.world, p.car);
        low = std::min(low, speed);
        high = std::max(high, speed);
    }
    EXPECT_GE(low, 25.0f);
    EXPECT_LE(high, 33.0f);
    // It went straight ahead.
    const Vector3 position = p.world.GetPosition(p.car.body);
    EXPECT_GT(position.z, 150.0f);
    EXPECT_LT(std::fabs(position.x), 0.5f);
    EXPECT_GT(p.world.GetVehicleSpeed(p.car.vehicle), 25.0f / 3.6f);
}

TEST(PhysicsVehicle, BrakingFromThirtyStopsTheCarWithinAFewMetres) {
    ParkedCar p;
    DriveControl control;
    Drive(p.world, p.car, control, 15);
    ASSERT_GT(SpeedKmh(p.world, p.car), 28.0f);
    const Vector3 start = p.world.GetPosition(p.car.body);
    control.probeBrake = 1800;  // x brakePower 8, while the front motor torque keeps its law
    int steps = 0;
    // The cap of 250 steps, 5 s, ends the loop if the car does not stop; the check on steps below
    // then fails.
    while (SpeedKmh(p.world, p.car) > 0.1f && steps < 250) {
        DriveStep(p.world, p.car, control);
        p.world.Step(Dt);
        ++steps;
    }
    const float distance = Vector3::Distance(p.world.GetPosition(p.car.body), start);
    EXPECT_LT(distance, 8.0f);
    // By v * v / (2 * d), from 28 km/h or 7.8 m/s, a stop in 2 m takes about 15 m/s2 and one in 8
    // m about 3.8, so the two bounds frame the deceleration.
    EXPECT_GT(distance, 2.0f);  // a tyre's grip, not a wall
    EXPECT_LT(steps, 150);
    // And it stays put while the brake holds.
    const Vector3 stopped = p.world.GetPosition(p.car.body);
    Drive(p.world, p.car, control, 2);
    EXPECT_LT(Vector3::Distance(p.world.GetPosition(p.car.body), stopped), 0.05f);
    EXPECT_LT(UpTilt(p.world, p.car), 1.0f);
}

TEST(PhysicsVehicle, FullLockTurnsACityCornerToTheRightWithoutRollingOver) {
    ParkedCar p;
    DriveControl control;
    control.limitSpeed = 20;
    Drive(p.world, p.car, control, 10);
    ASSERT_NEAR(SpeedKmh(p.world, p.car), 20.0f, 1.5f);
    const Vector3 entry = p.world.GetPosition(p.car.body);
    control.steer = 40;
    float worstTilt = 0;
    int steps = 0;
    // Until the car heads along +x: a quarter turn to the right.
    while ((p.world.GetRotation(p.car.body) * Vector3::forward()).x < 0.999f && steps < 500) {
        DriveStep(p.world, p.car, control);
        p.world.Step(Dt);
        worstTilt = std::max(worstTilt, UpTilt(p.world, p.car));
        ++steps;
    }
    // 500 steps is the cap of the loop. Staying under it means the loop ended because the heading
    // was reached, within about 2.6 degrees of +x.
    ASSERT_LT(steps, 500);
    const Vector3 d = p.world.GetPosition(p.car.body) - entry;
    // A quarter circle of radius R moves the car R to the side and R ahead.
    EXPECT_GT(d.x, 2.0f);
    EXPECT_LT(d.x, 15.0f);
    EXPECT_LT(d.z, 15.0f);
    EXPECT_LT(worstTilt, 5.0f);

    // Holding the lock, the car circles tightly.
    Drive(p.world, p.car, control, 10);
    // On a steady circle the radius is speed divided by yaw rate in rad/s: 5.6 m/s at 0.8 rad/s
    // gives 7 m. fabs drops the sign, which tells just the direction of the turn.
    const float radius = p.world.GetLinearVelocity(p.car.body).magnitude() /
                         std::fabs(p.world.GetAngularVelocity(p.car.body).y);
    EXPECT_LT(radius, 8.0f);
    EXPECT_LT(UpTilt(p.world, p.car), 5.0f);
}

TEST(PhysicsVehicle, ReverseTorqueDrivesBackwards) {
    ParkedCar p;
    for (int i : {TestCar::FrontRight, TestCar::FrontLeft}) p.world.SetMotorTorque(p.car.vehicle, i, -2000);
    Wait(p.world, 2);
    EXPECT_LT(p.world.GetVehicleSpeed(p.car.vehicle), -1.0f);
    EXPECT_LT(p.world.GetPosition(p.car.body).z, -1.0f);
}

TEST(PhysicsVehicle, WheelPoseCarriesSteerAndSpin) {
    ParkedCar p;
    p.world.SetSteerAngle(p.car.vehicle, TestCar::FrontLeft, 30);
    p.world.SetSteerAngle(p.car.vehicle, TestCar::BackLeft, 30);  // a rear wheel does not steer
    EXPECT_EQ(p.world.GetSteerAngle(p.car.vehicle, TestCar::BackLeft), 0.0f);
    Vector3 position;
    Quaternion front, back;
    // No Step lies between SetSteerAngle and this call, so the pose has to show the new angle at
    // once.
    p.world.GetWheelWorldPose(p.car.vehicle, TestCar::FrontLeft, position, front);
    EXPECT_NEAR(position.x, -0.85f, 1e-3f);
    EXPECT_NEAR(position.z, 1.7f, 1e-2f);
    EXPECT_NEAR(position.y, 0.35f, 0.01f);
    const Vector3 ahead = front * Vector3::forward();
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), ahead, Vector3::up()), 30.0f, 0.5f);
    p.world.GetWheelWorldPose(p.car.vehicle, TestCar::BackLeft, position, back);
    // Besides having no steer, the wheel shows no spin yet; the angle check after the roll counts
    // from this zero.
    EXPECT_LT(Quaternion::Angle(back, p.world.GetRotation(p.car.body)), 0.5f);

    // Roll forward about half a metre: the wheels turn by distance / radius, top going forward.
    p.world.SetSteerAngle(p.car.vehicle, TestCar::FrontLeft, 0);
    const float startZ = p.world.GetPosition(p.car.body).z;
    for (int i : {TestCar::FrontRight, TestCar::FrontLeft}) p.world.SetMotorTorque(p.car.vehicle, i, 1500);
    // Stops soon after 0.5 m, which is 0.5 / 0.35 = 1.43 rad or about 82 degrees of wheel turn.
    // Vector3::Angle reads 0 to 180, so a roll of more than half a turn could not be compared this
    // way.
    for (int i = 0; i < 200 && p.world.GetPosition(p.car.body).z - startZ < 0.5f; ++i) p.world.Step(Dt);
    const float rolled = p.world.GetPosition(p.car.body).z - startZ;
    // Speed over the 0.35 m radius gives rad/s, and 60 over two pi makes that turns per minute: 1
    // m/s is about 27.
    const float rpm = p.world.GetVehicleSpeed(p.car.vehicle) / 0.35f * 60.0f / (2 * Mathf::PI);
    EXPECT_NEAR(p.world.GetWheelRpm(p.car.vehicle, TestCar::BackLeft), rpm, std::fabs(rpm) * 0.1f + 1.0f);
    EXPECT_GT(rpm, 5.0f);
    p.world.GetWheelWorldPose(p.car.vehicle, TestCar::BackLeft, position, back);
    // Takes the body's rotation out, so that the car pitching under torque does not count as wheel
    // spin.
    const Vector3 wheelUp = p.world.GetRotation(p.car.body).Inverse() * (back * Vector3::up());
    EXPECT_NEAR(Vector3::Angle(wheelUp, Vector3::up()), rolled / 0.35f * Mathf::Rad2Deg, 6.0f);
    // The angle above has no sign; a positive z shows that the top of the wheel went forward, not
    // back.
    EXPECT_GT(wheelUp.z, 0.5f);
    p.world.ResetWheelSpin(p.car.vehicle, TestCar::BackLeft);
    p.world.GetWheelWorldPose(p.car.vehicle, TestCar::BackLeft, position, back);
    EXPECT_LT(Quaternion::Angle(back, p.world.GetRotation(p.car.body)), 0.5f);
}

struct SuspensionCase {
    const char* name;
    float mass;
    float spring;
    // 0 is fully extended and 1 the top of the travel, so the expected travel is (1 - target) *
    // 0.05: 0.5 gives 0.025 and 0.9 gives 0.005. Mass and spring have no part in it.
    float target;
    float expectedTravel;  // metres below the top of the travel
};

class PhysicsVehicleSuspension : public ::testing::TestWithParam<SuspensionCase> {};

TEST_P(PhysicsVehicleSuspension, LoadedWheelRestsAtItsTargetPositionWhateverTheSpringAndMass) {
    const SuspensionCase& c = GetParam();
    PhysicsWorld world;
    MakeGround(world);
    TestCar car = MakeTrafficCar(world, {0, 0.05f, 0});
    world.SetMass(car.body, c.mass);
    for (int i = 0; i < 4; ++i) {
        world.SetWheelSpring(car.vehicle, i, c.spring);
        world.SetWheelTargetPosition(car.vehicle, i, c.target);
    }
    EXPECT_EQ(world.GetWheelDef(car.vehicle, 0).spring, c.spring);
    Wait(world, 5);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(WheelTravel(world, car, i), c.expectedTravel, 0.004f) << i;
}

// The last argument turns name into the end of the test's name, so names must be unique in the
// table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PhysicsVehicleSuspension,
                         ::testing::Values(SuspensionCase{"GameValues", 4000, 25000, 0.5f, 0.025f},
                                           SuspensionCase{"StifferSpring", 4000, 60000, 0.5f, 0.025f},
                                           SuspensionCase{"HeavierBody", 8000, 25000, 0.5f, 0.025f},
                                           SuspensionCase{"FullyExtendedTarget", 4000, 25000, 0.0f, 0.05f},
                                           SuspensionCase{"NearlyCompressedTarget", 4000, 25000, 0.9f, 0.005f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PhysicsVehicle, SleepingCarWakesWhenItIsGivenTorque) {
    ParkedCar p;
    Wait(p.world, 3);
    // The car has to be asleep at this point, or the rest would prove nothing about waking.
    EXPECT_FALSE(p.world.IsAwake(p.car.body));
    p.world.SetMotorTorque(p.car.vehicle, TestCar::FrontRight, 3000);
    p.world.SetMotorTorque(p.car.vehicle, TestCar::FrontLeft, 3000);
    Wait(p.world, 1);
    EXPECT_GT(p.world.GetVehicleSpeed(p.car.vehicle), 1.0f);
}

TEST(PhysicsVehicle, KinematicCarIsHeldAndDrivesAgainWhenReleased) {
    ParkedCar p;
    DriveControl control;
    Drive(p.world, p.car, control, 3);
    p.world.SetKinematic(p.car.body, true);
    const Vector3 held = p.world.GetPosition(p.car.body);
    Drive(p.world, p.car, control, 1);
    // Exact equality: DriveStep went on for a second while the body was kinematic, and none of
    // that may have moved it.
    EXPECT_EQ(p.world.GetPosition(p.car.body), held);
    p.world.SetKinematic(p.car.body, false);
    Drive(p.world, p.car, control, 2);
    EXPECT_GT(p.world.GetPosition(p.car.body).z, held.z + 2.0f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(p.world.IsWheelGrounded(p.car.vehicle, i));
}

TEST(PhysicsVehicle, WheelsIgnoreTriggersAndLayersTheBodyDoesNotTouch) {
    PhysicsWorld world;
    BodyDef ground = MakeBoxDef(BodyType::Static, {0, -0.5f, 0}, {50, 1, 50}, 0, 1);
    world.CreateBody(ground);
    // A trigger slab and a slab on a layer the car excludes, both just under the car.
    BodyDef slab = MakeBoxDef(BodyType::Static, {0, 0.1f, 0}, {10, 0.2f, 10}, 2, 2);
    slab.isTrigger = true;
    world.CreateBody(slab);
    // Both slabs have their top at 0.2, so wheels standing on either would put the car near 0.225
    // instead of 0.025. Layer 2 stays in the car's mask, so it is the trigger flag that must keep
    // the wheels off the first slab.
    world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0.15f, 0}, {10, 0.1f, 10}, 3, 3));
    TestCar car = MakeTrafficCar(world, {0, 0.03f, 0});
    world.SetCollidesWith(car.body, ~LayerBit(3));
    Wait(world, 3);
    EXPECT_NEAR(world.GetPosition(car.body).y, 0.025f, 0.01f);
}

TEST(PhysicsVehicle, RefusesBadWheelsAndDiesWithItsBody) {
    PhysicsWorld world;
    BodyId ground = MakeGround(world);
    LogCapture capture;
    EXPECT_TRUE(world.CreateVehicle(ground).IsNull());
    TestCar car = MakeTrafficCar(world, {0, 0.03f, 0});
    EXPECT_EQ(world.GetVehicleOf(car.body), car.vehicle);
    EXPECT_EQ(world.GetVehicleBody(car.vehicle), car.body);
    EXPECT_TRUE(world.CreateVehicle(car.body).IsNull());
    WheelDef bad;
    bad.radius = 0;
    EXPECT_EQ(world.AddWheel(car.vehicle, bad), -1);
    bad = WheelDef{};
    bad.targetPosition = 1.5f;
    EXPECT_EQ(world.AddWheel(car.vehicle, bad), -1);
    EXPECT_EQ(world.WheelCount(car.vehicle), 4);
    // One error for each refusal: a vehicle on a static body, a second vehicle on the same car, a
    // radius of 0 and a target above 1.
    EXPECT_EQ(capture.Count(LogLevel::Error), 4);

    world.SetWheelSpring(car.vehicle, 0, -5);
    // A negative spring is refused and the old value stays, while the negative brake torque below
    // reads back as 0.
    EXPECT_EQ(world.GetWheelDef(car.vehicle, 0).spring, 25000.0f);
    world.SetBrakeTorque(car.vehicle, 0, -100);
    EXPECT_EQ(world.GetBrakeTorque(car.vehicle, 0), 0.0f);
    world.SetMotorTorque(car.vehicle, 7, 100);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2);

    world.DestroyBody(car.body);
    EXPECT_FALSE(world.IsValid(car.vehicle));
    world.Step(Dt);  // nothing left to drive
}

TEST(WheelTuning, ReadsPresentFieldsAndKeepsTheRest) {
    Value data;
    std::string error;
    ASSERT_TRUE(Value::FromJson(R"({"frictionSlip": 0.7, "brakeGrip": "strong", "wheelInertia": false})", data, error));
    WheelTuning t = WheelTuning::FromValue(data);
    EXPECT_FLOAT_EQ(t.frictionSlip, 0.7f);
    // A value of the wrong type, here a string for a number, leaves the default just as a missing
    // field does. Comparing with WheelTuning{} keeps the test valid when a default changes.
    EXPECT_EQ(t.brakeGrip, WheelTuning{}.brakeGrip);
    EXPECT_FALSE(t.wheelInertia);
    EXPECT_EQ(t.maxLoadFactor, WheelTuning{}.maxLoadFactor);
}

TEST(PhysicsVehicle, SlipperierTuningLengthensTheStop) {
    // The tuning is live: less grip, a longer stop from the same speed.
    float distances[2];
    // Run 0 has the default tuning, run 1 the lower brakeGrip. A new world per run keeps anything
    // from carrying over.
    for (int run = 0; run < 2; ++run) {
        PhysicsWorld world;
        WheelTuning tuning;
        if (run == 1) tuning.brakeGrip = 0.4f;
        world.SetWheelTuning(tuning);
        MakeGround(world);
        TestCar car = MakeTrafficCar(world, {0, 0.03f, 0});
        DriveControl control;
        Drive(world, car, control, 15);
        const Vector3 start = world.GetPosition(car.body);
        control.probeBrake = 1800;
        Drive(world, car, control, 4);
        distances[run] = Vector3::Distance(world.GetPosition(car.body), start);
    }
    EXPECT_GT(distances[1], distances[0] * 2.0f);
}

// The far-vehicle wheel model against the real rays: on flat ground the two drive alike.
TEST(PhysicsVehicle, FarWheelModelDrivesLikeRealRaysOnFlatGround) {
    PhysicsWorld world;
    MakeGround(world);
    TestCar near = MakeTrafficCar(world, {0, 0.03f, 0});
    // 20 m to the side, so the two cars share the ground and the steps without touching.
    TestCar far = MakeTrafficCar(world, {20, 0.03f, 0});
    world.SetWheelRayInterval(far.vehicle, 3);
    EXPECT_EQ(world.GetWheelRayInterval(far.vehicle), 3);
    EXPECT_EQ(world.GetWheelRayInterval(near.vehicle), 1);
    Wait(world, 3);
    EXPECT_NEAR(world.GetPosition(far.body).y, world.GetPosition(near.body).y, 0.003f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(world.IsWheelGrounded(far.vehicle, i)) << "wheel " << i;
    DriveControl control;
    for (int i = 0; i < 500; ++i) {
        DriveStep(world, near, control);
        DriveStep(world, far, control);
        world.Step(Dt);
    }
    EXPECT_NEAR(SpeedKmh(world, far), SpeedKmh(world, near), 1.0f);
    EXPECT_NEAR(world.GetPosition(far.body).z, world.GetPosition(near.body).z, 1.0f);
    EXPECT_NEAR(world.GetPosition(far.body).x, 20.0f, 0.5f);
    EXPECT_LT(UpTilt(world, far), 1.0f);
}

// What a far wheel remembers goes with the ground: moved or gone, the next step looks again, so the car
// falls from the first step on, as a car on real rays does.
TEST(PhysicsVehicle, FarWheelsFollowGroundThatIsMovedOrRemoved) {
    struct Scene {
        PhysicsWorld world;
        BodyId ground;
        TestCar car;
        explicit Scene(int interval) {
            ground = MakeGround(world, 50.0f);
            // Upper face at -3. A car rests 0.025 above what it stands on, so the heights checked
            // below are 0.025, then -0.975 with the ground a metre lower, then -2.975 on this
            // slab.
            world.CreateBody(MakeBoxDef(BodyType::Static, {0, -3.5f, 0}, {100, 1, 100}, 0, 1));
            car = MakeTrafficCar(world, {0, 0.03f, 0});
            world.SetWheelRayInterval(car.vehicle, interval);
        }
        float Height() const { return world.GetPosition(car.body).y; }
    };
    Scene real(1), far(4);
    DriveControl slow;
    // 10 km/h is 2.8 m/s, about 28 m in the 500 steps of this test, so the cars stay over the
    // lower slab, which reaches 50 m from the centre.
    slow.limitSpeed = 10;
    auto stepBoth = [&](int steps, const char* phase) {
        for (int i = 0; i < steps; ++i) {
            for (Scene* s : {&real, &far}) {
                DriveStep(s->world, s->car, slow);
                s->world.Step(Dt);
            }
            // Compared after each step, since a late reaction would no longer show once both cars
            // are at rest. A car that starts to fall one step late is 2 cm higher at 1 m/s, twice
            // the tolerance.
            ASSERT_NEAR(far.Height(), real.Height(), 0.01f) << phase << ", step " << i;
        }
    };
    stepBoth(150, "on the ground");
    EXPECT_NEAR(far.Height(), 0.025f, 0.02f);

    // The ground sinks by a metre: the car settles on it where it is now.
    for (Scene* s : {&real, &far}) s->world.Teleport(s->ground, {0, -1.5f, 0}, Quaternion::identity());
    stepBoth(150, "after the ground sank");
    EXPECT_NEAR(far.Height(), -0.975f, 0.02f);

    // The ground goes: the car drops to the slab below instead of standing on nothing.
    for (Scene* s : {&real, &far}) s->world.DestroyBody(s->ground);
    stepBoth(200, "after the ground went");
    EXPECT_NEAR(far.Height(), -2.975f, 0.05f);
}

TEST(PhysicsVehicle, WheelRayIntervalRefusesLessThanOneStep) {
    PhysicsWorld world;
    MakeGround(world);
    TestCar car = MakeTrafficCar(world, {0, 0.03f, 0});
    LogCapture capture;
    world.SetWheelRayInterval(car.vehicle, 0);
    EXPECT_EQ(world.GetWheelRayInterval(car.vehicle), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    // An id that names no vehicle reads as 1, the same as the default.
    EXPECT_EQ(world.GetWheelRayInterval(VehicleId{}), 1);
}
