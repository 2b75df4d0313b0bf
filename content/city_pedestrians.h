#pragma once
// The city's pedestrians: waypoints on every sidewalk ring and crosswalk with their chain links and
// branches, a spawner per block whose children are the block's ring waypoints, and the pooled walkers
// with the optimiser that keeps them around the officer.
#include <vector>

#include "content/city_layout.h"

class GameManager;
class PedestrianSpawner;
class SceneObject;
class Transform;
class World;

struct PedestrianOptions {
    int perBlock = 2;         ///< walkers a block's spawner places (half in low quality)
    float spawnDistance = 0;  ///< m; 0 is the spawners' own 150
    float maxDist = 120.0f;   ///< m: farther walkers are not animated or drawn
    int poolSize = 30;
};

// Builds the waypoints and spawners under a "Waypoints" object; the spawners' pool is set by AddPedestrians.
std::vector<PedestrianSpawner*> BuildCityWaypoints(World& world, Transform* parent, const CityLayout& city,
                                                   const PedestrianOptions& options);
// The "Pedestrians" object: the pool of walkers (its children) and the optimiser over the spawners.
SceneObject* AddPedestrians(World& world, const std::vector<PedestrianSpawner*>& spawners, GameManager* gm,
                            const PedestrianOptions& options);
