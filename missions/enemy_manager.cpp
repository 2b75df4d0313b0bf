/*
 * Spawns the enemies of one city region at a time and keeps track of who is alive there. A mission
 * picks the region with a GetCurrent call, SpawnEnemies has each EnemySpawnArea under it create
 * its people as children, and ClearRegion destroys them and saves the next region's index. Deaths
 * come back through AI_Helper and the GameEvents hub, where the manager subscribes to lower its
 * counts. Spawning needs currentSpawnType set first, since it decides both the region list and the
 * kinds of enemy.
 */
#include "missions/enemy_manager.h"

#include "core/game_events.h"
#include "core/save_keys.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"

// ---------------------------------------------------------------- EnemyManager

void EnemyManager::Awake() { ReceiveMessage("RootAlertNearby", &EnemyManager::RootAlertNearby); }

void EnemyManager::OnEnable() {
    if (!GameEvents::instance) return;
    GameEvents::instance->onCriminalKilled.Add(this, &EnemyManager::RemoveCriminal);
    GameEvents::instance->onHostageKilled.Add(this, &EnemyManager::RemoveHostage);
}

void EnemyManager::OnDisable() {
    if (!GameEvents::instance) return;
    GameEvents::instance->onCriminalKilled.Remove(this, &EnemyManager::RemoveCriminal);
    GameEvents::instance->onHostageKilled.Remove(this, &EnemyManager::RemoveHostage);
}

void EnemyManager::Start() {
    // The hub may have woken after this manager.
    OnDisable();
    // Removing first keeps the handlers from being registered twice when OnEnable already found
    // the hub; a double entry would subtract two for one death.
    OnEnable();
    currentSpawnerID = PlayerPrefs::GetInt(SaveKeys::HostageRegion);
    if (spawnAtStart) SpawnEnemies();
}

Transform* EnemyManager::GetCurrentHostageRegion() {
    currentSpawnerID = PlayerPrefs::GetInt(SaveKeys::HostageRegion);
    // A negative saved index turns into a huge unsigned one, so the single bounds check covers
    // both ends and yields null.
    const auto i = static_cast<size_t>(currentSpawnerID);
    currentSpawner = i < hostageSpawnRegions.size() ? hostageSpawnRegions[i] : nullptr;
    return currentSpawner;
}

Transform* EnemyManager::GetCurrentShootingRegion() {
    currentSpawnerID = PlayerPrefs::GetInt(SaveKeys::ShootingRegion);
    const auto i = static_cast<size_t>(currentSpawnerID);
    currentSpawner = i < shootingSpawnRegions.size() ? shootingSpawnRegions[i] : nullptr;
    return currentSpawner;
}

// Uses currentSpawnerID as the last GetCurrent call left it, so that call comes first. With the
// type None the spawner already chosen is kept.
void EnemyManager::SpawnEnemies() {
    const auto i = static_cast<size_t>(currentSpawnerID);
    if (currentSpawnType == SpawnType::MassShooting)
        currentSpawner = i < shootingSpawnRegions.size() ? shootingSpawnRegions[i] : nullptr;
    else if (currentSpawnType == SpawnType::Hostage)
        currentSpawner = i < hostageSpawnRegions.size() ? hostageSpawnRegions[i] : nullptr;
    // The list is emptied before the null check, so a missing region leaves no areas of the
    // previous one to alert or clear.
    spawnAreas.clear();
    if (!currentSpawner) return;
    currentSpawner->gameObject()->GetComponentsInChildren(spawnAreas);
    for (EnemySpawnArea* area : spawnAreas) area->SpawnEnemies();
}

// Everyone still parented to an area goes, including the bodies of the dead, which stay after
// EnemyHealth::Die. Areas must be walked before the list is emptied, and moving on to the next
// region comes last.
void EnemyManager::ClearRegion() {
    for (EnemySpawnArea* area : spawnAreas)
        for (Transform* child : area->transform().children()) world().Destroy(child->gameObject());
    spawnAreas.clear();
    if (currentSpawnType == SpawnType::MassShooting) ShootingRegionDone();
    else if (currentSpawnType == SpawnType::Hostage)
        HostageRegionDone();
}

void EnemyManager::HostageRegionDone() {
    // The index wraps around, so the regions repeat: with three of them, 2 becomes 3 and then 0.
    // It is saved at once and the next GetCurrentHostageRegion reads it back.
    currentSpawnerID += 1;
    if (currentSpawnerID >= static_cast<int>(hostageSpawnRegions.size())) currentSpawnerID = 0;
    PlayerPrefs::SetInt(SaveKeys::HostageRegion, currentSpawnerID);
}

void EnemyManager::ShootingRegionDone() {
    // Same wrap as for hostages, but under its own key, so the two mission kinds advance
    // independently.
    currentSpawnerID += 1;
    if (currentSpawnerID >= static_cast<int>(shootingSpawnRegions.size())) currentSpawnerID = 0;
    PlayerPrefs::SetInt(SaveKeys::ShootingRegion, currentSpawnerID);
}

