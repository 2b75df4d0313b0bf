/*
 * Drives the traffic managers through small hand-built worlds and checks where cars appear, when
 * they leave and what state the managers keep about them. Most tests build a Traffic fixture:
 * lanes given by their start points, a pooled fleet and an officer at the origin, with all
 * distances measured from those positions. They then either call a spawning method directly on the
 * untouched world, or run start-up first and move the officer, a car or the police car before
 * advancing game time. Pool, lane counts and the manager's lists are shared state, so a test reads
 * the outcome from several of them. The last two tests use the plain CarManager, whose cars are
 * its children instead of pooled ones.
 */
#include "traffic/car_manager_optimized.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/pool_manager.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/map_marker.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "support/test_world.h"
#include "traffic/car_manager.h"
#include "traffic/traffic_car.h"

namespace {
// Metres from the officer. A refill takes a lane start strictly between these two: 200 qualifies,
// while exactly 100 or exactly 300 does not.
constexpr float kNoSpawn = 100.0f;
constexpr float kSpawn = 300.0f;

// A bare traffic car: a small collider so the free-space test sees it at its exact place.
SceneObject* BuildCar(World& w) {
    World::BuildScope scope(w);
    SceneObject* car = w.CreateObject("Car");
    car->tag = "Car";
    // The tiny radius keeps the five-metre boundary sharp: a car 5.1 m away must count as outside
    // it, and a collider of half a metre would reach back in.
    car->AddComponent<SphereCollider>()->radius = 0.01f;
    car->AddComponent<TrafficCar>();
    return car;
}

// The same with a body, for what the manager sets on the cars' physics.
SceneObject* BuildCarWithBody(World& w) {
    SceneObject* car = BuildCar(w);
    World::BuildScope scope(w);
    Rigidbody* body = car->AddComponent<Rigidbody>();
    // A kinematic body is not moved by gravity or contacts, so the car stays where the manager put
    // it and can be found by its x.
    body->isKinematic = true;
    return car;
}

// Template for the marker of a reported car. The tests read the MapMarker to see whether the pin
// follows its car.
SceneObject* BuildPin(World& w) {
    SceneObject* pin = w.CreateObject("IconEnemy");
    pin->AddComponent<MapMarker>();
    return pin;
}

// One lane of two points. The stretch matters only with intense traffic: 60 m gets a second car at
// 0.4 of it, 24 m along, and 50 m does not.
struct LaneSpec {
    Vector3 start;
    float firstStretch = 20.0f;  ///< metres from the first point to the second
};

// A manager over a pooled fleet, lanes along +z from each start, the officer at the origin.
struct Traffic {
    // Every object the pointers below refer to is created by this world, so none of them may be
    // used after it is gone.
    TestWorld world;
    std::vector<WaypointContainer*> lanes;
    SceneObject* officer = nullptr;
    CarManagerOptimized* manager = nullptr;
    PoolManager* pool = nullptr;

    // fleet is the number of pooled cars, which may exceed what the lanes can take. A reportedRate
    // of 100 makes every car a reported one with a pin, and 0 leaves them all ordinary. No frame
    // runs here, so tests that skip RunStartUp begin with empty lanes and counts of zero.
    Traffic(int fleet, const std::vector<LaneSpec>& specs, float reportedRate = 0.0f, bool intense = false,
            bool bodies = false) {
        world.RegisterTemplate("Test/Car", bodies ? BuildCarWithBody : BuildCar);
        world.RegisterTemplate(CarManagerOptimized::kEnemyPinPath, BuildPin);
        World::BuildScope scope(world);
        for (const LaneSpec& s : specs) {
            auto* lane = world.CreateObject("Lane")->AddComponent<WaypointContainer>();
            lane->AddPoint(s.start, Quaternion::identity());
            lane->AddPoint(s.start + Vector3{0, 0, s.firstStretch}, Quaternion::identity());
            // The lane leads back to itself, so it has a successor without involving any other
            // lane of the test.
            lane->successors = {lane};
            lanes.push_back(lane);
        }
        officer = world.CreateObject("Officer");
        officer->tag = "Player";
        SceneObject* object = world.CreateObject("TrafficManager");
        pool = object->AddComponent<PoolManager>();
        // The key "Car" must match the one used by Active, CarsAt and the ReturnToPool calls, and
        // the path must match the template registered above.
        pool->pools = {{"Car", true, {"Test/Car"}, fleet}};
        manager = object->AddComponent<CarManagerOptimized>();
        manager->carSpawnRadius = kSpawn;
        manager->noSpawnRadius = kNoSpawn;
        manager->reportedRate = reportedRate;
        manager->intenseTraffic = intense;
        manager->playerTransform = &officer->transform;
        manager->mapCanvas = &world.CreateObject("MapCanvas")->transform;
    }

