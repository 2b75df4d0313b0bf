/*
 * Builds a small world that satisfies SoakCheck, breaks one thing at a time and checks the line
 * that Check returns, where an empty string means that all is well. Check keeps state between
 * calls: it counts frames of grace for a stopped clock, remembers the pools it has seen, and looks
 * up managers and vehicle records only every kLookUpEvery calls. The tests therefore care how many
 * times it is called. Most take a clean result first, so that a later message can only come from
 * the change they made.
 */
#include "tools/soak_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "city/character_navigation_controller.h"
#include "content/officer_and_core.h"
#include "core/game_manager.h"
#include "core/pool_manager.h"
#include "core/save_keys.h"
#include "missions/enemy_combat.h"
#include "missions/enemy_manager.h"
#include "platform/base/device.h"
#include "platform/base/value.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/lane_network.h"
#include "platform/physics/physics.h"
#include "platform/services/ad_client.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/save_file.h"
#include "services/ads_manager.h"
#include "support/test_world.h"
#include "traffic/car_stats.h"
#include "ui/ui_manager.h"

namespace {
// The smallest world every invariant has something to look at in: a game manager, a lane container,
// a pool of three, a heads-up display with a pause panel, a building and a walker beside it.
struct Fixture {
    // Declared first because check, the last member, is built from it before the constructor body
    // runs. The checker therefore exists before the scene does and must find its objects when it
    // is called.
    TestWorld world;
    GameManager* gm = nullptr;
    WaypointContainer* lane = nullptr;
    PoolManager* pool = nullptr;
    UIManager* ui = nullptr;
    SceneObject* pausePanel = nullptr;
    SceneObject* walker = nullptr;
    CarStats* car = nullptr;
    SoakCheck check{world};

    Fixture() {
        // The template has to be registered before the pool manager below, which names it for its
        // three objects.
        world.RegisterTemplate("Soak/Car", [](World& w) { return w.CreateObject("Car"); });
        gm = &world.Spawn<GameManager>("Core");
        lane = &world.Spawn<WaypointContainer>("Lane");
        pool = &world.Spawn<PoolManager>([](PoolManager& m) { m.pools = {{"Car", false, {"Soak/Car"}, 3}}; }, "Fleet");
        pausePanel = world.CreateObject("PausePanel");
        pausePanel->SetActive(false);
        ui = &world.Spawn<UIManager>([this](UIManager& u) { u.pausePanel = pausePanel; }, "Hud");
        SceneObject* building = world.CreateObject("Building7");
        building->layer = CityLayers::Buildings;
        // A box 10 wide and 12 high around (20, 6, 0) covers x from 15 to 25, y from 0 to 12 and z
        // from -5 to 5.
        building->transform.SetPosition({20, 6, 0});
        building->AddComponent<BoxCollider>()->size = {10, 12, 10};
        walker = world.Spawn<CharacterNavigationController>("Walker").gameObject();
        // Half a unit outside the wall at x = 15, so the walker starts close to the building but
        // not in it.
        walker->transform.SetPosition({14.5f, 0.15f, 0});
        car = &world.Spawn<CarStats>("PoliceCar");
    }
};

// One way to spoil a clean fixture. The function gets the fixture by reference and may run frames
// or checks itself when the fault needs them to show.
struct Breakage {
    const char* what;
    std::function<void(Fixture&)> breakIt;
    const char* named;  // the broken invariant's line says this
};
}  // namespace

TEST(SoakCheck, AWorldThatKeepsEveryInvariantPassesFrameAfterFrame) {
    Fixture f;
    // Each round changes something that is allowed to change: an object leaves the pool of three,
    // the mode goes to the car and back, the lane count rises from 0. Money of exactly 0 is not
    // negative and must pass.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.check.Check(), "");
        f.pool->SpawnFromPool("Car", {}, Quaternion::identity());
        f.gm->inCar = i == 1;
        f.lane->carCount = i;
        f.world.prefs().SetInt("TotalMoney", 0);
    }
    EXPECT_EQ(f.check.Check(), "");
}

