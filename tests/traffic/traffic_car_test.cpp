/*
 * Checks the traffic car's steering, speed control, obstacle probes, route following, yielding,
 * pull-over and stopping. Rules of the driver alone are tested on a bare car without physics, the
 * speed law on a floating body with exact velocities, and whole manoeuvres on a car from
 * BuildTrafficCar. Most cases put a car on a lane with Init, call one method or let game time
 * pass, and read the car's public fields. Time matters: several effects arrive through delayed
 * calls, so the waits are chosen to fall clearly before or after them.
 */
#include "traffic/traffic_car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "content/officer_and_core.h"
#include "content/vehicle_templates.h"
#include "core/vehicle_entry.h"
#include "platform/kits/lane_network.h"
#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "support/test_world.h"
#include "traffic/citizen_script.h"

namespace {

// The points keep the order given, and Init heads for the second one, so the first point rarely
// matters to a case. The name matters too: the car refuses to look for a pull-over spot in some
// containers by name.
WaypointContainer* MakeContainer(World& world, const std::string& name, std::initializer_list<Vector3> points) {
    World::BuildScope scope(world);
    auto* container = world.CreateObject(name)->AddComponent<WaypointContainer>();
    for (const Vector3& p : points) container->AddPoint(p, {});
    return container;
}

// A driver without physics of its own: enough for steering, route and timing rules.
TrafficCar& MakeBareCar(TestWorld& world, Vector3 at = {}) {
    return world.Spawn<TrafficCar>(
        [&](TrafficCar& car) {
            car.transform().SetPosition(at);
            // The probes start from this child. At 0.5 m high it is level with the boxes that the
            // probe tests put in the way.
            world.CreateObject("RayC", &car.transform())->transform.SetLocalPosition({0, 0.5f, 0});
        },
        "Car");
}

// A floating body with four wheels, so the speed reading and the wheel values can be set up exactly.
TrafficCar& MakeFloatingCar(TestWorld& world) {
    return world.Spawn<TrafficCar>(
        [&](TrafficCar& car) {
            auto* body = car.gameObject()->AddComponent<Rigidbody>();
            body->mass = 4000.0f;
            // There is no ground under this car, so gravity would add a falling speed to the one a
            // test sets.
            body->useGravity = false;
            car.gameObject()->AddComponent<BoxCollider>()->size = {1.8f, 1.0f, 4.3f};
            const char* names[4] = {"FR", "FL", "BR", "BL"};
            // The order must match the names and the wCollider slots: 0 and 1 are the front pair
            // at positive z, and the law test relies on that to tell driven wheels from the
            // others.
            const Vector3 mounts[4] = {{0.8f, 0, 1.35f}, {-0.8f, 0, 1.35f}, {0.8f, 0, -1.35f}, {-0.8f, 0, -1.35f}};
            for (size_t i = 0; i < 4; ++i) {
                SceneObject* w = world.CreateObject(names[i], &car.transform());
                w->transform.SetLocalPosition(mounts[i]);
                car.wCollider[i] = w->AddComponent<WheelCollider>();
            }
        },
        "Car");
}

// Layer and tag both count: the layer decides whether a probe can hit the box, and the tag tells a
// stop volume from a car.
SceneObject* MakeBox(World& world, Vector3 centre, Vector3 size, int layer, const char* tag = "Untagged") {
    World::BuildScope scope(world);
    SceneObject* o = world.CreateObject("Box");
    o->layer = layer;
    o->tag = tag;
    o->transform.SetPosition(centre);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

}  // namespace

// ---- steering and the control law ----

struct SteerCase {
    Vector3 target;
    float steer;
};

class TrafficCarSteer : public ::testing::TestWithParam<SteerCase> {};

TEST_P(TrafficCarSteer, SteersByTheSideShareOfItsTarget) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    // The first point lies behind the car and the second is the target under test, since Init
    // starts at index 1.
    WaypointContainer* lane = MakeContainer(world, "TS-05", {{0, 0, -30}, GetParam().target});
    car.Init(lane->gameObject());
    car.MoveCar();
    EXPECT_NEAR(car.steer, GetParam().steer, 1e-3f);
}

// The angle is 40 degrees times the sideways part of the unit direction to the target. For (30, 0,
// 30) that part is 30 / 42.4 = 0.707, which gives 28.3 degrees; a target straight to the side
// gives the full 40.
INSTANTIATE_TEST_SUITE_P(Targets, TrafficCarSteer,
                         ::testing::Values(SteerCase{{0, 0, 30}, 0.0f}, SteerCase{{30, 0, 0}, 40.0f},
                                           SteerCase{{-30, 0, 0}, -40.0f},
                                           SteerCase{{30, 0, 30}, 40.0f / std::sqrt(2.0f)}));