    // Steps frames until the manager reports its start-up done. The cap of 200 turns a start-up
    // that never ends into a failure instead of a hang. A failed ASSERT here leaves only this
    // helper, so the calling test still runs on.
    void RunStartUp() {
        for (int i = 0; i < 200 && !manager->startupDone(); ++i) world.Frame();
        ASSERT_TRUE(manager->startupDone());
    }
    int Active() const { return pool->ActiveCount("Car"); }
    // The fleet's active cars whose position is this point.
    int CarsAt(const Vector3& p) const {
        int n = 0;
        // Inactive cars are skipped, because a car lying in the pool may still have the position
        // of the place it left.
        for (SceneObject* car : pool->Queue("Car"))
            if (car->activeSelf() && Vector3::Distance(car->transform.position(), p) < 0.01f) ++n;
        return n;
    }
};
}  // namespace

// Start-up ignores the inner radius: the lane 5 m from the officer gets its car although a refill
// would refuse it. The outer radius still holds, so the lane at 350 stays empty and two of the
// four cars remain in the pool.
TEST(CarManagerOptimized, StartUpFillsEveryLaneInsideTheSpawnRadiusEvenBesideTheOfficer) {
    Traffic t(4, {{{5, 0, 0}}, {{150, 0, 0}}, {{kSpawn + 50, 0, 0}}});
    t.RunStartUp();
    // The manager lists the whole fleet, the two cars still waiting in the pool included.
    EXPECT_EQ(t.manager->carInstances.size(), 4u);
    EXPECT_EQ(t.CarsAt({5, 0, 0}), 1);
    EXPECT_EQ(t.CarsAt({150, 0, 0}), 1);
    EXPECT_EQ(t.lanes[2]->carCount, 0);
    EXPECT_EQ(t.Active(), 2);
}

// Without its argument the search looks at distance and car count alone and returns the first lane
// that fits, not the nearest or the emptiest. With counts 2, 1 and 0 it picks the second lane: the
// first is full, and the empty third is never preferred.
TEST(CarManagerOptimized, SearchForPathKeepsBothRadiiStrictAndSkipsFullSegments) {
    struct Case {
        std::vector<float> starts;
        std::vector<int> counts;
        // Index into starts, or -1 when no lane fits and the search must return null.
        int chosen;
    };
    const Case cases[] = {
        {{kNoSpawn, kSpawn}, {0, 0}, -1},
        {{kNoSpawn, kSpawn, 200}, {0, 0, 0}, 2},
        {{kNoSpawn + 0.5f, kSpawn - 0.5f}, {0, 0}, 0},
        {{200, 210, 220}, {2, 1, 0}, 1},
        {{200, 210}, {3, 2}, -1},
    };
    for (const Case& c : cases) {
        std::vector<LaneSpec> specs;
        for (float x : c.starts) specs.push_back({{x, 0, 0}});
        // Start-up is not run, so no car is placed and the counts written below are the ones the
        // search sees.
        Traffic t(1, specs);
        for (std::size_t i = 0; i < c.counts.size(); ++i) t.lanes[i]->carCount = c.counts[i];
        WaypointContainer* expected = c.chosen < 0 ? nullptr : t.lanes[static_cast<std::size_t>(c.chosen)];
        EXPECT_EQ(t.manager->SearchForPath(), expected) << "first start " << c.starts[0];
    }
}

