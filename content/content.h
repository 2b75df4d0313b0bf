#pragma once
// Registers the game's scenes, templates and report sections with a world.
class World;

void RegisterContent(World& world);

// The city's traffic fleet. Benchmarks scale it; the game keeps the defaults.
struct TrafficOptions {
    int fleetSize = 40;             ///< cars in the "Car" pool
    float noSpawnRadius = 70.0f;    ///< metres around the officer without spawns
    float carSpawnRadius = 200.0f;  ///< metres; cars beyond it are recycled
};
// Applies to cities built from now on.
void SetTrafficOptions(const TrafficOptions& options);
const TrafficOptions& GetTrafficOptions();
