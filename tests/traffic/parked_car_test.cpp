/*
 * Checks how a fixed pool of parked cars is kept on the places around a walking officer. Start-up
 * fills places over several frames; after that, a check twice a second takes back cars that are
 * too far away, and a refill every four seconds puts inactive cars on free places. A place's busy
 * flag and car pointer, the manager's busyPoints and the cars' active state have to agree for this
 * to work. Some tests let the clock run, others call CheckCarDistance and SpawnOneCar directly to
 * see a single pass.
 */
#include "traffic/parked_car.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/pool_manager.h"
#include "support/test_world.h"

namespace {
// During play a place qualifies strictly between these two distances from the officer; at start-up
// the upper limit alone counts.
constexpr float kNoSpawn = 50.0f;
constexpr float kSpawn = 100.0f;
constexpr const char* kTag = ParkedCarOptimize::kParkedCarTag;

SceneObject* BuildCar(World& w) {
    World::BuildScope scope(w);
    SceneObject* car = w.CreateObject("ParkedCar");
    car->tag = "ParkedCar";
    car->AddComponent<ParkedCar>();
    return car;
}

struct PlaceSetup {
    float x;
    bool legal = true;
};

// Places along +x in the given order, a pool of parked cars beside the manager, the officer at the origin.
struct Parking {
    TestWorld world;
    std::vector<ParkedPoint*> places;
    SceneObject* officer = nullptr;
    PoolManager* pool = nullptr;
    ParkedCarOptimize* manager = nullptr;

    // The order of the setups is the order in which places are searched, and the number of cars is
    // the size of the pool.
    Parking(int cars, const std::vector<PlaceSetup>& setups) {
        // Registered before the pool is built, since the pool refers to the template by this name.
        world.RegisterTemplate("Test/ParkedCar", BuildCar);
        World::BuildScope scope(world);
        SceneObject* root = world.CreateObject("Parking");
        for (const PlaceSetup& s : setups) {
            SceneObject* o = world.CreateObject("Place", &root->transform);
            o->transform.SetLocalPosition({s.x, 0, 0});
            o->AddComponent<ParkedPoint>()->legal = s.legal;
            places.push_back(o->GetComponent<ParkedPoint>());
        }
        officer = world.CreateObject("Officer");
        officer->tag = "Player";
        SceneObject* object = world.CreateObject("Pools");
        pool = object->AddComponent<PoolManager>();
        pool->pools = {{kTag, true, {"Test/ParkedCar"}, cars}};
        manager = object->AddComponent<ParkedCarOptimize>();
        manager->carSpawnRadius = kSpawn;
        manager->noCarSpawnRadius = kNoSpawn;
        manager->playerTransform = &officer->transform;
    }

    void RunStartUp() {
        // Start-up takes several frames; the limit turns one that doesn't finish into a failure
        // instead of an endless loop.
        for (int i = 0; i < 400 && !manager->startupDone(); ++i) world.Frame();
        ASSERT_TRUE(manager->startupDone());
    }
    SceneObject* CarOn(std::size_t place) const { return places[place]->car; }
    // The busy flag is not enough: a place can stay busy while its car is inactive or already
    // stands on another place. The car must therefore be active and within a centimetre of this
    // one.
    bool HasActiveCar(std::size_t place) const {
        const SceneObject* car = places[place]->car;
        return places[place]->busy && car && car->activeSelf() &&
               Vector3::Distance(car->transform.position(), places[place]->transform().position()) < 0.01f;
    }
    std::vector<bool> Filled() const {
        std::vector<bool> out;
        for (std::size_t i = 0; i < places.size(); ++i) out.push_back(HasActiveCar(i));
        return out;
    }
    void MoveOfficerTo(float x) { officer->transform.SetPosition({x, 0, 0}); }
};
}  // namespace

TEST(ParkedCarOptimize, StartUpFillsTheFirstPlacesInRangeWhenPlacesOutnumberCars) {
    // Three cars go to the first places in list order that are below 100 m: 40, then 1 and 70,
    // with 120 skipped. The place at 10 m stays empty although it is nearer than two of those
    // taken.
    Parking p(3, {{40}, {kSpawn + 20}, {1}, {70}, {10}, {90}});
    p.RunStartUp();
    EXPECT_EQ(p.manager->carList.size(), 3u);
    EXPECT_EQ(p.Filled(), (std::vector<bool>{true, false, true, true, false, false}));
    EXPECT_EQ(p.manager->busyPoints, (std::vector<ParkedPoint*>{p.places[0], p.places[2], p.places[3]}));
    EXPECT_EQ(p.pool->ActiveCount(kTag), 3);
}