// A traffic car 4.9 m from the lane's start blocks it and one at 5.1 m does not. An ordinary
// collider only 1 m away is ignored. As there is a single lane, a blocked start means SpawnOneCar
// must leave the whole fleet in the pool.
TEST(CarManagerOptimized, FreeSpaceTestLooksFiveMetresForTrafficCarsOnly) {
    struct Case {
        float offset;
        bool trafficCar;
        bool free;
    };
    for (const Case& c : {Case{4.9f, true, false}, Case{5.1f, true, true}, Case{1.0f, false, true}}) {
        Traffic t(1, {{{200, 0, 0}}});
        SceneObject* other = t.world.CreateObject("Parked");
        other->AddComponent<SphereCollider>()->radius = 0.01f;
        if (c.trafficCar) other->AddComponent<TrafficCar>();
        other->transform.SetPosition({200 + c.offset, 0, 0});
        EXPECT_EQ(t.manager->CheckSpawnAvailability(t.lanes[0]), c.free) << c.offset;
        t.manager->SpawnOneCar();
        EXPECT_EQ(t.Active(), c.free ? 1 : 0) << c.offset;
    }
}

TEST(CarManagerOptimized, ARefillPassesOverASegmentWhoseStartACarStandsOn) {
    Traffic t(1, {{{200, 0, 0}}, {{220, 0, 0}}});
    SceneObject* waiting = t.world.CreateObject("Waiting");
    waiting->AddComponent<SphereCollider>()->radius = 0.01f;
    waiting->AddComponent<TrafficCar>();
    // One metre from the first lane's start and 19 m from the second's, so only the first fails
    // the free-space test. Both starts satisfy the radii.
    waiting->transform.SetPosition({201, 0, 0});
    EXPECT_EQ(t.manager->SearchForPath(), t.lanes[0]) << "the first candidate by the radii alone";
    EXPECT_EQ(t.manager->SearchForPath(true), t.lanes[1]);
    t.manager->SpawnOneCar();
    EXPECT_EQ(t.CarsAt({220, 0, 0}), 1);
    // The waiting car was placed by hand and not by the manager, so the lane's count never
    // included it, and passing over the lane must not change it.
    EXPECT_EQ(t.lanes[0]->carCount, 0);
}

// One call adds a single car to an empty lane, or two when traffic is intense and the stretch is
// long enough. A lane that already has one car gets another only in intense traffic, and a lane
// with two gets none.
TEST(CarManagerOptimized, SpawningNeverRaisesASegmentAboveTwoCars) {
    struct Case {
        bool intense;
        float stretch;
        int before;
        int spawned;
    };
    const Case cases[] = {
        {false, 60, 0, 1}, {true, 60, 0, 2}, {true, 50, 0, 1}, {false, 60, 1, 0}, {true, 60, 1, 1}, {true, 60, 2, 0},
    };
    for (const Case& c : cases) {
        // Six cars are more than any case can place, so a refusal comes from the lane's limit and
        // not from an empty pool.
        Traffic t(6, {{{200, 0, 0}, c.stretch}}, 0.0f, c.intense);
        t.lanes[0]->carCount = c.before;  // cars that drove in from other segments
        t.manager->SpawnOneCar();
        EXPECT_EQ(t.Active(), c.spawned) << c.intense << " " << c.stretch << " " << c.before;
        EXPECT_EQ(t.lanes[0]->carCount, c.before + c.spawned);
        if (c.spawned == 2) {
            EXPECT_EQ(t.CarsAt({200, 0, 0.4f * c.stretch}), 1);
        }
        // Even with the spawn point cleared again, the segment stays at what it has.
        for (int i = 0; i < 3; ++i) {
            // Shifting the cars 30 m takes them well past the five-metre test, so only the lane's
            // count can still hold back a new car.
            for (SceneObject* car : t.pool->Queue("Car"))
                if (car && car->activeSelf()) car->transform.SetPosition(car->transform.position() + Vector3{30, 0, 0});
            t.manager->SpawnOneCar();
        }
        EXPECT_LE(t.lanes[0]->carCount, std::max(2, c.before));
    }
}

