// What a frame of the generated city costs: the default fleet, 4× and 16× (traffic cars and parked cars
// scaled together, pools and radii with them), each beside a second city built alike with the game logic
// switched off and its cars braked, the two stepped in turn, so the logic's share reads as one ratio. Also
// the time from nothing to the first city frame and to the full fleet. Compare numbers from one run, not
// from another day.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "switch_off.h"
#include "city/pedestrian_spawner.h"
#include "city/traffic_light_controller.h"
#include "content/content.h"
#include "platform/base/log.h"
#include "platform/kits/crowd_kit.h"
#include "platform/kits/vehicle_drive.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "tools/tools.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/car_stats.h"
#include "traffic/parked_car.h"
#include "traffic/traffic_car.h"

namespace {
// The start-up fill yields once per lane and once per parking place; this covers it with room to settle.
constexpr int kSettleFrames = 1200;
constexpr int kBrakeFrames = 150;    // 3 s for the baseline's braked cars to stand
constexpr int kFleetFrames = 20000;  // a bound only: the default fleet is out within seconds
constexpr int kDefaultFleet = 40;
constexpr int kDefaultParked = 24;

using Clock = std::chrono::steady_clock;

// A fleet k times the default spreads over k times the area: the radii grow with √k.
TrafficOptions ScaledTraffic(int fleet) {
    const float scale = static_cast<float>(fleet) / kDefaultFleet;
    const float grow = std::sqrt(scale);
    TrafficOptions options;
    options.fleetSize = fleet;
    options.carSpawnRadius = 200.0f * grow;
    options.parkedPoolSize = static_cast<int>(std::lround(kDefaultParked * scale));
    options.parkedSpawnRadius = 120.0f * grow;
    // The default 6 × 6 blocks hold about 390 cars; a larger fleet gets a larger city, about 9 cars a block.
    options.cityBlocks = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<float>(fleet) / 9.0f))), 6, 16);
    return options;
}

// Everything that decides, probes or drives stops; the bodies, wheels and colliders stay as they are.
void SwitchLogicOff(World& world) {
    SwitchOff<CarManagerOptimized>(world);
    SwitchOff<TrafficWatch>(world);
    SwitchOff<ParkedCarOptimize>(world);
    SwitchOff<SemaphoreSystem>(world);
    SwitchOff<TSemaphoreSystem>(world);
    SwitchOff<TrafficCar>(world);
    SwitchOff<CarStats>(world);  // the officer's car wears and saves once a minute
    SwitchOff<PedestrianSpawner>(world);
    SwitchOff<PedestrianOptimization>(world);
    SwitchOff<CrowdWalker>(world);
}

int ActiveTrafficCars(World& world) {
    std::vector<TrafficCar*> cars;
    world.FindObjectsOfType(cars);
    return static_cast<int>(cars.size());
}

double PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double RssMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Kept out of line so `valgrind --tool=callgrind --toggle-collect='*TimedCityFrames*'` sees only steady frames.
// Each frame is timed on its own: the medians resist the other work of a shared machine, and the slowest
// frames show as a percentile.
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

// Two systems on either side of the physics system time its steps inside the city's own frames: the
// simulation there is exactly the one the logic drives, so frame time over physics time is the logic's
// overhead without a second, differently moving set of bodies.
struct PhysicsStepClock {
    struct Mark : EngineSystem {
        PhysicsStepClock* clock = nullptr;
        bool end = false;
        void PhysicsStep(float) override {
            const auto now = Clock::now();
            if (end) clock->seconds += std::chrono::duration<double>(now - clock->started).count();
            else
                clock->started = now;
        }
    };
    Mark before, after;
    Clock::time_point started;
    double seconds = 0;

    void Install(World& world) {
        PhysicsSystem* physics = world.FindSystem<PhysicsSystem>();
        if (!physics) return;
        before.clock = after.clock = this;
        after.end = true;
        world.RemoveSystem(physics);
        world.AddSystem(&before);
        world.AddSystem(physics);
        world.AddSystem(&after);
    }
};

// Heap allocations of the frames timed, Bullet's allocator among them (its fresh blocks come from operator new).
struct FrameCounts {
    long long allocations = 0;
    long long bullet = 0;
    long long framesAllocating = 0;
};