struct LawCase {
    float kmh;
    float motor;  ///< front motor torque
    float brake;  ///< brake value after the step
};

class TrafficCarLaw : public ::testing::TestWithParam<LawCase> {};

TEST_P(TrafficCarLaw, MotorFadesToTheLimitAndTheOverLimitBrakeGrows) {
    TestWorld world;
    TrafficCar& car = MakeFloatingCar(world);
    WaypointContainer* lane = MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 200}});
    car.Init(lane->gameObject());
    world.Frame();
    // Velocity is in m/s, so 15 km/h becomes 4.17. It is set after the frame, and MoveCar follows
    // with no physics step between, so the car reads exactly this speed.
    car.GetComponent<Rigidbody>()->SetVelocity({0, 0, GetParam().kmh / 3.6f});
    car.iRC = 0;
    // Cleared after the frame as well, so the value checked below comes from a single MoveCar
    // call.
    car.brake = 0;
    car.MoveCar();
    EXPECT_NEAR(car.motorTorque, GetParam().motor, 1.0f);
    EXPECT_NEAR(car.brake, GetParam().brake, 0.5f);
    for (size_t i = 0; i < 4; ++i) {
        // Each wheel gets eight times the brake value: 550 becomes 4400. The tolerance is scaled
        // in the same way, 0.5 × 8 = 4.
        EXPECT_NEAR(car.wCollider[i]->brakeTorque, GetParam().brake * 8.0f, 4.0f) << "wheel " << i;
        // Only the front pair drives, and it keeps its torque while braking.
        EXPECT_NEAR(car.wCollider[i]->motorTorque, i < 2 ? GetParam().motor : 0.0f, 1.0f) << "wheel " << i;
    }
    // Any braking at all counts as Stop, even while the car is still rolling at 60 km/h.
    EXPECT_EQ(car.currentState, GetParam().brake > 0 ? TrafficCar::CarState::Stop : TrafficCar::CarState::Moving);
}

// Below 30 km/h the motor gives 120 for each km/h still missing: 30 × 120 = 3600 at rest, 15 × 120
// = 1800, 0.1 × 120 = 12. Above the limit the motor is off and the brake takes over, reaching its
// cap of 1000 by 40 km/h.
INSTANTIATE_TEST_SUITE_P(Speeds, TrafficCarLaw,
                         ::testing::Values(LawCase{0, 3600, 0}, LawCase{15, 1800, 0}, LawCase{29.9f, 12, 0},
                                           LawCase{35, 0, 550}, LawCase{40, 0, 1000}, LawCase{60, 0, 1000}));

TEST(TrafficCar, TheMotorIsOffAtTheSpeedLimit) {
    TestWorld world;
    TrafficCar& car = MakeFloatingCar(world);
    car.Init(MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 200}})->gameObject());
    world.Frame();
    car.GetComponent<Rigidbody>()->SetVelocity({0, 0, 30.0f / 3.6f});
    car.MoveCar();
    // The limit itself belongs to neither side: (30 - 30) × 120 = 0. The tolerance is far tighter
    // than in the cases above, where a torque of 0.5 would pass.
    EXPECT_NEAR(car.motorTorque, 0.0f, 1e-3f);
    EXPECT_NEAR(car.wCollider[0]->motorTorque, 0.0f, 1e-3f);
}

// ---- probes ----

struct Obstacle {
    int probe;  ///< 1..4 in scan order
    // Distance from the probe origin to the near face of the box, not to its centre.
    float metres;
    bool stopVolume;
};

struct ProbeCase {
    const char* name;
    std::vector<Obstacle> obstacles;
    // These set enemyCar, moveRight and limitRays, in that order.
    bool enemy, yielding, limited;
    float brake;
};

class TrafficCarProbes : public ::testing::TestWithParam<ProbeCase> {};

// The brake is 6000 divided by the distance of the deciding hit: 3 m gives 2000, 4 m 1500, 5 m
// 1200. The building across the way has its near face at 2 m and is wide enough for all four
// probes, so counting it would show up as 3000.
TEST_P(TrafficCarProbes, TheScanFollowsItsRules) {
    const ProbeCase& c = GetParam();
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    car.detectLayer = LayerMaskOf(CityLayers::Cars) | LayerMaskOf(CityLayers::Stop);
    car.enemyCar = c.enemy;
    car.moveRight = c.yielding;
    car.limitRays = c.limited;
    // Sideways offset of each probe, with slot 0 unused because probes count from 1. Probes 1 and
    // 3 are the inner pair, 2 and 4 the outer. A box reaches 0.1 m to either side of its offset,
    // so it blocks one probe and misses the others.
    const float sideOf[5] = {0, 0.215f, 0.7955f, -0.215f, -0.7955f};
    // The box is 0.2 m deep, so moving its centre 0.1 m further away puts the near face at the
    // stated distance.
    for (const Obstacle& o : c.obstacles)
        MakeBox(world, {sideOf[o.probe], 0.5f, o.metres + 0.1f}, {0.2f, 1.0f, 0.2f},
                o.stopVolume ? CityLayers::Stop : CityLayers::Cars, o.stopVolume ? "Stop" : "Car");
    // Something off the probed layers must never count.
    MakeBox(world, {0, 0.5f, 2.1f}, {3.0f, 1.0f, 0.2f}, CityLayers::Buildings);
    world.Frame();
    EXPECT_NEAR(car.FixedRaycasts(), c.brake, 0.5f);
}

