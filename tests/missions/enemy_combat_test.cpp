/*
 * Plays out the criminals' combat and spawning in a simulated world and reads the results from
 * counters. Duel sets one enemy with attack and reload actions against a target that records its
 * damage, while Regions puts three spawn areas under one manager. Both assemble their objects
 * inside a build scope in the constructor. The tests then step frames or game seconds, or call an
 * action or decision directly, and compare bullets, damage, cover spots and spawn counts.
 */
#include "missions/enemy_combat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/game_events.h"
#include "core/save_keys.h"
#include "missions/enemy_manager.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/storage/player_prefs.h"
#include "support/test_world.h"

namespace {
constexpr int kTargetLayer = 8;

// Keeps what the criminal's shots do to it.
class Body : public HealthManager {
public:
    float damage = 0;
    SceneObject* shooter = nullptr;
    // Damage adds up, so the total divided by the damage per bullet gives the number of hits. The
    // base method is not called, so shots never set dead on this target; a test that needs a dead
    // target sets the flag itself.
    void TakeDamage(Vector3, Vector3, float d, Collider*, SceneObject* origin) override {
        damage += d;
        shooter = origin;
    }
};

// One criminal that only attacks and reloads, the target 10 m in front of his gun.
struct Duel {
    TestWorld w;
    EnemyGeneralStats general;
    EnemyClassStats gun;
    AttackAction attack;
    ReloadAction reload;
    EndBurstDecision endBurst;
    EnemyState fight;
    EnemyController* enemy = nullptr;
    Body* target = nullptr;
    explicit Duel(int maximumBurst, int bullets) {
        // A mask holds one bit per layer: 1u << 8 is 256, which matches only objects on the
        // target's layer.
        general.shotMask = general.targetMask = 1u << kTargetLayer;
        // Without shot error the hits can be checked exactly: the burst test expects 5 damage for
        // each shot fired.
        gun.shotErrorRate = 0;
        gun.bulletDamage = 5;
        gun.magazine = 8;
        gun.reloadTime = 1.0f;
        // The state points at this Duel's own members, as the enemy does with its stats and start
        // state, so a Duel must stay at the address where it was built.
        fight.actions = {&attack, &reload};
        World::BuildScope scope(w);
        SceneObject* t = w.CreateObject("Target");
        t->layer = kTargetLayer;
        t->transform.SetPosition({0, 0, 10});
        auto* capsule = t->AddComponent<CapsuleCollider>();
        // The centre is half the height, so the capsule reaches from the ground to 1.8 m and
        // covers the firing height of 1.3 m.
        capsule->center = {0, 0.9f, 0};
        capsule->height = 1.8f;
        target = t->AddComponent<Body>();
        SceneObject* e = w.CreateObject("Enemy");
        SceneObject* muzzle = w.CreateObject("Muzzle", &e->transform);
        // The muzzle is level with personalTarget and on the same x, so the line of fire runs flat
        // along z from 0.4 to 10.
        muzzle->transform.SetLocalPosition({0, 1.3f, 0.4f});
        auto* aim = e->AddComponent<EnemyAnimation>();
        aim->gunMuzzle = &muzzle->transform;
        enemy = e->AddComponent<EnemyController>();
        enemy->generalStats = &general;
        enemy->classStats = &gun;
        enemy->maximumBurst = maximumBurst;
        enemy->bullets = bullets;
        enemy->aimTarget = &t->transform;
        enemy->personalTarget = {0, 1.3f, 10};
        enemy->startState = &fight;
    }
};
}  // namespace

