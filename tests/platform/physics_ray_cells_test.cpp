// Short rays look in the cells of the ground grid instead of walking the broadphase tree: they must find
// exactly what the tree walk finds, however the city around them changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/physics_fixtures.h"

namespace {

constexpr float Dt = 0.02f;

// A patch of city: street slabs at slightly different heights, buildings (some turned), a ramp mesh, a
// sphere and a capsule, one slab wider than any cell, stop volumes; boxes that fall and come to rest,
// walkers moved by code, a trigger riding along, on two layers.
struct Patch {
    PhysicsWorld world;
    // The seed is fixed, so runs of the same build get the same patch and the same rays. A draw
    // shifts all that come after it: one more call of Uniform changes everything built or cast
    // later.
    std::mt19937 random{7};
    // The test picks bodies by index, so the order of creation matters: statics 0 to 63 are street
    // slabs, 64 to 103 buildings, 104 the ramp, 105 the sphere and capsule, 106 the wide slab.
    std::vector<BodyId> statics, triggers, moving, kinematic;

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }

    Patch() {
        uint64_t user = 1;
        for (float x = 0; x < 8; ++x) {
            for (float z = 0; z < 8; ++z) {
                const float top = Uniform(-0.05f, 0.05f);
                // Slabs are 20 wide with centres from -70 to 70, so the street covers -80 to 80
                // without gaps. The slab is 1 thick, so a centre at top - 0.5 puts its upper face
                // at top.
                statics.push_back(world.CreateBody(MakeBoxDef(
                    BodyType::Static, {x * 20.0f - 70, top - 0.5f, z * 20.0f - 70}, {20, 1, 20}, 0, user++)));
            }
        }
        for (int i = 0; i < 40; ++i) {
            BodyDef def = MakeBoxDef(BodyType::Static, {Uniform(-75, 75), Uniform(0, 6), Uniform(-75, 75)},
                                     {Uniform(1, 12), Uniform(1, 12), Uniform(1, 12)}, i % 5 == 0 ? 1 : 0, user++);
            if (i % 3 == 0) def.rotation = Quaternion::Euler(0, Uniform(0, 90), 0);
            statics.push_back(world.CreateBody(def));
        }
        BodyDef ramp;
        ramp.type = BodyType::Static;
        ramp.position = {10, 0, 10};
        ramp.userId = user++;
        ramp.shapes = {ShapeDef::Mesh({{0, 0, 0}, {8, 0, 0}, {8, 3, 12}, {0, 3, 12}}, {0, 1, 2, 0, 2, 3})};
        statics.push_back(world.CreateBody(ramp));
        BodyDef round = MakeBoxDef(BodyType::Static, {-20, 1, 30}, {1, 1, 1}, 0, user++);
        // Replaces the box from MakeBoxDef with two shapes on one body, so comparing the shape of
        // a hit tells more than comparing its body.
        round.shapes = {ShapeDef::Sphere(1.5f), ShapeDef::Capsule(0.5f, 3, {3, 0, 0})};
        statics.push_back(world.CreateBody(round));
        statics.push_back(world.CreateBody(MakeBoxDef(BodyType::Static, {0, -6, 0}, {3000, 1, 3000}, 0, user++)));
        for (int i = 0; i < 25; ++i) {
            BodyDef def = MakeBoxDef(BodyType::Static, {Uniform(-75, 75), 1.5f, Uniform(-75, 75)},
                                     {Uniform(3, 15), 3, Uniform(3, 15)}, 0, user++);
            def.isTrigger = true;
            triggers.push_back(world.CreateBody(def));
        }
        for (int i = 0; i < 60; ++i) {
            BodyDef def = MakeBoxDef(BodyType::Dynamic, {Uniform(-75, 75), Uniform(1, 4), Uniform(-75, 75)},
                                     {Uniform(0.5f, 4), Uniform(0.5f, 2), Uniform(0.5f, 5)}, i % 4 == 0 ? 1 : 0,
                                     user++);
            def.mass = 100;
            moving.push_back(world.CreateBody(def));
        }
        for (int i = 0; i < 20; ++i) {
            BodyDef def = MakeBoxDef(BodyType::Kinematic, {Uniform(-75, 75), 1, Uniform(-75, 75)}, {1, 1, 1}, 0,
                                     user++);
            def.shapes = {ShapeDef::Capsule(0.3f, 1.8f)};
            def.isTrigger = i % 5 == 0;
            kinematic.push_back(world.CreateBody(def));
        }
    }