// In LastHitDecides the nearer car at 3 m would ask for 2000, but the later probe's hit at 5 m
// replaces it with 1200; the strongest brake does not win. A yielding car ignores cars and an
// inner stop volume, yet an outer stop volume at 2 m still gives 3000. With limited rays the hit
// on probe 3 is never seen.
INSTANTIATE_TEST_SUITE_P(
    Scans, TrafficCarProbes,
    ::testing::Values(ProbeCase{"Clear", {}, false, false, false, 0},
                      ProbeCase{"CarAhead", {{1, 3, false}}, false, false, false, 2000},
                      ProbeCase{"LastHitDecides", {{1, 3, false}, {3, 5, false}}, false, false, false, 1200},
                      ProbeCase{"OuterProbeSees", {{4, 4, false}}, false, false, false, 1500},
                      ProbeCase{"StopVolumeHoldsAnOrdinaryCar", {{1, 4, true}}, false, false, false, 1500},
                      ProbeCase{"WantedCarIgnoresTheWholeScan", {{1, 4, true}, {2, 2, false}}, true, false, false, 0},
                      ProbeCase{"YieldingCarPassesAnInnerStop", {{2, 2, false}, {3, 4, true}}, false, true, false, 0},
                      ProbeCase{"YieldingCarStopsForAnOuterStop", {{2, 2, true}}, false, true, false, 3000},
                      ProbeCase{"FarCarCastsOnlyTheFirst", {{1, 3, false}, {3, 5, false}}, false, false, true, 2000},
                      ProbeCase{"FarCarMissesTheOthers", {{3, 5, false}}, false, false, true, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TrafficCar, ProbesLookWhereTheWheelsPoint) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    car.detectLayer = LayerMaskOf(CityLayers::Cars);
    // The box spans 2.5 to 3.5 m to the right, outside the probes' reach while they point ahead.
    // Turned by 40 degrees they meet it at about 4 m, roughly 1500 of brake.
    MakeBox(world, {3.0f, 0.5f, 3.0f}, {1.0f, 1.0f, 1.0f}, CityLayers::Cars);
    world.Frame();
    EXPECT_EQ(car.FixedRaycasts(), 0.0f);
    car.steer = 40;
    EXPECT_GT(car.FixedRaycasts(), 1000.0f);
}

// ---- route ----

TEST(TrafficCar, InitJoinsTheContainerAndHeadsForItsSecondPoint) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    WaypointContainer* a = MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}});
    WaypointContainer* b = MakeContainer(world, "TS-06", {{0, 0, 0}, {0, 0, 30}});
    car.Init(a->gameObject());
    EXPECT_EQ(car.currentNode, 1);
    EXPECT_EQ(car.countWays, 3);
    EXPECT_NEAR(car.distance, 20.0f, 1e-4f);
    EXPECT_EQ(a->carCount, 1);
    // Joining another container must also leave the old one, or the counts would drift each time a
    // car is moved.
    car.Init(b->gameObject());
    EXPECT_EQ(a->carCount, 0);
    EXPECT_EQ(b->carCount, 1);
    EXPECT_EQ(car.atualWayScript, b);
    EXPECT_EQ(car.path, b->gameObject());
}

TEST(TrafficCar, TheLastPointHandsTheCarToASuccessorsFirstPoint) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world, {0, 0, 18});
    WaypointContainer* a = MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 20}});
    WaypointContainer* b = MakeContainer(world, "TS-06", {{0, 0, 25}, {0, 0, 50}, {0, 0, 75}});
    a->successors = {b};
    car.Init(a->gameObject());
    // The car stands 2 m from the lane's last point, near enough to count as reached. The handover
    // starts at index 0 of the successor, unlike Init, which starts at 1; the new distance is 25 -
    // 18 = 7.
    car.VerificaPoints();
    EXPECT_EQ(car.atualWayScript, b);
    EXPECT_EQ(car.atualWay, b->gameObject());
    EXPECT_EQ(car.currentNode, 0);
    EXPECT_EQ(car.countWays, 3);
    EXPECT_NEAR(car.distance, 7.0f, 1e-4f);
    EXPECT_EQ(a->carCount, 0);
    EXPECT_EQ(b->carCount, 1);
    // Still 7 m off: it keeps heading for that point.
    car.VerificaPoints();
    EXPECT_EQ(car.currentNode, 0);
}