TEST(ParkedCarOptimize, StartUpTakesAnyPlaceBelowTheSpawnRadiusButPlayKeepsBothRadiiStrict) {
    struct Case {
        float x;
        bool atStartUp;
        bool duringPlay;
    };
    const Case cases[] = {
        {0.0f, true, false},           {kNoSpawn - 0.1f, true, false}, {kNoSpawn, true, false},
        {kNoSpawn + 0.1f, true, true}, {kSpawn - 0.1f, true, true},    {kSpawn, false, false},
        {kSpawn + 5.0f, false, false},
    };
    for (const Case& c : cases) {
        Parking start(1, {{c.x}});
        start.RunStartUp();
        EXPECT_EQ(start.HasActiveCar(0), c.atStartUp) << "start-up at " << c.x;

        // A second setup without start-up, so its one car is still free when the play rules are
        // tried.
        Parking play(1, {{c.x}});
        EXPECT_EQ(play.manager->SearchForPlace() == play.places[0], c.duringPlay) << "play at " << c.x;
        play.manager->SpawnOneCar();
        EXPECT_EQ(play.HasActiveCar(0), c.duringPlay) << "play at " << c.x;
    }
}

TEST(ParkedCarOptimize, SearchForPlaceTakesTheFirstFreePlaceInOrder) {
    Parking p(3, {{10}, {80}, {60}, {70}});
    // The place at 10 m is too near, and 80 wins over the nearer 60 because it comes first in the
    // list.
    EXPECT_EQ(p.manager->SearchForPlace(), p.places[1]);
    p.places[1]->busy = true;
    EXPECT_EQ(p.manager->SearchForPlace(), p.places[2]);
    p.manager->SpawnOneCar();
    EXPECT_TRUE(p.HasActiveCar(2));
    EXPECT_EQ(p.manager->SearchForPlace(), p.places[3]);
}

TEST(ParkedCarOptimize, EachCarCarriesTheLegalityOfThePlaceItWasPutOn) {
    // One car, moved from place to place as the officer walks: each step takes it back from the last
    // place (now 160 m away) and puts it on the next one (60 m ahead).
    Parking p(1, {{60, false}, {160, true}, {260, false}});
    // At 220 the third place is 40 m away, inside the no-spawn radius, so the second is the one
    // that qualifies. The legality alternates, so a value left over from the previous place would
    // show.
    const float officerAt[] = {0, 220, 320};
    for (std::size_t i = 0; i < 3; ++i) {
        p.MoveOfficerTo(officerAt[i]);
        p.manager->CheckCarDistance();
        p.manager->SpawnOneCar();
        ASSERT_TRUE(p.HasActiveCar(i)) << i;
        EXPECT_EQ(p.CarOn(i)->GetComponent<ParkedCar>()->regularCar, p.places[i]->legal) << i;
    }
}

TEST(ParkedCarOptimize, CarsBeyondTheSpawnRadiusAreTakenBackEveryHalfSecondAndReplacedInRange) {
    Parking p(2, {{10}, {20}, {250}, {260}});
    p.RunStartUp();
    ASSERT_EQ(p.Filled(), (std::vector<bool>{true, true, false, false}));
    // 180 m on: the first two places are 170 m away, the last two 70 and 80 m, inside the play band.
    p.MoveOfficerTo(180);
    p.world.AdvanceGameSeconds(0.3);
    EXPECT_EQ(p.Filled(), (std::vector<bool>{true, true, false, false}));
    // Two checks are needed here, because one that frees the first place passes over the second.
    p.world.AdvanceGameSeconds(1.2);
    EXPECT_EQ(p.Filled(), (std::vector<bool>{false, false, true, true}));
    EXPECT_FALSE(p.places[0]->busy);
    EXPECT_FALSE(p.places[1]->busy);
    EXPECT_EQ(p.manager->busyPoints, (std::vector<ParkedPoint*>{p.places[2], p.places[3]}));
    // The same two cars serve the new places; the pool has not created more.
    EXPECT_EQ(p.pool->Queue(kTag).size(), 2u);
}

