#pragma once
// The pedestrian population: spawners that fill their area with pooled pedestrians while the officer
// is near and give them back when the officer is far, and the city-wide optimiser that decides which,
// once a second, and hides far pedestrians.
#include <vector>

#include "platform/scene/scene.h"

class GameManager;
class PoolManager;

class PedestrianSpawner : public Component {
public:
    static constexpr const char* kPoolTag = "Pedestrians";

    bool debug = false;             ///< draw the radius in an editor view; unused here
    bool spawnWithoutPool = false;  ///< unused by the logic
    float spawnDistance = 0.0f;     ///< m; 0 means 150
    PoolManager* pool = nullptr;
    SceneObject* parentObj = nullptr;  ///< scene data: the object carrying the pool
    SceneObject* mainPlayer = nullptr;
    bool hasSpawned = false;
    int pedestriansToSpawn = 0;      ///< scene data
    int lessPedestriansToSpawn = 0;  ///< half of it, for the low quality
    bool lessPedestrians = false;    ///< scene data until the first settings change
    std::vector<SceneObject*> spawnedPedestrians;
    int randomPedestrian = 0;
    GameManager* GM = nullptr;  ///< scene data, required
    SceneObject* playerCarObj = nullptr;

    void SpawnPedestrians();
    void ReturnPedestriansToPool();
    // Low quality ("QualityLevel" 0) places half as many.
    void SetSpawnState();
    // One more walker at the next spawn, replacing one that was destroyed.
    void QueueWalker() { ++queued_; }

protected:
    void Awake() override;
    void Start() override;
    // Subscribed to the settings change while enabled.
    void OnEnable() override;
    void OnDisable() override;

private:
    int queued_ = 0;
};

class PedestrianOptimization : public Component {
public:
    float maxDist = 120.0f;  ///< m: farther pedestrians are neither animated nor drawn
    Transform* mainPlayer = nullptr;
    std::vector<PedestrianSpawner*> spawners;  ///< scene data
    std::vector<SceneObject*> citizens;
    SceneObject* childObj = nullptr;

    void CullingCheck();
    void SpawnCheck();

protected:
    void Start() override;

private:
    Transform* Officer();
};