TEST(TrafficCar, ASuccessorIsPickedAtRandomAmongAll) {
    TestWorld world;
    WaypointContainer* a = MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 1}});
    WaypointContainer* left = MakeContainer(world, "TS-06", {{0, 0, 30}, {0, 0, 60}});
    WaypointContainer* right = MakeContainer(world, "TS-07", {{0, 0, 30}, {0, 0, 60}});
    a->successors = {left, right};
    TrafficCar& car = MakeBareCar(world);
    int toLeft = 0;
    for (int i = 0; i < 40; ++i) {
        // The target is 1 m away, so one VerificaPoints call is enough to hand the car over. Init
        // also takes it out of the successor picked in the previous round.
        car.Init(a->gameObject());
        car.VerificaPoints();
        ASSERT_TRUE(car.atualWayScript == left || car.atualWayScript == right);
        toLeft += car.atualWayScript == left;
    }
    // Wide bounds for 40 even picks: a fair choice falls outside them less than once in a hundred
    // thousand runs, while a fixed choice gives 0 or 40.
    EXPECT_GT(toLeft, 5);
    EXPECT_LT(toLeft, 35);
    // After 40 rounds the one car must be counted once across the three containers.
    EXPECT_EQ(a->carCount + left->carCount + right->carCount, 1);
}

// ---- yielding ----

TEST(TrafficCar, YieldingEndedEarlyStillCrawlsAfterTwoSeconds) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    world.Frame();
    car.ChangeLanes(true);
    EXPECT_EQ(car.currentState, TrafficCar::CarState::ChangeLane);
    EXPECT_FLOAT_EQ(car.speedFactor, 0.1f);
    EXPECT_FLOAT_EQ(car.laneFactor.x, 3.5f);
    world.AdvanceGameSeconds(1.0);
    car.ChangeLanes(false);
    EXPECT_FALSE(car.moveRight);
    EXPECT_FLOAT_EQ(car.speedFactor, 3.6f);
    EXPECT_FLOAT_EQ(car.laneFactor.x, 0.0f);
    // The step scheduled by ChangeLanes(true) is still pending when yielding ends, and at 2.1 s it
    // sets the speed factor to 6. It must leave the lane offset at 0, or the car would drift aside
    // again.
    world.AdvanceGameSeconds(1.1);
    EXPECT_FLOAT_EQ(car.speedFactor, 6.0f);
    EXPECT_FLOAT_EQ(car.laneFactor.x, 0.0f);
}

TEST(TrafficCar, YieldingTwiceStartsOneSequence) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    world.Frame();
    car.ChangeLanes(true);
    world.AdvanceGameSeconds(2.1);
    ASSERT_FLOAT_EQ(car.speedFactor, 6.0f);
    car.ChangeLanes(true);
    // A restarted sequence would have put the factor back to 0.1.
    EXPECT_FLOAT_EQ(car.speedFactor, 6.0f);
}

TEST(TrafficCar, APulledOverCarDoesNotChangeLanes) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    car.moveRight = true;
    car.isPulledOver = true;
    // Tried in both directions, because the guard must hold for starting and for ending a yield.
    // The speed factor keeps its initial 3.6.
    car.ChangeLanes(false);
    EXPECT_TRUE(car.moveRight);
    car.moveRight = false;
    car.ChangeLanes(true);
    EXPECT_FALSE(car.moveRight);
    EXPECT_FLOAT_EQ(car.speedFactor, 3.6f);
}

// ---- pull-over ----

struct SpotCase {
    const char* container;
    bool finds;
};

class TrafficCarSpot : public ::testing::TestWithParam<SpotCase> {};

