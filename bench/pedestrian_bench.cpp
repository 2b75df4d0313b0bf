// What the city's walkers cost: the generated city with 200 traffic cars, its lights and 0, 200 or 400
// walkers around the officer. Each frame is timed whole, and inside it the physics step, the crowd's step
// and the navigation step are timed apart, so the logic's share over physics and navigation is read from
// the very same frames (the two are measured interleaved, frame by frame). After the logic frames the
// logic is switched off and the bare bodies and walkers are timed too, as a second baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "switch_off.h"
#include "city/character_navigation_controller.h"
#include "city/pedestrian_spawner.h"
#include "city/traffic_light_controller.h"
#include "city/waypoint.h"
#include "content/content.h"
#include "platform/base/log.h"
#include "platform/kits/crowd_kit.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "tools/tools.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/citizen_script.h"
#include "traffic/parked_car.h"
#include "traffic/traffic_car.h"

namespace {
constexpr int kSettleFrames = 1200;
constexpr int kNavigationFrames = 100000;  // a bound only: the build takes about a second
constexpr int kFleet = 200;
constexpr float kSpawnDistance = 150.0f;

using Clock = std::chrono::steady_clock;

TrafficOptions Traffic() {
    // As the city bench scales its fleet: five times the default over √5 the radius.
    const float grow = std::sqrt(static_cast<float>(kFleet) / 40.0f);
    TrafficOptions options;
    options.fleetSize = kFleet;
    options.carSpawnRadius = 200.0f * grow;
    options.parkedPoolSize = 24 * kFleet / 40;
    options.parkedSpawnRadius = 120.0f * grow;
    return options;
}

// Forwards one engine system's steps and adds up their time, so physics and navigation are timed inside
// the frames the logic drives.
struct TimedSystem : EngineSystem {
    EngineSystem* inner = nullptr;
    double* seconds = nullptr;
    double own = 0;  // this system's share, over the whole run
    void Add(Clock::time_point start) {
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        *seconds += took;
        own += took;
    }
    void PhysicsStep(float dt) override {
        const auto start = Clock::now();
        inner->PhysicsStep(dt);
        Add(start);
    }
    void FrameStep(float dt) override {
        const auto start = Clock::now();
        inner->FrameStep(dt);
        Add(start);
    }
    void OnSceneUnload() override { inner->OnSceneUnload(); }
};

// The crowd moves the walkers before the bodies step, the navigation agents after them, as in the game.
struct SimulationClock {
    TimedSystem crowd, physics, navigation;
    double seconds = 0;
    void Install(World& world) {
        EngineSystem* systems[] = {world.FindSystem<CrowdSystem>(), world.FindSystem<PhysicsSystem>(),
                                   world.FindSystem<NavigationSystem>()};
        TimedSystem* wraps[] = {&crowd, &physics, &navigation};
        for (int i = 0; i < 3; ++i) {
            if (!systems[i]) continue;
            wraps[i]->inner = systems[i];
            wraps[i]->seconds = &seconds;
            world.RemoveSystem(systems[i]);
            world.AddSystem(wraps[i]);
        }
    }
};

struct FrameTimes {
    std::vector<double> seconds;
    double Total() const {
        double sum = 0;
        for (double s : seconds) sum += s;
        return sum;
    }
    double Percentile(double p) const {
        if (seconds.empty()) return 0;
        std::vector<double> sorted = seconds;
        const auto k = static_cast<std::ptrdiff_t>(p * static_cast<double>(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
        return sorted[static_cast<std::size_t>(k)];
    }
};

// Everything that decides stops; bodies keep their last controls and walkers their last targets.
void SwitchLogicOff(World& world) {
    SwitchOff<CarManagerOptimized>(world);
    SwitchOff<TrafficWatch>(world);
    SwitchOff<ParkedCarOptimize>(world);
    SwitchOff<SemaphoreSystem>(world);
    SwitchOff<TSemaphoreSystem>(world);
    SwitchOff<TrafficCar>(world);
    SwitchOff<PedestrianOptimization>(world);
    SwitchOff<CharacterNavigationController>(world);
    SwitchOff<WaypointNavigator>(world);
    SwitchOff<CitizenScript>(world);
}

// Every spawner within reach of the officer places its share, so the pool is used whole and no spawner
// takes walkers from another.
void FillSpawners(World& world, int walkers) {
    std::vector<PedestrianSpawner*> spawners;
    world.FindObjectsOfType(spawners, true);
    SceneObject* officer = world.FindWithTag("Player");
    const Vector3 at = officer ? officer->transform.position() : Vector3{};
    int near = 0;
    for (PedestrianSpawner* s : spawners)
        if (Vector3::Distance(at, s->transform().position()) < kSpawnDistance) ++near;
    const int each = near > 0 ? walkers / near : 0;
    int extra = near > 0 ? walkers % near : 0;
    for (PedestrianSpawner* s : spawners) {
        const bool inReach = Vector3::Distance(at, s->transform().position()) < kSpawnDistance;
        s->pedestriansToSpawn = each + (inReach && extra > 0 ? 1 : 0);
        if (inReach && extra > 0) --extra;
    }
}

int ActiveWalkers(World& world) {
    std::vector<CharacterNavigationController*> people;
    world.FindObjectsOfType(people);
    return static_cast<int>(people.size());
}

int WalkingWalkers(World& world) {
    const CrowdSystem* crowd = world.FindSystem<CrowdSystem>();
    if (!crowd) return 0;
    int n = 0;
    for (const CrowdWalker* w : crowd->walkers())
        if (w->walking() && w->curMoveSpeed() > 0.05f) ++n;
    return n;
}

int ActiveTrafficCars(World& world) {
    std::vector<TrafficCar*> cars;
    world.FindObjectsOfType(cars);
    return static_cast<int>(cars.size());
}

// PP_TRACE_ALLOCS=1 prints the call stack of every allocation these frames make.
[[gnu::noinline]] void TimedPedestrianFrames(World& world, benchmark::State& state, FrameTimes& frames,
                                             FrameTimes& simulation, SimulationClock& clock) {
    const char* trace = std::getenv("PP_TRACE_ALLOCS");
    const bool tracing = trace && *trace == '1';
    if (tracing) SetAllocationTrace(true);
    for (auto _ : state) {
        clock.seconds = 0;
        const auto start = Clock::now();
        world.Frame();
        frames.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        simulation.seconds.push_back(clock.seconds);
    }
    if (tracing) SetAllocationTrace(false);
}

void CityWithWalkers(benchmark::State& state, int walkers) {
    SimulationClock clock;  // outlives the world that lists it
    LogCapture quiet;
    SetTrafficOptions(Traffic());
    PedestrianCounts counts;
    counts.poolSize = std::max(walkers, 1);
    counts.perBlock = 0;
    counts.spawnDistance = kSpawnDistance;
    SetPedestrianCounts(counts);
    WorldOptions worldOptions;
    worldOptions.frameStep = 0.02;
    World world(worldOptions);
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("GameScene");
    FillSpawners(world, walkers);
    world.RunFrames(kSettleFrames);
    if (auto* navigation = world.FindSystem<NavigationSystem>()) {
        if (navigation->building()) std::this_thread::sleep_for(std::chrono::seconds(2));
        for (int i = 0; i < kNavigationFrames && navigation->building(); ++i) world.Frame();
    }
    // Walkers that were placed before the mesh came find it in their next steps.
    world.RunFrames(300);
    const int activeWalkers = ActiveWalkers(world);
    const int cars = ActiveTrafficCars(world);

    FrameTimes frames, simulation, baseline;
    frames.seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    simulation.seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    baseline.seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    clock.Install(world);
    const long long allocationsBefore = AllocationCount();
    const long long bulletBefore = BulletAllocationCount();
    TimedPedestrianFrames(world, state, frames, simulation, clock);
    const long long allocations = AllocationCount() - allocationsBefore;
    const long long bulletAllocations = BulletAllocationCount() - bulletBefore;
    const int walking = WalkingWalkers(world);
    const double crowdSeconds = clock.crowd.own, physicsSeconds = clock.physics.own,
                 navigationSeconds = clock.navigation.own;

    SwitchLogicOff(world);
    world.RunFrames(10);
    const long long n = static_cast<long long>(state.iterations());
    for (long long i = 0; i < n; ++i) {
        const auto start = Clock::now();
        world.Frame();
        baseline.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }

    const double count = static_cast<double>(n);
    const double frameMedian = frames.Percentile(0.5), simulationMedian = simulation.Percentile(0.5);
    state.counters["walkers"] = activeWalkers;
    state.counters["walking_at_end"] = walking;
    state.counters["active_cars"] = cars;
    state.counters["frame_median_us"] = frameMedian * 1e6;
    state.counters["frame_p99_us"] = frames.Percentile(0.99) * 1e6;
    state.counters["physics_nav_median_us"] = simulationMedian * 1e6;
    state.counters["ratio_vs_physics_nav"] = simulationMedian > 0 ? frameMedian / simulationMedian : 0.0;
    state.counters["ratio_of_sums"] = simulation.Total() > 0 ? frames.Total() / simulation.Total() : 0.0;
    state.counters["crowd_us"] = crowdSeconds / count * 1e6;
    state.counters["physics_us"] = physicsSeconds / count * 1e6;
    state.counters["navigation_us"] = navigationSeconds / count * 1e6;
    state.counters["switched_off_median_us"] = baseline.Percentile(0.5) * 1e6;
    state.counters["ratio_vs_switched_off"] = baseline.Percentile(0.5) > 0 ? frameMedian / baseline.Percentile(0.5)
                                                                           : 0.0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / count;
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(bulletAllocations) / count;
    SetTrafficOptions({});
    SetPedestrianCounts({});
    if (walkers > 0 && activeWalkers < walkers * 9 / 10) state.SkipWithError("the pool is not in use");
}

const int kRegistered = [] {
    for (int walkers : {0, 200, 400})
        benchmark::RegisterBenchmark(("CityWithWalkers/walkers:" + std::to_string(walkers)).c_str(), CityWithWalkers,
                                     walkers)
            ->Iterations(1500)
            ->Unit(benchmark::kMicrosecond);
    return 0;
}();
}  // namespace

BENCHMARK_MAIN();
