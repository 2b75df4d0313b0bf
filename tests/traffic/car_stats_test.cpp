#include <gtest/gtest.h>

#include <string>

#include "core/save_keys.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/save_file.h"
#include "support/test_world.h"
#include "traffic/car_stats.h"

namespace {
// A police car's condition keeper in the city, on a body that takes collisions.
struct PoliceCarFixture {
    TestWorld w;
    CarStats* stats = nullptr;
    SceneObject* car = nullptr;

    explicit PoliceCarFixture(const char* scene = "GameScene", bool withBody = false) {
        w.RegisterScene(scene, 0, [](World&) {});
        w.GetOrCreateSystem<PhysicsSystem>().simulation().SetGravity({});
        w.LoadScene(scene);
        World::BuildScope scope(w);
        car = w.CreateObject("PoliceCar");
        car->tag = "PoliceCar";
        if (withBody) {
            auto* body = car->AddComponent<Rigidbody>();
            body->useGravity = false;
            body->mass = 1000;
            car->AddComponent<BoxCollider>();
        }
        stats = car->AddComponent<CarStats>();
    }
    CarsUpgrades Saved() {
        CarsUpgrades r;
        EXPECT_TRUE(w.saveFile().Load(SaveKeys::CurrentCar, r));
        return r;
    }
    // A free body hitting the car head on at this speed.
    void HitAt(float speed, const char* tag = "Untagged") {
        Rigidbody* body = nullptr;
        {
            World::BuildScope scope(w);
            SceneObject* other = w.CreateObject("Other");
            other->tag = tag;
            other->transform.SetPosition({-3, 0, 0});
            body = other->AddComponent<Rigidbody>();
            body->useGravity = false;
            body->mass = 1000;
            other->AddComponent<BoxCollider>();
        }
        body->SetVelocity({speed, 0, 0});
        w.AdvanceGameSeconds(2.0 / static_cast<double>(speed) + 0.1);
    }
};
}  // namespace

TEST(CarStats, TenMinutesInTheCityWearEngineAndSuspensionBySevenToNinePerMinute) {
    PoliceCarFixture f;
    f.w.RunFrames(2);  // the wear starts counting when the car first becomes active
    int engine = 100, suspension = 100;
    for (int minute = 1; minute <= 10; ++minute) {
        f.w.AdvanceGameSeconds(60.0);
        const int engineLoss = engine - f.stats->carEngineHp, suspensionLoss = suspension - f.stats->carSuspensionHp;
        EXPECT_GE(engineLoss, 7) << "minute " << minute;
        EXPECT_LE(engineLoss, 9) << "minute " << minute;
        EXPECT_GE(suspensionLoss, 7) << "minute " << minute;
        EXPECT_LE(suspensionLoss, 9) << "minute " << minute;
        engine = f.stats->carEngineHp;
        suspension = f.stats->carSuspensionHp;
    }
    EXPECT_GE(engine, 10);
    EXPECT_LE(engine, 30);
    EXPECT_GE(suspension, 10);
    EXPECT_LE(suspension, 30);
    // Each step was saved into the current car's record.
    EXPECT_EQ(f.Saved().crashEngine, engine);
    EXPECT_EQ(f.Saved().crashSuspension, suspension);
}

TEST(CarStats, WearStopsAtFiveAndOnlyRunsInTheCity) {
    PoliceCarFixture city;
    city.w.AdvanceGameSeconds(60.0 * 14);
    EXPECT_EQ(city.stats->carEngineHp, CarStats::kMinCondition);
    EXPECT_EQ(city.stats->carSuspensionHp, CarStats::kMinCondition);

    PoliceCarFixture garage("garage");
    garage.w.AdvanceGameSeconds(120.0);
    EXPECT_EQ(garage.stats->carEngineHp, 100);
}

TEST(CarStats, AnIntroductoryCarStopsWearing) {
    PoliceCarFixture f;
    f.w.RunFrames(1);
    f.stats->IntroductoryCar();
    f.w.AdvanceGameSeconds(130.0);
    EXPECT_TRUE(f.stats->carBuyed);
    EXPECT_EQ(f.stats->carEngineHp, 100);
}

TEST(CarStats, BodyLossIsAFifthOfTheRelativeSpeedTruncatedAndNeverBelowFive) {
    struct Case {
        int condition;
        float speed;
        int expected;
    };
    for (Case c : {Case{100, 24.0f, 96}, Case{100, 4.9f, 100}, Case{100, 5.0f, 99}, Case{10, 24.0f, 6},
                   Case{9, 24.0f, 5}, Case{5, 60.0f, 5}}) {
        EXPECT_EQ(CarStats::Worn(c.condition, CarStats::BodyLoss(c.speed)), c.expected)
            << c.condition << " at " << c.speed;
    }
}

TEST(CarStats, AHardCollisionWearsTheBodyByItsRelativeSpeedAndSavesIt) {
    PoliceCarFixture f("GameScene", true);
    f.HitAt(24.0f);
    EXPECT_EQ(f.stats->carBodyHp, 96);
    EXPECT_EQ(f.Saved().crashBody, 96);
}

TEST(CarStats, ACollisionAtTheThresholdOrDuringTheMissionLeavesTheBody) {
    {
        PoliceCarFixture f("GameScene", true);
        f.stats->forceToBeHitted = 30.0f;
        f.HitAt(24.0f);
        EXPECT_EQ(f.stats->carBodyHp, 100);
    }
    {
        PoliceCarFixture f("GameScene", true);
        f.w.RunFrames(1);
        f.stats->missionStarted = true;
        f.HitAt(24.0f, "Car");
        EXPECT_EQ(f.stats->carBodyHp, 100);
        EXPECT_NEAR(f.stats->carHP, f.stats->carMaxHP - 24.0f, 0.5f);
    }
}
