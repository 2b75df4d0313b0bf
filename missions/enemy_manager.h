#pragma once
// The armed criminals' places in the city: which region is next for each mission kind, spawning its
// areas' enemies, counting the criminals and abductors still alive, and clearing it all again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class EnemySpawnArea;

class EnemyManager : public Component {
public:
    enum class SpawnType : std::int32_t { None = 0, Hostage = 1, MassShooting = 2 };

    bool spawnAtStart = false;
    int currentSpawnerID = 0;
    std::vector<Transform*> hostageSpawnRegions, shootingSpawnRegions;
    Transform* currentSpawner = nullptr;
    SpawnType currentSpawnType = SpawnType::None;
    // Template paths.
    std::string enemyPistol, enemyRifle, enemyShotgun, enemySniper, enemyMinigun, hostagePack;
    std::string enemyPistol_Citizen, enemyRifle_Citizen, enemyShotgun_Citizen;
    std::vector<std::string> pedestrians;
    int spawnedCriminals = 0;
    int spawnedHostages = 0;
    std::vector<EnemySpawnArea*> spawnAreas;

    Transform* GetCurrentHostageRegion();
    Transform* GetCurrentShootingRegion();
    void SpawnEnemies();
    void ClearRegion();
    void HostageRegionDone();
    void ShootingRegionDone();
    void AddCriminal() { ++spawnedCriminals; }
    void RemoveCriminal() { --spawnedCriminals; }
    void AddHostage() { ++spawnedHostages; }
    void RemoveHostage() { --spawnedHostages; }

    // A shot was fired here ("RootAlertNearby"): every spawned enemy hears of it.
    void RootAlertNearby(const Vector3& point);
    // Every enemy the areas in use have spawned (their direct children), for the report and the checks.
    void CollectSpawned(std::vector<SceneObject*>& out) const;

private:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
};

class EnemySpawnArea : public Component {
public:
    float areaRadius = 5.0f;  ///< m, half the side of the square enemies appear in
    int pistolEnemies = 0, rifleEnemies = 0, shotgunEnemies = 0, sniperEnemies = 0, minigunEnemies = 0;
    int hostagePacks = 0;
    int pedestrians = 0;
    bool repeatSpawn = false;
    float intervalTime = 0.0f;  ///< s between waves
    int repeatCounts = 0;       ///< waves still to spawn
    EnemyManager* enemyMNG = nullptr;

    void SpawnEnemies();
    void SpawnOneTime();

private:
    void Awake() override;
    void Wave();
    void Place(const std::string& path, bool criminal, bool hostage);
};

// On every spawned enemy: its death becomes a game event, and the mission may show an arrow over it.
class AI_Helper : public Component {
public:
    enum class Type : std::int32_t { Criminal = 0, Hostage = 1 };
    SceneObject* arrow = nullptr;
    Type aiType = Type::Criminal;
    void OnDead();
    void SetArrow();

private:
    void OnEnable() override;
    void OnDisable() override;
};
