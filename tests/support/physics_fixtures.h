#pragma once
// Small builders shared by the physics tests.
#include "platform/physics/physics_world.h"

inline BodyDef MakeBoxDef(BodyType type, const Vector3& position, const Vector3& size = {1, 1, 1}, int layer = 0,
                          uint64_t userId = 0) {
    BodyDef def;
    def.type = type;
    def.position = position;
    def.shapes = {ShapeDef::Box(size)};
    def.layer = layer;
    def.userId = userId;
    return def;
}

inline BodyId MakeGround(PhysicsWorld& world, float halfSize = 500.0f, int layer = 0) {
    // Top face at y = 0.
    return world.CreateBody(MakeBoxDef(BodyType::Static, {0, -0.5f, 0}, {2 * halfSize, 1, 2 * halfSize}, layer, 1));
}

// The traffic car as the game builds it: a 4000 kg body whose centre of mass sits at the average wheel
// contact (on the ground), four 0.35 m wheels 3.4 m apart with the game's suspension values.
struct TestCar {
    BodyId body;
    VehicleId vehicle;
    static constexpr int FrontRight = 0, FrontLeft = 1, BackRight = 2, BackLeft = 3;
};

inline TestCar MakeTrafficCar(PhysicsWorld& world, const Vector3& position, const Quaternion& rotation = {},
                              uint64_t userId = 100) {
    BodyDef def;
    def.type = BodyType::Dynamic;
    def.mass = 4000;
    def.position = position;
    def.rotation = rotation;
    def.shapes = {ShapeDef::Box({2.0f, 1.3f, 4.5f}, {0, 1.0f, 0})};
    def.centerOfMass = {0, 0, 0};
    def.layer = 8;
    def.userId = userId;
    TestCar car;
    car.body = world.CreateBody(def);
    car.vehicle = world.CreateVehicle(car.body);
    const Vector3 corners[4] = {
        {0.85f, 0.35f, 1.7f}, {-0.85f, 0.35f, 1.7f}, {0.85f, 0.35f, -1.7f}, {-0.85f, 0.35f, -1.7f}};
    for (int i = 0; i < 4; ++i) {
        WheelDef wheel;
        wheel.localPosition = corners[i];
        wheel.radius = 0.35f;
        wheel.suspensionDistance = 0.05f;
        wheel.spring = 25000;
        wheel.damper = 1500;
        wheel.targetPosition = 0.5f;
        wheel.mass = 1500;
        wheel.steerable = i < 2;
        world.AddWheel(car.vehicle, wheel);
    }
    return car;
}

// The traffic car's drive step for the wheels: over-limit brake, front motor torque falling to zero
// at the limit, steer on the front wheels. probeBrake stands for what the forward probes would set.
struct DriveControl {
    float carPower = 120;
    float brakePower = 8;
    float limitSpeed = 30;  // km/h
    float steer = 0;        // degrees
    float probeBrake = 0;
};

inline float SpeedKmh(const PhysicsWorld& world, const TestCar& car) {
    return world.GetLinearVelocity(car.body).magnitude() * 3.6f;
}

inline void DriveStep(PhysicsWorld& world, const TestCar& car, const DriveControl& c) {
    const float speed = SpeedKmh(world, car);
    float brake = c.probeBrake;
    const float over = speed > c.limitSpeed ? Mathf::Lerp(100, 1000, (speed - c.limitSpeed) / 10) : 0.0f;
    if (over > brake) brake = over;
    for (int i = 0; i < 4; ++i) {
        if (brake != 0) {
            world.SetMotorTorque(car.vehicle, i, 0);
            world.SetBrakeTorque(car.vehicle, i, brake * c.brakePower);
        } else {
            world.SetBrakeTorque(car.vehicle, i, 0);
        }
    }
    const float motor = Mathf::Lerp(c.carPower * 30, 0, speed / c.limitSpeed);
    for (int i : {TestCar::FrontRight, TestCar::FrontLeft}) {
        world.SetMotorTorque(car.vehicle, i, motor);
        world.SetSteerAngle(car.vehicle, i, c.steer);
    }
}
