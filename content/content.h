#pragma once
// Registers the game's scenes and templates with a world. What inspects them (report sections, console
// verbs, watchers) is registered by tools/, which hooks in here.
#include <functional>
#include <string>

class CarManagerOptimized;
class World;

void RegisterContent(World& world);

// The city's traffic fleet and parked cars. Benchmarks scale them; the game keeps the defaults.
struct TrafficOptions {
    int fleetSize = 40;                ///< cars in the "Car" pool
    float noSpawnRadius = 70.0f;       ///< metres around the officer without spawns
    float carSpawnRadius = 200.0f;     ///< metres; cars beyond it are recycled
    int parkedPoolSize = 24;           ///< cars in the "ParkedCar" pool
    float parkedSpawnRadius = 120.0f;  ///< metres; parked cars beyond it are taken back
    int cityBlocks = 6;                ///< blocks per side of the generated city, 2..16: room for larger fleets
};
// Applies to cities built from now on.
void SetTrafficOptions(const TrafficOptions& options);
const TrafficOptions& GetTrafficOptions();

// The city's walkers: the pool and how many each block's spawner places within its distance. Benchmarks
// scale them; the game keeps the defaults.
struct PedestrianCounts {
    int poolSize = 30;
    int perBlock = 2;
    float spawnDistance = 0.0f;  ///< m; 0 is the spawners' own 150
};
// Applies to cities built from now on.
void SetPedestrianCounts(const PedestrianCounts& counts);
const PedestrianCounts& GetPedestrianCounts();

// Called as the city's traffic manager is set up, before its first frame: tools/ adds its traffic watch
// this way. A later hook under the same name replaces the earlier one.
using TrafficHook = std::function<void(CarManagerOptimized& traffic)>;
void SetTrafficHook(std::string name, TrafficHook hook);
