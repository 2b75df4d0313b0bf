/*
 * Checks the physics components from outside: the tests build small worlds of boxes, bodies and
 * wheels, let game time run, and then look at transforms, queries and hook calls. Static boxes and
 * rigid bodies come from shared builders, and a recorder component turns collision and trigger
 * hooks into journal text that is compared whole or entry by entry. The Physics queries take no
 * world argument, so a test has its TestWorld standing before it asks. Many expected values follow
 * from plain geometry, with y up and a static ground whose top face lies at height 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/test_world.h"

namespace {

// Writes every collision and trigger hook it gets into a journal: "<name>:<hook>:<other object>".
class HookRecorder : public Component {
public:
    // Borrowed, not owned. With null, Note writes nothing, while the other fields are still
    // updated by the hooks.
    Journal* journal = nullptr;
    std::string label;
    // A magnitude cannot be negative, so -1 means that no collision has begun yet.
    float lastImpactSpeed = -1;
    Vector3 lastRelativeVelocity;
    // Holds the collider of the latest trigger enter or exit. An exit sets it again instead of
    // clearing it, so a non-null value does not mean that the two still overlap.
    Collider* lastOther = nullptr;
    // Counts collision and trigger stays together. The tests ask only whether it is above zero or
    // has stopped growing, because its value depends on how many steps ran.
    int stays = 0;

protected:
    void OnCollisionEnter(const Collision& c) override {
        lastImpactSpeed = c.relativeVelocity.magnitude();
        lastRelativeVelocity = c.relativeVelocity;
        Note("CollisionEnter", c.gameObject);
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c.gameObject); }
    void OnTriggerEnter(Collider& other) override {
        lastOther = &other;
        Note("TriggerEnter", other.gameObject());
    }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerExit(Collider& other) override {
        lastOther = &other;
        Note("TriggerExit", other.gameObject());
    }

private:
    // Gives entries such as "zone:TriggerEnter:Visitor". A null other object is written as "?", so
    // a hook without one still leaves an entry instead of crashing the test.
    void Note(const char* hook, SceneObject* other) {
        if (journal) journal->Add(label + ":" + hook + ":" + (other ? other->name : "?"));
    }
};

// Without a Rigidbody the box is static. The position is its centre, so size 1 at height -0.5 puts
// the top face at 0. Size and trigger flag are set while the build scope is open.
SceneObject* MakeStaticBox(TestWorld& w, const std::string& name, const Vector3& position, const Vector3& size,
                           int layer = 0, bool trigger = false) {
    World::BuildScope scope(w);
    SceneObject* o = w.CreateObject(name);
    o->layer = layer;
    o->transform.SetPosition(position);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
}

// The collider keeps its default size, a unit cube by the resting height of 0.5 that the first
// test expects. Distances in the tests count on that half metre on each side of the centre.
SceneObject* MakeBody(TestWorld& w, const std::string& name, const Vector3& position, float mass = 1,
                      bool kinematic = false, bool gravity = true) {
    World::BuildScope scope(w);
    SceneObject* o = w.CreateObject(name);
    o->transform.SetPosition(position);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->isKinematic = kinematic;
    rb->useGravity = gravity;
    o->AddComponent<BoxCollider>();
    return o;
}

// Keeps a pointer to the journal, so the journal must stay alive for as long as hooks can still
// arrive.
HookRecorder* Record(SceneObject* o, Journal& journal, std::string label) {
    auto* r = o->AddComponent<HookRecorder>();
    r->journal = &journal;
    r->label = std::move(label);
    return r;
}

}  // namespace

// The ground reaches from -1 to 0, so the unit box comes to rest with its centre at 0.5. The early
// check at half a second proves a gradual fall, since a jump straight to the end would not show in
// the last height alone.
TEST(PhysicsComponents, BoxFallsOntoStaticGroundAndItsTransformFollows) {
    TestWorld w;
    MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject* box = MakeBody(w, "Box", {0, 3, 0});
    w.AdvanceGameSeconds(0.5);
    EXPECT_LT(box->transform.position().y, 2.5f);
    w.AdvanceGameSeconds(3);
    EXPECT_NEAR(box->transform.position().y, 0.5f, 0.02f);
    // Sleeping needs the box to have truly settled; jitter around the right height would pass the
    // check above but fail here.
    EXPECT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
}

TEST(PhysicsComponents, TransformMovedByCodeMovesTheBody) {
    TestWorld w;
    MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject* box = MakeBody(w, "Box", {0, 0.5f, 0});
    // Lets the box settle on the ground first, so the later fall also shows that a move by code
    // sets a resting body going again.
    w.AdvanceGameSeconds(1);
    box->transform.SetPosition({5, 4, 0});
    w.AdvanceGameSeconds(0.1);
    EXPECT_NEAR(box->transform.position().x, 5.0f, 1e-3f);
    EXPECT_LT(box->transform.position().y, 4.0f);  // and it falls again from there

    // A static collider moved by code is where queries look for it at once.
    SceneObject* wall = MakeStaticBox(w, "Wall", {0, 1, 10}, {4, 2, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-10, 1, 10}, {1, 0, 0}, hit));
    // No frame runs between this move and the next query, so the query itself has to pick up the
    // new place. The wall is 1 deep and now covers z 19.5 to 20.5, which leaves the ray at z 10
    // with nothing to hit.
    wall->transform.SetPosition({0, 1, 20});
    EXPECT_FALSE(Physics::Raycast({-10, 1, 10}, {1, 0, 0}, hit));
    ASSERT_TRUE(Physics::Raycast({-10, 1, 20}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), wall);
}

// Queries skip their sync when no watched transform moved and no layer changed since the last one: every
// kind of change between two queries of the same step must still reach the second.
TEST(PhysicsComponents, QueriesInOneStepSeeParentMovesAndLayerChangesBetweenThem) {
    TestWorld w;
    SceneObject* block = w.CreateObject("Block");
    SceneObject* wall = MakeStaticBox(w, "Wall", {0, 1, 10}, {4, 2, 1});
    // The wall keeps its world place under the new parent, which the first ray at z 10 confirms.
    wall->transform.SetParent(&block->transform, true);
    // Kinematic and without gravity, the car stays at z 30 until code moves it.
    SceneObject* car = MakeBody(w, "Car", {0, 1, 30}, 4000, true, false);
    SceneObject* bumper = nullptr;
    {
        World::BuildScope scope(w);
        bumper = w.CreateObject("Bumper", &car->transform);
        bumper->layer = 5;  // its own layer, so it stays a shape riding on the body
        bumper->transform.SetLocalPosition({0, 0, 0});
        bumper->AddComponent<BoxCollider>()->size = {2, 1, 1};
    }
    w.AdvanceGameSeconds(0.1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-10, 1, 10}, {1, 0, 0}, hit));

    // The parent of a static collider moves: the collider is queried where it is now.
    block->transform.SetPosition({0, 0, 5});
    EXPECT_FALSE(Physics::Raycast({-10, 1, 10}, {1, 0, 0}, hit));
    ASSERT_TRUE(Physics::Raycast({-10, 1, 15}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), wall);

    // A change of layer between queries, with nothing moved.
    wall->layer = 3;
    EXPECT_FALSE(Physics::Raycast({-10, 1, 15}, {1, 0, 0}, hit, 100, LayerMaskOf(0)));
    EXPECT_TRUE(Physics::Raycast({-10, 1, 15}, {1, 0, 0}, hit, 100, LayerMaskOf(3)));
    // From here the wall and the bumper share layer 5, so the rays tell them apart by z alone: the
    // wall at 15, the bumper at 30.
    wall->layer = bumper->layer;  // copied from another object's layer
    EXPECT_TRUE(Physics::Raycast({-10, 1, 15}, {1, 0, 0}, hit, 100, LayerMaskOf(5)));

    // A body moved by code carries its riding collider along at once.
    ASSERT_TRUE(Physics::Raycast({-10, 1, 30}, {1, 0, 0}, hit, 100, LayerMaskOf(5)));
    car->transform.SetPosition({0, 1, 40});
    EXPECT_FALSE(Physics::Raycast({-10, 1, 30}, {1, 0, 0}, hit, 100, LayerMaskOf(5)));
    ASSERT_TRUE(Physics::Raycast({-10, 1, 40}, {1, 0, 0}, hit, 100, LayerMaskOf(5)));
    EXPECT_EQ(hit.collider->gameObject(), bumper);

    // A wall taken under a new parent follows that parent's moves.
    SceneObject* lot = w.CreateObject("Lot");
    // The lot is at the origin and the wall keeps its world place at z 15, so moving the lot by 20
    // puts it at 35. The old parent must no longer count.
    wall->transform.SetParent(&lot->transform, true);
    ASSERT_TRUE(Physics::Raycast({-10, 1, 15}, {1, 0, 0}, hit, 100, LayerMaskOf(5)));
    lot->transform.SetPosition({0, 0, 20});
    EXPECT_FALSE(Physics::Raycast({-10, 1, 15}, {1, 0, 0}, hit, 100, LayerMaskOf(5)));
    EXPECT_TRUE(Physics::Raycast({-10, 1, 35}, {1, 0, 0}, hit, 100, LayerMaskOf(5)));
}

TEST(PhysicsComponents, ImpactRaisesCollisionEnterOnceWithTheRelativeSpeedAndExitAfterParting) {
    TestWorld w;
    // Without gravity the bodies keep a constant speed along x, so the time of impact can be
    // worked out by hand.
    w.GetOrCreateSystem<PhysicsSystem>().simulation().SetGravity({});
    Journal journal;
    SceneObject* mover = MakeBody(w, "Mover", {-3, 0, 0}, 1, false, false);
    SceneObject* rest = MakeBody(w, "Rest", {0, 0, 0}, 1, false, false);
    HookRecorder* onMover = Record(mover, journal, "mover");
    HookRecorder* onRest = Record(rest, journal, "rest");
    // The centres are 3 apart and each box takes half a metre of that, which leaves a gap of 2. At
    // 5 per second it closes in 0.4 s.
    mover->GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    w.AdvanceGameSeconds(0.45);  // they meet after 0.4 s
    // Comparing the whole text also proves that the enter hook ran just once on each side,
    // although contact lasted for several steps.
    EXPECT_EQ(journal.Joined(), "mover:CollisionEnter:Rest rest:CollisionEnter:Mover");
    EXPECT_NEAR(onMover->lastImpactSpeed, 5.0f, 0.05f);
    EXPECT_NEAR(onRest->lastImpactSpeed, 5.0f, 0.05f);
    // The other's velocity minus the receiver's.
    EXPECT_NEAR(onMover->lastRelativeVelocity.x, -5.0f, 0.05f);
    EXPECT_NEAR(onRest->lastRelativeVelocity.x, 5.0f, 0.05f);

    mover->GetComponent<Rigidbody>()->SetVelocity({-5, 0, 0});
    w.AdvanceGameSeconds(0.5);
    EXPECT_EQ(journal.Joined(),
              "mover:CollisionEnter:Rest rest:CollisionEnter:Mover mover:CollisionExit:Rest rest:CollisionExit:Mover");
    EXPECT_GT(onMover->stays, 0);
}

// The ways an overlap can end. Only a visitor that walks out is still active to hear its own exit;
// in the other two cases the zone alone is told.
enum class Leave { WalksOut, Deactivated, Destroyed };

class PhysicsComponentsTrigger : public ::testing::TestWithParam<Leave> {};

TEST_P(PhysicsComponentsTrigger, TriggerSeesTheVisitorEnterAndLeave) {
    TestWorld w;
    Journal journal;
    // Covers -2 to 2 on each axis, so the visitor is far outside at x 10 and wholly inside at 0.5.
    SceneObject* zone = MakeStaticBox(w, "Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
    HookRecorder* onZone = Record(zone, journal, "zone");
    // Kinematic, so gravity does not pull it out of the zone and only the test moves it.
    SceneObject* visitor = MakeBody(w, "Visitor", {10, 0, 0}, 1, true);
    Record(visitor, journal, "visitor");
    w.AdvanceGameSeconds(0.1);
    visitor->transform.SetPosition({0.5f, 0, 0});
    w.AdvanceGameSeconds(0.1);
    EXPECT_EQ(journal.Joined(), "zone:TriggerEnter:Visitor visitor:TriggerEnter:Zone");
    EXPECT_EQ(onZone->lastOther, visitor->GetComponent<BoxCollider>());
    EXPECT_GT(onZone->stays, 0);

    // Leaves only what the departure itself writes, so the cases below can compare the full text.
    journal.entries.clear();
    switch (GetParam()) {
        case Leave::WalksOut:
            visitor->transform.SetPosition({10, 0, 0});
            w.AdvanceGameSeconds(0.1);
            EXPECT_EQ(journal.Joined(), "zone:TriggerExit:Visitor visitor:TriggerExit:Zone");
            break;
        case Leave::Deactivated:
            visitor->SetActive(false);
            w.AdvanceGameSeconds(0.1);
            EXPECT_EQ(journal.Joined(), "zone:TriggerExit:Visitor");
            break;
        case Leave::Destroyed:
            // The expected entry contains the visitor's name, which the recorder reads from the
            // object inside the exit hook. The object must therefore still be readable when the
            // zone is told.
            w.Destroy(visitor);
            w.AdvanceGameSeconds(0.1);
            EXPECT_EQ(journal.Joined(), "zone:TriggerExit:Visitor");
            break;
    }
    // An overlap that was reported as ended but kept in the books would go on raising stays, and
    // this count would keep growing.
    const int staysAfter = onZone->stays;
    w.AdvanceGameSeconds(0.2);
    EXPECT_EQ(onZone->stays, staysAfter);
}

INSTANTIATE_TEST_SUITE_P(Ways, PhysicsComponentsTrigger,
                         ::testing::Values(Leave::WalksOut, Leave::Deactivated, Leave::Destroyed), [](const auto& row) {
                             switch (row.param) {
                                 case Leave::WalksOut: return std::string("WalksOut");
                                 case Leave::Deactivated: return std::string("Deactivated");
                                 case Leave::Destroyed: return std::string("Destroyed");
                             }
                             // Reached only by a value outside the enum; it keeps the function
                             // from ending without a result.
                             return std::string();
                         });

// The boxes are created out of order on purpose of the check: their front faces lie at 4.5 for
// Near, 9.5 for Other, 14.5 for Car and 19.5 for Far, and the result must follow these distances.
TEST(PhysicsComponents, RaycastAllReturnsCollidersNearestFirstWithinTheMask) {
    TestWorld w;
    MakeStaticBox(w, "Far", {0, 0, 20}, {1, 1, 1}, 0);
    MakeStaticBox(w, "Near", {0, 0, 5}, {1, 1, 1}, 0);
    MakeStaticBox(w, "Other", {0, 0, 10}, {1, 1, 1}, 3);
    // A car body with its seated driver's collider on its own layer, as a child.
    SceneObject* car = MakeBody(w, "Car", {0, 0, 15}, 4000, true);
    car->layer = 8;
    SceneObject* driver = nullptr;
    {
        World::BuildScope scope(w);
        driver = w.CreateObject("Driver", &car->transform);
        driver->tag = "Driver";
        driver->layer = 9;
        // World z is 15.2 and the radius 0.3, so the sphere begins at 14.9. That is inside the
        // car's box, yet it must be reported as a hit of its own, just behind the car at 14.5.
        driver->transform.SetLocalPosition({0, 0, 0.2f});
        driver->AddComponent<SphereCollider>()->radius = 0.3f;
    }
    std::vector<RaycastHit> hits;
    ASSERT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, hits), 5);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits) names.push_back(h.collider->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Other", "Car", "Driver", "Far"}));
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-3f);
    EXPECT_EQ(hits[2].rigidbody, car->GetComponent<Rigidbody>());
    EXPECT_EQ(hits[3].rigidbody, car->GetComponent<Rigidbody>());
    // For a riding collider the hit's transform is that of the body, not of the child. Code that
    // wants the driver's tag or layer has to go through the collider, as the next check does.
    EXPECT_EQ(hits[3].transform, &car->transform);
    EXPECT_TRUE(hits[3].collider->CompareTag("Driver"));
    EXPECT_EQ(hits[0].rigidbody, nullptr);

    // Layers 0 and 9 leave Near, Driver and Far; the car on 8 and Other on 3 drop out, which moves
    // the driver up to index 1.
    ASSERT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 100, LayerMaskOf(0) | LayerMaskOf(9)), 3);
    EXPECT_EQ(hits[1].collider->gameObject(), driver);
    // A reach of 12 includes the faces at 4.5 and 9.5 but not the car at 14.5.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 12), 2);

    // Switching the driver's collider off takes it out of the next query.
    driver->GetComponent<SphereCollider>()->SetEnabled(false);
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, hits), 4);
}

// A and C both begin 0.7 from the centre, inside the radius of 1, while B begins at 4.5. C is a
// trigger on layer 4, so the same scene also tests both filters.
TEST(PhysicsComponents, OverlapSphereReturnsTheCollidersItTouches) {
    TestWorld w;
    SceneObject* a = MakeStaticBox(w, "A", {1.2f, 0, 0}, {1, 1, 1});
    MakeStaticBox(w, "B", {5, 0, 0}, {1, 1, 1});
    SceneObject* c = MakeStaticBox(w, "C", {-1.2f, 0, 0}, {1, 1, 1}, 4, true);
    std::vector<Collider*> found;
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, found), 2);
    EXPECT_EQ(found[0]->gameObject(), a);
    EXPECT_EQ(found[1]->gameObject(), c);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, found, kAllLayers, false), 1);
    // C is found although it is a trigger, because triggers count unless the last argument turns
    // them off.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, found, LayerMaskOf(4)), 1);
}

TEST(PhysicsComponents, TriggerOnAMovingBodyRidesAlongAndIgnoresItsOwnBody) {
    TestWorld w;
    w.GetOrCreateSystem<PhysicsSystem>().simulation().SetGravity({});
    Journal journal;
    SceneObject* walker = MakeBody(w, "Walker", {-8, 0, 0}, 70, false, false);
    {
        World::BuildScope scope(w);
        SceneObject* sense = w.CreateObject("Sense", &walker->transform);
        auto* sphere = sense->AddComponent<SphereCollider>();
        sphere->radius = 2;
        sphere->isTrigger = true;
    }
    // The recorder sits on the walker, not on the child with the trigger, so the entries below
    // show that a child collider's hooks reach the object that owns the body.
    Record(walker, journal, "walker");
    SceneObject* post = MakeStaticBox(w, "Post", {0, 0, 0}, {0.5f, 3, 0.5f});
    // The post's near face is at x -0.25. The sphere's front starts at -6 and has 5.75 to go, the
    // body's front at -7.5 has 7.25; divided by 4 this gives the two times noted below.
    walker->GetComponent<Rigidbody>()->SetVelocity({4, 0, 0});
    w.AdvanceGameSeconds(1.5);
    // The sense sphere (2 m) meets the post after 1.44 s; the body itself after 1.81 s.
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0], "walker:TriggerEnter:Post");
    w.AdvanceGameSeconds(1.5);
    // Only the second entry is fixed. What follows depends on how the walker rebounds, so the
    // count is a lower bound.
    ASSERT_GE(journal.entries.size(), 2u);
    EXPECT_EQ(journal.entries[1], "walker:CollisionEnter:Post");
    EXPECT_EQ(post->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(walker->transform.GetChild(0)->gameObject()->GetComponent<SphereCollider>()->attachedRigidbody(),
              walker->GetComponent<Rigidbody>());
}

TEST(PhysicsComponents, IgnoredLayersPassThroughEachOther) {
    TestWorld w;
    MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {20, 1, 20}, 0);
    SceneObject* ghost = MakeBody(w, "Ghost", {0, 2, 0});
    ghost->layer = 9;
    // Set as 0 and 9 but read back as 9 and 0: the pair has no order.
    Physics::IgnoreLayerCollision(0, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 0));
    w.AdvanceGameSeconds(1.5);
    // The ground ends at -1, so below -2 the ghost has passed right through it and is not just
    // sunk in.
    EXPECT_LT(ghost->transform.position().y, -2.0f);
    Physics::IgnoreLayerCollision(0, 9, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 9));
}

TEST(PhysicsComponents, DisabledRigidbodyLeavesItsCollidersStatic) {
    TestWorld w;
    SceneObject* box = MakeBody(w, "Box", {0, 5, 0});
    w.AdvanceGameSeconds(0.2);
    const float y = box->transform.position().y;
    EXPECT_LT(y, 5.0f);
    box->GetComponent<Rigidbody>()->SetEnabled(false);
    w.AdvanceGameSeconds(0.5);
    // Exact equality is meant: with the body off, nothing may write the transform, not even a
    // rounded copy of the same height.
    EXPECT_EQ(box->transform.position().y, y);
    RaycastHit hit;
    // The box must still be found by queries, now as a static collider with no body behind it.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.collider->attachedRigidbody(), nullptr);
    box->GetComponent<Rigidbody>()->SetEnabled(true);
    w.AdvanceGameSeconds(0.5);
    EXPECT_LT(box->transform.position().y, y - 0.5f);
}

TEST(PhysicsComponents, KinematicMovePositionPushesAndTheTransformFollows) {
    TestWorld w;
    MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {40, 1, 40});
    SceneObject* crate = MakeBody(w, "Crate", {0, 0.5f, 0});
    SceneObject* pusher = MakeBody(w, "Pusher", {-2, 1, 0}, 1, true);
    pusher->GetComponent<BoxCollider>()->size = {1, 2, 2};
    // The size is changed after the builder's scope has closed, so the collider has to be told;
    // the builders set theirs inside the scope and need no such call.
    pusher->GetComponent<BoxCollider>()->Refresh();
    Rigidbody* rb = pusher->GetComponent<Rigidbody>();
    w.AdvanceGameSeconds(0.5);
    // A hundred moves of 0.03 add up to at most 3, from -2 to about 1. The pusher's front starts
    // at -1.5 and the crate's near side at -0.5, so the first metre is free travel and the rest
    // pushes.
    for (int i = 0; i < 100; ++i) {
        rb->MovePosition(rb->position() + Vector3{0.03f, 0, 0});
        w.Frame();
    }
    EXPECT_GT(pusher->transform.position().x, 0.0f);
    EXPECT_NEAR(pusher->transform.position().x, rb->position().x, 1e-4f);
    // The two half widths keep the centres 1 apart while they touch; 0.9 leaves room for a little
    // overlap.
    EXPECT_GT(crate->transform.position().x, pusher->transform.position().x + 0.9f);
}

namespace {

// The traffic car's wheel law, run from a component's physics hook.
class CarDriver : public Component {
public:
    WheelCollider* wheels[4] = {};  // front right, front left, back right, back left
    float limitSpeed = 30;
    // A brake demand set by the test. The stronger of this and the overspeed brake applies, not
    // their sum.
    float probeBrake = 0;
    float speedKmh = 0;

protected:
    void FixedUpdate() override {
        // The factor 3.6 turns metres per second into km/h, the unit of limitSpeed.
        speedKmh = GetComponent<Rigidbody>()->velocity().magnitude() * 3.6f;
        float brake = probeBrake;
        // Above the limit the brake starts at 100 at once and grows with the excess: at 35 km/h
        // with a limit of 30 it is halfway, 550. At or below the limit it is 0.
        const float over = speedKmh > limitSpeed ? Mathf::Lerp(100, 1000, (speedKmh - limitSpeed) / 10) : 0.0f;
        if (over > brake) brake = over;
        for (WheelCollider* w : wheels) {
            if (brake != 0) {
                w->motorTorque = 0;
                w->brakeTorque = brake * 8;
            } else {
                w->brakeTorque = 0;
            }
        }
        // Runs after the brake loop and overwrites the zero torque it gave the front wheels, so
        // these keep pulling while they brake. The torque is 3600 at standstill, 1800 at half the
        // limit and 0 at the limit; a probe brake of 1800 sets 14400 on each wheel against it.
        for (int i = 0; i < 2; ++i) {
            wheels[i]->motorTorque = Mathf::Lerp(120 * 30, 0, speedKmh / limitSpeed);
            wheels[i]->steerAngle = 0;
        }
    }
};

// The wheels array is filled before the build scope closes, because FixedUpdate uses all four
// pointers without a null check.
CarDriver* MakeCar(TestWorld& w, const Vector3& position) {
    World::BuildScope scope(w);
    SceneObject* car = w.CreateObject("Car");
    car->tag = "Car";
    car->layer = 8;
    car->transform.SetPosition(position);
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = 4000;
    auto* body = car->AddComponent<BoxCollider>();
    body->size = {2.0f, 1.3f, 4.5f};
    // The box then spans heights 0.35 to 1.65, clear of the ground, so the wheels carry the car
    // and not its body.
    body->center = {0, 1.0f, 0};
    auto* driver = car->AddComponent<CarDriver>();
    const char* names[4] = {"FR", "FL", "BR", "BL"};
    // The order must match the names and the driver's array: the first two are the front pair, at
    // positive z, and they are the ones that get driven and steered.
    const Vector3 corners[4] = {
        {0.85f, 0.35f, 1.7f}, {-0.85f, 0.35f, 1.7f}, {0.85f, 0.35f, -1.7f}, {-0.85f, 0.35f, -1.7f}};
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = w.CreateObject(names[i], &car->transform);
        o->transform.SetLocalPosition(corners[i]);
        auto* wheel = o->AddComponent<WheelCollider>();
        // Equal to the mounting height, so the bottom of the wheel is level with the car's origin.
        wheel->radius = 0.35f;
        wheel->mass = 1500;
        wheel->suspensionDistance = 0.05f;
        wheel->suspensionSpring = {25000, 1500, 0.5f};
        driver->wheels[i] = wheel;
    }
    // Puts the centre of mass at the car's origin, well below the middle of the box at height 1,
    // which makes the car harder to tip.
    rb->SetCenterOfMass({0, 0, 0});
    return driver;
}

}  // namespace

TEST(PhysicsComponents, CarOnFourWheelsAcceleratesUnderTheControlLawAndBrakesToAStop) {
    TestWorld w;
    MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {400, 1, 400});
    CarDriver* car = MakeCar(w, {0, 0.03f, -150});
    w.AdvanceGameSeconds(1);
    for (WheelCollider* wheel : car->wheels) EXPECT_TRUE(wheel->isGrounded());
    w.AdvanceGameSeconds(14);
    // The speed settles near the limit of 30 from both sides: drive torque fades to nothing there,
    // and braking begins just above it.
    EXPECT_GT(car->speedKmh, 25.0f);
    EXPECT_LT(car->speedKmh, 33.0f);
    EXPECT_GT(car->transform().position().z, -100.0f);
    Vector3 wheelAt;
    Quaternion wheelTurn;
    car->wheels[0]->GetWorldPose(wheelAt, wheelTurn);
    EXPECT_NEAR(wheelAt.x, car->transform().position().x + 0.85f, 0.05f);
    EXPECT_NEAR(wheelAt.y, 0.35f, 0.02f);
    // At 30 km/h the car covers 8.33 m/s, and a wheel of radius 0.35 rolls about 2.2 m per turn,
    // so it turns some 3.8 times a second.
    EXPECT_GT(car->wheels[2]->rpm(), 100.0f);  // about 225 at 30 km/h

    const Vector3 start = car->transform().position();
    car->probeBrake = 1800;
    w.AdvanceGameSeconds(3);
    EXPECT_LT(car->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
    // Stopping from about 8.3 m/s within 8 m takes an average deceleration of more than 4 m/s², so
    // merely rolling out would not pass.
    EXPECT_LT(Vector3::Distance(car->transform().position(), start), 8.0f);
}

TEST(PhysicsComponents, SceneLoadDropsTheUnloadedBodiesWithoutLateReports) {
    TestWorld w;
    Journal journal;
    SceneObject* ground = MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {20, 1, 20});
    // The ground and its recorder outlive both scene loads, so there is still a listener that a
    // late report could reach.
    w.DontDestroyOnLoad(ground);
    Record(ground, journal, "ground");
    w.RegisterScene("Street", 0, [](World& world) {
        World::BuildScope scope(world);
        SceneObject* box = world.CreateObject("Box");
        box->transform.SetPosition({0, 0.5f, 0});
        box->AddComponent<Rigidbody>();
        box->AddComponent<BoxCollider>();
    });
    w.RegisterScene("Empty", 1, [](World&) {});
    ASSERT_TRUE(w.LoadScene("Street"));
    w.AdvanceGameSeconds(0.5);
    EXPECT_EQ(journal.Joined(), "ground:CollisionEnter:Box");
    ASSERT_TRUE(w.LoadScene("Empty"));
    // Steps have to run after the unload, since a leftover contact would report its exit only
    // then.
    w.AdvanceGameSeconds(0.5);
    // The box went with its scene: nobody is told about an object that no longer exists.
    EXPECT_EQ(journal.Joined(), "ground:CollisionEnter:Box");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), ground);
}

// Two loads with no physics step between them (a paused game leaving for the menu and on to the garage):
// the first frees the unloaded objects, and the second must not look at them again.
TEST(PhysicsComponents, SceneLoadsBackToBackWithoutAStepBetweenThemReadNothingFreed) {
    TestWorld w;
    w.RegisterScene("Street", 0, [](World& world) {
        World::BuildScope scope(world);
        SceneObject* box = world.CreateObject("Box");
        box->AddComponent<Rigidbody>();
        box->AddComponent<BoxCollider>();
    });
    w.RegisterScene("Empty", 1, [](World&) {});
    w.RegisterScene("AlsoEmpty", 2, [](World&) {});
    ASSERT_TRUE(w.LoadScene("Street"));
    // Gives the box's body at least one physics step before its scene goes, so the unloads deal
    // with a body the simulation already knows.
    w.AdvanceGameSeconds(0.1);
    ASSERT_TRUE(w.LoadScene("Empty"));
    ASSERT_TRUE(w.LoadScene("AlsoEmpty"));  // read freed memory here, seen by the address sanitizer
    w.AdvanceGameSeconds(0.1);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
}

// Loads that follow one another with no physics step between them: back to back, or with game time
// stopped. Each unload must let go of the objects it frees, and the owner slots must come back once.
TEST(PhysicsComponents, SceneLoadsWithNoStepBetweenThemLeaveTheNextSceneSound) {
    struct Case {
        const char* name;
        float timeScale;    // while the loads happen
        bool destroyFirst;  // a body destroyed by code before the loads, as a pooled car is
        int framesBetween;  // frames between the two loads (no step: the time scale is 0, or none)
    };
    for (const Case c :
         {Case{"back to back", 1.0f, false, 0}, Case{"back to back after a destroy", 1.0f, true, 0},
          Case{"paused, frames between", 0.0f, false, 5}, Case{"paused after a destroy", 0.0f, true, 3}}) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Journal journal;
        SceneObject* ground = MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {40, 1, 40});
        w.DontDestroyOnLoad(ground);
        Record(ground, journal, "ground");
        w.RegisterScene("Street", 0, [](World& world) {
            World::BuildScope scope(world);
            for (int i = 0; i < 3; ++i) {
                SceneObject* box = world.CreateObject("Box" + std::to_string(i));
                box->transform.SetPosition({static_cast<float>(i) * 3.0f, 0.5f, 0});
                box->AddComponent<Rigidbody>();
                box->AddComponent<BoxCollider>();
                SceneObject* post = world.CreateObject("Post" + std::to_string(i));
                post->transform.SetPosition({static_cast<float>(i) * 3.0f, 1, 5});
                post->AddComponent<BoxCollider>();
            }
        });
        w.RegisterScene("Empty", 1, [](World&) {});
        ASSERT_TRUE(w.LoadScene("Street"));
        w.AdvanceGameSeconds(0.5);
        // One row variant removes the middle box first, so the unload meets a gap among the
        // scene's bodies.
        if (c.destroyFirst) {
            w.Destroy(w.Find("Box1"));
            w.Frame();
        }
        // With scale 0 frames pass but no game time does, so the loads below follow each other
        // without a physics step.
        w.time.timeScale = c.timeScale;
        ASSERT_TRUE(w.LoadScene("Empty"));
        for (int i = 0; i < c.framesBetween; ++i) w.Frame();
        ASSERT_TRUE(w.LoadScene("Street"));
        for (int i = 0; i < c.framesBetween; ++i) w.Frame();
        // Street is loaded over itself: the new boxes have the same names and places as the ones
        // just freed, which makes any mix-up between old and new bodies likely to show.
        ASSERT_TRUE(w.LoadScene("Street"));
        // Game time has to run again before the advance below, and clearing the journal drops the
        // touches of the first load.
        w.time.timeScale = 1.0f;
        journal.entries.clear();
        w.AdvanceGameSeconds(0.5);

        // Each box of the last load is its own body: three touches, each named once, nothing stale.
        std::vector<std::string> touched = journal.entries;
        // The order in which separate boxes touch the ground is not part of the rule, so the
        // entries are sorted before comparing.
        std::sort(touched.begin(), touched.end());
        EXPECT_EQ(touched, (std::vector<std::string>{"ground:CollisionEnter:Box0", "ground:CollisionEnter:Box1",
                                                     "ground:CollisionEnter:Box2"}));
        for (int i = 0; i < 3; ++i) {
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast({static_cast<float>(i) * 3.0f, 5, 0}, {0, -1, 0}, hit));
            EXPECT_EQ(hit.collider->gameObject()->name, "Box" + std::to_string(i));
            // This ray runs along z at the box's mid height with the post 5 further back, so the
            // box must be the nearest hit.
            ASSERT_TRUE(Physics::Raycast({static_cast<float>(i) * 3.0f, 0.5f, -5}, {0, 0, 1}, hit, 20));
            EXPECT_EQ(hit.collider->gameObject()->name, "Box" + std::to_string(i));
        }
        EXPECT_EQ(w.log.Count(LogLevel::Error), 0);
    }
}

// A frozen body keeps its rotation against torques and contacts, and code may still turn it.
TEST(PhysicsComponents, AFrozenRotationResistsTorqueButFollowsTheTransform) {
    // The unfrozen run is the control: it shows that the same torque really does tip the capsule,
    // without which the frozen result would prove nothing.
    for (const bool frozen : {false, true}) {
        TestWorld w;
        MakeStaticBox(w, "Ground", {0, -0.5f, 0}, {20, 1, 20});
        SceneObject* o = nullptr;
        {
            World::BuildScope scope(w);
            o = w.CreateObject("Walker");
            o->transform.SetPosition({0, 1, 0});
            auto* rb = o->AddComponent<Rigidbody>();
            rb->mass = 80;
            rb->freezeRotation = frozen;
            auto* capsule = o->AddComponent<CapsuleCollider>();
            capsule->radius = 0.35f;
            capsule->height = 1.8f;
        }
        w.AdvanceGameSeconds(0.1);
        // As an impulse the whole push acts at once instead of over time, and about z it tips the
        // capsule sideways.
        o->GetComponent<Rigidbody>()->AddTorque({0, 0, 400}, ForceMode::Impulse);
        w.AdvanceGameSeconds(0.5);
        const float tilt = Vector3::Angle(o->transform.up(), Vector3::up());
        if (frozen) EXPECT_LT(tilt, 0.1f);
        else
            EXPECT_GT(tilt, 5.0f);

        if (frozen) {
            // A quarter turn about y brings forward round to world right. The step afterwards
            // shows that the simulation keeps the new rotation and does not write the old one
            // back.
            o->transform.SetRotation(Quaternion::Euler(0, 90, 0));
            w.AdvanceGameSeconds(0.1);
            EXPECT_NEAR(Vector3::Angle(o->transform.forward(), Vector3::right()), 0.0f, 0.5f);
        }
    }
}

// The look before a fan of probes: a box sees the bounds of what its rays could hit, on the layers asked
// for, triggers only when asked, and never the asking car's own body or the colliders riding on it.
TEST(PhysicsComponents, BoundsInABoxSeeWhatItsRaysCouldHitButNotTheAskingBody) {
    TestWorld w;
    // A parent makes the position local, otherwise it is in world space. Each box reaches 1 from
    // its centre in x and z and 0.5 in y.
    auto box = [&w](const char* name, const Vector3& at, int layer, bool trigger, Transform* parent = nullptr) {
        World::BuildScope scope(w);
        SceneObject* o = w.CreateObject(name, parent);
        o->layer = layer;
        if (parent) o->transform.SetLocalPosition(at);
        else
            o->transform.SetPosition(at);
        auto* c = o->AddComponent<BoxCollider>();
        c->size = {2, 1, 2};
        c->isTrigger = trigger;
        return o;
    };
    box("Crate", {10, 0, 0}, 8, false);
    box("Stop", {-10, 0, 0}, 9, true);
    SceneObject* car = box("Car", {0, 0, 30}, 8, false);
    Rigidbody* body = nullptr;
    {
        World::BuildScope scope(w);
        body = car->AddComponent<Rigidbody>();
        body->isKinematic = true;
    }
    // Local z 2 under the car at 30 gives world z 31 to 33, right behind the car's own 29 to 31.
    // The car rows ask about 29 to 33, so excluding only the car's box would still find this one.
    box("CarTrigger", {0, 0, 2}, 8, true, &car->transform);  // rides on the car as a body of its own
    w.Frame();

    struct Case {
        const char* what;
        Vector3 low, high;
        uint32_t mask;
        bool triggers;
        // The asking body, left out together with what rides on it; null leaves nobody out. The
        // last row shows that others on the same layer are still seen.
        const Rigidbody* ignore;
        bool expected;
    };
    const uint32_t cars = LayerMaskOf(8), stops = LayerMaskOf(9);
    const Case cases[] = {
        {"the crate", {8, -1, -1}, {9.5f, 1, 1}, cars, true, nullptr, true},
        {"the crate, other layer", {8, -1, -1}, {9.5f, 1, 1}, stops, true, nullptr, false},
        {"beside the crate", {12, -1, -1}, {14, 1, 1}, cars, true, nullptr, false},
        {"the stop volume", {-12, -1, -1}, {-10.5f, 1, 1}, stops, true, nullptr, true},
        {"the stop volume, no triggers", {-12, -1, -1}, {-10.5f, 1, 1}, stops, false, nullptr, false},
        {"the car", {-0.5f, -1, 29}, {0.5f, 1, 33}, cars, true, nullptr, true},
        {"the car, asked by it", {-0.5f, -1, 29}, {0.5f, 1, 33}, cars, true, body, false},
        {"the crate, asked by the car", {8, -1, -1}, {9.5f, 1, 1}, cars, true, body, true},
    };
    // The crate covers x 9 to 11, so a query box ending at 9.5 meets it and one starting at 12
    // does not. The row's text is printed on failure to tell which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(Physics::AnyBoundsIn(c.low, c.high, c.mask, c.triggers, c.ignore), c.expected) << c.what;
}
