/*
 * Tests the running game for broken invariants and describes the first one found in a line of
 * text. Check drives everything: it refreshes the cached object pointers after a scene change or a
 * run of calls, then runs the separate checks in a fixed order until one fails. Cached objects may
 * be destroyed between look-ups, so the checks ask isDestroyed before using them. The pool
 * baselines and the off-scale counter live on from call to call, which is why Check has to be
 * called once per frame.
 */
#include "tools/soak_check.h"

#include <string_view>
#include <vector>

#include "city/character_navigation_controller.h"
#include "city/pedestrian_spawner.h"
#include "content/officer_and_core.h"
#include "core/game_manager.h"
#include "core/pool_manager.h"
#include "core/save_keys.h"
#include "missions/enemy_combat.h"
#include "missions/enemy_manager.h"
#include "missions/mission_manager.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/lane_network.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/save_file.h"
#include "progression/cars_upgrades.h"
#include "services/ads_manager.h"
#include "traffic/car_stats.h"
#include "ui/ui_manager.h"

namespace {
// Totals and bonuses: no path of the game may take them below zero.
constexpr std::string_view kNeverNegative[] = {
    SaveKeys::TotalMoney,     SaveKeys::TotalExperience,   SaveKeys::TempReward,
    SaveKeys::TempExp,        SaveKeys::RankEXPBonus,      SaveKeys::SetEXPBonus,
    SaveKeys::CurrentMission, SaveKeys::TempMissionReward, SaveKeys::TempMissionExp};

// A null panel counts as hidden, so a scene that lacks one needs no special case.
bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }

// A panel that may hold the game paused while it is open.
bool PausingPanelShown(const UIManager& ui) {
    for (const SceneObject* panel : {ui.arrestPanel, ui.advertisingPanel, ui.loseMoneyPanel, ui.adsIsNotRdyInLose,
                                     ui.respawnPanel, ui.pausePanel, ui.suitOnNextRankPanel})
        if (Shown(panel)) return true;
    const MissionManager* missions = MissionManager::instance;
    return missions && (missions->resultShown() || missions->failedShown());
}
}  // namespace

// Nothing is looked up here. The load count starts at -1, so the first Check takes the new-scene
// branch and fills the caches.
SoakCheck::SoakCheck(World& world) : world_(world) {}

// Refills every cached pointer except the buildings, which are kept as copied boxes. Objects
// created after a look-up stay unchecked until the next one.
void SoakCheck::LookUp() {
    gameManagers_.clear();
    containers_.clear();
    poolManagers_.clear();
    world_.FindObjectsOfType(gameManagers_, true);
    world_.FindObjectsOfType(containers_, true);
    world_.FindObjectsOfType(poolManagers_, true);
    carStats_.clear();
    world_.FindObjectsOfType(carStats_, true);
    ui_ = world_.FindObjectOfType<UIManager>(true);
    walkers_.clear();
    world_.FindObjectsOfType(walkers_, true);
    people_.clear();
    world_.FindObjectsOfType(people_, true);
    enemies_ = world_.FindObjectOfType<EnemyManager>(true);
    // Restarts the count: the next 29 checks in the same scene reuse these pointers and the 30th
    // looks up again.
    checksSinceLookUp_ = 0;
}

void SoakCheck::FindBuildings() {
    buildings_.clear();
    std::vector<BoxCollider*> boxes;
    world_.FindObjectsOfType(boxes, true);
    for (const BoxCollider* box : boxes) {
        const SceneObject* o = box->gameObject();
        if (o->layer != CityLayers::Buildings) continue;
        // Buildings stand square to the axes.
        const Vector3 centre = o->transform.position(), half = box->size * 0.5f;
        // The corners are stored as plain values, so later checks need no collider. A box of size
        // (4, 6, 8) centred at (10, 3, 20) becomes (8, 0, 16) to (12, 6, 24).
        buildings_.push_back({centre - half, centre + half, o->name});
    }
}