template <class Step>
[[gnu::always_inline]] inline void TimeFrame(World& world, FrameTimes& times, FrameCounts& counts, Step&& step) {
    const long long allocationsBefore = AllocationCount();
    const long long bulletBefore = BulletAllocationCount();
    const auto start = Clock::now();
    step(world);
    times.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    const long long made = AllocationCount() - allocationsBefore;
    counts.allocations += made;
    if (made > 0) ++counts.framesAllocating;
    counts.bullet += BulletAllocationCount() - bulletBefore;
}

// PP_TRACE_ALLOCS=1 prints the call stack of every allocation these frames make. Two functions of the same
// body, kept apart (noipa: no folding into one, no shared clone), so that callgrind's --toggle-collect sees
// the logic city's frames only.
[[gnu::noipa]] void TimedCityFrames(World& world, FrameTimes& times, FrameCounts& counts) {
    TimeFrame(world, times, counts, [](World& w) { w.Frame(); });
}

[[gnu::noipa]] void BaselineFrames(World& world, FrameTimes& times, FrameCounts& counts) {
    TimeFrame(world, times, counts, [](World& w) { w.Frame(); });
}

// A city as the game starts it, with the fleet's options, its navigation mesh in place before the first
// frame (waited for, not stepped for: every machine measures the same city), settled.
struct City {
    PhysicsStepClock physicsClock;  // outlives the world that lists it
    std::unique_ptr<World> world;

    explicit City(int fleet) {
        SetTrafficOptions(ScaledTraffic(fleet));
        WorldOptions worldOptions;
        worldOptions.frameStep = 0.02;
        world = std::make_unique<World>(worldOptions);
        RegisterContent(*world);
        RegisterTools();
        world->LoadScene("GameScene");
        if (auto* navigation = world->FindSystem<NavigationSystem>()) navigation->FinishBuild();
        world->RunFrames(kSettleFrames);
        // A large fleet's start-up fill takes longer; its end (the reported cars marked) is no steady frame.
        auto* traffic = world->FindObjectOfType<CarManagerOptimized>();
        for (int i = 0; i < kFleetFrames && traffic && !traffic->startupDone(); ++i) world->Frame();
        world->RunFrames(kSettleFrames / 4);
        physicsClock.Install(*world);
        SetTrafficOptions({});
    }
};

// The baseline's cars stop where they are: no motor, full brakes, so they neither drive nor roll into
// each other while their logic is off.
void BrakeEveryCar(World& world) {
    std::vector<VehicleDrive*> drives;
    world.FindObjectsOfType(drives, true);
    for (VehicleDrive* d : drives) d->Hold(1.0);
}