void EnemyManager::RootAlertNearby(const Vector3& point) {
    for (EnemySpawnArea* area : spawnAreas)
        for (Transform* child : area->transform().children()) child->gameObject()->SendMessage("AlertNearby", point);
}

// Adds to the caller's list without emptying it. Objects marked destroyed may still hang under
// their area and are left out, while dead enemies not yet cleared are included.
void EnemyManager::CollectSpawned(std::vector<SceneObject*>& out) const {
    for (EnemySpawnArea* area : spawnAreas)
        for (Transform* child : area->transform().children())
            if (!child->gameObject()->isDestroyed()) out.push_back(child->gameObject());
}

// ---------------------------------------------------------------- EnemySpawnArea

void EnemySpawnArea::Awake() {
    if (!enemyMNG) enemyMNG = GetComponentInParent<EnemyManager>();
}

void EnemySpawnArea::SpawnEnemies() {
    if (!repeatSpawn) {
        SpawnOneTime();
        return;
    }
    Wave();
}

void EnemySpawnArea::Wave() {
    SpawnOneTime();
    // The first wave runs at once and is counted too: repeatCounts of 3 spawns at 0, 1 and 2 times
    // intervalTime. A count of 0 still gives one wave.
    repeatCounts -= 1;
    if (repeatCounts > 0) Invoke("Wave", &EnemySpawnArea::Wave, intervalTime);
}

void EnemySpawnArea::Place(const std::string& path, bool criminal, bool hostage) {
    if (path.empty()) return;
    // Each axis gets its own offset, so the spread is a square at the area's height: a radius of 5
    // covers 10 m by 10 m.
    const Vector3 at = transform().position() + Vector3{world().random.Range(-areaRadius, areaRadius), 0.0f,
                                                        world().random.Range(-areaRadius, areaRadius)};
    // The area becomes the parent, which clearing, alerts and CollectSpawned all depend on. A
    // failed creation returns before the counts rise, so they don't wait for a death that can't
    // come.
    if (!world().Instantiate(path, at, transform().rotation(), &transform())) return;
    if (criminal && enemyMNG) enemyMNG->AddCriminal();
    if (hostage && enemyMNG) enemyMNG->AddHostage();
}

void EnemySpawnArea::SpawnOneTime() {
    if (!enemyMNG) return;
    const EnemyManager& m = *enemyMNG;
    auto many = [this](int count, const std::string& path, bool criminal, bool hostage) {
        for (int i = 0; i < count; ++i) Place(path, criminal, hostage);
    };
    // The mission kind decides which of the area's numbers matter: snipers, miniguns and hostage
    // packs are ignored in a mass shooting, and pedestrians in a hostage case.
    switch (m.currentSpawnType) {
        case EnemyManager::SpawnType::Hostage:
            many(pistolEnemies, m.enemyPistol, true, false);
            many(rifleEnemies, m.enemyRifle, true, false);
            many(sniperEnemies, m.enemySniper, true, false);
            many(shotgunEnemies, m.enemyShotgun, true, false);
            many(minigunEnemies, m.enemyMinigun, true, false);
            many(hostagePacks, m.hostagePack, false, true);
            break;
        case EnemyManager::SpawnType::MassShooting:
            // Each pedestrian draws a template of his own and is added to neither count. An empty
            // template list skips the loop, as there would be nothing to index.
            for (int i = 0; i < pedestrians && !m.pedestrians.empty(); ++i)
                Place(m.pedestrians[static_cast<size_t>(world().random.Range(0, static_cast<int>(m.pedestrians.size())))],
                      false, false);
            many(rifleEnemies, m.enemyRifle_Citizen, true, false);
            many(pistolEnemies, m.enemyPistol_Citizen, true, false);
            many(shotgunEnemies, m.enemyShotgun_Citizen, true, false);
            break;
        case EnemyManager::SpawnType::None: break;
    }
}

// ---------------------------------------------------------------- AI_Helper

void AI_Helper::OnEnable() {
    if (!GameEvents::instance) return;
    if (aiType == Type::Hostage) GameEvents::instance->onHostageArrow.Add(this, &AI_Helper::SetArrow);
    else
        GameEvents::instance->onCriminalArrow.Add(this, &AI_Helper::SetArrow);
}

void AI_Helper::OnDisable() {
    if (!GameEvents::instance) return;
    // Leaves both lists whatever aiType says, so no handler stays behind if the type changed after
    // OnEnable.
    GameEvents::instance->onHostageArrow.Remove(this, &AI_Helper::SetArrow);
    GameEvents::instance->onCriminalArrow.Remove(this, &AI_Helper::SetArrow);
}

void AI_Helper::OnDead() {
    if (GameEvents::instance) {
        if (aiType == Type::Hostage) GameEvents::instance->HostageKilled();
        else
            GameEvents::instance->CriminalKilled();
    }
    // Hidden after the event, so the arrow ends up off even if a listener turns arrows on in
    // response.
    if (arrow) arrow->SetActive(false);
}

void AI_Helper::SetArrow() {
    if (arrow) arrow->SetActive(true);
}