TEST_P(TrafficCarSpot, SomeContainersNeverOfferASpot) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    car.Init(MakeContainer(world, GetParam().container, {{0, 0, 0}, {0, 0, 60}, {0, 0, 90}})->gameObject());
    world.Frame();
    car.PullOverCar();
    EXPECT_TRUE(car.isPullingNow);
    // PullOverCar sets its mark at once, but the search for a spot runs later, so the result is
    // read after a wait.
    world.AdvanceGameSeconds(1.5);
    EXPECT_EQ(car.canBePulledOver, GetParam().finds);
    EXPECT_EQ(car.distanceCheck, GetParam().finds);
    if (GetParam().finds) {
        // The spot lies 3.5 m to the right and 10 m ahead of the car, which stands at the origin
        // facing along z.
        EXPECT_NEAR(car.pulledPosition.x, 3.5f, 1e-4f);
        EXPECT_NEAR(car.pulledPosition.z, 10.0f, 1e-4f);
        // Now it steers for the spot, not its point.
        world.Frame();
        EXPECT_GT(car.steer, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, TrafficCarSpot,
                         ::testing::Values(SpotCase{"TS-05", true}, SpotCase{"TS-01", false}, SpotCase{"TS-21", false}),
                         [](const auto& row) {
                             std::string n = row.param.container;
                             // Test names may not contain a hyphen, so the third character is
                             // dropped: "TS-05" becomes "TS05".
                             return n.substr(0, 2) + n.substr(3);
                         });

TEST(TrafficCar, NoSpotWhileTheTargetIsNear) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    // The same container name offers a spot when its target is 60 m away, so the 15 m here is what
    // rules it out.
    car.Init(MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 15}, {0, 0, 90}})->gameObject());
    world.Frame();
    car.PullOverCar();
    world.AdvanceGameSeconds(1.5);
    EXPECT_FALSE(car.canBePulledOver);
}

struct KerbCase {
    const char* name;
    Vector3 at;       ///< obstacle centre, in the car's frame
    const char* tag;  ///< "Stop": a stop volume, which a pulling car drives through
    bool finds;
};

class TrafficCarKerb : public ::testing::TestWithParam<KerbCase> {};

// Cars on the kerb are refused from beside the car up to the spot at z = 10. A 4.3 m box at z = 2
// reaches from -0.15 to 4.15 and blocks; at 19 it begins at 16.85 and at -6 it ends at -3.85, so
// neither does. A car in the lane and a stop volume across the kerb do not count.
TEST_P(TrafficCarKerb, ASpotNeedsAFreeKerbUpToIt) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    car.detectLayer = LayerMaskOf(CityLayers::Cars) | LayerMaskOf(CityLayers::Stop);
    car.Init(MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 60}, {0, 0, 90}})->gameObject());
    const bool stop = std::string(GetParam().tag) == "Stop";
    MakeBox(world, GetParam().at, stop ? Vector3{10, 2, 1} : Vector3{1.8f, 1.0f, 4.3f},
            stop ? CityLayers::Stop : CityLayers::Cars, GetParam().tag);
    world.Frame();
    car.PullOverCar();
    world.AdvanceGameSeconds(1.5);
    EXPECT_EQ(car.canBePulledOver, GetParam().finds);
    // A failed search does not cancel the order: the car stays marked as pulling.
    EXPECT_TRUE(car.isPullingNow);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, TrafficCarKerb,
                         ::testing::Values(KerbCase{"ParkedOnTheSpot", {3.5f, 0.85f, 10}, "ParkedCar", false},
                                           KerbCase{"ParkedBesideTheCar", {3.5f, 0.85f, 2}, "ParkedCar", false},
                                           KerbCase{"ParkedPastTheSpot", {3.5f, 0.85f, 19}, "ParkedCar", true},
                                           KerbCase{"ParkedBehind", {3.5f, 0.85f, -6}, "ParkedCar", true},
                                           KerbCase{"CarAheadInTheLane", {0, 0.85f, 8}, "Car", true},
                                           KerbCase{"StopVolumeAcrossTheKerb", {2, 0.85f, 8}, "Stop", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// Parked cars fill much of the kerb strip; a car told to pull over drives past them to a free stretch
// instead of braking behind one for good.
TEST(TrafficCar, PullsOverPastARowOfParkedCars) {
    TestWorld world;
    MakeBox(world, {0, -0.5f, 150}, {20, 1, 600}, CityLayers::Ground);
    WaypointContainer* lane = MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}});
    // The lane leads back to itself, so the car cannot run out of route during the test.
    lane->successors = {lane};
    SceneObject* obj = BuildTrafficCar(world, TrafficCarSetup());
    obj->transform.SetPosition({0, 0.05f, 0});
    auto* car = obj->GetComponent<TrafficCar>();
    world.Frame();
    car->Init(lane->gameObject());
    world.AdvanceGameSeconds(6);
    // The row is placed from where the car is when it gets the order, since the distance covered
    // in the first six seconds is not fixed by the test.
    const float orderedAt = obj->transform.position().z;
    constexpr int kParked = 5;
    // With 4.3 m cars this leaves gaps of 2.2 m, too short to park in, so the first free stretch
    // comes after the last car.
    constexpr float kSpacing = 6.5f;
    for (int i = 0; i < kParked; ++i)
        MakeBox(world, {3.5f, 0.85f, orderedAt + 4.0f + kSpacing * static_cast<float>(i)}, {1.8f, 1.0f, 4.3f},
                CityLayers::Cars, "ParkedCar");
    car->PullOverCar();
    world.AdvanceGameSeconds(20);
    ASSERT_TRUE(car->isPulledOver);
    const Vector3 at = obj->transform.position();
    EXPECT_GT(at.x, 2.0f);  // in the kerb strip
    // The last parked car is centred 4 + 6.5 × 4 = 30 m past the place of the order.
    EXPECT_GT(at.z, orderedAt + 4.0f + kSpacing * (kParked - 1));
}

