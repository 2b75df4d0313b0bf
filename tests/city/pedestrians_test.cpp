/*
 * Exercises the walkers of the city: how they follow waypoints, how a spawner fills from and
 * returns to a pool, how they wait at crossings, and how they react to cars, police stops and
 * state changes. A test builds its own TestWorld, through a small helper or a fixture, then moves
 * game time on and reads the components' public state. The fixtures build inside a BuildScope so
 * that components wake with their fields already set. Many tests run a frame or more before they
 * act, because the components need it to start. Distances, speeds and waiting times are chosen
 * together, so changing one of them can leave a test checking nothing.
 */
#include <gtest/gtest.h>

#include "city/character_navigation_controller.h"
#include "city/crosswalk.h"
#include "city/pedestrian_spawner.h"
#include "city/traffic_light_view.h"
#include "city/waypoint.h"
#include "core/pool_manager.h"
#include "core/save_keys.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/crowd_kit.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics.h"
#include "platform/storage/player_prefs.h"
#include "support/test_world.h"
#include "traffic/citizen_script.h"

namespace {
using State = CharacterNavigationController::State;

// A chain of waypoints along +z, `count` of them 10 m apart.
std::vector<Waypoint*> MakeChain(TestWorld& w, int count, float x = 0.0f) {
    std::vector<Waypoint*> chain;
    for (int i = 0; i < count; ++i) {
        Waypoint& p = w.Spawn<Waypoint>([&](Waypoint& wp) {
            wp.transform().SetPosition({x, 0, 10.0f * static_cast<float>(i)});
            // The band of a waypoint reaches half its width to either side, so zero width leaves a
            // single point and keeps positions exact.
            wp.width = 0.0f;
        });
        chain.push_back(&p);
    }
    // Linking takes a second pass because a next link needs the later waypoint to exist. The first
    // waypoint gets no previous and the last no next, and those open ends are where a navigator
    // turns round.
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i > 0) chain[i]->previousWaypoint = chain[i - 1];
        if (i + 1 < chain.size()) chain[i]->nextWaypoint = chain[i + 1];
    }
    return chain;
}

// Direction 0 follows the next links and 1 the previous ones. The waypoint is given in the spawn
// callback, but the direction is written after Spawn has returned, so a value the component picks
// for itself while spawning is overwritten.
WaypointNavigator& MakeNavigator(TestWorld& w, Waypoint* at, int direction) {
    auto& nav = w.Spawn<WaypointNavigator>([&](WaypointNavigator& n) { n.SetWayPoint(at); });
    nav.direction = direction;
    return nav;
}

struct ChainCase {
    const char* name;
    int start;  // index of the current waypoint
    int direction;
    int expected;  // index of the next one
    int expectedDirection;
};

class NavigatorChain : public ::testing::TestWithParam<ChainCase> {};

// Takes one step and checks three results together: the new waypoint, the old one kept as
// previous, and the direction. Starting at index 2 with direction 0 there is no next waypoint, so
// the step goes to index 1 and the direction becomes 1.
TEST_P(NavigatorChain, PicksTheNextWaypointAlongTheChain) {
    TestWorld w;
    auto chain = MakeChain(w, 3);
    const ChainCase& c = GetParam();
    WaypointNavigator& nav = MakeNavigator(w, chain[static_cast<size_t>(c.start)], c.direction);
    nav.direction = c.direction;
    nav.NextWaypoint();
    EXPECT_EQ(nav.currentWaypoint, chain[static_cast<size_t>(c.expected)]);
    EXPECT_EQ(nav.previousWaypoint, chain[static_cast<size_t>(c.start)]);
    EXPECT_EQ(nav.direction, c.expectedDirection);
}

