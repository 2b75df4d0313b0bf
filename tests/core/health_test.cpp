/*
 * Fires the player's gun and hurts the player, in small hand-built worlds and in the full city,
 * and checks what each shot or hit sets off. Range turns key presses into shots and reads the
 * results from the shot counter, the laser line, a recording Target and an Alarm. Health tests
 * skip the gun and deliver damage directly. They then run frames or game time, because death,
 * panels and scene changes follow later than the hit. The city tests continue through the respawn
 * panel to a scene reload, after which manager and officer must be fetched anew.
 */
#include "core/health_manager.h"

#include <gtest/gtest.h>

#include "content/content.h"
#include "core/game_manager.h"
#include "core/player_shooting.h"
#include "core/save_keys.h"
#include "platform/audio/audio.h"
#include "platform/base/device.h"
#include "platform/input/input.h"
#include "platform/kits/character_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/render.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "tools/tools.h"
#include "ui/ui_manager.h"

namespace {
// Keeps every hit it takes.
class Target : public HealthManager {
public:
    int hits = 0;
    float damage = 0;
    Collider* lastPart = nullptr;
    SceneObject* lastOrigin = nullptr;
    // Replaces the base handling without calling it, so the target never dies and keeps counting
    // for as long as the gun fires. Damage adds up over all hits, while part and origin show only
    // the latest one.
    void TakeDamage(Vector3, Vector3, float d, Collider* part, SceneObject* origin) override {
        ++hits;
        damage += d;
        lastPart = part;
        lastOrigin = origin;
    }
};

// Hears the enemies' alert.
class Alarm : public Component {
public:
    int alerts = 0;
    Vector3 at;
    // The handler is bound by message name, so this string has to match the one the gun sends.
    void Awake() override { ReceiveMessage("RootAlertNearby", &Alarm::Heard); }
    void Heard(const Vector3& p) {
        ++alerts;
        at = p;
    }
};

// A gun on the ground facing +z, and a shootable box 10 m ahead unless told otherwise.
struct Range {
    TestWorld w;
    PlayerShooting* gun = nullptr;
    Target* target = nullptr;
    Alarm* alarm = nullptr;
    explicit Range(PlayerShooting::WeaponMode mode, bool withTarget = true) {
        World::BuildScope scope(w);
        SceneObject* shooter = w.CreateObject("Shooter");
        shooter->transform.SetPosition({0, 1, 0});
        gun = shooter->AddComponent<PlayerShooting>();
        gun->shotOrigin = &shooter->transform;
        gun->shotMask = kAllLayers;
        gun->weaponMode = mode;
        gun->laserLine = shooter->AddComponent<LineRenderer>();
        if (withTarget) {
            SceneObject* box = w.CreateObject("Box");
            box->transform.SetPosition({0, 1, 10});
            box->AddComponent<BoxCollider>()->size = {2, 2, 2};
            SceneObject* part = w.CreateObject("Arm", &box->transform);  // hits travel up to the health
            // Puts the arm in front of the box on the line of fire. Its centre is at z 10 - 1.2 =
            // 8.8 and it is 0.2 deep, so its near face is at 8.7. The box's own face is at 9, so
            // the shot meets the arm first.
            part->transform.SetLocalPosition({0, 0, -1.2f});
            part->AddComponent<BoxCollider>()->size = {1, 1, 0.2f};
            // The health sits on the box and not on the arm, so damage only arrives if it is
            // passed up to the parent.
            target = box->AddComponent<Target>();
        }
        SceneObject* core = w.CreateObject("Core");
        core->tag = "GameController";
        alarm = core->AddComponent<Alarm>();
    }
    // Holds (or taps once) the fire key for this long and counts the shots.
    int FireFor(double seconds, bool hold) {
        // Shots are returned as a difference, so one Range can be fired several times in a test.
        const int before = gun->shotsFired();
        if (hold) w.input.SetKey(Key::G, true);
        else
            w.input.PressKey(Key::G);
        w.AdvanceGameSeconds(seconds);
        // Released after a tap as well, which does no harm. The extra frame lets the gun see the
        // key up, so the next call begins with a fresh press.
        w.input.SetKey(Key::G, false);
        w.RunFrames(1);
        return gun->shotsFired() - before;
    }
};
}  // namespace

