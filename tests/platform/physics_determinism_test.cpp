/*
 * Runs the same scene several times in fresh worlds and compares one hash over its reports and
 * final state, so that a difference in a single bit shows. Hash folds raw bytes into a running
 * value, and RunScene feeds it in a fixed order. The result therefore depends on the order of the
 * reports as well as on their contents.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/physics_fixtures.h"

namespace {

constexpr float Dt = 0.02f;

struct Hash {
    uint64_t value = 1469598103934665603ull;  // FNV-1a
    void Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Each byte is mixed in before the multiplication, so swapping two different bytes changes
        // the result. Wrapping around is well defined for unsigned integers.
        for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    // Hashes the bits and not the numeric values, so even 0.0 and -0.0 count as different.
    void Add(const Vector3& v) { Add(&v, sizeof v); }
    void Add(const Quaternion& q) { Add(&q, sizeof q); }
};

// A busy little scene: a pile of boxes, a kinematic sweeper, a trigger and two cars under the
// traffic control law, one of them turning into the pile. Returns the hash of every pose and
// velocity and of the reports after the given number of steps.
uint64_t RunScene(int steps, float nudge) {
    PhysicsWorld world;
    MakeGround(world, 100);
    std::vector<BodyId> bodies;
    uint64_t user = 10;
    // Three columns in four levels: box 7 is at x = 1 * 1.1, y = 0.5 + 2 * 1.05 = 2.6 and z =
    // 12.2. The uneven z offsets keep the pile from being symmetrical.
    for (int i = 0; i < 12; ++i) {
        BodyDef def = MakeBoxDef(BodyType::Dynamic,
                                 {static_cast<float>(i % 3) * 1.1f, 0.5f + static_cast<float>(i / 3) * 1.05f,
                                  12.0f + static_cast<float>(i % 2) * 0.2f},
                                 {1, 1, 1}, 0, user++);
        if (i % 4 == 1) def.shapes = {ShapeDef::Sphere(0.5f)};
        if (i % 4 == 2) def.shapes = {ShapeDef::Capsule(0.4f, 1.6f)};
        bodies.push_back(world.CreateBody(def));
    }
    BodyId sweeper = world.CreateBody(MakeBoxDef(BodyType::Kinematic, {-6, 1, 12}, {1, 2, 4}, 0, user++));
    BodyDef zone = MakeBoxDef(BodyType::Static, {0, 1, 6}, {6, 2, 2}, 0, user++);
    zone.isTrigger = true;
    world.CreateBody(zone);
    TestCar straight = MakeTrafficCar(world, {-3, 0.03f, -10}, {}, user++);
    TestCar turning = MakeTrafficCar(world, {6, 0.03f, -5}, Quaternion::Euler(0, -20, 0), user++);
    bodies.push_back(straight.body);
    bodies.push_back(turning.body);
    bodies.push_back(sweeper);
    // An impulse of zero in the reference runs. The call is made in every run, so only its size
    // differs.
    world.AddImpulse(bodies[0], {nudge, 0, 0});

    DriveControl cruise;
    DriveControl steer;
    steer.steer = 12;
    Hash hash;
    for (int s = 0; s < steps; ++s) {
        DriveStep(world, straight, cruise);
        DriveStep(world, turning, steer);
        const float step = static_cast<float>(s);
        // The sweeper's pose comes from the step number alone, so it is the same in each run. It
        // crosses the pile from x = -6 to almost 6 in 400 steps.
        world.SetPose(sweeper, {-6 + 0.03f * step, 1, 12}, Quaternion::Euler(0, 0.2f * step, 0));
        world.Step(Dt);
        // Reports last for one step, so they are hashed inside the loop, while poses and
        // velocities are read once at the end.
        for (const ContactReport& c : world.Contacts()) {
            hash.Add(&c.userA, sizeof c.userA);
            hash.Add(&c.userB, sizeof c.userB);
            hash.Add(&c.phase, sizeof c.phase);
            hash.Add(c.relativeVelocity);
        }
        for (const TriggerReport& t : world.Triggers()) hash.Add(&t.otherUserId, sizeof t.otherUserId);
    }
    for (BodyId id : bodies) {
        hash.Add(world.GetPosition(id));
        hash.Add(world.GetRotation(id));
        hash.Add(world.GetLinearVelocity(id));
        hash.Add(world.GetAngularVelocity(id));
    }
    for (const TestCar& car : {straight, turning}) {
        for (int w = 0; w < 4; ++w) {
            Vector3 p;
            Quaternion q;
            world.GetWheelWorldPose(car.vehicle, w, p, q);
            hash.Add(p);
            hash.Add(q);
        }
    }
    return hash.value;
}

}  // namespace

TEST(PhysicsDeterminism, SameCreationOrderAndInputsGiveBitIdenticalWorlds) {
    const uint64_t first = RunScene(400, 0);
    // Builds a second world in the same process, so the result must not depend on addresses or on
    // anything the first run left behind.
    EXPECT_EQ(RunScene(400, 0), first);
    // The hash does see the simulation: a nudge of one box changes it.
    EXPECT_NE(RunScene(400, 0.001f), first);
}