// The car goes to the pool only because no lane can take it at that moment: 350 is out of range,
// 10 is too close to the officer and 200 already has its car. Its report and its pin must survive
// the stay there, so the same driver is still wanted when the car returns.
TEST(CarManagerOptimized, ACarBeyondTheSpawnRadiusGoesBackToThePoolAndKeepsItsReport) {
    Traffic t(2, {{{350, 0, 0}}, {{10, 0, 0}}, {{200, 0, 0}}}, 100.0f);
    t.RunStartUp();
    ASSERT_EQ(t.Active(), 2);
    ASSERT_EQ(t.manager->enemyPins.size(), 2u);
    TrafficCar* far = t.manager->carScripts[0];
    SceneObject* pin = far->followPin;
    ASSERT_TRUE(far->enemyCar && pin);
    t.world.Frame();
    EXPECT_EQ(pin->GetComponent<MapMarker>()->MapPosition(), far->transform().position());

    // 310 m from the officer, just past the spawn radius.
    far->transform().SetPosition({0, 0, kSpawn + 10});
    t.world.AdvanceGameSeconds(0.25);
    EXPECT_FALSE(far->gameObject()->activeSelf());
    EXPECT_TRUE(far->enemyCar);
    EXPECT_FALSE(pin->isDestroyed());
    EXPECT_FALSE(pin->activeSelf());
    EXPECT_EQ(t.manager->enemyPins.size(), 2u);

    // The officer walks on: the far lane comes into range and the refill brings the car back there.
    t.officer->transform.SetPosition({150, 0, 0});
    t.world.AdvanceGameSeconds(3.0);
    EXPECT_TRUE(far->gameObject()->activeSelf());
    EXPECT_EQ(t.CarsAt({350, 0, 0}), 1);
    EXPECT_TRUE(far->enemyCar);
    EXPECT_TRUE(pin->activeSelf());
    t.world.Frame();
    EXPECT_EQ(pin->transform.position(), far->transform().position());
}

// A car counts as far only if it is far from both the officer and the camera. The one at -250 is
// 250 m from the officer but 30 m below the camera, so it keeps casting on every step, while those
// at 150 and 250 cast on every third.
TEST(CarManagerOptimized, CarsFarFromTheOfficerAndTheCameraCastTheirWheelRaysLessOften) {
    Traffic t(4, {{{10, 0, 0}}, {{150, 0, 0}}, {{250, 0, 0}}, {{-250, 0, 0}}}, 0.0f, false, true);
    t.RunStartUp();
    ASSERT_EQ(t.Active(), 4);
    SceneObject* eye = t.world.CreateObject("Camera");
    eye->AddComponent<Camera>();
    eye->transform.SetPosition({-250, 30, 0});
    t.world.AdvanceGameSeconds(0.25);
    struct Case {
        float x;
        int interval;
    };
    // Near the officer, near the camera: every step; 150 m and 250 m from both: the far model.
    for (const Case& c : {Case{10, 1}, Case{150, 3}, Case{250, 3}, Case{-250, 1}}) {
        bool found = false;
        for (std::size_t i = 0; i < t.manager->carInstances.size(); ++i) {
            // Cars are matched by their x and not by index, so the test does not depend on the
            // order in which start-up filled the lanes.
            if (std::fabs(t.manager->carInstances[i]->position().x - c.x) > 1.0f) continue;
            found = true;
            ASSERT_NE(t.manager->carBodies[i], nullptr);
            EXPECT_EQ(t.manager->carBodies[i]->wheelRayInterval(), c.interval) << "car at x " << c.x;
        }
        EXPECT_TRUE(found) << "no car at x " << c.x;
    }
    EXPECT_EQ(t.manager->farWheelCars, 2);

    // The officer drives up to the far car: it is back on every step within the check.
    t.officer->transform.SetPosition({240, 0, 0});
    t.world.AdvanceGameSeconds(0.25);
    for (std::size_t i = 0; i < t.manager->carInstances.size(); ++i) {
        if (t.manager->carInstances[i]->position().x > 200.0f) {
            EXPECT_EQ(t.manager->carBodies[i]->wheelRayInterval(), 1);
        }
    }
}

