/*
 * Checks that the parking places of a generated layout turn into ParkedPoint objects, and that the
 * report on parked cars agrees with the cars really standing there. The first test compares the
 * built places with the layout one by one. The second sets up a small world by hand, with a
 * player, three places, a car pool and a ParkedCarOptimize, steps frames until that manager has
 * finished its startup, and then compares the report with the manager's own car list.
 */
#include "content/city_parking.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pool_manager.h"
#include "support/test_world.h"
#include "traffic/parked_car.h"

TEST(CityParking, EveryLayoutPlaceBecomesAPlaceWithItsPoseAndLegality) {
    TestWorld world;
    const CityLayout city = GenerateCity(7);
    ASSERT_FALSE(city.parking.empty());
    SceneObject* root = BuildCityParking(world, nullptr, city);
    std::vector<ParkedPoint*> places;
    world.FindObjectsOfType(places);
    ASSERT_EQ(places.size(), city.parking.size());
    int illegal = 0;
    // Pairs by index, so the places have to be found in the order in which the layout lists them.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const ParkingPlace& spot = city.parking[i];
        const Transform& t = places[i]->transform();
        EXPECT_EQ(t.parent(), &root->transform);
        EXPECT_LT(Vector3::Distance(t.position(), spot.position), 1e-4f) << i;
        // Compares directions instead of angles, so equal headings written differently, such as
        // 350 and -10 degrees, still match.
        EXPECT_LT(Vector3::Distance(t.forward(), Quaternion::Euler(0, spot.yaw, 0) * Vector3{0, 0, 1}), 1e-4f) << i;
        EXPECT_EQ(places[i]->legal, spot.legal) << i;
        EXPECT_FALSE(places[i]->busy);
        if (!spot.legal) ++illegal;
    }
    // Makes sure the legality comparison above has met at least one illegal place.
    EXPECT_GT(illegal, 0);
}

TEST(CityParking, TheReportCountsTheActiveCarsByLegality) {
    TestWorld world;
    world.RegisterTemplate("Test/ParkedCar", [](World& w) {
        SceneObject* car = w.CreateObject("ParkedCar");
        car->AddComponent<ParkedCar>();
        return car;
    });
    // With no manager in the world yet, the report is still an object but carries no counts.
    EXPECT_TRUE(DescribeParkedCars(world).isObject());
    EXPECT_FALSE(DescribeParkedCars(world).Has("active"));

    ParkedCarOptimize* manager = nullptr;
    {
        World::BuildScope scope(world);
        SceneObject* officer = world.CreateObject("Officer");
        officer->tag = "Player";
        SceneObject* places = world.CreateObject("Parking");
        for (float x : {70.0f, 80.0f, 90.0f}) {
            SceneObject* o = world.CreateObject("Place", &places->transform);
            o->transform.SetLocalPosition({x, 0, 0});
            // Only the place at 80 is illegal, which gives the two legal and one illegal cars
            // expected below.
            o->AddComponent<ParkedPoint>()->legal = x != 80.0f;
        }
        SceneObject* object = world.CreateObject("Pools");
        auto* pool = object->AddComponent<PoolManager>();
        pool->pools = {{ParkedCarOptimize::kParkedCarTag, true, {"Test/ParkedCar"}, 4}};
        manager = object->AddComponent<ParkedCarOptimize>();
    }
    // Startup is spread over frames, so the loop waits for it, but for 20 frames at most; the
    // assertion after it turns a startup that never ends into a failure instead of a hang.
    for (int i = 0; i < 20 && !manager->startupDone(); ++i) world.Frame();
    ASSERT_TRUE(manager->startupDone());

    const Value report = DescribeParkedCars(world);
    EXPECT_EQ(report["active"].AsInt(), 3);
    EXPECT_EQ(report["legal"].AsInt(), 2);
    EXPECT_EQ(report["illegal"].AsInt(), 1);
    EXPECT_EQ(report["places"].AsInt(), 3);
    ASSERT_EQ(report["cars"].size(), 3u);
    // The report lists cars in the order of carList, so index 1 must describe the same car in
    // both.
    const Value& second = report["cars"][1];
    const SceneObject* car = manager->carList[1]->gameObject();
    EXPECT_EQ(second["id"].AsInt(), static_cast<long long>(car->id()));
    EXPECT_EQ(second["position"].AsVector3(), car->transform.position());
    EXPECT_EQ(second["legal"].AsBool(true), car->GetComponent<ParkedCar>()->regularCar);
}
