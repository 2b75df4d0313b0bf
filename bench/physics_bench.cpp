// Cost of the physics step with many raycast cars, and of probe-like raycasts among them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "alloc_counter.h"
#include "platform/physics/physics_world.h"

namespace {

constexpr float Dt = 0.02f;
// Cars share one layer of their own, so that the probe benchmark can mask the ground out with
// LayerBit(CarLayer).
constexpr int CarLayer = 8;
constexpr float Spacing = 40.0f;  // metres between cars: each circles in its own cell
constexpr float Tile = 120.0f;    // ground tiles, like city blocks

struct Car {
    BodyId body;
    VehicleId vehicle;
    float steer;
};

struct CarField {
    PhysicsWorld world;
    std::vector<Car> cars;

    explicit CarField(int count) {
        // The side is rounded up so the square grid has room for each car: 50 cars give side 8,
        // extent 320 m and 3 tiles a side (360 m); 1000 cars give side 32, 1280 m and 11 tiles a
        // side.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        const float extent = static_cast<float>(side) * Spacing;
        const int tiles = static_cast<int>(std::ceil(extent / Tile));
        for (int x = 0; x < tiles; ++x) {
            for (int z = 0; z < tiles; ++z) {
                BodyDef ground;
                ground.type = BodyType::Static;
                const float gx = static_cast<float>(x) * Tile, gz = static_cast<float>(z) * Tile;
                // The half-tile shift makes the first tile start at the origin, where the cell
                // grid starts too.
                ground.position = {gx + Tile / 2, -0.5f, gz + Tile / 2};
                ground.shapes = {ShapeDef::Box({Tile, 1, Tile})};
                world.CreateBody(ground);
            }
        }
        for (int i = 0; i < count; ++i) {
            // Steering right at 20..32 degrees circles about 10..5 m around the cell's centre.
            const float steer = 20.0f + static_cast<float>(i % 5) * 3.0f;
            // The turning radius is wheelbase over the tangent of the steer angle; 3.4 is the
            // distance between the axles at z 1.7 and -1.7. At 20 degrees it gives 9.3 m, at 32
            // degrees 5.4 m, so the circle stays inside a 40 m cell.
            const float radius = 3.4f / std::tan(steer * Mathf::Deg2Rad);
            // Steps of 37 degrees spread the headings, so neighbours don't drive in parallel: cars
            // 0, 1 and 10 start at 0, 37 and 10 degrees.
            const Quaternion heading = Quaternion::Euler(0, static_cast<float>((i * 37) % 360), 0);
            const float column = static_cast<float>(i % side), row = static_cast<float>(i / side);
            const Vector3 centre{column * Spacing + Spacing / 2, 0.03f, row * Spacing + Spacing / 2};
            // The car starts one radius to the left of the cell's centre as it faces, which puts
            // the centre on its right, the side it steers to.
            cars.push_back(MakeCar(centre - heading * Vector3{radius, 0, 0}, heading, steer));
        }
        // Settle on the springs and get up to speed before anything is measured.
        for (int s = 0; s < 150; ++s) StepAll();
    }

    Car MakeCar(const Vector3& position, const Quaternion& rotation, float steer) {
        BodyDef def;
        def.mass = 4000;
        def.position = position;
        def.rotation = rotation;
        def.shapes = {ShapeDef::Box({2.0f, 1.3f, 4.5f}, {0, 1.0f, 0})};
        def.layer = CarLayer;
        Car car{world.CreateBody(def), {}, steer};
        car.vehicle = world.CreateVehicle(car.body);
        // The two front corners must come first: Control addresses wheels by index and drives and
        // steers 0 and 1, and the loop below makes just those steerable.
        const Vector3 corners[4] = {
            {0.85f, 0.35f, 1.7f}, {-0.85f, 0.35f, 1.7f}, {0.85f, 0.35f, -1.7f}, {-0.85f, 0.35f, -1.7f}};
        for (int w = 0; w < 4; ++w) {
            WheelDef wheel;
            wheel.localPosition = corners[w];
            wheel.steerable = w < 2;
            world.AddWheel(car.vehicle, wheel);
        }
        return car;
    }