TEST(PlayerShooting, SemiFiresOncePerPressAndAutoEveryTenthOfASecondWhileHeld) {
    struct Case {
        PlayerShooting::WeaponMode mode;
        bool hold;
        double seconds;
        // Inclusive limits on the shots. One second at a tenth each gives 10, and the margin of
        // one covers shots falling on either side of the end as frames step past it.
        int lo, hi;
    };
    for (Case c : {Case{PlayerShooting::WeaponMode::SEMI, true, 1.0, 1, 1},
                   Case{PlayerShooting::WeaponMode::SEMI, false, 0.5, 1, 1},
                   Case{PlayerShooting::WeaponMode::AUTO, true, 1.0, 9, 11}}) {
        Range r(c.mode);
        // Gives the gun a frame to start before the first key press.
        r.w.RunFrames(1);
        const int shots = r.FireFor(c.seconds, c.hold);
        EXPECT_GE(shots, c.lo);
        EXPECT_LE(shots, c.hi);
        // Ties damage to shots: each one must hit exactly once for 10, so 10 shots make 100.
        EXPECT_EQ(r.target->damage, 10.0f * static_cast<float>(shots));
    }
}

TEST(PlayerShooting, AHitSendsTheDamageUpTheHitPartsParentsWithNoOrigin) {
    Range r(PlayerShooting::WeaponMode::SEMI);
    r.w.RunFrames(1);
    ASSERT_EQ(r.FireFor(0.1, false), 1);
    EXPECT_EQ(r.target->hits, 1);
    ASSERT_NE(r.target->lastPart, nullptr);
    EXPECT_EQ(r.target->lastPart->gameObject()->name, "Arm");
    // The receiver is not told who fired, so code handling the hit must cope with a null origin.
    EXPECT_EQ(r.target->lastOrigin, nullptr);
    EXPECT_NEAR(r.gun->laserLine->positions[1].z, 8.7f, 0.05f);
    EXPECT_EQ(r.alarm->alerts, 1);
}

TEST(PlayerShooting, AMissDrawsTheLineToFullRangeAndStillAlertsTheEnemies) {
    Range r(PlayerShooting::WeaponMode::SEMI, false);
    r.w.RunFrames(1);
    // Pressed by hand instead of through FireFor, to look at the line within two frames of the
    // shot, before it is hidden again.
    r.w.input.PressKey(Key::G);
    r.w.RunFrames(2);
    EXPECT_EQ(r.gun->shotsFired(), 1);
    EXPECT_TRUE(r.gun->laserLine->isVisible());
    EXPECT_NEAR(r.gun->laserLine->positions[1].z, 100.0f, 0.01f);
    // Zero stands for no object hit.
    EXPECT_EQ(r.gun->lastHitObject(), 0u);
    EXPECT_EQ(r.alarm->alerts, 1);
    // The muzzle and the end of the level shot are both at height 1, so this height holds for
    // either end of the line.
    EXPECT_NEAR(r.alarm->at.y, 1.0f, 1e-4f);
    r.w.AdvanceGameSeconds(0.1);
    EXPECT_FALSE(r.gun->laserLine->isVisible());
}

TEST(PlayerShooting, AfterPlayerDeadTheGunNeverFiresAgain) {
    Range r(PlayerShooting::WeaponMode::AUTO);
    r.w.RunFrames(1);
    r.gun->gameObject()->SendMessage("PlayerDead");
    // Held on automatic for a second, a live gun would fire about ten times, so zero shows that it
    // has stopped.
    EXPECT_EQ(r.FireFor(1.0, true), 0);
    // Switching the component off and on must not clear the stopped state, or a dead player could
    // shoot again.
    r.gun->SetEnabled(false);  // a vehicle's seat and back
    r.gun->SetEnabled(true);
    EXPECT_EQ(r.FireFor(0.5, true), 0);
    EXPECT_EQ(r.target->hits, 0);
}

