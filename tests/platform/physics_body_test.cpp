/*
 * Checks the behaviour of PhysicsWorld through its public calls: creating and refusing bodies,
 * motion, contacts, raycasts, layers, sleep and run-time changes. Each test builds its own world,
 * adds bodies, advances time in fixed steps and then reads back poses, velocities or contact
 * reports, so no state passes between tests. Contacts are read straight after a step because the
 * reports change from one step to the next. Where a call must be refused, a LogCapture is opened
 * just before it and the messages are counted. Expected values are worked out by hand from sizes,
 * masses and the step length, with tolerances where the solver is involved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/log.h"
#include "support/physics_fixtures.h"

namespace {

// Step length in seconds, so one simulated second is 50 steps. Several expected velocities are
// computed from it.
constexpr float Dt = 0.02f;

// Rounds to the nearest whole step instead of truncating: 0.2f / 0.02f may land just under 10, and
// a plain cast would then lose a step.
void StepFor(PhysicsWorld& world, float seconds) {
    const int steps = static_cast<int>(std::lround(seconds / Dt));
    for (int i = 0; i < steps; ++i) world.Step(Dt);
}

// A body on which neither gravity nor angular damping acts, so a velocity or impulse given by a
// test can be compared with a hand-computed result.
BodyDef Floating(const Vector3& position) {
    BodyDef def = MakeBoxDef(BodyType::Dynamic, position);
    def.useGravity = false;
    def.angularDamping = 0;
    return def;
}

}  // namespace

// One definition that CreateBody must refuse. The name becomes the suffix of the generated test,
// so it has to be unique in the suite and hold only characters that googletest accepts.
struct BadBodyCase {
    const char* name;
    BodyDef def;
};

class PhysicsWorldRefusal : public ::testing::TestWithParam<BadBodyCase> {};

// Refusal means three things together: a null id, no body left behind in the world, and exactly
// one error in the log, neither silence nor a cascade.
TEST_P(PhysicsWorldRefusal, CreateBodyRefusesTheDefinitionAndSaysWhy) {
    PhysicsWorld world;
    LogCapture capture;
    BodyId id = world.CreateBody(GetParam().def);
    EXPECT_TRUE(id.IsNull());
    EXPECT_EQ(world.BodyCount(), 0);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

// Rows sit at the edge of what is valid where they can: layer 32 is one past layer 31, which the
// layer tests use successfully, and FlatBox has zero extent on y alone.
INSTANTIATE_TEST_SUITE_P(
    BadDefinitions, PhysicsWorldRefusal,
    ::testing::Values(BadBodyCase{"ZeroMass",
                                  [] {
                                      BodyDef d = MakeBoxDef(BodyType::Dynamic, {});
                                      d.mass = 0;
                                      return d;
                                  }()},
                      BadBodyCase{"LayerOutOfRange", MakeBoxDef(BodyType::Dynamic, {}, {1, 1, 1}, 32)},
                      BadBodyCase{"FlatBox", MakeBoxDef(BodyType::Static, {}, {1, 0, 1})},
                      BadBodyCase{"NanPosition", MakeBoxDef(BodyType::Dynamic, {std::nanf(""), 0, 0})},
                      BadBodyCase{"MeshOnDynamicBody",
                                  [] {
                                      BodyDef d = MakeBoxDef(BodyType::Dynamic, {});
                                      // The triangle itself is well formed and static bodies do
                                      // accept meshes, so the dynamic body type is what gets this
                                      // row refused.
                                      d.shapes = {ShapeDef::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2})};
                                      return d;
                                  }()},
                      BadBodyCase{"MeshIndexPastVertices",
                                  [] {
                                      BodyDef d = MakeBoxDef(BodyType::Static, {});
                                      // Three vertices allow indices 0 to 2, so 3 is the first one
                                      // out of range. The body is static, which keeps this row
                                      // apart from the mesh-on-dynamic one.
                                      d.shapes = {ShapeDef::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3})};
                                      return d;
                                  }()},
                      BadBodyCase{"ZeroRadiusSphere",
                                  [] {
                                      BodyDef d = MakeBoxDef(BodyType::Dynamic, {});
                                      d.shapes = {ShapeDef::Sphere(0)};
                                      return d;
                                  }()}),
    [](const auto& row) { return std::string(row.param.name); });

// A body with no shapes is still valid and still has mass to fall with. One second of ordinary
// gravity takes it nearly 5 m down from y = 1, past the ground that would have stopped a box.
TEST(PhysicsWorld, BodyWithoutShapesFallsAndTouchesNothing) {
    PhysicsWorld world;
    MakeGround(world);
    BodyDef def;
    def.position = {0, 1, 0};
    BodyId point = world.CreateBody(def);
    ASSERT_FALSE(point.IsNull());
    StepFor(world, 1);
    EXPECT_LT(world.GetPosition(point).y, -2.0f);
    EXPECT_TRUE(world.Contacts().empty());
    PhysicsRayHit hit;
    // The ray starts 1 m above the body and runs 2 m down, straight through its position, so a
    // miss shows that there is nothing there to hit.
    EXPECT_FALSE(world.Raycast(world.GetPosition(point) + Vector3{0, 1, 0}, {0, -1, 0}, 2, AllLayers, hit, true));
}

TEST(PhysicsWorld, StaleHandlesAreRefusedAfterTheSlotIsReused) {
    PhysicsWorld world;
    BodyId first = world.CreateBody(Floating({0, 0, 0}));
    world.DestroyBody(first);
    BodyId second = world.CreateBody(Floating({5, 0, 0}));
    ASSERT_FALSE(second.IsNull());
    EXPECT_EQ(first.index, second.index);  // the slot is reused...
    EXPECT_FALSE(world.IsValid(first));    // ...but the old handle no longer names it
    EXPECT_TRUE(world.IsValid(second));

    // Opened only now, so that the count of 3 below covers just the three calls made with the
    // stale handle, one warning each.
    LogCapture capture;
    // These calls carry the index that the second body now occupies. If only the index were
    // compared, they would move, push and destroy the wrong body.
    world.Teleport(first, {100, 0, 0}, {});
    world.SetLinearVelocity(first, {1, 0, 0});
    world.DestroyBody(first);
    EXPECT_TRUE(world.IsValid(second));
    EXPECT_EQ(world.GetPosition(second), Vector3(5, 0, 0));
    EXPECT_EQ(world.GetLinearVelocity(second), Vector3());
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3);
    EXPECT_EQ(world.BodyCount(), 1);
}

TEST(PhysicsWorld, BoxFallsRestsOnTheGroundAndFallsAsleep) {
    PhysicsWorld world;
    MakeGround(world);
    BodyId box = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 3, 0}));
    // A single step is enough for gravity to show in the velocity, well before the box can reach
    // the ground.
    world.Step(Dt);
    EXPECT_LT(world.GetLinearVelocity(box).y, 0.0f);
    StepFor(world, 5);
    // A 1 m box on ground whose top is at y = 0 rests with its centre at 0.5. The 0.02 leaves room
    // for the solver's small overlap or gap.
    EXPECT_NEAR(world.GetPosition(box).y, 0.5f, 0.02f);
    EXPECT_FALSE(world.IsAwake(box));

    // The impulse has to wake the box at once, before another step. On 1 kg it gives about 10 m/s,
    // or roughly 0.2 m of rise in the next step.
    world.AddImpulse(box, {0, 10, 0});
    EXPECT_TRUE(world.IsAwake(box));
    world.Step(Dt);
    EXPECT_GT(world.GetPosition(box).y, 0.5f);
}

// 2 m/s over 50 steps of 0.02 s is 2 m, with no drift in y. Gravity is then switched on for the
// same moving body, which must start to fall.
TEST(PhysicsWorld, BodyWithoutGravityKeepsItsVelocity) {
    PhysicsWorld world;
    BodyId body = world.CreateBody(Floating({0, 0, 0}));
    world.SetLinearVelocity(body, {2, 0, 0});
    StepFor(world, 1);
    EXPECT_NEAR(world.GetPosition(body).x, 2.0f, 1e-3f);
    EXPECT_NEAR(world.GetPosition(body).y, 0.0f, 1e-6f);

    world.SetUseGravity(body, true);
    StepFor(world, 1);
    EXPECT_LT(world.GetPosition(body).y, -4.0f);
}

// A quarter turn takes one second at PI / 2 rad/s. Read as degrees, the same number would turn the
// body by only 1.6 degrees and leave forward.x near 0.03.
TEST(PhysicsWorld, AngularVelocityIsInRadiansPerSecond) {
    PhysicsWorld world;
    BodyId body = world.CreateBody(Floating({0, 0, 0}));
    world.SetAngularVelocity(body, {0, Mathf::PI / 2, 0});
    StepFor(world, 1);
    // A quarter turn to the right about y takes forward to right.
    Vector3 forward = world.GetRotation(body) * Vector3::forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-3f);
}

// Position and rotation refer to the body's own frame, not to its centre of mass. No step is
// taken, so a difference here can come only from converting between the two.
TEST(PhysicsWorld, PoseIsThatOfTheBodysFrameWhereverItsCentreOfMassSits) {
    PhysicsWorld world;
    BodyDef def = Floating({1, 2, 3});
    def.rotation = Quaternion::Euler(0, 30, 0);
    def.shapes = {ShapeDef::Box({2, 1, 4}, {0, 1, 0}), ShapeDef::Sphere(0.5f, {0, 0, 2})};
    def.centerOfMass = {0, -0.5f, 0};
    BodyId body = world.CreateBody(def);
    EXPECT_LT(Vector3::Distance(world.GetPosition(body), {1, 2, 3}), 1e-5f);
    EXPECT_LT(Quaternion::Angle(world.GetRotation(body), def.rotation), 0.01f);

    // Moving the centre of mass on a live body must shift the mass inside the frame and leave the
    // reported pose where it was.
    world.SetCenterOfMass(body, {0.3f, 0, 1});
    EXPECT_EQ(world.GetCenterOfMass(body), Vector3(0.3f, 0, 1));
    EXPECT_LT(Vector3::Distance(world.GetPosition(body), {1, 2, 3}), 1e-5f);
    EXPECT_LT(Quaternion::Angle(world.GetRotation(body), def.rotation), 0.01f);
}

TEST(PhysicsWorld, ImpulseThroughTheCentreOfMassDoesNotSpinTheBody) {
    // The centre of mass sits 1 m below the frame: pushing there moves without turning, pushing at
    // the frame's origin turns the body.
    for (bool atCentre : {true, false}) {
        PhysicsWorld world;
        BodyDef def = Floating({0, 5, 0});
        def.centerOfMass = {0, -1, 0};
        BodyId body = world.CreateBody(def);
        // The frame is at y = 5 and the centre of mass at y = 4. A unit impulse along x at y = 5
        // therefore has a 1 m lever arm and turns the body about z; at y = 4 the arm is zero.
        const Vector3 point = atCentre ? Vector3{0, 4, 0} : Vector3{0, 5, 0};
        world.AddImpulseAtPosition(body, {1, 0, 0}, point);
        world.Step(Dt);
        const float spin = world.GetAngularVelocity(body).magnitude();
        if (atCentre) {
            EXPECT_LT(spin, 1e-5f);
        } else {
            EXPECT_GT(spin, 0.1f);
        }
        // The linear part does not depend on where the push lands: 1 N·s on 1 kg gives 1 m/s in
        // both cases.
        EXPECT_NEAR(world.GetLinearVelocity(body).x, 1.0f, 1e-4f);
    }
}

TEST(PhysicsWorld, TorqueSpinsADynamicBodyAboutItsAxis) {
    PhysicsWorld world;
    BodyDef def = Floating({0, 0, 0});
    def.shapes = {ShapeDef::Sphere(0.5f)};
    BodyId ball = world.CreateBody(def);  // 1 kg solid ball: inertia 0.1 kg·m²
    // A torque acts over the following step: 1 / 0.1 = 10 rad/s², times 0.02 s, gives 0.2 rad/s.
    // The torque impulse further down changes the spin at once, 0.1 / 0.1 = 1 rad/s, with no step
    // in between.
    world.AddTorque(ball, {0, 1, 0});
    world.Step(Dt);
    EXPECT_NEAR(world.GetAngularVelocity(ball).y, 1.0f / 0.1f * Dt, 1e-4f);
    world.AddTorqueImpulse(ball, {0.1f, 0, 0});
    EXPECT_NEAR(world.GetAngularVelocity(ball).x, 1.0f, 1e-4f);
    EXPECT_NEAR(world.GetLinearVelocity(ball).magnitude(), 0.0f, 1e-6f);
}

TEST(PhysicsWorld, BodiesSetToIgnoreEachOtherPassThrough) {
    PhysicsWorld world;
    // Without gravity, contact between the two boxes is the only thing that can move them.
    world.SetGravity({});
    BodyId a = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0, 0}, {1, 1, 1}, 0, 1));
    // Two 1 m boxes with centres 0.8 m apart overlap by 0.2 m, so the first step must report a
    // contact.
    BodyId b = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0.8f, 0, 0}, {1, 1, 1}, 0, 2));
    world.Step(Dt);
    ASSERT_EQ(world.Contacts().size(), 1u);
    world.SetIgnoreCollision(a, b, true);
    // Clears any speed gained while the solver was separating the boxes; left in place, it would
    // break the exact zero check on a's velocity below.
    world.SetLinearVelocity(a, {0, 0, 0});
    world.SetLinearVelocity(b, {0, 0, 0});
    // Now 0.7 m deep in a, where a working contact would push hard. The pair's earlier contact
    // still has to end with one Exit report before the list goes empty.
    world.Teleport(b, {0.3f, 0, 0}, {});
    world.Step(Dt);
    ASSERT_EQ(world.Contacts().size(), 1u);
    EXPECT_EQ(world.Contacts()[0].phase, ContactPhase::Exit);
    StepFor(world, 0.2f);
    EXPECT_TRUE(world.Contacts().empty());
    EXPECT_EQ(world.GetLinearVelocity(a), Vector3());  // nothing pushed them apart
    world.DestroyBody(b);                              // the ignore goes with it: a new body touches a
    world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0.3f, 0, 0}, {1, 1, 1}, 0, 3));
    world.Step(Dt);
    EXPECT_EQ(world.Contacts().size(), 1u);
}

TEST(PhysicsWorld, ShapesKeepTheirTurnInTheBodysFrame) {
    PhysicsWorld world;
    BodyDef def = MakeBoxDef(BodyType::Static, {0, 0, 10}, {1, 1, 1}, 0, 5);
    // A thin plank 4 m long along x, turned 90 degrees about y so that it lies along z.
    def.shapes = {ShapeDef::Box({4, 0.2f, 0.2f}, {0, 0, 0}), ShapeDef::Sphere(0.1f, {0, 5, 0})};
    def.shapes[0].rotation = Quaternion::Euler(0, 90, 0);
    world.CreateBody(def);
    PhysicsRayHit hit;
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, AllLayers, hit, false));
    // The plank reaches 2 m either side of z = 10, so its near end is at 8. Had its turn been
    // lost, the ray would meet its thin side at 9.9.
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
    EXPECT_EQ(hit.shape, 0);
    // Runs upwards at x = 1.5, where the plank would be if it still lay along x. Turned, it is
    // only 0.1 m wide on each side of x = 0.
    EXPECT_FALSE(world.Raycast({1.5f, -5, 10}, {0, 1, 0}, 20, AllLayers, hit, false));
}

// A kinematic body gets its velocity from the change of pose between steps. The pusher's front
// starts 1 m short of the crate, so it arrives after about 25 steps and has to wake the sleeping
// crate.
TEST(PhysicsWorld, KinematicBodyMovedByItsPosePushesADynamicBody) {
    PhysicsWorld world;
    MakeGround(world);
    BodyId pusher = world.CreateBody(MakeBoxDef(BodyType::Kinematic, {-2, 1, 0}, {1, 2, 2}));
    BodyId crate = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0.5f, 0}));
    StepFor(world, 1);  // the crate settles and falls asleep
    Vector3 pose{-2, 1, 0};
    for (int i = 0; i < 100; ++i) {
        pose.x += 0.04f;  // 2 m/s
        // The pose is set before each step, so that the step sees a move of 0.04 m in 0.02 s and
        // can carry it into the contact.
        world.SetPose(pusher, pose, {});
        world.Step(Dt);
        EXPECT_EQ(world.GetPosition(pusher), pose);  // physics never moves it
    }
    EXPECT_NEAR(world.GetLinearVelocity(pusher).x, 2.0f, 1e-3f);
    // The pusher's front is at 2.5: the crate is shoved ahead of it.
    EXPECT_GT(world.GetPosition(crate).x, 2.5f);
}

// Teleport and SetPose differ in what they mean for velocity. Taken as motion, the 10 m jump would
// be 500 m/s and would fling whatever it touched; the 1 m SetPose counts as motion, 1 / 0.02 = 50
// m/s.
TEST(PhysicsWorld, TeleportingAKinematicBodyGivesItNoVelocity) {
    PhysicsWorld world;
    BodyId body = world.CreateBody(MakeBoxDef(BodyType::Kinematic, {0, 0, 0}));
    world.Teleport(body, {10, 0, 0}, {});
    world.Step(Dt);
    EXPECT_EQ(world.GetLinearVelocity(body), Vector3());
    world.SetPose(body, {11, 0, 0}, {});
    world.Step(Dt);
    EXPECT_NEAR(world.GetLinearVelocity(body).x, 50.0f, 1e-2f);
}

// The switch comes in mid-fall, so the body has speed to lose. While kinematic it must hold its
// position exactly and report zero velocity.
TEST(PhysicsWorld, KinematicSwitchFreezesABodyAndReleasesIt) {
    PhysicsWorld world;
    BodyId body = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 10, 0}));
    StepFor(world, 0.5f);
    world.SetKinematic(body, true);
    EXPECT_TRUE(world.IsKinematic(body));
    const Vector3 held = world.GetPosition(body);
    StepFor(world, 1);
    EXPECT_EQ(world.GetPosition(body), held);
    EXPECT_EQ(world.GetLinearVelocity(body), Vector3());

    world.SetKinematic(body, false);
    EXPECT_EQ(world.GetBodyType(body), BodyType::Dynamic);
    EXPECT_EQ(world.GetMass(body), 1.0f);
    StepFor(world, 0.5f);
    // Half a second of fall from rest covers about 1.2 m, so the 1 m bound holds even with no
    // speed carried over from before the switch.
    EXPECT_LT(world.GetPosition(body).y, held.y - 1.0f);
}

// A disabled body keeps its handle and its pose can still be read. Once enabled, a second of fall
// takes it from 10 to about 5, below the bound of 6.
TEST(PhysicsWorld, DisabledBodyStopsMovingAndResumesWhenEnabled) {
    PhysicsWorld world;
    BodyId body = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 10, 0}));
    world.SetBodyEnabled(body, false);
    EXPECT_FALSE(world.IsBodyEnabled(body));
    StepFor(world, 1);
    EXPECT_EQ(world.GetPosition(body), Vector3(0, 10, 0));
    world.SetBodyEnabled(body, true);
    StepFor(world, 1);
    EXPECT_LT(world.GetPosition(body).y, 6.0f);
}

// One pairing of a box with ground on layer 3. Each mask lists the layers its owner is willing to
// touch, and rests tells whether the box should be held up.
struct LayerCase {
    int boxLayer;
    LayerMask boxMask;
    LayerMask groundMask;
    bool rests;
};

class PhysicsWorldLayers : public ::testing::TestWithParam<LayerCase> {};

// The ground's top is at y = 0, so a held box ends at 0.5. Otherwise it falls for the whole
// second, to nearly -4, and must never have a contact left to report.
TEST_P(PhysicsWorldLayers, BodiesTouchOnlyWhenBothMasksAcceptTheOthersLayer) {
    const LayerCase& c = GetParam();
    PhysicsWorld world;
    BodyDef ground = MakeBoxDef(BodyType::Static, {0, -0.5f, 0}, {20, 1, 20}, 3);
    ground.collidesWith = c.groundMask;
    world.CreateBody(ground);
    BodyDef box = MakeBoxDef(BodyType::Dynamic, {0, 1, 0}, {1, 1, 1}, c.boxLayer);
    box.collidesWith = c.boxMask;
    BodyId id = world.CreateBody(box);
    StepFor(world, 1);
    if (c.rests) {
        EXPECT_NEAR(world.GetPosition(id).y, 0.5f, 0.02f);
        EXPECT_FALSE(world.Contacts().empty());
    } else {
        EXPECT_LT(world.GetPosition(id).y, -1.0f);
        EXPECT_TRUE(world.Contacts().empty());
    }
}

// The two false rows fail from opposite sides: first the box's mask leaves out layer 3, then the
// ground's mask leaves out layer 5. The last row uses the top bit of the mask, layer 31.
INSTANTIATE_TEST_SUITE_P(Masks, PhysicsWorldLayers,
                         ::testing::Values(LayerCase{5, AllLayers, AllLayers, true},
                                           LayerCase{5, LayerBit(3), LayerBit(5), true},
                                           LayerCase{5, LayerBit(4), AllLayers, false},
                                           LayerCase{5, AllLayers, ~LayerBit(5), false},
                                           LayerCase{31, LayerBit(3), LayerBit(31), true}));

// The box is already resting on the ground when its layer changes, so the new filter must end an
// existing contact, not just prevent new ones.
TEST(PhysicsWorld, ChangingTheLayerAtRunTimeChangesWhatTheBodyTouches) {
    PhysicsWorld world;
    BodyDef ground = MakeBoxDef(BodyType::Static, {0, -0.5f, 0}, {20, 1, 20}, 3);
    ground.collidesWith = ~LayerBit(7);
    world.CreateBody(ground);
    BodyId box = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0.5f, 0}));
    StepFor(world, 0.5f);
    EXPECT_NEAR(world.GetPosition(box).y, 0.5f, 0.02f);
    world.SetLayer(box, 7);
    EXPECT_EQ(world.GetLayer(box), 7);
    StepFor(world, 1);
    EXPECT_LT(world.GetPosition(box).y, -1.0f);
}

TEST(PhysicsWorld, StaticMeshCarriesABox) {
    PhysicsWorld world;
    BodyDef floor;
    floor.type = BodyType::Static;
    // A 10 m square from two triangles, both wound so that (b - a) x (c - a) points up. Their
    // shared edge runs through the origin, so the box lands across the seam.
    floor.shapes = {ShapeDef::Mesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2})};
    world.CreateBody(floor);
    BodyId box = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 2, 0}));
    StepFor(world, 3);
    EXPECT_NEAR(world.GetPosition(box).y, 0.5f, 0.03f);
}

// NaN is tested alongside zero and negatives because it compares false with everything: a guard
// written as dt <= 0 would let it through. Each refused call logs one warning and leaves the step
// count alone.
TEST(PhysicsWorld, StepIgnoresATimeStepThatIsNotPositive) {
    PhysicsWorld world;
    BodyId box = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 10, 0}));
    LogCapture capture;
    world.Step(0);
    world.Step(-0.02f);
    world.Step(std::nanf(""));
    EXPECT_EQ(world.StepCount(), 0);
    EXPECT_EQ(world.GetPosition(box), Vector3(0, 10, 0));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3);
}

// The ways a static support can vanish from under a body; each one is a different call on the
// world.
enum class SupportChange { Disabled, Destroyed, Moved };

std::string SupportChangeName(SupportChange change) {
    switch (change) {
        case SupportChange::Disabled: return "Disabled";
        case SupportChange::Destroyed: return "Destroyed";
        case SupportChange::Moved: return "Moved";
    }
    // Reached only by a value that is none of the enumerators; it keeps the function returning on
    // every path.
    return "";
}

class PhysicsWorldSupport : public ::testing::TestWithParam<SupportChange> {};

// A sleeping body is left out of the simulation until something wakes it, so removing its support
// has to do so, or the box would hang in the air. The box starts exactly on the shelf's top at y =
// 5.
TEST_P(PhysicsWorldSupport, SleepingBodyFallsWhenItsStaticSupportGoes) {
    PhysicsWorld world;
    BodyId shelf = world.CreateBody(MakeBoxDef(BodyType::Static, {0, 4.5f, 0}, {4, 1, 4}, 0, 1));
    BodyId box = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 5.5f, 0}, {1, 1, 1}, 0, 2));
    StepFor(world, 4);
    // An assertion that stops the test, since a box still awake would fall anyway and prove
    // nothing about waking.
    ASSERT_FALSE(world.IsAwake(box));
    switch (GetParam()) {
        case SupportChange::Disabled: world.SetBodyEnabled(shelf, false); break;
        case SupportChange::Destroyed: world.DestroyBody(shelf); break;
        case SupportChange::Moved: world.Teleport(shelf, {20, 4.5f, 0}, {}); break;
    }
    world.Step(Dt);
    bool exited = false;
    // The box was created with user value 2 and is looked for as the second body of the pair. The
    // Exit report must arrive even when the shelf itself has been destroyed.
    for (const ContactReport& c : world.Contacts()) exited |= c.phase == ContactPhase::Exit && c.userB == 2;
    EXPECT_TRUE(exited);
    StepFor(world, 1);
    // A second of fall from 5.5 covers about 5 m, so a box that woke is far below 2.
    EXPECT_LT(world.GetPosition(box).y, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Changes, PhysicsWorldSupport,
                         ::testing::Values(SupportChange::Disabled, SupportChange::Destroyed, SupportChange::Moved),
                         [](const auto& row) { return SupportChangeName(row.param); });
