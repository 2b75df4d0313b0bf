// What one physics step of the city costs with its traffic fleet: the default fleet, 200 and 1000 cars
// (pool and spawn radius scaled), and the same bodies with the traffic logic switched off as the
// baseline. Compare the pairs from one run, not absolute numbers.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "content/content.h"
#include "platform/log.h"
#include "platform/world.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/traffic_car.h"

namespace {
// The start-up fill yields once per lane; this covers it with room to settle.
constexpr int kSettleFrames = 1200;

void CityStep(benchmark::State& state) {
    const int fleet = static_cast<int>(state.range(0));
    const bool logic = state.range(1) != 0;
    LogCapture quiet;
    TrafficOptions options;
    options.fleetSize = fleet;
    options.carSpawnRadius = fleet <= 40 ? 200.0f : fleet <= 200 ? 400.0f : 1000.0f;
    SetTrafficOptions(options);
    WorldOptions worldOptions;
    worldOptions.frameStep = 0.02;  // one physics step per frame
    World world(worldOptions);
    RegisterContent(world);
    world.LoadScene("GameScene");
    world.RunFrames(kSettleFrames);
    if (!logic) {
        // The same bodies stand where they are; nothing decides, probes or drives.
        std::vector<CarManagerOptimized*> managers;
        world.FindObjectsOfType(managers);
        for (auto* m : managers) m->SetEnabled(false);
        std::vector<TrafficCar*> cars;
        world.FindObjectsOfType(cars);
        for (auto* c : cars) c->SetEnabled(false);
        world.RunFrames(10);
    }
    const long long before = AllocationCount();
    for (auto _ : state) world.Frame();
    state.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["cars"] = fleet;
    SetTrafficOptions({});
}
}  // namespace

BENCHMARK(CityStep)->ArgNames({"fleet", "logic"})->Args({40, 1})->Args({40, 0})->Args({200, 1})->Args({200, 0})
    ->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