TEST(AttackAction, ABurstHasHalfToOneLessThanTheMaximumShotsAndEndsTheBurst) {
    struct Case {
        int maximumBurst;
        int lo, hi;
    };
    // A maximum of 6 gives 3 to 5 shots: half of it up to one less. For 1 the whole-number half is
    // 0, so the burst has no shots and must still end. For 2 both limits meet at 1.
    for (Case c : {Case{6, 3, 5}, Case{1, 0, 0}, Case{2, 1, 1}}) {
        SCOPED_TRACE(c.maximumBurst);
        for (int seed = 0; seed < 8; ++seed) {
            Duel d(c.maximumBurst, 30);
            // The seed must be set before the first frame, because the burst length is read right
            // after it. Eight seeds sample the range between the limits.
            d.w.random.Seed(static_cast<std::uint32_t>(seed));
            d.w.RunFrames(1);
            const float round = d.enemy->variables.shotsInRound;
            EXPECT_GE(round, static_cast<float>(c.lo));
            EXPECT_LE(round, static_cast<float>(c.hi));
            // The limit of 600 frames turns a burst that never ends into a failure instead of a
            // hang. Decide is asked before each frame, so a burst of zero shots can end without
            // another one.
            for (int i = 0; i < 600 && !d.endBurst.Decide(*d.enemy); ++i) d.w.RunFrames(1);
            EXPECT_TRUE(d.endBurst.Decide(*d.enemy));
            // Thirty bullets outlast the longest burst of 5, so no reload disturbs the count. A
            // round of 4 leaves 26 bullets and does 20 damage.
            EXPECT_EQ(d.enemy->bullets, 30 - static_cast<int>(round));
            EXPECT_EQ(d.target->damage, 5.0f * round);
            // With no shots TakeDamage never runs and shooter stays null, so the origin can be
            // checked only for a real burst.
            if (round > 0) {
                EXPECT_EQ(d.target->shooter, d.enemy->gameObject());
            }
        }
    }
}

TEST(AttackAction, TheFirstShotWaitsForTheAimAndNoneLeaveWhileTheAimIsFarOff) {
    for (float off : {20.0f, 40.0f}) {
        Duel d(6, 30);
        d.w.RunFrames(1);
        d.enemy->enemyAnimation->turnRate = 0;  // holds the aim where it is
        d.enemy->transform().SetRotation(Quaternion::Euler(0, off, 0));
        d.w.AdvanceGameSeconds(0.1);
        // This holds for both angles: even an aim that is close enough has not fired after 0.1 s.
        EXPECT_EQ(d.enemy->variables.currentShots, 0.0f);
        d.w.AdvanceGameSeconds(0.6);
        // The expected result comes from the action's own aimAngleGap, so the test follows a
        // change of that limit. An aim inside the gap has fired by now, one outside it has used no
        // bullet.
        EXPECT_EQ(d.enemy->bullets < 30, off < d.attack.aimAngleGap);
    }
}

TEST(ReloadAction, TheLastCountedShotEmptiesTheGunWhichReloadsOnceToAFullMagazine) {
    // A maximum of 6 means a burst of at least 3 shots, so a single bullet runs out in the middle
    // of the burst.
    Duel d(6, 1);
    d.w.RunFrames(1);
    for (int i = 0; i < 120 && d.enemy->bullets > 0; ++i) d.w.RunFrames(1);
    EXPECT_EQ(d.enemy->bullets, 0);
    // Reloading is checked one frame after the count reaches zero, which gives the reload action a
    // turn to see the empty gun.
    d.w.RunFrames(1);
    EXPECT_TRUE(d.enemy->reloading);
    const float before = d.target->damage;
    d.w.AdvanceGameSeconds(0.5);
    EXPECT_EQ(d.enemy->bullets, 0);  // never below zero, and an empty gun fires nothing
    EXPECT_EQ(d.target->damage, before);
    // This makes 0.5 + 0.6 = 1.1 s since the reload was seen, past the reload time of 1 s. The gun
    // then holds the magazine size of 8, not the single bullet it began with.
    d.w.AdvanceGameSeconds(0.6);
    EXPECT_FALSE(d.enemy->reloading);
    EXPECT_EQ(d.enemy->bullets, 8);
}