TEST(TrafficCar, PullingOverAPulledOverCarOnlyMarksIt) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    car.Init(MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 60}, {0, 0, 90}})->gameObject());
    // This lane does offer a spot to a driving car, so this flag alone must keep the search from
    // running.
    car.isPulledOver = true;
    car.PullOverCar();
    world.AdvanceGameSeconds(1.5);
    EXPECT_TRUE(car.isPullingNow);
    EXPECT_FALSE(car.canBePulledOver);
    EXPECT_FALSE(car.distanceCheck);
}

TEST(TrafficCar, ReachingTheSpotRollsInAndStopsAfterAMoment) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    car.Init(MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 60}, {0, 0, 90}})->gameObject());
    world.Frame();
    car.PullOverCar();
    // Sets by hand what a successful search would leave behind, with the spot 1 m from the car so
    // that the next frame counts it as reached.
    car.canBePulledOver = car.distanceCheck = true;
    car.pulledPosition = {1.0f, 0, 0};
    world.Frame();
    EXPECT_TRUE(car.isParking);
    EXPECT_FALSE(car.canBePulledOver);
    EXPECT_FLOAT_EQ(car.laneFactor.x, 3.5f);
    world.AdvanceGameSeconds(1.1);
    // Reaching the spot does not stop the car at once: it rolls in for a moment, and the stop must
    // fall between 1.1 and 1.3 seconds later.
    EXPECT_FALSE(car.isPulledOver);
    world.AdvanceGameSeconds(0.2);
    EXPECT_TRUE(car.isPulledOver);
    EXPECT_FALSE(car.moveCar);
}

TEST(TrafficCar, PullOverStopHoldsTheCarAndOffersTheDriver) {
    TestWorld world;
    SceneObject* obj = BuildTrafficCar(world, TrafficCarSetup());
    auto* car = obj->GetComponent<TrafficCar>();
    world.Frame();
    CitizenScript* driver = car->driverScript;
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(driver->citizenCol, nullptr);
    // Set first so that the check below proves the stop clears it.
    car->isPullingNow = true;
    car->CarPullOverStop();
    EXPECT_TRUE(car->isPulledOver);
    EXPECT_FALSE(car->isPullingNow);
    EXPECT_FALSE(car->moveCar);
    EXPECT_EQ(car->currentState, TrafficCar::CarState::PulledOver);
    EXPECT_EQ(car->brake, 1800.0f);
    for (WheelCollider* w : car->wCollider) {
        // Here the wheels get the brake value itself, not eight times it as MoveCar does.
        EXPECT_EQ(w->brakeTorque, 1800.0f);
        EXPECT_EQ(w->motorTorque, 0.0f);
    }
    EXPECT_TRUE(driver->isLooking);
    EXPECT_TRUE(driver->citizenCol->enabled());

    // Must undo every part of the stop, including the driver's look and collider; otherwise the
    // driver would stay clickable or turned while the car drives on.
    car->CarReturnToTraffic();
    EXPECT_FALSE(car->isPulledOver);
    EXPECT_TRUE(car->moveCar);
    EXPECT_EQ(car->currentState, TrafficCar::CarState::Moving);
    EXPECT_FALSE(driver->isLooking);
    EXPECT_FALSE(driver->citizenCol->enabled());
}

// ---- stops ----

TEST(TrafficCar, HardStopFreezesTheBodyAndABrakedStopDoesNot) {
    TestWorld world;
    TrafficCar& car = MakeFloatingCar(world);
    world.Frame();
    auto* body = car.GetComponent<Rigidbody>();
    body->SetVelocity({0, 0, 5});
    // StopCarmove only clears moveCar, so the body keeps its 5 m/s. CarStopSimple also zeroes the
    // velocity and makes the body kinematic, and CarReset has to lift both for the car to drive
    // again.
    car.StopCarmove();
    EXPECT_FALSE(car.moveCar);
    EXPECT_NEAR(body->velocity().z, 5.0f, 1e-3f);
    car.CarStopSimple();
    EXPECT_NEAR(body->velocity().magnitude(), 0.0f, 1e-4f);
    EXPECT_TRUE(body->isKinematic);
    car.CarReset();
    EXPECT_TRUE(car.moveCar);
    EXPECT_FALSE(body->isKinematic);
}