// One physics step per frame. Two cities built alike: one with its logic, one with the logic switched off
// and its cars braked. Their frames alternate (and which goes first alternates), so both see the same
// machine. ratio_vs_physics compares their median frames; ratio_vs_own_physics_step compares the logic
// frames with the physics steps inside them.
void CityFrame(benchmark::State& state, int fleet) {
    LogCapture quiet;
    City logicCity(fleet);
    City baseCity(fleet);
    World& world = *logicCity.world;
    World& base = *baseCity.world;
    const int active = ActiveTrafficCars(world);
    SwitchLogicOff(base);
    BrakeEveryCar(base);
    base.RunFrames(kBrakeFrames);

    const char* trace = std::getenv("PP_TRACE_ALLOCS");
    const bool tracing = trace && *trace == '1';
    const auto stepsBefore = world.time.physicsStepCount;
    FrameTimes logic, physics;
    FrameCounts logicCounts, physicsCounts;
    logic.seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    physics.seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    logicCity.physicsClock.seconds = 0;
    int fewest = active, most = active;
    double activeSum = active, samples = 1;
    long long frame = 0;
    for (auto _ : state) {
        const bool logicFirst = (frame++ & 1) == 0;
        if (!logicFirst) BaselineFrames(base, physics, physicsCounts);
        if (tracing) SetAllocationTrace(true);
        TimedCityFrames(world, logic, logicCounts);
        if (tracing) SetAllocationTrace(false);
        if (logicFirst) BaselineFrames(base, physics, physicsCounts);
        if ((frame & 63) == 0) {
            state.PauseTiming();
            const int now = ActiveTrafficCars(world);
            fewest = std::min(fewest, now);
            most = std::max(most, now);
            activeSum += now;
            ++samples;
            state.ResumeTiming();
        }
    }
    const double physicsInLogicFrames = logicCity.physicsClock.seconds;
    const double n = static_cast<double>(state.iterations());
    const double steps = static_cast<double>(world.time.physicsStepCount - stepsBefore);
    const double logicMedian = logic.Percentile(0.5), physicsMedian = physics.Percentile(0.5);
    state.counters["fleet"] = fleet;
    state.counters["city_blocks"] = ScaledTraffic(fleet).cityBlocks;
    state.counters["active_cars"] = activeSum / samples;  // sampled every 64 frames, as cars leave and join
    state.counters["active_cars_min"] = fewest;
    state.counters["active_cars_max"] = most;
    state.counters["steps_per_frame"] = steps / n;
    state.counters["allocs_per_frame"] = static_cast<double>(logicCounts.allocations) / n;
    state.counters["frames_allocating"] = static_cast<double>(logicCounts.framesAllocating);
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(logicCounts.bullet) / n;
    state.counters["physics_allocs_per_frame"] = static_cast<double>(physicsCounts.allocations) / n;
    state.counters["logic_us"] = logic.Total() / n * 1e6;
    state.counters["physics_us"] = physics.Total() / n * 1e6;
    state.counters["logic_median_us"] = logicMedian * 1e6;
    state.counters["physics_median_us"] = physicsMedian * 1e6;
    state.counters["ratio_vs_physics"] = physicsMedian > 0.0 ? logicMedian / physicsMedian : 0.0;
    state.counters["physics_step_in_logic_frames_us"] = physicsInLogicFrames / n * 1e6;
    state.counters["ratio_vs_own_physics_step"] = physicsInLogicFrames > 0.0 ? logic.Total() / physicsInLogicFrames
                                                                             : 0.0;
    state.counters["p99_over_median"] = logicMedian > 0.0 ? logic.Percentile(0.99) / logicMedian : 0.0;
    state.counters["us_per_car"] = activeSum > 0 ? logicMedian * 1e6 / (activeSum / samples) : 0.0;
    state.counters["rss_mb"] = RssMegabytes();
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
    if (active == 0) {
        state.SkipWithError("no traffic car is driving");
    } else if (most < fleet * 95 / 100) {
        // A row is the fleet it names or none: a city that cannot hold the fleet is not reported as it.
        const std::string why = "the city holds at most " + std::to_string(most) + " of the " + std::to_string(fleet) +
                                " cars asked for";
        state.SkipWithError(why.c_str());
    }
}

// World creation, the content, the city scene and its first frame, as the game starts headless; and on to
// the full fleet (every car of the pool out, the navigation mesh in place), which is when the city is whole.
void StartToFirstCityFrame(benchmark::State& state) {
    LogCapture quiet;
    SetTrafficOptions({});
    double toFleet = 0, toFleetFrames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            World world;
            RegisterContent(world);
            RegisterTools();
            world.LoadScene("GameScene");
            world.Frame();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            // The game does not wait for the mesh; a headless frame is short, so this counts the frames too.
            int frames = 1;
            auto* navigation = world.FindSystem<NavigationSystem>();
            while (frames < kFleetFrames &&
                   (ActiveTrafficCars(world) < kDefaultFleet || (navigation && navigation->building()))) {
                world.Frame();
                ++frames;
            }
            toFleet += std::chrono::duration<double>(Clock::now() - start).count();
            toFleetFrames += frames;
            if (frames >= kFleetFrames) state.SkipWithError("the fleet never filled");
        }  // tearing down (it waits for the navigation build) is not part of the start
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["to_full_fleet_ms"] = toFleet / n * 1e3;
    state.counters["frames_to_full_fleet"] = toFleetFrames / n;
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}

// Fixed iteration counts: each run builds a city, so the library's own search for a count would build
// it several times over.
const int kRegistered = [] {
    // The default fleet, 4× and 16×; then 50, 200 and 1000 cars for the cost per car.
    struct Fleet {
        const char* name;
        int cars;
        int frames;
    };
    for (const Fleet& f : {Fleet{"CityFrame/fleet:40", 40, 3000}, Fleet{"CityFrame/fleet:160", 160, 800},
                           Fleet{"CityFrame/fleet:640", 640, 200}, Fleet{"CityFrame/fleet:50", 50, 2000},
                           Fleet{"CityFrame/fleet:200", 200, 600}, Fleet{"CityFrame/fleet:1000", 1000, 150}})
        benchmark::RegisterBenchmark(f.name, CityFrame, f.cars)->Iterations(f.frames)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StartToFirstCityFrame", StartToFirstCityFrame)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return 0;
}();
}  // namespace

BENCHMARK_MAIN();