TEST(SimplePlayerHealth, TenHitsOfTenStartTheDeathOnTheNextDrawingPassAndLeaveForTheFirstScene) {
    TestWorld w;
    RegisterContent(w);
    // Starting in a named scene makes the later move to build index 0 something the test can
    // observe.
    w.LoadScene("Menu");
    w.RunFrames(1);
    SimplePlayerHealth* health = nullptr;
    PlayerShooting* gun = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* officer = w.CreateObject("Officer");
        health = officer->AddComponent<SimplePlayerHealth>();
        // The gun shares the officer's object, which is how the test can see the death reach it.
        gun = officer->AddComponent<PlayerShooting>();
    }
    w.RunFrames(1);
    // Nine hits of 10 leave the player just alive. They come through the callback and the tenth
    // through TakeDamage, so both ways must draw on the same health.
    for (int i = 0; i < 9; ++i) health->HitCallback({{}, {}, 10.0f, nullptr, nullptr});
    w.RunFrames(1);
    EXPECT_FALSE(health->dead);
    health->TakeDamage({}, {}, 10.0f, nullptr, nullptr);
    EXPECT_FALSE(health->dead);  // the drawing pass decides
    w.RunFrames(1);
    EXPECT_TRUE(health->dead);
    EXPECT_TRUE(gun->stopped());
    // Checks between the two steps of leaving: at 0.6 s the sound is already paused but the scene
    // is still the old one. By 1.6 s the scene has changed.
    w.AdvanceGameSeconds(0.6);
    EXPECT_TRUE(w.GetOrCreateSystem<AudioMixerSystem>().listenerPaused());
    EXPECT_EQ(w.activeSceneName(), "Menu");
    w.AdvanceGameSeconds(1.0);
    EXPECT_EQ(w.activeSceneBuildIndex(), 0);
}

TEST(SimplePlayerHealth, OneShooterKeepsOneHurtMarkerThatFades) {
    TestWorld w;
    auto& health = w.Spawn<SimplePlayerHealth>([&](SimplePlayerHealth& h) {
        h.canvas = w.CreateObject("Canvas");
        h.hurtMarkerTemplate = w.CreateObject("Marker");
    });
    SceneObject* left = w.CreateObject("Left");
    left->transform.SetPosition({-5, 0, 0});
    SceneObject* ahead = w.CreateObject("Ahead");
    ahead->transform.SetPosition({0, 0, 5});
    // Three hits from two shooters: the second one from the left must reuse its marker, giving two
    // markers and not three.
    for (SceneObject* shooter : {left, left, ahead}) health.TakeDamage({}, {}, 5.0f, nullptr, shooter);
    int shown = 0;
    // Counts by strength because the list may also hold entries that are not in use.
    for (const auto& m : health.hurtUI()) shown += m.strength > 0 ? 1 : 0;
    EXPECT_EQ(shown, 2);
    // Angles are measured from straight ahead, +z here, with the left side negative: (-5, 0, 0)
    // gives -90 and (0, 0, 5) gives 0.
    EXPECT_NEAR(health.hurtUI()[0].angle, -90.0f, 0.1f);
    EXPECT_NEAR(health.hurtUI()[1].angle, 0.0f, 0.1f);
    w.AdvanceGameSeconds(1.0);
    EXPECT_NEAR(health.hurtUI()[0].strength, 0.8f, 0.02f);
    // Sharing a marker does not merge the damage: all three hits of 5 are taken off, 100 - 15 =
    // 85.
    EXPECT_EQ(health.health, 85.0f);
}

namespace {
// The city with the officer, who takes hits the way an enemy's shot delivers them.
struct City {
    TestWorld world;
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
    explicit City(DevicePlatform platform = DevicePlatform::Other) {
        // Set before the scene loads, so that anything choosing its behaviour by platform at start
        // already sees it.
        world.device().SetPlatform(platform);
        RegisterContent(world);
        RegisterTools();
        world.LoadScene("GameScene");
        world.RunFrames(2);
        gm = world.FindObjectOfType<GameManager>();
        ui = world.FindObjectOfType<UIManager>();
    }
    // Goes through gm, which is the manager of the first load; after a reload it must not be used.
    HealthManager* Officer() const { return gm->playerObj->GetComponent<HealthManager>(); }
    void Shoot(int times) {
        for (int i = 0; i < times; ++i) Officer()->TakeDamage({}, {0, 0, 1}, 10.0f, nullptr, nullptr);
    }
    Vector3 SpawnPoint() const { return world.Find("SpawnPoint0")->transform.position(); }
    // A missing object counts as not shown, and so does an active one under a hidden parent.
    static bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
};

float Flat(Vector3 a, Vector3 b) {
    a.y = b.y = 0;
    return Vector3::Distance(a, b);
}
}  // namespace