TEST(TrafficCar, RestartPutsTheCarBackStoppedAndDisabled) {
    TestWorld world;
    WaypointContainer* lane = MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 60}});
    // The lane is given through path during setup, so the car joins it on its own without a call
    // to Init.
    TrafficCar& car = world.Spawn<TrafficCar>([&](TrafficCar& c) { c.path = lane->gameObject(); }, "Car");
    world.Frame();
    car.transform().SetPosition({40, 0, 40});
    car.RestartCar();
    EXPECT_NEAR(car.transform().position().x, 0.0f, 1e-4f);
    EXPECT_FALSE(car.enabled());
    EXPECT_FALSE(car.moveCar);
    EXPECT_EQ(car.currentNode, 1);
    // The car had already joined before the restart, so joining again must not count it twice.
    EXPECT_EQ(lane->carCount, 1);
}

TEST(TrafficCar, HidingTheCarHidesItsRenderersAndDriver) {
    TestWorld world;
    SceneObject* obj = BuildTrafficCar(world, TrafficCarSetup());
    auto* car = obj->GetComponent<TrafficCar>();
    world.Frame();
    // With an empty list the loops below would pass without checking anything.
    ASSERT_FALSE(car->allMeshes.empty());
    car->AllMeshState(false);
    for (Renderer* r : car->allMeshes) EXPECT_FALSE(r->enabled());
    EXPECT_FALSE(car->driverScript->gameObject()->activeSelf());
    car->AllMeshState(true);
    for (Renderer* r : car->allMeshes) EXPECT_TRUE(r->enabled());
    EXPECT_TRUE(car->driverScript->gameObject()->activeSelf());
}

TEST(TrafficCar, TheWindowLowersAndRaises) {
    TestWorld world;
    SceneObject* obj = BuildTrafficCar(world, TrafficCarSetup());
    auto* car = obj->GetComponent<TrafficCar>();
    world.Frame();
    const Vector3 closed = car->leftWindow->localPosition();
    car->LeftWindowDown(true);
    world.AdvanceGameSeconds(0.2);
    // After 0.2 s the glass must be strictly between both ends, which shows that it slides and
    // does not jump.
    EXPECT_LT(car->leftWindow->localPosition().y, closed.y);
    EXPECT_GT(car->leftWindow->localPosition().y, car->windowOffset.y);
    world.AdvanceGameSeconds(1.0);
    EXPECT_NEAR(car->leftWindow->localPosition().y, car->windowOffset.y, 1e-4f);
    // The repeating step has to end itself on arrival, or it would go on running for as long as
    // the car exists.
    EXPECT_FALSE(car->IsInvoking("WindowStep"));
    car->LeftWindowDown(false);
    world.AdvanceGameSeconds(1.0);
    EXPECT_NEAR(car->leftWindow->localPosition().y, closed.y, 1e-4f);
}

// ---- driving ----

TEST(TrafficCar, DrivesItsLaneAtTheSpeedLimitAndOnToTheNext) {
    TestWorld world;
    // The box is 1 m high and centred at -0.5, so its top is at y = 0. It reaches from z = -150 to
    // 450, past the end of both lanes.
    MakeBox(world, {0, -0.5f, 150}, {20, 1, 600}, CityLayers::Ground);
    WaypointContainer* a = MakeContainer(world, "TS-05", {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}, {0, 0, 150}});
    WaypointContainer* b = MakeContainer(world, "TS-06", {{0, 0, 200}, {0, 0, 250}, {0, 0, 300}, {0, 0, 350}});
    a->successors = {b};
    b->successors = {a};
    SceneObject* obj = BuildTrafficCar(world, TrafficCarSetup());
    obj->transform.SetPosition({0, 0.05f, 0});
    auto* car = obj->GetComponent<TrafficCar>();
    world.Frame();
    car->Init(a->gameObject());
    // The start from rest has to be over before the lowest speed is recorded; 15 s at 30 km/h is
    // about 125 m, still on the first lane.
    world.AdvanceGameSeconds(15);
    float low = 1e9f, high = 0, worstSide = 0;
    for (int i = 0; i < 600; ++i) {
        world.Frame();
        low = std::min(low, car->speed);
        high = std::max(high, car->speed);
        worstSide = std::max(worstSide, std::fabs(obj->transform.position().x));
    }
    EXPECT_GE(low, 25.0f);
    EXPECT_LE(high, 33.0f);
    EXPECT_LT(worstSide, 1.0f);
    EXPECT_EQ(car->atualWayScript, b);
    EXPECT_EQ(a->carCount, 0);
    EXPECT_EQ(b->carCount, 1);
    EXPECT_GT(obj->transform.position().z, 150.0f);
}

