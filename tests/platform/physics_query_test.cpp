/*
 * Checks what rays and sphere overlaps find in a PhysicsWorld, which hits they leave out and in
 * what order they return them. Ray hits come nearest first, with creation order deciding between
 * equal distances, while overlaps come in creation order. Layer masks, triggers and disabled
 * bodies are tried as filters. The tests mostly query without stepping, because a query has to see
 * a body as soon as it is created or moved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/physics_fixtures.h"

namespace {

constexpr float Dt = 0.02f;

// Four unit boxes on the z axis at z = 5, 10, 15, 20 on layers 0, 1, 0, 1, user ids 5, 10, 15, 20.
// Created far to near so that creation order and distance order disagree.
struct BoxRow {
    PhysicsWorld world;
    BoxRow() {
        for (int z : {20, 15, 10, 5}) {
            world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, static_cast<float>(z)}, {1, 1, 1}, z % 10 == 0 ? 1 : 0,
                                        static_cast<uint64_t>(z)));
        }
    }
};

// Keeps the order of the hits, so comparing the result with a list checks the order too.
std::vector<uint64_t> Users(const std::vector<PhysicsRayHit>& hits) {
    std::vector<uint64_t> users;
    for (const PhysicsRayHit& h : hits) users.push_back(h.userId);
    return users;
}

}  // namespace

struct RayAllCase {
    const char* name;
    LayerMask mask;
    // Measured in metres along the ray, whatever the length of the direction vector.
    float length;
    std::vector<uint64_t> expected;
};

class PhysicsRaycastAll : public ::testing::TestWithParam<RayAllCase> {};

TEST_P(PhysicsRaycastAll, ReturnsHitsNearestFirstWithinTheLengthAndTheMask) {
    const RayAllCase& c = GetParam();
    BoxRow row;
    std::vector<PhysicsRayHit> hits(3);  // stale contents are replaced
    // The direction has length 2 on purpose. The distances checked below are still in metres, so
    // it has to be normalised first; otherwise they would come out halved or the reach doubled.
    const int count = row.world.RaycastAll({0, 0, 0}, {0, 0, 2}, c.length, c.mask, hits, false);
    EXPECT_EQ(count, static_cast<int>(hits.size()));
    EXPECT_EQ(Users(hits), c.expected);
    for (const PhysicsRayHit& h : hits) {
        // A box's user id is also its z, and its near face lies 0.5 before that: user 10 is hit at
        // 9.5.
        EXPECT_NEAR(h.distance, static_cast<float>(h.userId) - 0.5f, 1e-3f);  // the box's near face
        EXPECT_NEAR(h.point.z, static_cast<float>(h.userId) - 0.5f, 1e-3f);
        EXPECT_NEAR(h.normal.z, -1.0f, 1e-4f);
        EXPECT_TRUE(row.world.IsValid(h.body));
        EXPECT_EQ(row.world.GetUserId(h.body), h.userId);
    }
}

// The near faces are at 4.5, 9.5, 14.5 and 19.5. A ray of 12 therefore reaches two boxes, and one
// of 9.4 stops 0.1 short of the second. With layer 1 alone, a ray of 9 finds nothing, as the first
// box on that layer begins at 9.5.
INSTANTIATE_TEST_SUITE_P(Table, PhysicsRaycastAll,
                         ::testing::Values(RayAllCase{"EverythingInReach", AllLayers, 100, {5, 10, 15, 20}},
                                           RayAllCase{"LayerZeroOnly", LayerBit(0), 100, {5, 15}},
                                           RayAllCase{"LayerOneOnly", LayerBit(1), 100, {10, 20}},
                                           RayAllCase{"ShortRay", AllLayers, 12, {5, 10}},
                                           RayAllCase{"EndsJustBeforeAFace", AllLayers, 9.4f, {5}},
                                           RayAllCase{"ShortRayOtherLayer", LayerBit(1), 9.0f, {}},
                                           RayAllCase{"EmptyMask", 0, 100, {}}),
                         [](const auto& row) { return std::string(row.param.name); });

// All the boxes lie in the same place, so distance cannot order them. The newest one reuses the
// oldest slot, and sorting by slot would give 4, 2, 3.
TEST(PhysicsRaycastAll, EqualDistancesComeInBodyCreationOrder) {
    PhysicsWorld world;
    auto make = [&](uint64_t user) {
        return world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, 5}, {1, 1, 1}, 0, user));
    };
    BodyId a = make(1);
    make(2);
    make(3);
    world.DestroyBody(a);
    make(4);  // takes the first slot but is the newest body
    std::vector<PhysicsRayHit> hits;
    ASSERT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 10, AllLayers, hits, false), 3);
    EXPECT_EQ(Users(hits), (std::vector<uint64_t>{2, 3, 4}));
    // An exact match, since the slightest difference would let distance decide the order and not
    // creation.
    EXPECT_EQ(hits[0].distance, hits[2].distance);
}

TEST(PhysicsRaycastAll, ReportsEachShapeOnceAtItsNearestSurface) {
    PhysicsWorld world;
    BodyDef def = MakeBoxDef(BodyType::Static, {0, 0, 10}, {1, 1, 1}, 0, 9);
    // Shape 0 is centred at z = 12 and shape 1 at z = 8, so the ray meets them in reverse order,
    // at 11.5 and 7.5. Each counts as a hit of its own although they share a body.
    def.shapes = {ShapeDef::Box({1, 1, 1}, {0, 0, 2}), ShapeDef::Box({1, 1, 1}, {0, 0, -2})};
    BodyId pair = world.CreateBody(def);
    BodyDef mesh;
    mesh.type = BodyType::Static;
    mesh.userId = 11;
    // Two parallel walls across the ray, one mesh.
    mesh.shapes = {ShapeDef::Mesh(
        {{-1, -1, 20}, {1, -1, 20}, {1, 1, 20}, {-1, 1, 20}, {-1, -1, 21}, {1, -1, 21}, {1, 1, 21}, {-1, 1, 21}},
        {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})};
    world.CreateBody(mesh);
    std::vector<PhysicsRayHit> hits;
    // Two hits on the compound and one on the mesh. Its second wall at z = 21 belongs to the same
    // shape and must not be added.
    ASSERT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 50, AllLayers, hits, false), 3);
    EXPECT_EQ(hits[0].body, pair);
    EXPECT_EQ(hits[0].shape, 1);
    EXPECT_NEAR(hits[0].distance, 7.5f, 1e-3f);
    EXPECT_EQ(hits[1].body, pair);
    EXPECT_EQ(hits[1].shape, 0);
    EXPECT_NEAR(hits[1].distance, 11.5f, 1e-3f);
    EXPECT_EQ(hits[2].userId, 11u);
    EXPECT_NEAR(hits[2].distance, 20.0f, 1e-3f);
    EXPECT_NEAR(hits[2].normal.z, -1.0f, 1e-4f);
}

TEST(PhysicsRaycast, ReturnsTheClosestHitWithItsPointNormalAndOwner) {
    PhysicsWorld world;
    MakeGround(world, 50, 0);
    BodyId crate = world.CreateBody(MakeBoxDef(BodyType::Static, {2, 0.5f, 0}, {1, 1, 1}, 4, 42));
    PhysicsRayHit hit;
    // Again the direction is not of unit length. From y = 10 down to the crate's top at y = 1 is 9
    // m, not 3.
    ASSERT_TRUE(world.Raycast({2.2f, 10, 0.1f}, {0, -3, 0}, 20, AllLayers, hit, false));
    EXPECT_EQ(hit.body, crate);
    EXPECT_EQ(hit.userId, 42u);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 2.2f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);

    // Leaves out the crate's layer 4, so the same ray goes through it and reaches the ground at 10
    // m.
    ASSERT_TRUE(world.Raycast({2.2f, 10, 0.1f}, {0, -1, 0}, 20, ~LayerBit(4), hit, false));
    EXPECT_EQ(hit.userId, 1u);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
    // The crate's top is 9 m away, so a ray of 8.5 m ends above it.
    EXPECT_FALSE(world.Raycast({2.2f, 10, 0.1f}, {0, -1, 0}, 8.5f, AllLayers, hit, false));
}

TEST(PhysicsRaycast, SeesTriggersOnlyWhenAsked) {
    PhysicsWorld world;
    BodyDef volume = MakeBoxDef(BodyType::Static, {0, 0, 5}, {2, 2, 2}, 0, 7);
    volume.isTrigger = true;
    world.CreateBody(volume);
    world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, 10}, {1, 1, 1}, 0, 10));
    PhysicsRayHit hit;
    // The trigger's face at z = 4 is nearer than the box's at 9.5, but it must neither be returned
    // nor hide the box behind it.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, AllLayers, hit, false));
    EXPECT_EQ(hit.userId, 10u);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, AllLayers, hit, true));
    EXPECT_EQ(hit.userId, 7u);
    std::vector<PhysicsRayHit> hits;
    EXPECT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 20, AllLayers, hits, true), 2);
    EXPECT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 20, AllLayers, hits, false), 1);
}

TEST(PhysicsRaycast, RayStartingInsideAColliderDoesNotHitIt) {
    PhysicsWorld world;
    world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, 0}, {2, 2, 2}, 0, 1));
    BodyDef ball = MakeBoxDef(BodyType::Static, {0, 0, 0}, {1, 1, 1}, 0, 2);
    ball.shapes = {ShapeDef::Sphere(1.5f)};
    ball.position = {0, 0, 0.2f};
    world.CreateBody(ball);
    world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, 6}, {1, 1, 1}, 0, 3));
    PhysicsRayHit hit;
    // The start lies inside both the box, which spans z = -1 to 1, and the ball of radius 1.5
    // around z = 0.2. Neither may be hit on the way out, which leaves the third box.
    ASSERT_TRUE(world.Raycast({0, 0, 0.3f}, {0, 0, 1}, 20, AllLayers, hit, false));
    EXPECT_EQ(hit.userId, 3u);
    std::vector<PhysicsRayHit> hits;
    world.RaycastAll({0, 0, 0.3f}, {0, 0, 1}, 20, AllLayers, hits, false);
    EXPECT_EQ(Users(hits), (std::vector<uint64_t>{3}));
}

TEST(PhysicsRaycast, RefusesDegenerateRays) {
    BoxRow row;
    PhysicsRayHit hit;
    std::vector<PhysicsRayHit> hits(2);
    // No direction, no length, a negative length and a NaN all have to give a plain miss.
    EXPECT_FALSE(row.world.Raycast({0, 0, 0}, {0, 0, 0}, 100, AllLayers, hit, false));
    EXPECT_FALSE(row.world.Raycast({0, 0, 0}, {0, 0, 1}, 0, AllLayers, hit, false));
    EXPECT_FALSE(row.world.Raycast({0, 0, 0}, {0, 0, 1}, -5, AllLayers, hit, false));
    EXPECT_FALSE(row.world.Raycast({0, 0, 0}, {0, std::nanf(""), 1}, 100, AllLayers, hit, false));
    EXPECT_EQ(row.world.RaycastAll({0, 0, 0}, {0, 0, 0}, 100, AllLayers, hits, false), 0);
    // The old entries are removed even when the ray is refused, so a caller cannot mistake them
    // for hits.
    EXPECT_TRUE(hits.empty());
}

TEST(PhysicsQueries, SeePosesSetSinceTheLastStep) {
    for (BodyType type : {BodyType::Static, BodyType::Dynamic, BodyType::Kinematic}) {
        PhysicsWorld world;
        BodyDef def = MakeBoxDef(type, {0, 0, 5}, {1, 1, 1}, 0, 3);
        // Keeps the dynamic box at its height, so that one loop body suits all three types.
        def.useGravity = false;
        BodyId box = world.CreateBody(def);
        world.Step(Dt);
        // No step follows. The query has to use the new pose at once, and must no longer find the
        // box at the old place.
        world.SetPose(box, {10, 0, 5}, {});
        PhysicsRayHit hit;
        EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, AllLayers, hit, false)) << static_cast<int>(type);
        EXPECT_TRUE(world.Raycast({10, 0, 0}, {0, 0, 1}, 20, AllLayers, hit, false)) << static_cast<int>(type);
        std::vector<PhysicsOverlap> found;
        EXPECT_EQ(world.OverlapSphere({10, 0, 5}, 0.3f, AllLayers, found, false), 1);
    }
}

TEST(PhysicsQueries, SeeWhereTheStepMovedABody) {
    PhysicsWorld world;
    BodyDef def = MakeBoxDef(BodyType::Dynamic, {0, 0, 5}, {0.5f, 0.5f, 0.5f}, 0, 3);
    def.useGravity = false;
    BodyId box = world.CreateBody(def);
    world.SetLinearVelocity(box, {100, 0, 0});  // 2 m per step
    world.Step(Dt);
    ASSERT_NEAR(world.GetPosition(box).x, 2.0f, 1e-3f);
    PhysicsRayHit hit;
    EXPECT_TRUE(world.Raycast({2, 0, 0}, {0, 0, 1}, 20, AllLayers, hit, false));
    // The box now covers x = 1.75 to 2.25, so nothing is left at the place it started from.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, AllLayers, hit, false));
}

namespace {
std::vector<BodyId> Bodies(const std::vector<PhysicsOverlap>& found) {
    std::vector<BodyId> ids;
    for (const PhysicsOverlap& o : found) ids.push_back(o.body);
    return ids;
}
}  // namespace

TEST(PhysicsQueries, OverlapSphereFindsTouchingBodiesInCreationOrder) {
    PhysicsWorld world;
    world.SetGravity({});
    // Created only to be destroyed below, so that the newest body can take over its slot and slot
    // order differs from creation order.
    BodyId farAway = world.CreateBody(MakeBoxDef(BodyType::Static, {10, 0, 0}, {1, 1, 1}, 0, 1));
    BodyId right = world.CreateBody(MakeBoxDef(BodyType::Dynamic, {1.2f, 0, 0}, {1, 1, 1}, 0, 2));
    BodyId left = world.CreateBody(MakeBoxDef(BodyType::Kinematic, {-1.2f, 0, 0}, {1, 1, 1}, 1, 3));
    BodyDef volume = MakeBoxDef(BodyType::Static, {0, 1.2f, 0}, {1, 1, 1}, 0, 4);
    volume.isTrigger = true;
    BodyId trigger = world.CreateBody(volume);
    BodyId disabled = world.CreateBody(MakeBoxDef(BodyType::Static, {0, -1.2f, 0}, {1, 1, 1}, 0, 5));
    world.SetBodyEnabled(disabled, false);
    world.DestroyBody(farAway);
    BodyId newest = world.CreateBody(MakeBoxDef(BodyType::Static, {0, 0, 1.2f}, {1, 1, 1}, 0, 6));

    std::vector<PhysicsOverlap> found;
    // Each box is 1.2 m from the centre and its near face 0.7 m, within the radius of 1. The
    // disabled one is just as near and is still left out.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, AllLayers, found, true), 4);
    EXPECT_EQ(Bodies(found), (std::vector<BodyId>{right, left, trigger, newest}));
    EXPECT_EQ(found[2].userId, 4u);
    world.OverlapSphere({0, 0, 0}, 1.0f, AllLayers, found, false);
    EXPECT_EQ(Bodies(found), (std::vector<BodyId>{right, left, newest}));
    world.OverlapSphere({0, 0, 0}, 1.0f, LayerBit(1), found, true);
    EXPECT_EQ(Bodies(found), (std::vector<BodyId>{left}));
    // A radius of 0.6 ends 0.1 m before the nearest faces.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.6f, AllLayers, found, true), 0);
    // A sphere without a size finds nothing.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0, AllLayers, found, true), 0);
}

TEST(PhysicsQueries, OverlapSphereNamesTheTouchingShapesOfACompound) {
    PhysicsWorld world;
    BodyDef def = MakeBoxDef(BodyType::Dynamic, {0, 0, 0});
    def.useGravity = false;
    def.shapes = {ShapeDef::Box({1, 1, 1}, {-3, 0, 0}), ShapeDef::Sphere(0.5f, {0, 0, 0}),
                  ShapeDef::Box({1, 1, 1}, {3, 0, 0})};
    BodyId body = world.CreateBody(def);
    std::vector<PhysicsOverlap> found;
    // One overlap for the body, naming the shape touched and not just the first of the compound.
    ASSERT_EQ(world.OverlapSphere({3, 0, 0}, 0.2f, AllLayers, found, true), 1);
    EXPECT_EQ(found[0].body, body);
    EXPECT_EQ(found[0].shape, 2);
    // The sphere reaches from x = -3.5 to 0.5. It touches the left box and the ball, while the
    // right box begins only at 2.5. The body is listed once for each shape touched, in the order
    // of its shapes.
    ASSERT_EQ(world.OverlapSphere({-1.5f, 0, 0}, 2.0f, AllLayers, found, true), 2);
    EXPECT_EQ(found[0].shape, 0);
    EXPECT_EQ(found[1].shape, 1);
}
