// Twenty armed criminals fighting the officer in the default city: what they add to a city frame (one
// physics step each), and the heap allocations of their steady frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "alloc_counter.h"
#include "content/content.h"
#include "content/enemy_content.h"
#include "core/game_manager.h"
#include "missions/enemy_combat.h"
#include "platform/base/log.h"
#include "platform/kits/character_kit.h"
#include "platform/scene/world.h"
#include "tools/tools.h"

namespace {
using Clock = std::chrono::steady_clock;
// At the 0.02 step set below, 1200 frames let the city run for 24 game seconds before anything is
// timed.
constexpr int kSettleFrames = 1200;
constexpr int kEnemies = 20;

// Takes the vector by value because nth_element reorders it, so the caller's samples keep their
// frame order. With an even count it returns the upper of the two middle values: 1500 samples give
// index 750, the 751st smallest.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Callers reserve room in out first; otherwise its growth would show up in the allocation count
// taken around this call.
[[gnu::noinline]] void TimeFrames(World& world, int frames, std::vector<double>& out) {
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        world.Frame();
        out.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void CombatFrame(benchmark::State& state) {
    LogCapture quiet;
    WorldOptions options;
    options.frameStep = 0.02;
    World world(options);
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("GameScene");
    world.RunFrames(kSettleFrames);
    auto* gm = world.FindObjectOfType<GameManager>();
    if (!gm || !gm->playerObj) {
        state.SkipWithError("no officer");
        return;
    }
    // The officer stands his ground for the whole run.
    auto* health = gm->playerObj->GetComponent<HealthController>();
    health->maxHealth = health->currentHealth = 1e9f;
    // Registration fixes the iteration count, so the quiet pass runs as many frames as the timed
    // loop and both allocation totals can be divided by the same n.
    const int frames = static_cast<int>(state.max_iterations);
    std::vector<double> quiet_, fighting;
    quiet_.reserve(static_cast<size_t>(frames));
    fighting.reserve(static_cast<size_t>(frames));
    // The quiet baseline has to be taken before the enemies are spawned, since both passes use the
    // same world.
    const long long quietBefore = AllocationCount();
    TimeFrames(world, frames, quiet_);
    const long long quietAllocations = AllocationCount() - quietBefore;

    const Vector3 centre = gm->playerObj->transform.position();
    for (int i = 0; i < kEnemies; ++i) {
        // Spaces the enemies evenly on a circle of radius 12 around the officer. For i = 5 the
        // angle is a quarter turn, which puts that enemy at centre + (12, 0, 0).
        const float a = 6.2831853f * static_cast<float>(i) / kEnemies;
        const Vector3 at = centre + Vector3{12.0f * std::sin(a), 0.0f, 12.0f * std::cos(a)};
        // Odd indices get the rifle and even ones the pistol, ten of each, all facing the centre.
        world.Instantiate(i % 2 ? kEnemyRifleCitizenPath : kEnemyPistolCitizenPath, at,
                          Quaternion::LookRotation((centre - at).normalized()));
    }
    world.RunFrames(300);  // into their bursts, cover and reloads
    // PP_TRACE_ALLOCS=1 prints the call stack of every allocation of the fighting frames.
    const char* trace = std::getenv("PP_TRACE_ALLOCS");
    if (trace && *trace == '1') SetAllocationTrace(true);
    const long long before = AllocationCount();
    for (auto _ : state) {
        const auto start = Clock::now();
        world.Frame();
        fighting.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Read before the gun list below is filled, so that vector's growth is not charged to the
    // frames.
    const long long allocations = AllocationCount() - before;
    SetAllocationTrace(false);
    int shots = 0;
    std::vector<EnemyGunEffects*> guns;
    world.FindObjectsOfType(guns);
    // No earlier reading is subtracted, so the sum is not confined to the timed frames.
    for (const EnemyGunEffects* g : guns) shots += g->shots;
    const double n = static_cast<double>(state.iterations());
    // Medians keep a few slow frames from skewing the difference.
    const double added = Median(fighting) - Median(quiet_);
    state.counters["enemies"] = static_cast<double>(guns.size());
    state.counters["shots"] = shots;
    state.counters["city_median_us"] = Median(quiet_) * 1e6;
    state.counters["combat_median_us"] = Median(fighting) * 1e6;
    state.counters["added_us"] = added * 1e6;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    // The city's own (the police car's wear writes the save file once a minute), for comparison.
    state.counters["city_allocs_per_frame"] = static_cast<double>(quietAllocations) / n;
    if (shots == 0) state.SkipWithError("nobody fired");
}

// The initializer runs before main, so the benchmark is already registered when the library looks
// for it.
const int kRegistered = [] {
    benchmark::RegisterBenchmark("CombatFrame/enemies:20", CombatFrame)->Iterations(1500)->Unit(benchmark::kMicrosecond);
    return 0;
}();
}  // namespace

BENCHMARK_MAIN();