TEST(TrafficCar, EscapesOnlyWhenTheOfficerComesNear) {
    TestWorld world;
    TrafficCar& car = MakeBareCar(world);
    Transform* officer = &world.CreateObject("Officer")->transform;
    officer->SetPosition({0, 0, 30});
    car.playerTransform = officer;
    world.Frame();
    car.CarStopSimple();
    // The car polls for the officer every 0.1 s. At 30 m nothing happens and the polling goes on;
    // at 8 m the car drives off, moves aside and ends the polling.
    car.InvokeRepeating("EscapeFromPolice", &TrafficCar::EscapeFromPolice, 0.1f, 0.1f);
    world.AdvanceGameSeconds(0.5);
    EXPECT_FALSE(car.moveCar);
    EXPECT_TRUE(car.IsInvoking("EscapeFromPolice"));
    officer->SetPosition({0, 0, 8});
    world.AdvanceGameSeconds(0.2);
    EXPECT_TRUE(car.moveCar);
    EXPECT_TRUE(car.moveRight);
    EXPECT_FALSE(car.IsInvoking("EscapeFromPolice"));
}

TEST(TrafficCar, ResetCarSeatsTheDriverAgain) {
    TestWorld world;
    SceneObject* obj = BuildTrafficCar(world, TrafficCarSetup());
    auto* car = obj->GetComponent<TrafficCar>();
    world.Frame();
    SceneObject* driver = car->driverScript->gameObject();
    // The driver is detached, moved away and switched off, so ResetCar has to restore the parent,
    // the place and the active state.
    driver->transform.SetParent(nullptr);
    driver->transform.SetPosition({20, 0, 20});
    driver->SetActive(false);
    car->StopCarmove();
    car->ResetCar();
    EXPECT_TRUE(car->moveCar);
    EXPECT_TRUE(driver->activeSelf());
    EXPECT_EQ(driver->transform.parent(), &obj->transform);
    EXPECT_LT(Vector3::Distance(driver->transform.position(), car->enterScript->seat->position()), 1e-4f);
}

TEST(TrafficCar, ConfigureFitsWheelsProbeOriginAndCentreOfMass) {
    TestWorld world;
    TrafficCar* car = nullptr;
    {
        World::BuildScope scope(world);
        SceneObject* obj = world.CreateObject("Model");
        const char* names[4] = {"FR", "FL", "BR", "BL"};
        // The expected values follow from these mounts. Front and rear are 1.5 + 2.0 = 3.5 m
        // apart, which gives the steering limit; their midpoint, (1.5 - 2.0) / 2 = -0.25, is the
        // centre of mass along z; the probe origin sits 0.6 m ahead of the front axle.
        const Vector3 mounts[4] = {{0.8f, 0.4f, 1.5f}, {-0.8f, 0.4f, 1.5f}, {0.8f, 0.4f, -2.0f}, {-0.8f, 0.4f, -2.0f}};
        SceneObject* visuals = world.CreateObject("Wheels", &obj->transform);
        for (size_t i = 0; i < 4; ++i) {
            SceneObject* w = world.CreateObject(names[i], &visuals->transform);
            w->transform.SetLocalPosition(mounts[i]);
            // The wheel radius is taken from this size: half of 0.8 is 0.4.
            w->AddComponent<Renderer>()->size = {0.25f, 0.8f, 0.8f};
        }
        car = obj->AddComponent<TrafficCar>();
    }
    car->Configure();
    ASSERT_NE(car->mRayC, nullptr);
    EXPECT_NEAR(car->mRayC->localPosition().z, 2.1f, 1e-4f);
    EXPECT_NEAR(car->mRayC->localPosition().y, 0.5f, 1e-4f);
    EXPECT_EQ(car->carSetting.maxSteerAngle, 42.0f);  // 3.5 m × 12, whole degrees
    auto* body = car->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_GE(body->mass, 4000.0f);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(car->wCollider[i], nullptr);
        EXPECT_NEAR(car->wCollider[i]->radius, 0.4f, 1e-4f);
        EXPECT_EQ(car->wCollider[i]->suspensionSpring.spring, 25000.0f);
        EXPECT_EQ(car->wCollider[i]->mass, 1500.0f);
    }
    EXPECT_EQ(car->wCollider[0]->gameObject()->name, "FR_Collider");
    EXPECT_NEAR(car->shiftCentre.y, 0.0f, 1e-4f);
    EXPECT_NEAR(car->shiftCentre.z, -0.25f, 1e-4f);
    // Again: the old physics wheels are replaced, not doubled.
    car->Configure();
    // A frame passes before the count, so old wheels whose removal waits for the end of a frame
    // are gone by then.
    world.Frame();
    std::vector<WheelCollider*> wheels;
    car->gameObject()->GetComponentsInChildren(wheels, true);
    EXPECT_EQ(wheels.size(), 4u);
}