    // The traffic car's wheel law: front motor torque falling to zero at 30 km/h, over-limit brake.
    void Control(const Car& car) {
        const float speed = world.GetLinearVelocity(car.body).magnitude() * 3.6f;
        // The brake is zero up to 30 km/h, then jumps to 100 and climbs to 1000 at 40 km/h. At 35
        // it is 100 + 900 * 0.5 = 550, which each wheel gets times 8, so 4400.
        const float brake = speed > 30 ? 100 + 900 * std::fmin(1.0f, (speed - 30) / 10) : 0.0f;
        for (int w = 0; w < 4; ++w) {
            if (brake != 0) world.SetMotorTorque(car.vehicle, w, 0);
            world.SetBrakeTorque(car.vehicle, w, brake * 8);
        }
        // At standstill this is 3600, at 15 km/h 1800. From 30 km/h up the fmin holds it at zero
        // rather than negative, so the front wheels get no torque while the brake is on.
        const float motor = 3600 * (1 - std::fmin(1.0f, speed / 30));
        for (int w = 0; w < 2; ++w) {
            world.SetMotorTorque(car.vehicle, w, motor);
            world.SetSteerAngle(car.vehicle, w, car.steer);
        }
    }

    void StepAll() {
        for (const Car& car : cars) Control(car);
        world.Step(Dt);
    }

