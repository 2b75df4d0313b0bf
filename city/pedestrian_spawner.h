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
    // Forgets the person (an arrest took it away); its place is not refilled until the next spawn.
    void Forget(const SceneObject* person);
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
    // An arrested walker stays out of the pool this long (game seconds) while it is led away.
    static constexpr float kCustodySeconds = 30.0f;
    float maxDist = 120.0f;  ///< m: farther pedestrians are neither animated nor drawn
    Transform* mainPlayer = nullptr;
    std::vector<PedestrianSpawner*> spawners;  ///< scene data
    std::vector<SceneObject*> citizens;
    SceneObject* childObj = nullptr;

    void CullingCheck();
    void SpawnCheck();
    // The arrested walker leaves the street: no spawner lists it and the pool hands it to nobody until
    // its custody is over; then it is back in the pool, free, standing as a fresh walker.
    void TakeIntoCustody(SceneObject* person);
    bool InCustody(const SceneObject* person) const;
    int custodyCount() const { return static_cast<int>(custody_.size()); }
    // The optimiser whose pool the person belongs to, or null.
    static PedestrianOptimization* Of(SceneObject* person);

protected:
    void Awake() override;
    void Start() override;

private:
    struct Custody {
        SceneObject* person = nullptr;
        double until = 0;
    };
    Transform* Officer();
    void ReleaseCustody();
    std::vector<Custody> custody_;
};