TEST(FindCoverAction, KeepsTheCurrentSpotWhenTheBestFoundIsFartherFromTheTarget) {
    Duel d(6, 30);
    {
        World::BuildScope scope(d.w);
        SceneObject* wall = d.w.CreateObject("Wall");
        wall->layer = 3;
        // The wall covers z from 5.8 to 6.2 and y from 0 to 2, so it stands between the target at
        // z = 10 and both cover spots, at z = 4 and 5.
        wall->transform.SetPosition({0, 1, 6});
        wall->AddComponent<BoxCollider>()->size = {20, 2, 0.4f};
        auto* lookup = d.w.CreateObject("Covers")->AddComponent<CoverLookup>();
        lookup->spots = {{2, 0, 4}};
        d.enemy->coverLookup = lookup;
    }
    d.general.sightMask = 1u << 3;
    d.w.RunFrames(1);
    FindCoverAction find;
    d.enemy->SetCoverSpot({0, 0, 5});  // nearer the target than the spot the lookup offers
    find.OnEnableAction(*d.enemy);
    // The current spot is 5 m from the target at z = 10. The offered one at (2, 0, 4) is about 6.3
    // m away, so it is turned down.
    EXPECT_EQ(d.enemy->CoverSpot(), (Vector3{0, 0, 5}));
    // kNoCover in x marks that there is no spot to keep, so the same farther spot is now accepted.
    d.enemy->SetCoverSpot({EnemyController::kNoCover, 0, 0});
    find.OnEnableAction(*d.enemy);
    EXPECT_EQ(d.enemy->CoverSpot(), (Vector3{2, 0, 4}));
    // Going for cover leaves the shot count level with the burst length, so nothing of the old
    // burst is left to fire.
    EXPECT_EQ(d.enemy->variables.currentShots, d.enemy->variables.shotsInRound);
}

TEST(EnemyHealth, DeathCountsTheCriminalDownOnceThroughTheEventHub) {
    TestWorld w;
    EnemyManager* manager = nullptr;
    EnemyHealth* health = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* core = w.CreateObject("Core");
        core->AddComponent<GameEvents>();
        manager = core->AddComponent<EnemyManager>();
        SceneObject* enemy = w.CreateObject("Enemy");
        health = enemy->AddComponent<EnemyHealth>();
        enemy->AddComponent<AI_Helper>();
    }
    w.RunFrames(1);
    // Two are added so that a death counted twice would show: one count leaves 1, two would leave
    // 0.
    manager->AddCriminal();
    manager->AddCriminal();
    // The loop does not stop at the death, so hits on a criminal who is already dead must not
    // count him again.
    for (int i = 0; i < 8; ++i) health->HitCallback({{}, {}, 10.0f, nullptr, nullptr});
    EXPECT_TRUE(health->dead);
    EXPECT_EQ(manager->spawnedCriminals, 1);
}

namespace {
// Three shooting regions of one area each; the area holds two pistols, a rifle and a hostage group.
struct Regions {
    TestWorld w;
    EnemyManager* manager = nullptr;
    std::vector<EnemySpawnArea*> areas;
    Regions() {
        w.RegisterTemplate("Enemy", [](World& world) { return world.CreateObject("Enemy"); });
        World::BuildScope scope(w);
        SceneObject* core = w.CreateObject("Core");
        core->AddComponent<GameEvents>();
        manager = core->AddComponent<EnemyManager>();
        // One template serves all five names, since the tests look at how many objects appear and
        // not at their kind.
        manager->enemyPistol = manager->enemyRifle = manager->hostagePack = "Enemy";
        manager->enemyPistol_Citizen = manager->enemyRifle_Citizen = "Enemy";
        for (int i = 0; i < 3; ++i) {
            SceneObject* region = w.CreateObject("Region");
            region->transform.SetPosition({100.0f * static_cast<float>(i), 0, 0});
            SceneObject* area = w.CreateObject("Area", &region->transform);
            auto* a = area->AddComponent<EnemySpawnArea>();
            a->enemyMNG = manager;
            a->pistolEnemies = 2;
            a->rifleEnemies = 1;
            a->hostagePacks = 1;
            areas.push_back(a);
            manager->shootingSpawnRegions.push_back(&region->transform);
            manager->hostageSpawnRegions.push_back(&region->transform);
        }
    }
};
}  // namespace