// With the officer at 100, the near lane is 90 m away, inside the inner radius, and the far one is
// 250 m away, so the car can only come back on the far lane. It must still be out after one second
// and back by three and a half, which brackets the refill period.
TEST(CarManagerOptimized, RefillBringsBackACarReturnedToThePool) {
    Traffic t(1, {{{10, 0, 0}}, {{kSpawn + 50, 0, 0}}});
    t.RunStartUp();
    SceneObject* car = t.manager->carInstances[0]->gameObject();
    t.pool->ReturnToPool("Car", car);
    t.officer->transform.SetPosition({100, 0, 0});
    t.world.AdvanceGameSeconds(1.0);
    EXPECT_FALSE(car->activeSelf());
    t.world.AdvanceGameSeconds(2.5);
    EXPECT_TRUE(car->activeSelf());
    EXPECT_EQ(t.CarsAt({kSpawn + 50, 0, 0}), 1);
}

TEST(CarManagerOptimized, TheRefillRecordsWhereItPutACarAndRecyclingDoesNotCount) {
    // Intense traffic is needed here: the far lane still counts one car when the refill comes, and
    // with ordinary traffic that count alone would refuse a new one.
    Traffic t(1, {{{10, 0, 0}}, {{kSpawn + 50, 0, 0}}}, 0.0f, true);
    t.RunStartUp();
    // A negative time marks that no refill has happened yet.
    EXPECT_LT(t.manager->lastRefill.time, 0.0);
    // The officer walks off: the car falls out of range and is recycled onto the far lane, no refill.
    t.officer->transform.SetPosition({kSpawn + 200, 0, 0});
    t.world.AdvanceGameSeconds(0.5);
    EXPECT_EQ(t.CarsAt({kSpawn + 50, 0, 0}), 1);
    EXPECT_EQ(t.manager->refills, 0);
    // An arrest takes the car out; the next 3-second refill puts it back and says where.
    SceneObject* car = t.manager->carInstances[0]->gameObject();
    t.pool->ReturnToPool("Car", car);
    t.world.AdvanceGameSeconds(3.0);
    ASSERT_EQ(t.manager->refills, 1);
    const auto& refill = t.manager->lastRefill;
    EXPECT_EQ(refill.car, car->GetComponent<TrafficCar>());
    EXPECT_TRUE(car->activeSelf());
    EXPECT_EQ(refill.carsBefore, 1);  // the lane still counted the car that left it
    EXPECT_GE(refill.clearance, CarManagerOptimized::kFreeSpaceRadius);
    EXPECT_GT(refill.time, 0.5);
}

// The police car stands at the origin, 10 m from one car and 200 m from the other. The flag is
// rewritten only while the siren sounds, so switching it off freezes the last answer instead of
// clearing it.
TEST(CarManagerOptimized, CarsYieldNearThePoliceCarOnlyWhileTheSirenSounds) {
    Traffic t(2, {{{10, 0, 0}}, {{200, 0, 0}}});
    SceneObject* police = t.world.CreateObject("PoliceCar");
    t.manager->policeCar = &police->transform;
    t.RunStartUp();
    TrafficCar* near = t.manager->carScripts[0];
    TrafficCar* away = t.manager->carScripts[1];
    t.world.AdvanceGameSeconds(1.1);
    EXPECT_FALSE(near->moveRight);

    t.manager->CarChangeLanes(true);
    t.world.AdvanceGameSeconds(1.1);
    EXPECT_TRUE(near->moveRight);
    EXPECT_FALSE(away->moveRight);

    // Siren off: nobody is told to stop, even with the police car gone far away.
    t.manager->CarChangeLanes(false);
    police->transform.SetPosition({0, 0, 1000});
    t.world.AdvanceGameSeconds(2.1);
    EXPECT_TRUE(near->moveRight);
    // With the siren on again the distance is judged afresh. The police car is now about 1000 m
    // away, so the flag left over from before is cleared.
    t.manager->CarChangeLanes(true);
    t.world.AdvanceGameSeconds(1.1);
    EXPECT_FALSE(near->moveRight);
}