    // Everything each sort of ray sees here, once through the cells and once through the tree.
    void ExpectRaysAgree(const std::string& phase) {
        // Counts rays on all layers, two per i, with and without triggers: that makes 1200 rays,
        // so the last check wants more than 150 hits.
        int hits = 0, rays = 0;
        std::vector<PhysicsRayHit> cellsAll, treeAll;
        for (int i = 0; i < 600; ++i) {
            const Vector3 origin{Uniform(-85, 85), Uniform(-1, 8), Uniform(-85, 85)};
            // Wheel-like drops, probe-like sideways rays, and now and then a long one.
            Vector3 direction = i % 3 == 0 ? Vector3{Uniform(-0.1f, 0.1f), -1, Uniform(-0.1f, 0.1f)}
                                           : Vector3{Uniform(-1, 1), Uniform(-0.3f, 0.3f), Uniform(-1, 1)};
            if (direction.sqrMagnitude() < 1e-4f) direction = Vector3::down();
            const float length = i % 50 == 0 ? 120.0f : Uniform(0.5f, i % 3 == 0 ? 4.0f : 12.0f);
            for (const LayerMask mask : {AllLayers, LayerBit(1)}) {
                for (const bool withTriggers : {false, true}) {
                    if (mask == AllLayers) ++rays;
                    PhysicsRayHit viaCells, viaTree;
                    // Both answers come from the same world with no Step or change of bodies
                    // between them, so a difference can come from the switch alone.
                    world.SetRayCells(true);
                    const bool cellsHit = world.Raycast(origin, direction, length, mask, viaCells, withTriggers);
                    world.RaycastAll(origin, direction, length, mask, cellsAll, withTriggers);
                    world.SetRayCells(false);
                    const bool treeHit = world.Raycast(origin, direction, length, mask, viaTree, withTriggers);
                    world.RaycastAll(origin, direction, length, mask, treeAll, withTriggers);
                    const std::string where = phase + ", ray " + std::to_string(i);
                    ASSERT_EQ(cellsHit, treeHit) << where;
                    // Sizes must agree before the loop indexes cellsAll by the count of treeAll;
                    // otherwise ASSERT leaves the function here. The loop compares position by
                    // position, so the order of the hits counts too.
                    ASSERT_EQ(cellsAll.size(), treeAll.size()) << where;
                    for (size_t k = 0; k < treeAll.size(); ++k) {
                        ASSERT_EQ(cellsAll[k].body, treeAll[k].body) << where << ", hit " << k;
                        ASSERT_EQ(cellsAll[k].shape, treeAll[k].shape) << where << ", hit " << k;
                        // Exact equality on floats, with no tolerance: both ways must arrive at
                        // the same value.
                        ASSERT_EQ(cellsAll[k].distance, treeAll[k].distance) << where << ", hit " << k;
                    }
                    if (!treeHit) continue;
                    if (mask == AllLayers) ++hits;
                    ASSERT_EQ(viaCells.body, viaTree.body) << where;
                    ASSERT_EQ(viaCells.shape, viaTree.shape) << where;
                    ASSERT_EQ(viaCells.distance, viaTree.distance) << where;
                    ASSERT_EQ(viaCells.normal, viaTree.normal) << where;
                }
            }
        }
        // Leaves the cells on, so the steps and changes the test makes next happen with them in
        // use.
        world.SetRayCells(true);
        // Rays into empty air would agree whatever the cells held.
        EXPECT_GT(hits, rays / 8) << phase;
    }
};

void Steps(PhysicsWorld& world, int count) {
    for (int i = 0; i < count; ++i) world.Step(Dt);
}

}  // namespace

// The phases change one and the same Patch in different ways and compare the rays after each, so
// something left stale by an early phase can still show in a later one.
TEST(PhysicsRayCells, RaysFindWhatTheTreeFindsAsTheCityChanges) {
    Patch patch;
    EXPECT_TRUE(patch.world.RayCells());
    patch.ExpectRaysAgree("as built");
    Steps(patch.world, 20);
    patch.ExpectRaysAgree("boxes falling");
    Steps(patch.world, 400);
    patch.ExpectRaysAgree("boxes at rest");

    // No Step follows before the rays, so cells and tree must agree on a moved walker right after
    // the call.
    for (size_t i = 0; i < patch.kinematic.size(); ++i)
        patch.world.SetPose(patch.kinematic[i], {patch.Uniform(-75, 75), 1, patch.Uniform(-75, 75)}, {});
    patch.ExpectRaysAgree("walkers moved, not yet stepped");
    for (size_t i = 0; i < 10; ++i) {
        patch.world.Teleport(patch.statics[64 + i], {patch.Uniform(-75, 75), 2, patch.Uniform(-75, 75)}, {});
        patch.world.Teleport(patch.moving[i], {patch.Uniform(-75, 75), 8, patch.Uniform(-75, 75)}, {});
    }
    patch.world.Teleport(patch.triggers[0], {0, 1, 0}, {});
    patch.ExpectRaysAgree("buildings, boxes and a stop volume moved by code");

    for (size_t i = 0; i < 8; ++i) {
        // Slabs are created with z running fastest, so index i * 8 is the slab at z -70 of column
        // i: a whole edge row of the street is switched off.
        patch.world.SetBodyEnabled(patch.statics[i * 8], false);
        patch.world.SetBodyEnabled(patch.moving[10 + i], false);
        patch.world.DestroyBody(patch.moving[20 + i]);
        patch.world.DestroyBody(patch.triggers[1 + i]);
    }
    // This is one of the buildings teleported above, so it has to vanish from its new place, not
    // from where it was built.
    patch.world.DestroyBody(patch.statics[70]);
    patch.ExpectRaysAgree("bodies parked and gone");

    for (size_t i = 0; i < 8; ++i) {
        patch.world.SetBodyEnabled(patch.statics[i * 8], true);
        patch.world.Respawn(patch.moving[10 + i], {patch.Uniform(-75, 75), 3, patch.Uniform(-75, 75)}, {});
    }
    patch.world.SetKinematic(patch.moving[40], true);
    // Box 41 was made on layer 0 (41 % 4 is 1), so from now on rays masked to layer 1 must be able
    // to find it as well.
    patch.world.SetLayer(patch.moving[41], 1);
    patch.world.CreateBody(MakeBoxDef(BodyType::Static, {200, 0, 200}, {10, 1, 10}, 0, 999));  // the city grows
    Steps(patch.world, 30);
    patch.ExpectRaysAgree("bodies back, the city grown");
}