TEST(OfficerHealth, TenHitsKillTheOfficerAndTheRespawnPanelOpensFourSecondsLater) {
    City city;
    auto* kit = city.gm->playerObj->GetComponent<HealthController>();
    auto* gun = city.gm->playerObj->GetComponent<PlayerShooting>();
    // 9 hits of 10 take the health from 100 to 10, the last value at which the officer is alive.
    city.Shoot(9);
    EXPECT_EQ(kit->currentHealth, 10.0f);
    EXPECT_FALSE(city.Officer()->dead);
    EXPECT_TRUE(city.gm->playerObj->GetComponent<HurtMarker>()->shownFor > 0);
    // Only the first of these three is needed to reach 0; the other two would show as a negative
    // value if the dead still took damage.
    city.Shoot(3);  // hits on the dead change nothing
    EXPECT_EQ(kit->currentHealth, 0.0f);
    EXPECT_TRUE(city.Officer()->dead);
    EXPECT_TRUE(gun->stopped());
    // 3.9 s and then 4.1 s after the death lie on either side of the four second delay.
    city.world.AdvanceGameSeconds(3.9);
    EXPECT_FALSE(City::Shown(city.ui->respawnPanel));
    city.world.AdvanceGameSeconds(0.2);
    EXPECT_TRUE(City::Shown(city.ui->respawnPanel));
    EXPECT_FALSE(City::Shown(city.ui->continueButton_Respawn));
}

TEST(OfficerHealth, TheRespawnPanelsWaysBackReloadTheCityAtTheFallOrAtTheStation) {
    struct Case {
        const char* name;
        DevicePlatform platform;
        bool here;
        // atFall is only read when the case reloads, as otherwise nobody is placed again.
        bool reloads, atFall;
    };
    for (Case c : {Case{"here, off the phones", DevicePlatform::Other, true, true, true},
                   Case{"at the station", DevicePlatform::Other, false, true, false},
                   Case{"here on a phone without a video", DevicePlatform::Android, true, false, false},
                   Case{"at the station on a phone", DevicePlatform::Android, false, true, false}}) {
        SCOPED_TRACE(c.name);
        City city(c.platform);
        // About 7.2 from the spawn point on the ground, far more than the 0.6 tolerance below, so
        // the two places of return cannot be confused.
        const Vector3 fall = city.SpawnPoint() + Vector3{6, 0, 4};
        city.gm->playerObj->transform.SetPosition(fall);
        city.world.RunFrames(2);
        city.Shoot(10);
        city.world.AdvanceGameSeconds(4.2);
        ASSERT_TRUE(City::Shown(city.ui->respawnPanel));
        // Kept only to compare addresses and never followed after the reload, when the object may
        // be gone.
        SceneObject* before = city.gm->playerObj;
        (c.here ? city.ui->RespawnWithSavedPos() : city.ui->RespawnStandardPos());
        city.world.RunFrames(200);  // the loading screen
        auto* gm = city.world.FindObjectOfType<GameManager>();
        ASSERT_NE(gm, nullptr);
        if (!c.reloads) {
            // Without a video the choice is declined: the same officer remains, and the notice
            // appears while the panel stays open for another choice.
            EXPECT_EQ(gm->playerObj, before);
            EXPECT_TRUE(City::Shown(city.ui->adsIsNotRdyInLose));
            EXPECT_TRUE(City::Shown(city.ui->respawnPanel));
            continue;
        }
        ASSERT_NE(gm->playerObj, before);
        auto* kit = gm->playerObj->GetComponent<HealthController>();
        EXPECT_EQ(kit->currentHealth, kit->maxHealth);
        EXPECT_FALSE(gm->playerObj->GetComponent<HealthManager>()->dead);
        EXPECT_LT(Flat(gm->playerObj->transform.position(), c.atFall ? fall : city.SpawnPoint()), 0.6f);
        // Whichever way back was taken, no flag remains, so the next load starts at the spawn
        // point.
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::HasSavedPosition), 0);
    }
}

TEST(vInfiniteAmmo, TheWeaponsAmmunitionBecomesEndlessOneSecondAfterStart) {
    TestWorld w;
    ShooterWeapon* weapon = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* o = w.CreateObject("Officer");
        weapon = o->AddComponent<ShooterWeapon>();
        // Shares the object with the weapon whose ammunition it changes.
        o->AddComponent<vInfiniteAmmo>();
    }
    // 0.9 s and then 1.1 s in all enclose the one second delay, so a change at the start would
    // fail as well as one that never comes.
    w.AdvanceGameSeconds(0.9);
    EXPECT_FALSE(weapon->infiniteAmmo);
    w.AdvanceGameSeconds(0.2);
    EXPECT_TRUE(weapon->infiniteAmmo);
}