    // Cars beyond the spawn radius from the field's centre (where the officer would be) take the
    // cheaper wheel model; returns how many.
    int UseFarModel(int interval) {
        // This repeats the constructor's side calculation, so it holds only while cars has the
        // count the field was built with: 1000 cars give 32 * 40 / 2 = 640 m on both axes.
        const float centre = std::ceil(std::sqrt(static_cast<float>(cars.size()))) * Spacing / 2;
        int far = 0;
        for (const Car& car : cars) {
            const Vector3 p = world.GetPosition(car.body);
            // Heights are dropped so that only ground distance counts. The choice is made once per
            // call: a car that later circles across the 200 m line keeps the model it got here.
            if (Vector3::Distance({p.x, 0, p.z}, {centre, 0, centre}) <= SpawnRadius) continue;
            world.SetWheelRayInterval(car.vehicle, interval);
            ++far;
        }
        return far;
    }
    static constexpr float SpawnRadius = 200.0f;
};

// Takes its own copy because nth_element reorders the values. An even count yields the upper of
// the two middle values, so {1, 2, 3, 4} gives 3; an empty list gives 0, which callers must not
// divide by.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_PhysicsStepWithCars(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    CarField field(count);
    // The counts are read after the field is built and settled, so the allocations of the setup
    // don't reach the per-step figures.
    const long long allocationsBefore = AllocationCount();
    const long long bulletBefore = BulletAllocationCount();
    for (auto _ : state) {
        field.StepAll();
        benchmark::DoNotOptimize(field.world.Contacts().data());
    }
    const double allocations = static_cast<double>(AllocationCount() - allocationsBefore);
    // Seconds per car per step (shown in the time unit as an inverted rate).
    state.counters["per_car"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    state.counters["bullet_allocs_per_step"] = benchmark::Counter(
        static_cast<double>(BulletAllocationCount() - bulletBefore), benchmark::Counter::kAvgIterations);
    state.counters["cars"] = count;
}
BENCHMARK(BM_PhysicsStepWithCars)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 1000 cars against 50 in one process, their steps alternating so that both see the same machine; with
// wheel_interval above 1 the cars beyond the spawn radius use the cheaper far wheel model.
void BM_ThousandVersusFiftyCars(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int interval = static_cast<int>(state.range(0));
    CarField small(50), large(1000);
    int far = 0;
    // With interval 1 neither field is touched, and the far counter stays 0.
    if (interval > 1) {
        small.UseFarModel(interval);
        far = large.UseFarModel(interval);
    }
    std::vector<double> smallSteps, largeSteps;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        small.StepAll();
        // One reading ends the small step and starts the large one, so nothing falls between the
        // two samples.
        const auto t1 = Clock::now();
        large.StepAll();
        const auto t2 = Clock::now();
        smallSteps.push_back(std::chrono::duration<double>(t1 - t0).count());
        largeSteps.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    const double smallMedian = Median(smallSteps), largeMedian = Median(largeSteps);
    double smallTotal = 0, largeTotal = 0;
    for (double t : smallSteps) smallTotal += t;
    for (double t : largeSteps) largeTotal += t;
    // Cost that grows in line with the cars would give a ratio near 20 (1000 / 50). The median
    // shrugs off a few slow steps, while the ratio of means below includes them; totals suffice
    // there because both lists have equal length.
    state.counters["ratio_1000_vs_50"] = smallMedian > 0 ? largeMedian / smallMedian : 0;
    state.counters["ratio_of_means"] = smallTotal > 0 ? largeTotal / smallTotal : 0;
    state.counters["us_per_car_50"] = smallMedian * 1e6 / 50;
    state.counters["us_per_car_1000"] = largeMedian * 1e6 / 1000;
    state.counters["far_cars_of_1000"] = far;
}
BENCHMARK(BM_ThousandVersusFiftyCars)
    ->ArgName("wheel_interval")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// A thousand probe rays among 200 driving cars: 6 m ahead of each car's nose on the car layer.
void BM_PhysicsRaycasts(benchmark::State& state) {
    CarField field(200);
    constexpr int Rays = 1000;
    // Rays are computed up front and the field isn't stepped in the loop, so the timing covers the
    // raycasts alone and each iteration casts the same set.
    std::vector<Vector3> origins, directions;
    for (int i = 0; i < Rays; ++i) {
        const Car& car = field.cars[static_cast<size_t>(i) % field.cars.size()];
        const Quaternion rotation = field.world.GetRotation(car.body);
        // Each car gets five rays. Rounds 0 to 3 are offset sideways by -0.75, -0.25, 0.25 and
        // 0.75 m; round 4 (i from 800) wraps to -0.75 again.
        const float side = (static_cast<float>(i / 200 % 4) - 1.5f) * 0.5f;
        origins.push_back(field.world.GetPosition(car.body) + rotation * Vector3{side, 0.5f, 2.4f});
        directions.push_back(rotation * Vector3::forward());
    }
    PhysicsRayHit hit;
    const long long allocationsBefore = AllocationCount();
    int hits = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < Rays; ++i) {
            hits += field.world.Raycast(origins[i], directions[i], 6.0f, LayerBit(CarLayer), hit, true) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    const double allocations = static_cast<double>(AllocationCount() - allocationsBefore);
    state.counters["per_ray"] = benchmark::Counter(
        Rays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_ray"] = benchmark::Counter(allocations / Rays, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsRaycasts)->Unit(benchmark::kMicrosecond);

// RaycastAll, as the tap uses it, over the same field.
void BM_PhysicsRaycastAll(benchmark::State& state) {
    CarField field(200);
    // One buffer serves all the calls, with room reserved so that usual hit counts don't make it
    // grow inside the timed loop.
    std::vector<PhysicsRayHit> hits;
    hits.reserve(64);
    const float extent = std::ceil(std::sqrt(200.0f)) * Spacing;
    int total = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // Starts are scattered along the z = 0 edge and wrapped into the 600 m field: i = 17
            // gives 629, so x = 29. Each ray then crosses the whole depth of the field.
            const float x = std::fmod(static_cast<float>(i) * 37.0f, extent);
            total += field.world.RaycastAll({x, 1.0f, 0}, {0, 0, 1}, extent, AllLayers, hits, true);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["per_ray"] = benchmark::Counter(
        100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsRaycastAll)->Unit(benchmark::kMicrosecond);

}  // namespace

// It defines main, so it has to stand outside the unnamed namespace; main runs what the BENCHMARK
// lines registered.
BENCHMARK_MAIN();
