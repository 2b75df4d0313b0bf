// What a frame of the generated city costs: the default fleet, 4× and 16× (traffic cars and parked cars
// scaled together, pools and radii with them), each beside the same bodies with the game logic switched
// off, measured in the same world right after, so the logic's share reads as one ratio. Also the time
// from nothing to the first city frame. Compare numbers from one run, not from another day.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "city/traffic_light_controller.h"
#include "content/content.h"
#include "platform/base/log.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "tools/tools.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/parked_car.h"
#include "traffic/traffic_car.h"

namespace {
// The start-up fill yields once per lane and once per parking place; this covers it with room to settle.
constexpr int kSettleFrames = 1200;
constexpr int kNavigationFrames = 100000;  // a bound only: the build takes about a second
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
    return options;
}

// Everything that decides, probes or drives stops; the bodies, wheels and colliders stay as they are.
template <class T>
void SwitchOff(World& world) {
    std::vector<T*> found;
    world.FindObjectsOfType(found, true);
    for (T* c : found) {
        world.CancelCalls(c, "");
        world.StopSequencesOf(c);
        c->SetEnabled(false);
    }
}

void SwitchLogicOff(World& world) {
    SwitchOff<CarManagerOptimized>(world);
    SwitchOff<TrafficWatch>(world);
    SwitchOff<ParkedCarOptimize>(world);
    SwitchOff<SemaphoreSystem>(world);
    SwitchOff<TSemaphoreSystem>(world);
    SwitchOff<TrafficCar>(world);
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

// PP_TRACE_ALLOCS=1 prints the call stack of every allocation these frames make.
[[gnu::noinline]] void TimedCityFrames(World& world, benchmark::State& state, FrameTimes& times) {
    const char* trace = std::getenv("PP_TRACE_ALLOCS");
    const bool tracing = trace && *trace == '1';
    if (tracing) SetAllocationTrace(true);
    for (auto _ : state) {
        const auto start = Clock::now();
        world.Frame();
        times.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (tracing) SetAllocationTrace(false);
}

[[gnu::noinline]] void BaselineFrames(World& world, long long frames, FrameTimes& times) {
    for (long long i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        world.Frame();
        times.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// One physics step per frame. The state loop times the city with its logic; after it the logic is
// switched off and as many frames of the bare bodies are timed in the same world. ratio_vs_physics
// compares the median frames of the two; ratio_vs_own_physics_step compares the logic frames with the
// physics steps inside them.
void CityFrame(benchmark::State& state, int fleet) {
    PhysicsStepClock physicsClock;  // outlives the world that lists it
    LogCapture quiet;
    SetTrafficOptions(ScaledTraffic(fleet));
    WorldOptions worldOptions;
    worldOptions.frameStep = 0.02;
    World world(worldOptions);
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("GameScene");
    world.RunFrames(kSettleFrames);
    // The navigation mesh builds on a worker thread (about a second) and is installed by the first frame
    // after it is done; steady frames come after. Waiting before that frame keeps the frame count, and so
    // the measured state of the city, the same from run to run.
    if (auto* navigation = world.FindSystem<NavigationSystem>()) {
        if (navigation->building()) std::this_thread::sleep_for(std::chrono::seconds(2));
        for (int i = 0; i < kNavigationFrames && navigation->building(); ++i) world.Frame();
    }
    const int active = ActiveTrafficCars(world);

    const auto stepsBefore = world.time.physicsStepCount;
    FrameTimes logic, physics;
    logic.seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    physics.seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    physicsClock.Install(world);
    const long long allocationsBefore = AllocationCount();
    const long long bulletBefore = BulletAllocationCount();
    TimedCityFrames(world, state, logic);
    const long long allocations = AllocationCount() - allocationsBefore;
    const long long bulletAllocations = BulletAllocationCount() - bulletBefore;
    const double physicsInLogicFrames = physicsClock.seconds;
    const double steps = static_cast<double>(world.time.physicsStepCount - stepsBefore);

    SwitchLogicOff(world);
    world.RunFrames(10);
    const long long frames = static_cast<long long>(state.iterations());
    const long long baselineAllocationsBefore = AllocationCount();
    BaselineFrames(world, frames, physics);

    const double n = static_cast<double>(frames);
    const double logicMedian = logic.Percentile(0.5), physicsMedian = physics.Percentile(0.5);
    state.counters["fleet"] = fleet;
    state.counters["active_cars"] = active;
    state.counters["steps_per_frame"] = steps / n;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(bulletAllocations) / n;
    state.counters["physics_allocs_per_frame"] = static_cast<double>(AllocationCount() - baselineAllocationsBefore) / n;
    state.counters["logic_us"] = logic.Total() / n * 1e6;
    state.counters["physics_us"] = physics.Total() / n * 1e6;
    state.counters["logic_median_us"] = logicMedian * 1e6;
    state.counters["physics_median_us"] = physicsMedian * 1e6;
    state.counters["ratio_vs_physics"] = physicsMedian > 0.0 ? logicMedian / physicsMedian : 0.0;
    state.counters["physics_step_in_logic_frames_us"] = physicsInLogicFrames / n * 1e6;
    state.counters["ratio_vs_own_physics_step"] = physicsInLogicFrames > 0.0 ? logic.Total() / physicsInLogicFrames
                                                                             : 0.0;
    state.counters["p99_over_median"] = logicMedian > 0.0 ? logic.Percentile(0.99) / logicMedian : 0.0;
    state.counters["us_per_car"] = active > 0 ? logicMedian * 1e6 / active : 0.0;
    state.counters["rss_mb"] = RssMegabytes();
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
    SetTrafficOptions({});
    if (active == 0) state.SkipWithError("no traffic car is driving");
}

// World creation, the content, the city scene and its first frame, as the game starts headless.
void StartToFirstCityFrame(benchmark::State& state) {
    LogCapture quiet;
    SetTrafficOptions({});
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            World world;
            RegisterContent(world);
            RegisterTools();
            world.LoadScene("GameScene");
            world.Frame();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }  // tearing down (it waits for the navigation build) is not part of the start
    }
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