TEST(ParkedCarOptimize, TheCheckSkipsThePlaceThatMovedIntoTheRemovedOnesSlot) {
    Parking p(3, {{10}, {20}, {30}});
    p.RunStartUp();
    p.MoveOfficerTo(-200);  // every car out of range, no place in range to refill
    p.manager->CheckCarDistance();
    // Removing entry 0 moves the second place into slot 0 while the loop goes on to slot 1, where
    // the third place now is. The second thus keeps its car until the next check.
    EXPECT_EQ(p.Filled(), (std::vector<bool>{false, true, false}));
    p.manager->CheckCarDistance();
    EXPECT_EQ(p.Filled(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(p.manager->busyPoints.empty());
}

TEST(ParkedCarOptimize, ATowedCarsPlaceStaysBusyUntilTheCarIsActiveAndFarAway) {
    Parking p(1, {{10, false}, {kSpawn - 10, true}});
    p.RunStartUp();
    SceneObject* car = p.CarOn(0);
    car->SetActive(false);  // towed away
    // Several checks pass in this time, and none frees the place, because its car is inactive.
    p.world.AdvanceGameSeconds(2.0);
    EXPECT_TRUE(p.places[0]->busy);
    EXPECT_EQ(p.CarOn(0), car);

    // The refill puts it back into service on the other place; the old one still holds it.
    p.world.AdvanceGameSeconds(2.5);
    // The second place is 90 m from the officer, inside the play band, so the refill can use the
    // towed car there.
    ASSERT_TRUE(p.HasActiveCar(1));
    EXPECT_EQ(p.CarOn(1), car);
    EXPECT_TRUE(car->GetComponent<ParkedCar>()->regularCar);
    EXPECT_TRUE(p.places[0]->busy);
    EXPECT_EQ(p.CarOn(0), car);

    // Once the car stands beyond the radius, the check releases the old place first.
    p.MoveOfficerTo(-kSpawn - 50);
    p.manager->CheckCarDistance();
    EXPECT_FALSE(p.places[0]->busy);
    EXPECT_FALSE(car->activeSelf());
    // The old place comes first in the list, and its car now stands 240 m away on the other place,
    // so the car is switched off and the old place freed. The second place slides into the freed
    // slot and is passed over in this pass.
    EXPECT_EQ(p.manager->busyPoints, (std::vector<ParkedPoint*>{p.places[1]}));
}

TEST(ParkedCarOptimize, RefillPlacesOneCarPerInactiveCarEveryFourSeconds) {
    Parking p(3, {{60}, {70}, {80}});
    p.MoveOfficerTo(kSpawn + 500);  // the start-up finds nothing in range
    p.RunStartUp();
    p.MoveOfficerTo(0);
    p.world.AdvanceGameSeconds(3.5);
    EXPECT_EQ(p.pool->ActiveCount(kTag), 0);
    p.world.AdvanceGameSeconds(1.0);
    // A single refill, 4 s after start-up, fills all three places: it makes one placement for each
    // inactive car, not one per round.
    EXPECT_EQ(p.Filled(), (std::vector<bool>{true, true, true}));
}

TEST(ParkedCarOptimize, ThePoolNeverGrowsAndNoActiveCarStandsOnTwoPlacesWhileTheOfficerWalks) {
    std::vector<PlaceSetup> setups;
    // The places reach from 0 to 885 m. The officer ends at 948, 63 m from the last one, so places
    // remain in the play band up to the final step.
    for (int i = 0; i < 60; ++i) setups.push_back({static_cast<float>(i) * 15.0f, i % 3 != 0});
    Parking p(5, setups);
    p.RunStartUp();
    for (int step = 0; step < 80; ++step) {
        p.MoveOfficerTo(static_cast<float>(step) * 12.0f);
        p.world.AdvanceGameSeconds(0.5);
        ASSERT_EQ(p.pool->Queue(kTag).size(), 5u);
        ASSERT_EQ(p.manager->carList.size(), 5u);
        for (Transform* t : p.manager->carList) {
            SceneObject* car = t->gameObject();
            if (!car->activeSelf()) continue;
            const auto holders = std::count_if(p.places.begin(), p.places.end(),
                                               [&](ParkedPoint* place) { return place->busy && place->car == car; });
            // Zero holders would mean a car standing where no place accounts for it, two a car
            // still claimed by a place it has left.
            ASSERT_EQ(holders, 1) << "step " << step;
        }
    }
    EXPECT_GT(p.pool->ActiveCount(kTag), 0);
}

TEST(ParkedCarOptimize, WithEveryCarInUseAPlacementLeavesTheStandingCarsWhereTheyAre) {
    Parking p(1, {{60}, {70}});
    p.manager->SpawnOneCar();
    ASSERT_TRUE(p.HasActiveCar(0));
    // The place at 70 m is free and in the band, but no inactive car is left, so the call must
    // change nothing instead of moving the standing car.
    p.manager->SpawnOneCar();
    EXPECT_EQ(p.Filled(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(p.places[1]->busy);
    EXPECT_EQ(p.manager->busyPoints.size(), 1u);
}