TEST(SoakCheck, NamesEachBrokenInvariant) {
    const Breakage cases[] = {
        {"two modes", [](Fixture& f) { f.gm->inCar = f.gm->inHelicopter = true; }, "player mode"},
        {"car and bike", [](Fixture& f) { f.gm->inCar = f.gm->inMotorcycle = true; }, "player mode"},
        {"negative lane", [](Fixture& f) { f.lane->carCount = -1; }, "lane container Lane: car count -1"},
        {"destroyed pooled object",
         [](Fixture& f) {
             // Pooled objects may be handed out but not destroyed. A frame runs after Destroy so
             // that the object is gone when the check counts.
             f.world.Destroy(f.pool->Queue("Car").front());
             f.world.Frame();
         },
         "pooled objects destroyed after start-up"},
        {"walker in a wall",
         [](Fixture& f) {
             // x = 15.5 and z = 2 lie within the building's box, half a unit behind its wall.
             f.walker->transform.SetPosition({15.5f, 0.15f, 2});
         },
         "is inside Building7"},
        {"walker under the city",
         [](Fixture& f) {
             f.walker->transform.SetPosition({0, -3, 0});
         },
         "is below the ground"},
        {"negative money", [](Fixture& f) { f.world.prefs().SetInt("TotalMoney", -5); },
         "preference TotalMoney is negative: -5"},
        {"negative experience", [](Fixture& f) { f.world.prefs().SetInt("TotalExperience", -1); },
         "TotalExperience is negative"},
        {"body below the floor", [](Fixture& f) { f.car->carBodyHp = 4; }, "body condition 4 is outside 5..100"},
        {"engine above new", [](Fixture& f) { f.car->carEngineHp = 101; }, "engine condition 101"},
        // The records are read as often as the managers are looked up.
        {"unreadable vehicle records",
         [](Fixture& f) {
             // A string where the records should be a list. The loop makes kLookUpEvery - 1
             // checks, which together with the clean one before the break adds up to a full
             // interval, so the next check reads the records again.
             f.world.saveFile().SaveValue(SaveKeys::CarUpgrades, Value("not a list"));
             for (int i = 0; i + 1 < SoakCheck::kLookUpEvery; ++i) f.check.Check();
         },
         "\"carUpgrades\" cannot be read"},
    };
    for (const Breakage& c : cases) {
        Fixture f;
        // Proves that the fixture is clean and lets the checker take its starting count of pooled
        // objects. Without it, the destroyed one would not be a loss after start-up.
        ASSERT_EQ(f.check.Check(), "") << c.what;
        c.breakIt(f);
        // The second Check, in the message, is evaluated only when the expectation fails, so it
        // does not advance the counters of a passing case.
        EXPECT_NE(f.check.Check().find(c.named), std::string::npos) << c.what << ": " << f.check.Check();
    }
}

TEST(SoakCheck, APausedGameIsFineWhileAPanelIsOpenAndOnlyForAFewFramesAfter) {
    Fixture f;
    f.pausePanel->SetActive(true);
    f.world.time.timeScale = 0.0f;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(f.check.Check(), "") << "a panel holds the pause";
    f.pausePanel->SetActive(false);
    // The grace starts when the panel closes: exactly kTimeScaleGraceFrames checks still pass and
    // the next one reports the stopped clock. Twenty checks with the panel open have used none of
    // it.
    for (int i = 0; i < SoakCheck::kTimeScaleGraceFrames; ++i) ASSERT_EQ(f.check.Check(), "") << "grace frame " << i;
    EXPECT_NE(f.check.Check().find("time scale 0"), std::string::npos);
    f.world.time.timeScale = 1.0f;
    // Once time runs again the complaint goes at once.
    EXPECT_EQ(f.check.Check(), "");
}

