/*
 * Steps small worlds and checks the contact and trigger reports a PhysicsWorld publishes for the
 * latest step, with Enter, Stay and Exit as the phases of a pair. The tests give their bodies user
 * ids and mostly look a pair up by them. In a contact the body created first is A, so the ids rise
 * in creation order and the lower one is searched for as A. A trigger report puts the trigger
 * first instead, whichever body is older. Reports change with the next Step, so they are read
 * before stepping again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "support/physics_fixtures.h"

namespace {

constexpr float Dt = 0.02f;

// The order of the arguments matters: a contact between 1 and 2 is found as (1, 2) and not as (2,
// 1). The result points into the world's own list, so callers finish with it before the next Step.
// Null means the latest step reported nothing for the pair.
const ContactReport* FindContact(const PhysicsWorld& world, uint64_t userA, uint64_t userB) {
    for (const ContactReport& c : world.Contacts()) {
        if (c.userA == userA && c.userB == userB) return &c;
    }
    return nullptr;
}

// Matches by role and not by age, so the trigger's user id goes first even when the trigger was
// created after the other body.
const TriggerReport* FindTrigger(const PhysicsWorld& world, uint64_t trigger, uint64_t other) {
    for (const TriggerReport& t : world.Triggers()) {
        if (t.triggerUserId == trigger && t.otherUserId == other) return &t;
    }
    return nullptr;
}

// A ground (user 1) and a box (user 2) resting on it, touching for a few steps already.
struct RestingBox {
    PhysicsWorld world;
    BodyId ground, box;
    // A box 1 m high centred at y = 0.5 has its bottom face at y = 0, level with the top of the
    // ground, so it touches from the start. The five steps take the pair past its Enter, and tests
    // then see only what their own action causes.
    RestingBox() {
        ground = MakeGround(world);
        box = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0.5f, 0}, {1, 1, 1}, 0, 2));
        for (int i = 0; i < 5; ++i) world.Step(Dt);
    }
};

}  // namespace

TEST(PhysicsContacts, RestingBoxReportsEnterOnceThenStayEveryStep) {
    PhysicsWorld world;
    MakeGround(world);
    // Starts with its bottom 0.1 m above the ground, so the first steps have no contact and the
    // landing itself has to produce the Enter.
    world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0.6f, 0}, {1, 1, 1}, 0, 2));
    std::string phases;
    for (int i = 0; i < 60; ++i) {
        world.Step(Dt);
        // One pair may give at most one report in a step, however many points it touches at.
        ASSERT_LE(world.Contacts().size(), 1u);
        // Uses the phase as an index into "ESX", which relies on the enum values 0, 1 and 2 being
        // Enter, Stay and Exit. Steps without a report add no letter, so a clean landing reads
        // "ESSS...".
        if (const ContactReport* c = FindContact(world, 1, 2)) phases += "ESX"[static_cast<int>(c->phase)];
    }
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases[0], 'E');
    // The search starts behind the E, and npos means that nothing but S follows. A bounce giving
    // "ESXES" would be found at index 2 and printed.
    EXPECT_EQ(phases.find_first_not_of('S', 1), std::string::npos) << phases;

    const ContactReport* c = FindContact(world, 1, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pointCount, 4);  // the face of a box on a plane
    for (int k = 0; k < c->pointCount; ++k) {
        // A is the ground (created first): the normal points from the box down into it.
        EXPECT_NEAR(c->points[k].normal.y, -1.0f, 1e-3f);
        // The points lie on the ground's top face at y = 0, with 2 cm of leeway for how deep the
        // solver lets the box rest.
        EXPECT_NEAR(c->points[k].point.y, 0.0f, 0.02f);
    }
}

// The parameter is true when the moving body is the one created first, and so is A in the report.
class PhysicsContactsImpact : public ::testing::TestWithParam<bool> {};

TEST_P(PhysicsContactsImpact, RelativeVelocityIsTheApproachSpeedOfTheImpact) {
    const bool movingFirst = GetParam();
    PhysicsWorld world;
    // Without gravity the push along x is the only motion, so the y part of the relative velocity
    // has to stay zero.
    world.SetGravity({});
    auto make = [&](float x, uint64_t user) {
        BodyDef def = MakeBoxDef(BodyType::Dynamic, {x, 0, 0}, {1, 1, 1}, 0, user);
        return world.CreateBody(def);
    };
    // The mover starts at x = -3 and the other box rests at 0, whichever is created first. Their
    // facing sides are 3 - 0.5 - 0.5 = 2 m apart, which takes about 20 steps at 5 m/s * 0.02 s =
    // 0.1 m a step.
    BodyId first = make(movingFirst ? -3.0f : 0.0f, 1);
    BodyId second = make(movingFirst ? 0.0f : -3.0f, 2);
    BodyId mover = movingFirst ? first : second;
    BodyId resting = movingFirst ? second : first;
    world.SetLinearVelocity(mover, {5, 0, 0});

    const ContactReport* enter = nullptr;
    // Stops at the first report, because later ones would no longer describe the impact. The limit
    // of 50 steps is more than twice the approach time, so a missing contact fails the assertion
    // below and does not hang the test.
    for (int i = 0; i < 50 && !enter; ++i) {
        world.Step(Dt);
        enter = FindContact(world, 1, 2);
    }
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->phase, ContactPhase::Enter);
    // Velocity of A (created first) minus velocity of B.
    const float expected = movingFirst ? 5.0f : -5.0f;
    // The report has to keep the speed from before the solver pushed the boxes apart: 5 - 0 = 5
    // when A moves and 0 - 5 = -5 when B does. Taken after the impact, the difference would
    // already have shrunk.
    EXPECT_NEAR(enter->relativeVelocity.x, expected, 0.05f);
    EXPECT_NEAR(enter->relativeVelocity.y, 0.0f, 1e-3f);
    // The impact itself has moved the resting box.
    EXPECT_GT(world.GetLinearVelocity(resting).x, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(WhichBodyMoves, PhysicsContactsImpact, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "MovingCreatedFirst" : "MovingCreatedSecond"; });

TEST(PhysicsContacts, SeparationReportsExitOnceThenNothing) {
    RestingBox scene;
    // Lifts the bottom of the box to y = 4.5. In the two steps that follow it falls only a little,
    // so it cannot touch the ground again and disturb the phases.
    scene.world.Teleport(scene.box, {0, 5, 0}, {});
    scene.world.Step(Dt);
    const ContactReport* c = FindContact(scene.world, 1, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->phase, ContactPhase::Exit);
    // The bodies no longer touch, so an Exit carries no points, and code reading points[0] has to
    // check the count first.
    EXPECT_EQ(c->pointCount, 0);
    scene.world.Step(Dt);
    EXPECT_TRUE(scene.world.Contacts().empty());
}

class PhysicsContactsRemoval : public ::testing::TestWithParam<bool> {};

// Removal happens between steps, so the Exit cannot appear at once. The world has to remember the
// pair and deliver it with the next Step.
TEST_P(PhysicsContactsRemoval, BodyRemovedWhileTouchingReportsExitInTheNextReport) {
    const bool destroy = GetParam();
    RestingBox scene;
    // Without a contact beforehand there would be no Exit to wait for.
    ASSERT_NE(FindContact(scene.world, 1, 2), nullptr);
    if (destroy) {
        scene.world.DestroyBody(scene.box);
    } else {
        scene.world.SetBodyEnabled(scene.box, false);
    }
    scene.world.Step(Dt);
    ASSERT_EQ(scene.world.Contacts().size(), 1u);
    const ContactReport& c = scene.world.Contacts()[0];
    EXPECT_EQ(c.phase, ContactPhase::Exit);
    EXPECT_EQ(c.bodyA, scene.ground);
    // The report still gives the id and user id the box had, although after DestroyBody that id no
    // longer stands for a live body.
    EXPECT_EQ(c.bodyB, scene.box);
    EXPECT_EQ(c.userB, 2u);
    scene.world.Step(Dt);
    EXPECT_TRUE(scene.world.Contacts().empty());
    // Only the disabled box can come back. It still lies where it touched the ground, and the pair
    // has to begin again with Enter and not carry on with Stay, since its Exit has been reported.
    if (!destroy) {
        scene.world.SetBodyEnabled(scene.box, true);
        scene.world.Step(Dt);
        const ContactReport* again = FindContact(scene.world, 1, 2);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->phase, ContactPhase::Enter);
    }
}

INSTANTIATE_TEST_SUITE_P(DisableOrDestroy, PhysicsContactsRemoval, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Destroyed" : "Disabled"; });

// The four 2 m boxes overlap one another deeply, which covers static with static, static with
// kinematic and kinematic with kinematic. None of them can be pushed, so the overlap must give no
// report.
TEST(PhysicsContacts, StaticAndKinematicPairsWithoutTriggerAreNeverReported) {
    PhysicsWorld world;
    world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, 0}, {2, 2, 2}, 0, 1));
    world.CreateBody(MakeBoxDef(BodyType::Static, {0.5f, 0, 0}, {2, 2, 2}, 0, 2));
    BodyId kinematic = world.CreateBody(MakeBoxDef(BodyType::Kinematic, {0, 0.5f, 0}, {2, 2, 2}, 0, 3));
    world.CreateBody(MakeBoxDef(BodyType::Kinematic, {0, 1, 0}, {2, 2, 2}, 0, 4));
    for (int i = 0; i < 5; ++i) {
        // Slides one kinematic box from x = 0 to 0.4 while it goes on overlapping the others, so
        // that being moved by hand does not bring up a report either.
        world.SetPose(kinematic, {0.1f * static_cast<float>(i), 0.5f, 0}, {});
        world.Step(Dt);
        EXPECT_TRUE(world.Contacts().empty());
        EXPECT_TRUE(world.Triggers().empty());
    }
}

TEST(PhysicsContacts, ReportsAreOrderedByTheBodiesCreationOrder) {
    // A stack and a row: many pairs, created in an order unlike their slots.
    PhysicsWorld world;
    MakeGround(world);  // user 1
    std::vector<BodyId> scratch;
    for (float x : {50.0f, 55.0f, 60.0f}) scratch.push_back(world.CreateBody(MakeBoxDef(BodyType::Static, {x, 0, 0})));
    for (BodyId id : scratch) world.DestroyBody(id);  // later bodies reuse these slots
    // User ids count up with creation, so comparing them below is the same as comparing the age of
    // the bodies, which slot numbers would not show.
    uint64_t user = 10;
    for (int level = 3; level >= 0; --level) {
        // Levels run from the top down: user 10 is at y = 0.5 + 3 * 1.01 = 3.53 and user 13 at
        // 0.5. The 1 cm gaps close as the stack settles, and each lower box is younger than the
        // one it carries.
        const float y = 0.5f + static_cast<float>(level) * 1.01f;
        world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, y, 0}, {1, 1, 1}, 0, user++));
    }
    for (float x : {3.0f, 4.0f, 5.0f})
        world.CreateBody(MakeBoxDef(BodyType::Dynamic, {x, 0.5f, 0}, {1, 1, 1}, 0, user++));
    for (int i = 0; i < 30; ++i) world.Step(Dt);

    const auto& contacts = world.Contacts();
    // The stack can give four pairs counting the ground, and the row three with the ground and two
    // between neighbours, nine together. Asking for eight leaves room for one side contact in the
    // row that does not register.
    ASSERT_GE(contacts.size(), 8u);
    for (size_t i = 0; i < contacts.size(); ++i) {
        EXPECT_LT(contacts[i].userA, contacts[i].userB);
        if (i > 0) {
            // Compares A first and then B, and strictly, so a pair reported twice in one step
            // fails as well as a wrong order.
            EXPECT_LT(std::tie(contacts[i - 1].userA, contacts[i - 1].userB),
                      std::tie(contacts[i].userA, contacts[i].userB));
        }
    }
}

// The 2 m volume spans x = -1 to 1. The mover, a box of side 0.5 in spite of its name, starts with
// its front at -2.75 and its back at -3.25.
TEST(PhysicsTriggers, BodyPassingThroughATriggerEntersStaysAndExits) {
    PhysicsWorld world;
    world.SetGravity({});
    BodyDef volume = MakeBoxDef(BodyType::Static, {0, 0, 0}, {2, 2, 2}, 0, 7);
    volume.isTrigger = true;
    BodyId trigger = world.CreateBody(volume);
    EXPECT_TRUE(world.IsTrigger(trigger));
    BodyId ball = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, 8));
    world.SetLinearVelocity(ball, {5, 0, 0});

    std::string phases;
    // Sixty steps of 0.1 m bring the mover from x = -3 to 3, well clear of the volume. It overlaps
    // for 2.5 m, or about 25 steps, and the Exit makes about 26 reports.
    for (int i = 0; i < 60; ++i) {
        world.Step(Dt);
        // An overlap with a trigger belongs in the trigger list alone and must not show up as a
        // contact too.
        EXPECT_TRUE(world.Contacts().empty());
        if (const TriggerReport* t = FindTrigger(world, 7, 8)) {
            phases += "ESX"[static_cast<int>(t->phase)];
            EXPECT_EQ(t->trigger, trigger);
            EXPECT_EQ(t->other, ball);
        }
    }
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases.front(), 'E');
    EXPECT_EQ(phases.back(), 'X');
    // The first letter after the E that is not S has to be the closing X: "ESSX" gives index 3,
    // which is its size less one. Leaving and entering again would give a smaller index.
    EXPECT_EQ(phases.find_first_not_of('S', 1), phases.size() - 1) << phases;
    // The volume pushed nothing.
    EXPECT_NEAR(world.GetLinearVelocity(ball).x, 5.0f, 1e-4f);
    // Inside from when its front crossed the volume (after 1.75 m) until its back cleared it (4.25 m),
    // then one Exit.
    EXPECT_NEAR(static_cast<float>(phases.size()), (4.25f - 1.75f) / 5.0f / Dt + 1, 1.0f);
}

struct TriggerRemovalCase {
    const char* name;
    // True removes the trigger itself, false the body inside it.
    bool removeTrigger;
    bool destroy;
};

class PhysicsTriggerRemoval : public ::testing::TestWithParam<TriggerRemovalCase> {};

TEST_P(PhysicsTriggerRemoval, RemovalWhileInsideReportsExitInTheNextReport) {
    const TriggerRemovalCase& c = GetParam();
    PhysicsWorld world;
    world.SetGravity({});
    // The 4 m volume encloses the 1 m body completely, so their surfaces never cross and the
    // overlap has to be found from the inside.
    BodyDef volume = MakeBoxDef(BodyType::Static, {0, 0, 0}, {4, 4, 4}, 0, 7);
    volume.isTrigger = true;
    BodyId trigger = world.CreateBody(volume);
    BodyId body = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0, 0}, {1, 1, 1}, 0, 8));
    // Enter comes first, so by the third step the pair is in Stay, and the Exit seen later can
    // only come from the removal.
    for (int i = 0; i < 3; ++i) world.Step(Dt);
    const TriggerReport* inside = FindTrigger(world, 7, 8);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->phase, ContactPhase::Stay);

    BodyId removed = c.removeTrigger ? trigger : body;
    if (c.destroy) {
        world.DestroyBody(removed);
    } else {
        world.SetBodyEnabled(removed, false);
    }
    world.Step(Dt);
    // Exactly one Exit is due whichever side went, with both user ids still filled in even if
    // their body has been destroyed.
    ASSERT_EQ(world.Triggers().size(), 1u);
    EXPECT_EQ(world.Triggers()[0].phase, ContactPhase::Exit);
    EXPECT_EQ(world.Triggers()[0].triggerUserId, 7u);
    EXPECT_EQ(world.Triggers()[0].otherUserId, 8u);
    world.Step(Dt);
    EXPECT_TRUE(world.Triggers().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsTriggerRemoval,
                         ::testing::Values(TriggerRemovalCase{"OtherDisabled", false, false},
                                           TriggerRemovalCase{"OtherDestroyed", false, true},
                                           TriggerRemovalCase{"TriggerDisabled", true, false},
                                           TriggerRemovalCase{"TriggerDestroyed", true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PhysicsTriggers, KinematicTriggerMovedOntoAStaticBodyReportsTheOverlap) {
    PhysicsWorld world;
    world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, 0}, {1, 1, 1}, 0, 1));
    BodyDef def = MakeBoxDef(BodyType::Kinematic, {5, 0, 0}, {1, 1, 1}, 0, 2);
    def.isTrigger = true;
    BodyId sensor = world.CreateBody(def);
    world.Step(Dt);
    EXPECT_TRUE(world.Triggers().empty());
    // Brings two 1 m boxes from 5 m apart to 0.5 m, so they overlap by half. Neither is dynamic,
    // yet with a trigger in the pair the overlap counts, unlike the contacts between such bodies.
    world.SetPose(sensor, {0.5f, 0, 0}, {});
    world.Step(Dt);
    world.Step(Dt);
    // The sensor is user 2 and the younger body, but as the trigger it is searched for first.
    const TriggerReport* t = FindTrigger(world, 2, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->trigger, sensor);
}

TEST(PhysicsTriggers, TriggersWhoseLayersExcludeTheBodyStaySilent) {
    PhysicsWorld world;
    world.SetGravity({});
    BodyDef volume = MakeBoxDef(BodyType::Static, {0, 0, 0}, {4, 4, 4}, 2, 7);
    volume.isTrigger = true;
    // The volume accepts layer 8 only. Both bodies sit inside it, on layers 9 and 8, so the single
    // report must name the one on layer 8.
    volume.collidesWith = LayerBit(8);
    world.CreateBody(volume);
    world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0, 0}, {1, 1, 1}, 9, 8));
    BodyId car = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {0, 0, 0}, {1, 1, 1}, 8, 9));
    world.Step(Dt);
    ASSERT_EQ(world.Triggers().size(), 1u);
    EXPECT_EQ(world.Triggers()[0].other, car);
}

TEST(PhysicsContacts, NameTheTouchingShapeOfEachBody) {
    PhysicsWorld world;
    MakeGround(world);
    // A tall body whose ball foot (shape 1) is the only part low enough to reach the ground.
    BodyDef def = MakeBoxDef(BodyType::Dynamic, {0, 3, 0}, {1, 1, 1}, 0, 2);
    // Offsets are relative to the body at y = 3, so the box is centred at y = 4 and the ball at 2,
    // with its lowest point at 1.5. The position in this list is the index that reports give as
    // the shape.
    def.shapes = {ShapeDef::Box({1, 1, 1}, {0, 1, 0}), ShapeDef::Sphere(0.5f, {0, -1, 0})};
    def.angularDamping = 1;  // stay upright
    world.CreateBody(def);
    const ContactReport* c = nullptr;
    // The ball has 1.5 m to fall and 100 steps give it two seconds. The loop ends at the first
    // contact, before the body has had time to tip over onto its box.
    for (int i = 0; i < 100 && !c; ++i) {
        world.Step(Dt);
        c = FindContact(world, 1, 2);
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shapeA, 0);
    EXPECT_EQ(c->shapeB, 1);
}