// The columns are name, start index, direction, expected index and expected direction. The name
// also becomes the suffix of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, NavigatorChain,
                         ::testing::Values(ChainCase{"forward", 0, 0, 1, 0}, ChainCase{"backward", 2, 1, 1, 1},
                                           ChainCase{"turnsAtTheEnd", 2, 0, 1, 1},
                                           ChainCase{"turnsAtTheStart", 0, 1, 1, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Navigator, AWaypointWithBranchRatioOneAlwaysTakesItsBranch) {
    TestWorld w;
    auto chain = MakeChain(w, 3);
    auto other = MakeChain(w, 2, 20.0f);
    chain[1]->branches = {other[1]};
    chain[1]->branchRatio = 1.0f;
    // The alternating direction gives ten runs each way, which shows that the branch wins over
    // both the next and the previous link. Repeating guards against a choice that takes the branch
    // just some of the time.
    for (int i = 0; i < 20; ++i) {
        WaypointNavigator& nav = MakeNavigator(w, chain[1], i % 2);
        nav.NextWaypoint();
        EXPECT_EQ(nav.currentWaypoint, other[1]);
    }
}

TEST(Navigator, AWalkerAtTheEndOfAChainWalksItBack) {
    TestWorld w;
    auto chain = MakeChain(w, 3);
    WaypointNavigator& nav = MakeNavigator(w, chain[0], 0);
    std::vector<Waypoint*> visited;
    for (int i = 0; i < 4; ++i) {
        nav.NextWaypoint();
        visited.push_back(nav.currentWaypoint);
    }
    // The third step finds no waypoint after chain[2], turns, and goes to chain[1]. The turn does
    // not use up a step, so chain[2] is not visited twice.
    EXPECT_EQ(visited, (std::vector<Waypoint*>{chain[1], chain[2], chain[1], chain[0]}));
}

TEST(Waypoint, PositionsSpreadAcrossTheBandOnly) {
    TestWorld w;
    Waypoint& p = w.Spawn<Waypoint>([](Waypoint& wp) {
        wp.transform().SetPosition({5, 0, 5});
        wp.width = 4.0f;
    });
    // With a width of 4 around x = 5, positions must fall between 3 and 7, while z stays at 5
    // because the waypoint is not rotated. Many draws are taken since one could land inside by
    // luck.
    for (int i = 0; i < 50; ++i) {
        const Vector3 at = p.GetPosition();
        EXPECT_NEAR(at.z, 5.0f, 1e-4f);
        EXPECT_LE(std::abs(at.x - 5.0f), 2.0f + 1e-4f);
    }
}

// ---- spawners and the optimiser ----

struct PopulationFixture {
    TestWorld w;
    SceneObject* officer = nullptr;
    SceneObject* pedestrians = nullptr;
    PedestrianSpawner* spawner = nullptr;
    PedestrianOptimization* optimizer = nullptr;

    // The officer stands at the origin and the spawner at spawnerDistance along x, so that
    // argument is the distance between them until a test moves the officer. The spawn distance is
    // fixed at 100, which makes 10 near and 100 the exact limit.
    explicit PopulationFixture(int toSpawn, bool lowQuality, float spawnerDistance, bool withRecord = false) {
        // The template must be registered under the same name that the pool lists further down.
        // The withRecord flag is captured by value because the factory is kept by the world and
        // can run after this constructor's argument is gone.
        w.RegisterTemplate("Test/Walker", [withRecord](World& world) {
            SceneObject* o = world.CreateObject("Walker");
            o->AddComponent<CharacterNavigationController>();
            o->AddComponent<WaypointNavigator>();
            if (withRecord) o->AddComponent<CitizenScript>()->isCitizen = true;
            return o;
        });
        // The scope stays open until the constructor ends, so the pool, the spawner and the
        // optimiser wake after their fields and their references to each other are filled in.
        World::BuildScope scope(w);
        officer = w.CreateObject("Officer");
        officer->tag = "Player";
        pedestrians = w.CreateObject("Pedestrians");
        pedestrians->AddComponent<PoolManager>()->pools = {{PedestrianSpawner::kPoolTag, true, {"Test/Walker"}, 10}};
        SceneObject* area = w.CreateObject("Area");
        area->transform.SetPosition({spawnerDistance, 0, 0});
        // The points are children of the area, so they move with it. They are not linked to one
        // another, which is enough for tests that need just a starting waypoint per walker.
        for (int i = 0; i < 3; ++i) {
            SceneObject* p = w.CreateObject("Point", &area->transform);
            p->transform.SetLocalPosition({0, 0, static_cast<float>(i)});
            p->AddComponent<Waypoint>();
        }
        spawner = area->AddComponent<PedestrianSpawner>();
        spawner->pedestriansToSpawn = toSpawn;
        spawner->lessPedestrians = lowQuality;
        spawner->parentObj = pedestrians;
        spawner->spawnDistance = 100.0f;
        optimizer = pedestrians->AddComponent<PedestrianOptimization>();
        optimizer->spawners = {spawner};
    }
    int Active() const { return pedestrians->GetComponent<PoolManager>()->ActiveCount(PedestrianSpawner::kPoolTag); }
};

// Half of 7 is 3.5, so three walkers are expected from the pool of ten. The spawner is 10 m from
// the officer, well inside its 100 m.
TEST(PedestrianSpawner, LowQualityPlacesHalfRoundedDown) {
    PopulationFixture f(7, true, 10.0f);
    f.w.Frame();
    f.w.Frame();
    EXPECT_EQ(f.Active(), 3);
    EXPECT_TRUE(f.spawner->hasSpawned);
    EXPECT_EQ(f.spawner->spawnedPedestrians.size(), 3u);
    // Each one walks from a waypoint of its spawner.
    for (SceneObject* p : f.spawner->spawnedPedestrians)
        EXPECT_NE(p->GetComponent<WaypointNavigator>()->currentWaypoint, nullptr);
}

TEST(PedestrianSpawner, ASpawnerExactlyAtItsDistanceCountsAsFar) {
    PopulationFixture f(4, false, 100.0f);
    f.w.Frame();
    f.w.Frame();
    EXPECT_EQ(f.Active(), 0);
    // A step nearer and the next check fills it; back out and the walkers return to the pool.
    f.officer->transform.SetPosition({0.5f, 0, 0});
    // At x = 0.5 the officer is 99.5 m away and at x = -1 it is 101 m away, so the two moves fall
    // on either side of the limit. Each wait of 1.05 s is long enough for a distance check to come
    // round.
    f.w.AdvanceGameSeconds(1.05);
    EXPECT_EQ(f.Active(), 4);
    f.officer->transform.SetPosition({-1.0f, 0, 0});
    f.w.AdvanceGameSeconds(1.05);
    EXPECT_EQ(f.Active(), 0);
    EXPECT_FALSE(f.spawner->hasSpawned);
}

// Follows one walker from the street through custody and back to the pool. While held it must be
// in neither the spawner's list nor the pool's free ones, since either would let it appear again
// under another life.
TEST(PedestrianSpawner, AnArrestedWalkerIsNobodysUntilItsCustodyEnds) {
    PopulationFixture f(4, false, 10.0f, true);
    PoolManager& pool = *f.pedestrians->GetComponent<PoolManager>();
    f.w.Frame();
    f.w.Frame();
    ASSERT_EQ(f.spawner->spawnedPedestrians.size(), 4u);
    SceneObject* arrested = f.spawner->spawnedPedestrians[1];
    auto* record = arrested->GetComponent<CitizenScript>();
    // The walker is made a criminal with violations on record and then stopped before the arrest,
    // so the arrest is made on a pedestrian who is already standing with the officer.
    record->isCriminal = true;
    record->lawViolations = 4;
    record->StopCitizen();
    record->ArrestPedestrian();
    EXPECT_FALSE(arrested->activeSelf());
    EXPECT_EQ(f.spawner->spawnedPedestrians.size(), 3u);
    EXPECT_TRUE(f.optimizer->InCustody(arrested));
    EXPECT_EQ(pool.FreeCount(PedestrianSpawner::kPoolTag), 6);  // ten, three walking, one held
    // The officer walks away and back again and again: the spawner refills, never with the arrested one.
    for (int i = 0; i < 6; ++i) {
        // Even rounds put the officer 210 m from the spawner, so it empties; odd rounds bring the
        // distance back to 10 m, so it refills. The six rounds take 6.3 s of game time, and the
        // checks hold only while custody lasts longer than that.
        f.officer->transform.SetPosition({i % 2 == 0 ? -200.0f : 0.0f, 0, 0});
        f.w.AdvanceGameSeconds(1.05);
        EXPECT_FALSE(arrested->activeSelf()) << i;
        for (SceneObject* p : f.spawner->spawnedPedestrians) EXPECT_NE(p, arrested) << i;
    }
    // Even a pool with every other walker in use does not hand it out.
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(pool.SpawnFromPool(PedestrianSpawner::kPoolTag, {}, Quaternion::identity()), arrested);
    // With the officer far away the spawner does not refill, so the released walker stays inactive
    // and can be examined. Time already spent in the rounds above counts towards custody, so a
    // full custody period from here is more than enough.
    f.officer->transform.SetPosition({-200.0f, 0, 0});
    f.w.AdvanceGameSeconds(PedestrianOptimization::kCustodySeconds);
    EXPECT_FALSE(f.optimizer->InCustody(arrested));
    EXPECT_FALSE(pool.IsHeld(PedestrianSpawner::kPoolTag, arrested));
    EXPECT_FALSE(arrested->activeSelf());
    // Back in the pool as somebody no officer has stopped, standing up to walk.
    EXPECT_FALSE(record->isStopped);
    EXPECT_FALSE(record->isLooking);
    EXPECT_FALSE(record->isChecked);
    auto* walker = arrested->GetComponent<CharacterNavigationController>();
    EXPECT_EQ(walker->currentState, State::MoveState);
    EXPECT_TRUE(walker->move);
}

// Calls SetSpawnState directly after each change of the stored level. The fixture starts with
// lessPedestrians false, so level 0 has to set it and level 2 has to clear it again.
TEST(PedestrianSpawner, QualityLevelZeroMeansFewerPedestrians) {
    PopulationFixture f(6, false, 10.0f);
    PlayerPrefs::SetInt(SaveKeys::QualityLevel, 0);
    f.spawner->SetSpawnState();
    EXPECT_TRUE(f.spawner->lessPedestrians);
    PlayerPrefs::SetInt(SaveKeys::QualityLevel, 2);
    f.spawner->SetSpawnState();
    EXPECT_FALSE(f.spawner->lessPedestrians);
}

// ---- the crowd at a crossing ----

CrowdWalker& MakeWalker(TestWorld& w, Vector3 at) {
    return w.Spawn<CrowdWalker>([&](CrowdWalker& c) { c.transform().SetPosition(at); });
}

TEST(Crowd, AWalkerWaitsAtAClosedCrossingAndCrossesWhenItOpens) {
    TestWorld w;
    CrowdSystem& crowd = w.GetOrCreateSystem<CrowdSystem>();
    // A road 8 m across between z = 2 and z = 10.
    const int crossing = crowd.AddCrossing({0, 0, 6}, {2, 1, 4}, 0.0f);
    CrowdWalker& walker = MakeWalker(w, {0, 0, 0});
    walker.Walk({0, 0, 12}, 1.5f);
    // At 1.5 m/s the walker could cover 4.5 m in this time, past the kerb at z = 2. Still being
    // short of it shows that the closed crossing held it back, not that it was slow.
    w.AdvanceGameSeconds(3.0);
    EXPECT_TRUE(walker.waitingAtRed());
    EXPECT_EQ(walker.waitingAt(), crossing);
    EXPECT_LT(walker.transform().position().z, 2.0f);
    EXPECT_EQ(crowd.Crossing(crossing)->walkersOn, 0);

    crowd.SetCrossingOpen(crossing, true);
    // Another 2.5 s allow at most 3.75 m, so the walker is on the road but cannot have left it at
    // z = 10.
    w.AdvanceGameSeconds(2.5);
    EXPECT_FALSE(walker.waitingAtRed());
    EXPECT_EQ(walker.crossing(), crossing);
    EXPECT_EQ(crowd.Crossing(crossing)->walkersOn, 1);
    // The segment runs across the crossing at z = 5, as a car's path would, and gives the
    // crossing's index while somebody is on it. Once the walker has left, the same query returns
    // -1.
    EXPECT_EQ(crowd.OccupiedCrossingOn({-10, 0, 5}, {10, 0, 5}), crossing);
    // Closing it again does not strand a walker already on the road.
    crowd.SetCrossingOpen(crossing, false);
    w.AdvanceGameSeconds(6.0);
    EXPECT_GT(walker.transform().position().z, 10.0f);
    EXPECT_EQ(crowd.Crossing(crossing)->walkersOn, 0);
    EXPECT_EQ(crowd.OccupiedCrossingOn({-10, 0, 5}, {10, 0, 5}), -1);
}

TEST(Crowd, AWalkerHaltedOnTheMeshStandsWhereItIsAndWalksOnWhenToldAgain) {
    TestWorld w;
    NavMeshSource ground;
    ground.AddWalkableQuad({-20, 0, -20}, {-20, 0, 40}, {20, 0, 40}, {20, 0, -20});
    // The mesh is built before the walker is spawned, so there is ground to be placed on. The
    // onMesh check further down keeps this test from passing on the plain movement that a walker
    // uses without a mesh.
    ASSERT_TRUE(w.GetOrCreateSystem<NavigationSystem>().Build(ground));
    CrowdWalker& walker = MakeWalker(w, {0, 0, 0});
    walker.Walk({0, 0, 30}, 1.5f);
    w.AdvanceGameSeconds(2.0);
    ASSERT_TRUE(walker.onMesh());
    walker.Halt();
    w.AdvanceGameSeconds(0.5);  // it brakes within its acceleration
    // The reference position is taken after the braking time. Measured at the moment of Halt, the
    // braking distance would count as drift and could exceed the 0.05 m allowed.
    const float stopped = walker.transform().position().z;
    w.AdvanceGameSeconds(3.0);
    EXPECT_NEAR(walker.transform().position().z, stopped, 0.05f);
    EXPECT_LT(walker.curMoveSpeed(), 0.05f);
    walker.Walk({0, 0, 30}, 1.5f);
    w.AdvanceGameSeconds(2.0);
    EXPECT_GT(walker.transform().position().z, stopped + 1.0f);
}

struct MovingCase {
    float a, b;
    bool moving;
};
class PassersbiesMoving : public ::testing::TestWithParam<MovingCase> {};

// The limit itself counts as moving, so 0.1 passes and 0.09 does not. Speeds are judged walker by
// walker: 0.05 and 0.09 add up to more than 0.1 and still give false. A side with no walkers
// reports false too.
TEST_P(PassersbiesMoving, CountsWalkersAtATenthOfAMetrePerSecond) {
    TestWorld w;
    SemaphoreMovementSide& side = w.Spawn<SemaphoreMovementSide>();
    EXPECT_FALSE(side.IsPassersbiesMoving());
    CrowdWalker& a = MakeWalker(w, {0, 0, 0});
    CrowdWalker& b = MakeWalker(w, {5, 0, 0});
    a.Walk({0, 0, 100}, GetParam().a);
    b.Walk({5, 0, 100}, GetParam().b);
    w.AdvanceGameSeconds(0.1);
    side.passersbies = {&a, &b};
    EXPECT_EQ(side.IsPassersbiesMoving(), GetParam().moving);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PassersbiesMoving,
                         ::testing::Values(MovingCase{0.05f, 0.1f, true}, MovingCase{0.05f, 0.09f, false}));

// A side over a crosswalk: a pedestrian head that governs it and a walker's body that can enter its volume.
struct CrosswalkFixture {
    TestWorld w;
    ViewPeopleSemaphore* light = nullptr;
    SemaphoreMovementSide* side = nullptr;
    CrowdWalker* walker = nullptr;

    // The crossing spans z = 2.3 to 9.7, but the trigger volume spans 0.5 to 11.5. A walker held
    // at the kerb is therefore already inside the volume, which lets the side count those who wait
    // as well as those who cross.
    CrosswalkFixture() {
        World::BuildScope scope(w);
        light = w.CreateObject("PeopleLight")->AddComponent<ViewPeopleSemaphore>();
        SceneObject* o = w.CreateObject("Crosswalk");
        o->transform.SetPosition({0, 0, 6});
        side = o->AddComponent<SemaphoreMovementSide>();
        side->peopleSemaphores = {light};
        side->crossingHalfExtents = {2, 1, 3.7f};
        auto* volume = o->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {4, 2, 11};
        volume->center = {0, 1, 0};
        SceneObject* person = w.CreateObject("Walker");
        person->tag = "People";
        person->transform.SetPosition({0, 0, -5});
        auto* body = person->AddComponent<Rigidbody>();
        body->isKinematic = true;
        auto* capsule = person->AddComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.7f;
        capsule->center = {0, 0.85f, 0};
        walker = person->AddComponent<CrowdWalker>();
    }
};

TEST(Crosswalk, MarksAWalkerInsideAsFacingRedAndReleasesItASecondAfterItLeaves) {
    CrosswalkFixture f;
    // The value 7 is a marker that shows up again in animationState once the walker is released,
    // which proves that the saved state is put back.
    f.walker->lastState = 7;
    // The walk ends at z = 0.5, the near face of the volume, so the body overlaps it without
    // reaching the crossing at 2.3. The 5.5 m take 2.75 s at this speed, inside the 3 s that
    // follow.
    f.walker->Walk({0, 0, 0.5f}, 2.0f);
    f.w.AdvanceGameSeconds(3.0);
    ASSERT_EQ(f.side->PassersbiesOnCrosswalk(), 1);
    EXPECT_TRUE(f.walker->insideSemaphore);
    EXPECT_TRUE(f.walker->redSemaphore) << "a side whose light never went green faces red";
    f.light->ChangeGreen(true);
    f.w.AdvanceGameSeconds(0.1);
    EXPECT_FALSE(f.walker->redSemaphore);

    // Moving the walker out at once gives a clear moment of leaving. The checks at 0.5 s and 1.1 s
    // then lie on either side of the one second delay.
    f.walker->transform().SetPosition({0, 0, -20});
    f.w.AdvanceGameSeconds(0.5);
    EXPECT_EQ(f.side->PassersbiesOnCrosswalk(), 0);
    EXPECT_TRUE(f.walker->insideSemaphore) << "the release waits a second";
    f.w.AdvanceGameSeconds(0.6);
    EXPECT_FALSE(f.walker->insideSemaphore);
    EXPECT_EQ(f.walker->animationState, 7);
}

TEST(Crosswalk, CountsItsWalkersWaitingAtRedAndMovingAtGreen) {
    CrosswalkFixture f;
    f.walker->Walk({0, 0, 15}, 1.5f);
    // Nothing in the way, 6 s at 1.5 m/s would bring the walker to z = 4, on the road. It has to
    // stop before 2.3 instead, and so it counts as waiting while inside the volume.
    f.w.AdvanceGameSeconds(6.0);
    ASSERT_EQ(f.side->PassersbiesOnCrosswalk(), 1);
    EXPECT_EQ(f.side->WaitingPassersbies(), 1);
    EXPECT_EQ(f.side->MovingPassersbies(), 0);
    f.light->ChangeGreen(true);
    f.w.AdvanceGameSeconds(1.0);
    EXPECT_EQ(f.side->WaitingPassersbies(), 0);
    EXPECT_EQ(f.side->MovingPassersbies(), 1);
}

TEST(Crosswalk, ThePedestrianGreenOpensTheCrowdsCrossing) {
    CrosswalkFixture f;
    CrowdSystem& crowd = *f.w.FindSystem<CrowdSystem>();
    ASSERT_GE(f.side->crossing(), 0);
    EXPECT_FALSE(crowd.Crossing(f.side->crossing())->open);
    f.light->ChangeGreen(true);
    // No frame runs between the light's change and this check, so the crossing must follow the
    // light's event directly and not wait for an update.
    EXPECT_TRUE(crowd.Crossing(f.side->crossing())->open);
    f.light->ChangeGreen(false);
    EXPECT_FALSE(crowd.Crossing(f.side->crossing())->open);
}

// ---- behaviour ----

struct PedestrianFixture {
    TestWorld w;
    CharacterNavigationController* walker = nullptr;
    CitizenScript* record = nullptr;
    HealthController* health = nullptr;

    // The ground slab is 1 m thick and centred at y = -0.5, so its top is at 0, and the capsule's
    // centre at half its height puts the feet there. There is no WaypointNavigator, which the last
    // test relies on.
    PedestrianFixture() {
        World::BuildScope scope(w);
        SceneObject* ground = w.CreateObject("Ground");
        ground->transform.SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
        SceneObject* person = w.CreateObject("Pedestrian");
        person->tag = "Citizen";
        auto* body = person->AddComponent<Rigidbody>();
        body->isKinematic = true;
        auto* capsule = person->AddComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.75f;
        capsule->center = {0, 0.875f, 0};
        health = person->AddComponent<HealthController>();
        health->maxHealth = health->currentHealth = 28.0f;
        person->AddComponent<CrowdWalker>();
        walker = person->AddComponent<CharacterNavigationController>();
        record = person->AddComponent<CitizenScript>();
        record->isCitizen = true;
    }

    // A car body driving at the pedestrian at this speed (m/s).
    void DriveCarAt(float speed) {
        World::BuildScope scope(w);
        SceneObject* car = w.CreateObject("Car");
        car->tag = "Car";
        // The car is 4 m long, so its front starts at z = -1, about 0.7 m behind the pedestrian's
        // capsule. Its underside is at y = 0.2 and it has no gravity, so the ground does not slow
        // it before the impact.
        car->transform.SetPosition({0, 0.8f, -3.0f});
        auto* body = car->AddComponent<Rigidbody>();
        body->mass = 1200.0f;
        body->useGravity = false;
        car->AddComponent<BoxCollider>()->size = {1.8f, 1.2f, 4.0f};
        body->SetVelocity({0, 0, speed});
    }
};

struct HitCase {
    const char* name;
    float speed;
    State state;
    bool hitted;
};
class CarHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(CarHit, TheImpactSpeedDecides) {
    PedestrianFixture f;
    f.w.Frame();
    f.walker->SetDestination({0, 0, 50});
    f.DriveCarAt(GetParam().speed);
    f.w.AdvanceGameSeconds(0.6);
    EXPECT_EQ(f.walker->currentState, GetParam().state);
    EXPECT_EQ(f.walker->wasHittedByCar, GetParam().hitted);
}

// The flag marks a walker who was knocked down and can get up again. A deadly hit leads to
// DeadState and leaves the flag false, so code that looks for casualties has to read the state as
// well.
INSTANTIATE_TEST_SUITE_P(Speeds, CarHit,
                         ::testing::Values(HitCase{"gentle", 4.0f, State::MoveState, false},
                                           HitCase{"knocksDown", 12.0f, State::None, true},
                                           HitCase{"kills", 40.0f, State::DeadState, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Pedestrian, AFallenWalkerTipsOverOntoTheGroundAndGetsUpWhenMovedOn) {
    PedestrianFixture f;
    SceneObject* rig = f.w.CreateObject("Rig", &f.walker->transform());
    rig->transform.SetLocalPosition({0, 0.875f, 0});
    f.walker->figure = &rig->transform;
    f.w.Frame();
    // Sets the flag and calls the handler by hand, so the fall is tested without a car and without
    // depending on the physics.
    f.walker->wasHittedByCar = true;
    f.walker->OnCarHit();
    EXPECT_FALSE(f.walker->move);
    EXPECT_EQ(f.walker->Activity(), "fallen");
    // It falls over a moment, not in one step, and ends lying on the ground rather than in the air.
    f.w.AdvanceGameSeconds(0.1);
    const float early = rig->transform.localEulerAngles().x;
    EXPECT_GT(early, 1.0f);
    EXPECT_LT(early, 80.0f);
    f.w.AdvanceGameSeconds(1.0);
    EXPECT_NEAR(rig->transform.localEulerAngles().x, 90.0f, 0.5f);
    EXPECT_NEAR(rig->transform.position().y, f.walker->lyingHeight, 0.01f);
    f.walker->MoveOn();
    f.w.Frame();
    EXPECT_EQ(f.walker->currentState, State::MoveState);
    EXPECT_TRUE(f.walker->move);
    EXPECT_NEAR(rig->transform.localEulerAngles().x, 0.0f, 0.01f);
    // The rig must return to the height it had before the fall. Lying down changed its position as
    // well as its angle, so resetting the rotation alone would leave the figure near the ground.
    EXPECT_NEAR(rig->transform.localPosition().y, 0.875f, 1e-4f);
}

// Death outranks a police stop: StopCitizen marks the record as stopped and clears the move flag,
// but must not replace DeadState with TalkState, which is what a living pedestrian gets in the
// next test.
TEST(Pedestrian, ADeadPedestrianThatIsStoppedKeepsItsStateButStopsMoving) {
    PedestrianFixture f;
    f.w.Frame();
    f.walker->ChangeStateTo(State::DeadState);
    f.w.Frame();
    ASSERT_TRUE(f.walker->isDead);
    f.walker->move = true;  // a walker whose death left the flag up still must stop
    f.record->StopCitizen();
    f.w.Frame();
    EXPECT_EQ(f.walker->currentState, State::DeadState);
    EXPECT_FALSE(f.walker->move);
    EXPECT_TRUE(f.record->isStopped);
}

TEST(Pedestrian, AStoppedPedestrianStandsAndWalksOnWhenReleased) {
    PedestrianFixture f;
    f.w.Frame();
    f.walker->SetDestination({0, 0, 30});
    f.w.AdvanceGameSeconds(1.0);
    const float before = f.walker->transform().position().z;
    // This check makes the later comparison meaningful, since a pedestrian who had never walked
    // would also seem to stand still after being stopped.
    EXPECT_GT(before, 0.3f);
    f.record->StopCitizen();
    f.w.AdvanceGameSeconds(1.0);
    EXPECT_EQ(f.walker->currentState, State::TalkState);
    EXPECT_NEAR(f.walker->transform().position().z, before, 0.1f);
    f.record->ReturPedestrian();
    f.w.AdvanceGameSeconds(1.0);
    EXPECT_EQ(f.walker->currentState, State::MoveState);
    EXPECT_GT(f.walker->transform().position().z, before + 0.3f);
}

TEST(Pedestrian, AnUnknownStateNameRunsTheEntryAgain) {
    PedestrianFixture f;
    f.w.AdvanceGameSeconds(0.1);
    ASSERT_TRUE(f.walker->hasEnterTheState);
    f.walker->ChangeStateTo(std::string_view("Flying"));
    EXPECT_EQ(f.walker->currentState, State::MoveState);
    // The state stays the same, but the cleared flag means that its entry step is due again. The
    // assertion before the call makes sure the flag was set, so it is the call that cleared it.
    EXPECT_FALSE(f.walker->hasEnterTheState);
}

TEST(Pedestrian, ARunWithoutAWaypointFollowerLogsTheError) {
    PedestrianFixture f;
    f.w.Frame();
    f.walker->ChangeStateTo(State::RunState);
    f.w.Frame();
    EXPECT_TRUE(f.w.log.Contains("WAYPOINT NAVIGATOR is missing or disabled !", LogLevel::Error));
    // Already running, it ignores damage until it walks again.
    f.walker->OnTakeDamage();
    EXPECT_EQ(f.walker->currentState, State::RunState);
}
}  // namespace