TEST(EnemyManager, AHostageAreaCountsCriminalsAndGroupsWhileAMassShootingSpawnsOnlyTheShooters) {
    for (auto type : {EnemyManager::SpawnType::Hostage, EnemyManager::SpawnType::MassShooting}) {
        Regions r;
        r.w.RunFrames(1);
        r.manager->currentSpawnType = type;
        r.manager->SpawnEnemies();
        const bool hostage = type == EnemyManager::SpawnType::Hostage;
        EXPECT_EQ(r.manager->spawnedCriminals, 3);
        EXPECT_EQ(r.manager->spawnedHostages, hostage ? 1 : 0);
        // Two pistols and one rifle make 3 children; the hostage group is the fourth and is left
        // out of a mass shooting.
        EXPECT_EQ(r.areas[0]->transform().childCount(), hostage ? 4 : 3);
        for (Transform* child : r.areas[0]->transform().children()) {
            const Vector3 p = child->position();
            // The first region lies at the origin, so world coordinates are also the offsets from
            // the area: up to 5 m on each axis.
            EXPECT_LE(std::fabs(p.x), 5.0f);
            EXPECT_LE(std::fabs(p.z), 5.0f);
        }
    }
}

TEST(EnemyManager, EveryClearWalksTheRegionsInOrderAndTheIndexSurvivesARestart) {
    Regions r;
    r.w.RunFrames(1);
    r.manager->currentSpawnType = EnemyManager::SpawnType::MassShooting;
    std::vector<int> used;
    // Four rounds over three regions make the index wrap once, from 2 back to 0.
    for (int i = 0; i < 4; ++i) {
        r.manager->GetCurrentShootingRegion();
        used.push_back(r.manager->currentSpawnerID);
        r.manager->SpawnEnemies();
        r.manager->ClearRegion();
        // The children are counted after a further frame, by which time the cleared objects must
        // be gone.
        r.w.RunFrames(1);
        EXPECT_EQ(r.areas[static_cast<size_t>(used.back())]->transform().childCount(), 0);
    }
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 0}));
    r.manager->ClearRegion();  // a second clear of a cleared region still advances
    // The fourth clear moved the index from 0 to 1 and this fifth one moves it to 2. The hostage
    // index is saved under its own key and stays at 0.
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::ShootingRegion), 2);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::HostageRegion), 0);
}

TEST(EnemySpawnArea, RepeatCountsGiveThatManyWavesAndOneAtMostOnce) {
    struct Case {
        int repeatCounts;
        int waves;
    };
    for (Case c : {Case{1, 1}, Case{3, 3}, Case{0, 1}}) {
        Regions r;
        r.w.RunFrames(1);
        r.areas[0]->repeatSpawn = true;
        r.areas[0]->intervalTime = 1.0f;
        r.areas[0]->repeatCounts = c.repeatCounts;
        r.manager->currentSpawnType = EnemyManager::SpawnType::MassShooting;
        r.manager->SpawnEnemies();
        // Five seconds at a 1 s interval leave time for more than three waves, so it is the repeat
        // count that stops them. A count of 0 still gives the first wave.
        r.w.AdvanceGameSeconds(5.0);
        EXPECT_EQ(r.manager->spawnedCriminals, 3 * c.waves);
    }
}

TEST(TargetDeadDecision, FindsTheHealthOfATargetSeatedUnderAVehicle) {
    Duel d(4, 8);
    TargetDeadDecision decision;
    SceneObject* car = nullptr;
    {
        World::BuildScope scope(d.w);
        car = d.w.CreateObject("Car");
    }
    d.target->transform().SetParent(&car->transform);
    // The count is taken before the lookups and compared at the end, so a decision that finds the
    // health but logs an error on the way fails too.
    const int errors = Log::ErrorCount();
    EXPECT_FALSE(decision.Decide(*d.enemy));
    d.target->dead = true;
    EXPECT_TRUE(decision.Decide(*d.enemy));
    EXPECT_EQ(Log::ErrorCount(), errors);
}