TEST(CarManagerOptimized, RemovingAReportedCarDestroysItsMarker) {
    Traffic t(2, {{{10, 0, 0}}, {{200, 0, 0}}}, 100.0f);
    t.RunStartUp();
    // Both pointers are taken before the removal, since afterwards index 0 belongs to the other
    // car.
    Transform* car = t.manager->carInstances[0];
    SceneObject* pin = t.manager->carScripts[0]->followPin;
    t.manager->RemoveCar(car);
    t.world.Frame();
    EXPECT_TRUE(pin->isDestroyed());
    EXPECT_EQ(t.manager->enemyPins.size(), 1u);
    ASSERT_EQ(t.manager->carInstances.size(), 1u);
    EXPECT_NE(t.manager->carInstances[0], car);
    // carInstances and carScripts run in parallel, so a removal must take the same index out of
    // both. Otherwise a script would be paired with another car's transform.
    EXPECT_EQ(t.manager->carScripts[0]->transform().gameObject(), t.manager->carInstances[0]->gameObject());
}

TEST(CarManager, QualityZeroKeepsEveryOtherCarAndASecondManagerRemovesItself) {
    TestWorld world;
    std::vector<TrafficCar*> scripts;
    CarManager* manager = nullptr;
    {
        World::BuildScope scope(world);
        SceneObject* object = world.CreateObject("CarManager");
        for (int i = 0; i < 4; ++i)
            scripts.push_back(world.CreateObject("Car", &object->transform)->AddComponent<TrafficCar>());
        manager = object->AddComponent<CarManager>();
        // The list is filled before the scope closes, because maxCarsNumber is expected to be 4
        // right after it, with no frame run.
        manager->carScripts = scripts;
    }
    EXPECT_EQ(CarManager::instance, manager);
    EXPECT_EQ(manager->maxCarsNumber, 4);
    // Quality 0 switches off the cars at even indices, 0 and 2. Quality 1 must bring them back,
    // not merely stop hiding more.
    manager->LimitCarNumbers(0);
    EXPECT_EQ(std::vector<bool>({scripts[0]->gameObject()->activeSelf(), scripts[1]->gameObject()->activeSelf(),
                                 scripts[2]->gameObject()->activeSelf(), scripts[3]->gameObject()->activeSelf()}),
              std::vector<bool>({false, true, false, true}));
    manager->LimitCarNumbers(1);
    for (TrafficCar* s : scripts) EXPECT_TRUE(s->gameObject()->activeSelf());

    // The later manager gives way: it is gone after one frame, and the static instance still
    // points to the first.
    SceneObject* second = world.CreateObject("SecondManager");
    second->AddComponent<CarManager>();
    world.Frame();
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_EQ(CarManager::instance, manager);
}

TEST(CarManager, FarCarsHideAndProbeOnceNearOnesComeBack) {
    TestWorld world;
    TrafficCar* car = nullptr;
    SceneObject* player = nullptr;
    {
        World::BuildScope scope(world);
        player = world.CreateObject("Player");
        // The manager is given no pointer to the player, so the tag is what marks this object as
        // the one to measure from.
        player->tag = "Player";
        SceneObject* object = world.CreateObject("CarManager");
        car = world.CreateObject("Car", &object->transform)->AddComponent<TrafficCar>();
        auto* manager = object->AddComponent<CarManager>();
        manager->carScripts = {car};
        manager->optimizePhysics = true;
    }
    // The limit lies between the two distances tried: at 260 m the car is hidden and its rays are
    // limited, at 240 m both are undone. Each wait gives the periodic check time to run.
    car->transform().SetPosition({0, 0, 260});
    world.AdvanceGameSeconds(1.1);
    EXPECT_FALSE(car->meshState);
    EXPECT_TRUE(car->limitRays);
    car->transform().SetPosition({0, 0, 240});
    world.AdvanceGameSeconds(1.0);
    EXPECT_TRUE(car->meshState);
    EXPECT_FALSE(car->limitRays);
}