// The order matters for the time scale: its check comes last, so its frame counter does not
// advance in a call where an earlier check fails.
std::string SoakCheck::Check() {
    bool lookedUp = true;
    // The load count catches a reload of the same scene, which the name alone would miss.
    if (world_.sceneLoadCount() != sceneLoads_ || world_.activeSceneName() != scene_) {
        // A new scene: its pools are the new start, and nothing found before is alive any more.
        sceneLoads_ = world_.sceneLoadCount();
        scene_ = world_.activeSceneName();
        // The baselines must go with the old scene, or the new scene's pools could be measured
        // against the old ones.
        pools_.clear();
        framesUnpausedOffScale_ = 0;
        LookUp();
        FindBuildings();
    } else if (++checksSinceLookUp_ >= kLookUpEvery) {
        // A periodic look-up leaves pools_ and buildings_ alone, so pools are still held to their
        // start sizes.
        LookUp();
    } else {
        lookedUp = false;
    }
    for (const GameManager* gm : gameManagers_) {
        if (gm->isDestroyed()) continue;
        // Each flag adds 0 or 1: on foot the sum is 0, in one vehicle 1, and in car and helicopter
        // together 2, which is reported.
        const int modes = int(gm->inCar) + int(gm->inMotorcycle) + int(gm->inHelicopter);
        if (modes > 1)
            return std::string(
                       "player mode: more than one of in car, on the motorcycle, in the helicopter is set (car ") +
                   (gm->inCar ? "yes" : "no") + ", motorcycle " + (gm->inMotorcycle ? "yes" : "no") + ", helicopter " +
                   (gm->inHelicopter ? "yes" : "no") + ")";
    }
    for (const WaypointContainer* c : containers_)
        if (!c->isDestroyed() && c->carCount < 0)
            return "lane container " + c->gameObject()->name + ": car count " + std::to_string(c->carCount) +
                   " is negative";
    if (std::string broken = CheckPools(); !broken.empty()) return broken;
    if (std::string broken = CheckWalkers(); !broken.empty()) return broken;
    if (std::string broken = CheckPreferences(); !broken.empty()) return broken;
    // Reading the save file's records costs a parse: as often as the look-up, not every frame.
    if (std::string broken = CheckVehicles(lookedUp); !broken.empty()) return broken;
    if (std::string broken = CheckCombat(); !broken.empty()) return broken;
    return CheckTimeScale();
}

// Compares each pool manager with the state recorded when it was first seen. Sizes, the set of
// tags and both counters must all stay as they were.
std::string SoakCheck::CheckPools() {
    for (const PoolManager* m : poolManagers_) {
        if (m->isDestroyed()) continue;
        // try_emplace inserts an empty record only for a new id. That first sight fills the
        // baseline and moves on, so it cannot fail; later calls find the record and compare.
        auto [it, first] = pools_.try_emplace(m->gameObject()->id());
        PoolStart& start = it->second;
        if (first) {
            for (const std::string& tag : m->Tags()) start.sizes[tag] = m->Size(tag);
            start.created = m->createdCount();
            start.destroyed = m->DestroyedCount();
            continue;
        }
        const std::string who = "pool manager " + m->gameObject()->name;
        for (const auto& [tag, size] : start.sizes)
            if (m->Size(tag) != size)
                return who + ": pool " + tag + " holds " + std::to_string(m->Size(tag)) + " objects, it started with " +
                       std::to_string(size);
        // The loop above walks only the tags of the baseline, so a pool added later shows up here,
        // in the number of tags.
        if (m->Tags().size() != start.sizes.size()) return who + ": the set of pools changed after start-up";
        // Sizes alone would miss an object destroyed and replaced: a pool of 20 still holds 20,
        // but both counters have moved by one.
        if (m->createdCount() != start.created)
            return who + ": created " + std::to_string(m->createdCount() - start.created) + " objects after start-up";
        if (m->DestroyedCount() != start.destroyed)
            return who + ": " + std::to_string(m->DestroyedCount() - start.destroyed) +
                   " pooled objects destroyed after start-up";
    }
    return {};
}

std::string SoakCheck::CheckWalkers() {
    // The crowd keeps walkers on the walkable ground; a walker this far into a wall or under the ground
    // went through it.
    constexpr float kIntoWall = 0.1f;
    constexpr float kBelowGround = -0.5f;
    for (const CharacterNavigationController* walker : walkers_) {
        // Inactive walkers are skipped, so a person held in custody passes as long as their object
        // is inactive.
        if (walker->isDestroyed() || !walker->gameObject()->activeInHierarchy()) continue;
        const Vector3 p = walker->transform().position();
        // Called only on a failure, so walkers that pass cost no string building.
        auto who = [walker] {
            return "walker " + walker->gameObject()->name + " (id " + std::to_string(walker->gameObject()->id()) + ")";
        };
        if (p.y < kBelowGround) return who() + " is below the ground at height " + std::to_string(p.y);
        // The margin forgives brushing a wall: with a box from x = 8 to 12, a walker at 8.05
        // passes and one at 8.2 counts as inside if z and height agree. There is no lower height
        // limit, but a walker at or above the top of the box passes.
        for (const Box& b : buildings_)
            if (p.x > b.min.x + kIntoWall && p.x < b.max.x - kIntoWall && p.z > b.min.z + kIntoWall &&
                p.z < b.max.z - kIntoWall && p.y < b.max.y)
                return who() + " is inside " + b.name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.z) +
                       ")";
        for (const PedestrianOptimization* people : people_)
            if (!people->isDestroyed() && people->InCustody(walker->gameObject()))
                return who() + " is in custody and on the street at once";
    }
    // Nobody in custody may be counted by a spawner: its next return to the pool would let the walker go.
    for (const PedestrianOptimization* people : people_) {
        // With nobody in custody there is nothing to match, so the spawners' lists are not walked.
        if (people->isDestroyed() || people->custodyCount() == 0) continue;
        for (const PedestrianSpawner* spawner : people->spawners) {
            if (!spawner) continue;
            for (const SceneObject* person : spawner->spawnedPedestrians)
                if (people->InCustody(person))
                    return "walker " + person->name + " (id " + std::to_string(person->id()) +
                           ") is in custody and still listed by " + spawner->gameObject()->name;
        }
    }
    return {};
}