// Cars on their wheels drive the same through the cells as through the tree, step for step, over
// slabs of the street, up a ramp and into a parked car.
TEST(PhysicsRayCells, CarsDriveExactlyAsOnTheTreeWalk) {
    struct Street {
        PhysicsWorld world;
        std::vector<TestCar> cars;
        explicit Street(bool cells) {
            // The two streets differ in this switch alone, and it is set before the first body is
            // created.
            world.SetRayCells(cells);
            for (int z = 0; z < 10; ++z) {
                // Upper faces lie at 0, 0.01 and 0.02 in turn, so the wheels cross a small edge
                // every 12 m.
                world.CreateBody(MakeBoxDef(
                    BodyType::Static, {0, -0.5f + 0.01f * static_cast<float>(z % 3), static_cast<float>(z) * 12.0f},
                    {30, 1, 12}));
            }
            BodyDef ramp;
            ramp.type = BodyType::Static;
            ramp.position = {6, 0, 30};
            ramp.shapes = {ShapeDef::Mesh({{-2, 0, 0}, {2, 0, 0}, {2, 1, 10}, {-2, 1, 10}}, {0, 1, 2, 0, 2, 3})};
            world.CreateBody(ramp);
            for (int i = 0; i < 3; ++i)
                cars.push_back(MakeTrafficCar(world, {-6.0f + 6.0f * static_cast<float>(i), 0.03f, 2}, {},
                                              100 + static_cast<uint64_t>(i)));
            cars.push_back(MakeTrafficCar(world, {-6, 0.03f, 40}, {}, 200));  // parked in the first car's way
            // Car 2 starts in line with the ramp at x 6, so it climbs with a wheel ray interval of
            // 3 while the others stay at the default of 1.
            world.SetWheelRayInterval(cars[2].vehicle, 3);
        }
    };
    Street cells(true), tree(false);
    DriveControl control;
    float highest = 0;
    for (int step = 0; step < 600; ++step) {
        for (Street* s : {&cells, &tree}) {
            // Stops at 3: car 3 gets no DriveStep, so it is left standing until another car runs
            // into it.
            for (int i = 0; i < 3; ++i) DriveStep(s->world, s->cars[static_cast<size_t>(i)], control);
            s->world.Step(Dt);
        }
        for (size_t i = 0; i < cells.cars.size(); ++i) {
            // Compared exactly after each step: a small difference in one wheel ray can grow over
            // the following steps, and ASSERT stops at the first step that shows it.
            ASSERT_EQ(cells.world.GetPosition(cells.cars[i].body), tree.world.GetPosition(tree.cars[i].body))
                << "car " << i << ", step " << step;
            for (int w = 0; w < 4; ++w)
                ASSERT_EQ(cells.world.IsWheelGrounded(cells.cars[i].vehicle, w),
                          tree.world.IsWheelGrounded(tree.cars[i].vehicle, w));
        }
        highest = std::max(highest, cells.world.GetPosition(cells.cars[2].body).y);
    }
    // The cars went somewhere: up the ramp, down the street, into the parked car.
    EXPECT_GT(cells.world.GetPosition(cells.cars[1].body).z, 60.0f);
    // The ramp rises 1 m and the car starts at 0.03, so this height shows that car 2 really
    // climbed it.
    EXPECT_GT(highest, 0.5f);
    // Car 3 was parked at z 40; half a metre further on means it was struck.
    EXPECT_GT(cells.world.GetPosition(cells.cars[3].body).z, 40.5f);
}
