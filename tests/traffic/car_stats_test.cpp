/*
 * Checks how a police car's condition falls with driving time and collisions, and how that shows
 * on the body, the smoke and the HUD. PoliceCarFixture loads a scene, puts a car with CarStats in
 * it and can throw another body at it, while the pure loss arithmetic is tested through static
 * functions without a world. Condition values start at 100 and stop at a floor of 5. Changes are
 * also written to the current car's record in the save file, which the tests either read back or
 * fill before the car exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/save_keys.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/save_file.h"
#include "support/test_world.h"
#include "core/game_manager.h"
#include "core/game_ui.h"
#include "platform/scene/render.h"
#include "traffic/car_stats.h"

namespace {
// A police car's condition keeper in the city, on a body that takes collisions.
struct PoliceCarFixture {
    TestWorld w;
    CarStats* stats = nullptr;
    SceneObject* car = nullptr;

    // The scene's name decides whether the car wears at all: it does in "GameScene" and not in
    // "garage". A body is added only for collision tests. Gravity is off in the world and on the
    // bodies, so a hit stays head on and its relative speed is the one asked for.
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
    // A missing record fails the test here, and the caller then gets default values.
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
        // Time to cover 2 m plus a margin: at 24 m/s that is 0.083 + 0.1, about 0.18 s. The speed
        // must be above zero, as it is the divisor and the body approaches along +x.
        w.AdvanceGameSeconds(2.0 / static_cast<double>(speed) + 0.1);
    }
};
}  // namespace

TEST(CarStats, TenMinutesInTheCityWearEngineAndSuspensionBySevenToNinePerMinute) {
    PoliceCarFixture f;
    f.w.RunFrames(2);  // the wear starts counting when the car first becomes active
    int engine = 100, suspension = 100;
    // Each minute is compared with the one before, so a burst of wear in one minute cannot hide
    // behind a slow one. Ten losses of 7 to 9 add up to 70 to 90, which gives the range of 10 to
    // 30 checked at the end.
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

// Fourteen minutes at the slowest rate, 7 a minute, would take 98 points and leave 2, so both
// parts must have reached the floor. Thirteen minutes could still leave 9.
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
    // Long enough for two full minutes of wear, which would cost an ordinary car at least 14
    // points.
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
    // 24 / 5 is 4.8, cut to 4, so 100 becomes 96 and 9 lands exactly on 5. A speed of 4.9 gives
    // 0.98, cut to nothing, while 5.0 costs one point. At 60 the loss is 12, but a car already at
    // 5 stays there.
    for (Case c : {Case{100, 24.0f, 96}, Case{100, 4.9f, 100}, Case{100, 5.0f, 99}, Case{10, 24.0f, 6},
                   Case{9, 24.0f, 5}, Case{5, 60.0f, 5}}) {
        EXPECT_EQ(CarStats::Worn(c.condition, CarStats::BodyLoss(c.speed)), c.expected)
            << c.condition << " at " << c.speed;
    }
}

// Any relative speed from 20 up to just under 25 costs 4 points, so small deviations in the
// simulated impact do not change the result.
TEST(CarStats, AHardCollisionWearsTheBodyByItsRelativeSpeedAndSavesIt) {
    PoliceCarFixture f("GameScene", true);
    f.HitAt(24.0f);
    EXPECT_EQ(f.stats->carBodyHp, 96);
    EXPECT_EQ(f.Saved().crashBody, 96);
}

TEST(CarStats, ACollisionAtTheThresholdOrDuringTheMissionLeavesTheBody) {
    {
        PoliceCarFixture f("GameScene", true);
        // Raised above the 24 of the hit, so the collision is too weak to count and the body keeps
        // its full condition.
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
        // During the mission the hit is charged to carHP instead, by the whole relative speed and
        // not a fifth of it. The tolerance allows for the simulated speed being slightly off.
        EXPECT_NEAR(f.stats->carHP, f.stats->carMaxHP - 24.0f, 0.5f);
    }
}

namespace {
// Remembers what the HUD was told.
class ConditionLine : public GameUI {
public:
    // -1 means the HUD was never told anything, as a real condition does not go below 5.
    int shown = -1;
    void ShowCarCondition(int condition) override { shown = condition; }
    void InCarUI(bool, bool) override {}
    void SeteleportButton(bool) override {}
    void SetEnterExitButtons(Color, bool) override {}
    void ShowEnterButton(bool) override {}
    void ShowRespawnPanel() override {}
    void UpdateDriverInfoUI(const std::string&, int, int) override {}
    void UpdateCitizenInfoUI(const std::string&, int, int) override {}
    void ShowArrestPanel(int, int, std::string) override {}
    void ShowEvacuatePanel(int, int) override {}
    void ActivateDeactivateMap(bool) override {}
    void CongratulationPanelActivate(bool) override {}
};
}  // namespace

// Being in some car is not enough: the damaged car must be the one in carObj. Each hit at 100
// takes 20 points, and the first wears the body to 80 without the HUD hearing of it, so the second
// shows 60 and not 80.
TEST(CarStats, TheHudLineIsAboutTheCarTheOfficerSitsIn) {
    TestWorld w;
    w.RegisterScene("GameScene", 0, [](World&) {});
    w.LoadScene("GameScene");
    ConditionLine* hud = nullptr;
    CarStats* stats = nullptr;
    GameManager* gm = nullptr;
    {
        World::BuildScope scope(w);
        hud = w.CreateObject("HUD")->AddComponent<ConditionLine>();
        SceneObject* car = w.CreateObject("PoliceCar");
        car->tag = "PoliceCar";
        stats = car->AddComponent<CarStats>();
        gm = w.CreateObject("Core")->AddComponent<GameManager>();
        gm->carObj = w.CreateObject("IntroductoryCar");
        gm->inCar = true;
    }
    w.RunFrames(2);
    stats->GetDamageBody(100.0f);
    EXPECT_EQ(hud->shown, -1);  // another car is driven
    gm->carObj = stats->gameObject();
    stats->GetDamageBody(100.0f);
    EXPECT_EQ(hud->shown, 60);
}

// The look depends on the body alone: 71 is still clean and 70 is worn, however bad the engine is.
// Smoke and the HUD go by the worst part, so 30/90 smokes because of its engine and 80/5 because
// of its body, while 31/50 does not smoke yet.
TEST(CarStats, TheBodyDarkensAndDentsPastSeventyAndSmokesAtThirtyAndTheHudShowsTheWorst) {
    struct Case {
        int engine, body;
        bool worn, smoking;
        int hud;
    };
    for (const Case c : {Case{100, 100, false, false, 100}, Case{100, 71, false, false, 71}, Case{90, 70, true, false, 70},
                         Case{31, 50, true, false, 31}, Case{30, 90, false, true, 30}, Case{80, 5, true, true, 5}}) {
        TestWorld w;
        w.RegisterScene("GameScene", 0, [](World&) {});
        w.LoadScene("GameScene");
        CarsUpgrades record;
        record.crashEngine = c.engine;
        record.crashBody = c.body;
        // Saved before the car is created, so that CarStats starts from this record instead of
        // from a full condition.
        w.saveFile().Save(SaveKeys::CurrentCar, record);
        ConditionLine* hud = nullptr;
        CarStats* stats = nullptr;
        {
            World::BuildScope scope(w);
            hud = w.CreateObject("HUD")->AddComponent<ConditionLine>();
            SceneObject* car = w.CreateObject("PoliceCar");
            car->tag = "PoliceCar";
            stats = car->AddComponent<CarStats>();
            stats->bodyLook = w.CreateObject("Body", &car->transform)->AddComponent<Renderer>();
            stats->smoke = w.CreateObject("Smoke", &car->transform)->AddComponent<ParticleSystem>();
            // The officer sits in it: the HUD line is about this car.
            auto* gm = w.CreateObject("Core")->AddComponent<GameManager>();
            gm->carObj = car;
            gm->inCar = true;
        }
        w.RunFrames(2);
        const std::string at = std::to_string(c.engine) + "/" + std::to_string(c.body);
        EXPECT_EQ(stats->bodyLook->wear > 0.0f, c.worn) << at;
        EXPECT_EQ(stats->smoke->isPlaying(), c.smoking) << at;
        EXPECT_EQ(hud->shown, c.hud) << at;
        // A hard hit then wears it further (a wreck stays a wreck), and the look follows at once.
        const float before = stats->bodyLook->wear;
        // A hit at 150 takes 30 points, just enough to bring even the intact body from 100 to 70,
        // where wear begins to show. A body already at 5 cannot lose more, so its look is not
        // expected to change. No frame runs before the checks: look and HUD must be updated within
        // the call.
        stats->GetDamageBody(150.0f);
        if (c.body > CarStats::kMinCondition) {
            EXPECT_GT(stats->bodyLook->wear, before) << at;
        }
        EXPECT_LE(stats->bodyLook->wear, 1.0f);
        EXPECT_EQ(hud->shown, stats->worstCondition()) << at;
    }
}