// The declared type of a key picks the getter. Keys that SaveKeys does not know and keys of type
// String are passed over; zero is allowed.
std::string SoakCheck::CheckPreferences() {
    const PreferenceStore& prefs = world_.prefs();
    for (std::string_view key : kNeverNegative) {
        const auto known = SaveKeys::Find(key);
        if (!known) continue;
        if (known->type == PrefType::Int) {
            if (const int v = prefs.GetInt(key); v < 0)
                return "preference " + std::string(key) + " is negative: " + std::to_string(v);
        } else if (known->type == PrefType::Float) {
            if (const float v = prefs.GetFloat(key); v < 0.0f)
                return "preference " + std::string(key) + " is negative: " + std::to_string(v);
        }
    }
    return {};
}

// Two separate rules: the officer's health is checked in any mission, living enemies only outside
// the combat missions. The health bounds are inclusive, so exactly 0 and exactly the maximum pass.
std::string SoakCheck::CheckCombat() {
    for (const GameManager* gm : gameManagers_) {
        if (gm->isDestroyed() || !gm->playerObj) continue;
        const auto* health = gm->playerObj->GetComponent<HealthController>();
        if (health && (health->currentHealth < 0.0f || health->currentHealth > health->maxHealth))
            return "officer health " + std::to_string(health->currentHealth) + " is outside 0.." +
                   std::to_string(health->maxHealth);
    }
    if (!enemies_ || enemies_->isDestroyed()) return {};
    const MissionManager* missions = MissionManager::instance;
    // Without a mission manager the number is -1, which lies outside 14..19, so living enemies are
    // then reported too.
    const int current = missions ? missions->currentMission : -1;
    // The hostage and mass-shooting missions.
    if (current >= 14 && current <= 19) return {};
    // Cleared first, so no pointer from an earlier frame is examined again.
    spawned_.clear();
    enemies_->CollectSpawned(spawned_);
    for (const SceneObject* o : spawned_) {
        const auto* health = o->GetComponent<EnemyHealth>();
        // Dead enemies may remain in the scene, and spawned objects without EnemyHealth are
        // ignored.
        if (health && !health->dead)
            return "enemy " + o->name + " is alive while no combat mission runs (mission " + std::to_string(current) +
                   ")";
    }
    return {};
}

// Counts consecutive checks with the scale off 1 and no accepted reason for it. A pausing panel, a
// playing video or a scale of exactly 1 sets the count back to zero.
std::string SoakCheck::CheckTimeScale() {
    // A rewarded video holds the game while it plays; once it ends the grace below starts.
    const auto* ads = dynamic_cast<const AdsManager*>(RewardedVideos::instance);
    const bool paused = (ui_ && !ui_->isDestroyed() && PausingPanelShown(*ui_)) || (ads && ads->playing());
    if (paused || world_.time.timeScale == 1.0f) {
        framesUnpausedOffScale_ = 0;
        return {};
    }
    // With a grace of 5, the first five such frames pass and the sixth is reported. The counter is
    // not reset by the report, so the frame count in the message keeps growing while the state
    // lasts.
    if (++framesUnpausedOffScale_ > kTimeScaleGraceFrames)
        return "time scale " + std::to_string(world_.time.timeScale) + " with every panel closed for " +
               std::to_string(framesUnpausedOffScale_) + " frames";
    return {};
}

// Conditions held in memory are checked on each call; the save file is read only when readSave is
// set.
std::string SoakCheck::CheckVehicles(bool readSave) {
    // Both bounds are allowed values: 100 passes and 101 does not.
    auto outside = [](int c) { return c < CarStats::kMinCondition || c > 100; };
    for (const CarStats* stats : carStats_) {
        if (stats->isDestroyed()) continue;
        for (const auto& [name, value] :
             {std::pair{"engine", stats->carEngineHp}, std::pair{"suspension", stats->carSuspensionHp},
              std::pair{"body", stats->carBodyHp}})
            if (outside(value))
                return "vehicle " + stats->gameObject()->name + ": " + name + " condition " + std::to_string(value) +
                       " is outside 5..100";
    }
    if (!readSave) return {};
    SaveFile& save = world_.saveFile();
    // A save without vehicle records is valid. When the key exists, the records are loaded into a
    // local list that is thrown away, since only the success of the load matters.
    if (save.HasKey(SaveKeys::CarUpgrades)) {
        std::vector<CarsUpgrades> cars;
        if (!save.Load(SaveKeys::CarUpgrades, cars))
            return "save file: the vehicle records \"carUpgrades\" cannot be read";
    }
    return {};
}