TEST(SoakCheck, APoolManagerBuiltLaterStartsItsOwnCount) {
    Fixture f;
    ASSERT_EQ(f.check.Check(), "");
    // A manager showing up later is a new start, not a fault: its part of the scene was just built.
    auto& later = f.world.Spawn<PoolManager>(
        [](PoolManager& m) {
            m.pools = {{"Van", false, {"Soak/Car"}, 2}};
        },
        "Later");
    // One check more than a full interval, so the new manager has been looked up and its count
    // taken before an object is destroyed.
    for (int i = 0; i <= SoakCheck::kLookUpEvery; ++i) ASSERT_EQ(f.check.Check(), "");
    f.world.Destroy(later.Queue("Van").back());
    f.world.Frame();
    // Compared as a whole, not searched: the loss is charged to Later alone and the first pool
    // manager is not mentioned.
    EXPECT_EQ(f.check.Check(), "pool manager Later: 1 pooled objects destroyed after start-up");
}

TEST(SoakCheck, ARewardedVideoHoldsTheGameOnlyWhileItPlays) {
    Fixture f;
    f.world.device().SetPlatform(DevicePlatform::Android);
    auto owned = std::make_unique<LocalAdClient>(LocalAdMode::Ready, 1.0f);
    // Kept because the world takes ownership of the client in the move below, and the test still
    // has to close the video through it.
    LocalAdClient* client = owned.get();
    f.world.SetAdClient(std::move(owned));
    auto& ads = f.world.Spawn<AdsManager>("Services");
    // The manager needs its start delay behind it before a video is asked for; the extra 0.1 s
    // gets past the boundary.
    f.world.AdvanceGameSeconds(AdsManager::kStartDelay + 0.1);
    ads.ShowRewardVideo("TeleportCar_REWARDED");
    ASSERT_TRUE(ads.playing());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(f.check.Check(), "") << "the video holds the pause";
    client->CloseEarly();
    // Something that kept the game stopped after the video would be caught once the grace is over.
    f.world.time.timeScale = 0.0f;
    // No panel is open and no video is playing any more, so the same grace count applies as after
    // a closed panel.
    for (int i = 0; i < SoakCheck::kTimeScaleGraceFrames; ++i) ASSERT_EQ(f.check.Check(), "") << "grace frame " << i;
    EXPECT_NE(f.check.Check().find("time scale 0"), std::string::npos);
}

TEST(SoakCheck, TheOfficersHealthStaysInItsBoundsAndNoCriminalOutlivesHisMission) {
    // Two separate runs, each with its own fixture, so that one fault cannot hide the other. The
    // first letter of the name picks the branch.
    for (const char* what : {"health", "enemy"}) {
        Fixture f;
        SceneObject* officer = f.world.CreateObject("Officer");
        auto* health = officer->AddComponent<HealthController>();
        // Ties the officer's health to the game manager; the criminal is tied in through the area
        // that the enemy manager lists and that is his parent.
        f.gm->playerObj = officer;
        auto* enemies = f.gm->gameObject()->AddComponent<EnemyManager>();
        SceneObject* area = f.world.CreateObject("Area");
        enemies->spawnAreas.push_back(area->AddComponent<EnemySpawnArea>());
        SceneObject* criminal = f.world.CreateObject("Criminal", &area->transform);
        auto* alive = criminal->AddComponent<EnemyHealth>();
        // Dead at first, because a living enemy with no mission running is itself the fault that
        // the second run provokes.
        alive->dead = true;
        ASSERT_EQ(f.check.Check(), "") << what;
        if (what[0] == 'h') {
            // The bounds are checked on the very next call, with no wait for a new look-up as in
            // the other branch.
            health->currentHealth = 101.0f;
            EXPECT_NE(f.check.Check().find("officer health 101"), std::string::npos) << f.check.Check();
        } else {
            alive->dead = false;
            for (int i = 0; i < SoakCheck::kLookUpEvery; ++i) f.check.Check();  // the manager is looked up again
            EXPECT_NE(f.check.Check().find("enemy Criminal is alive"), std::string::npos) << f.check.Check();
        }
    }
}
