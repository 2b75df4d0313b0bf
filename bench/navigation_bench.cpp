// Navigation costs on a city-sized mesh: the build, path searches and agents stepping.
#include <benchmark/benchmark.h>

#include <random>

#include "alloc_counter.h"
#include "platform/navigation/navigation.h"

namespace {

// A 600 x 600 m city: 10 x 10 blocks of 48 m with 12 m streets, each block a kerbed sidewalk
// (15 cm up) around a building, lamp posts along the kerbs.
NavMeshSource MakeCitySource(float cellSize, float tileSize) {
    NavMeshSource source;
    source.settings.cellSize = cellSize;
    source.settings.tileSize = tileSize;
    constexpr float kSize = 600, kPitch = 60, kBlock = 48, kQuad = 10;
    for (float x = 0; x < kSize; x += kQuad)
        for (float z = 0; z < kSize; z += kQuad)
            source.AddWalkableQuad({x, 0, z}, {x, 0, z + kQuad}, {x + kQuad, 0, z + kQuad}, {x + kQuad, 0, z});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(12, 40);
    for (int bx = 0; bx < 10; ++bx) {
        for (int bz = 0; bz < 10; ++bz) {
            const float x0 = static_cast<float>(bx) * kPitch + 6, z0 = static_cast<float>(bz) * kPitch + 6;
            const float x1 = x0 + kBlock, z1 = z0 + kBlock;
            source.AddWalkableQuad({x0, 0.15f, z0}, {x0, 0.15f, z1}, {x1, 0.15f, z1}, {x1, 0.15f, z0});
            const float h = height(random);
            source.AddObstacleBox({(x0 + x1) / 2, h / 2, (z0 + z1) / 2}, {20, h / 2, 20});
            for (int i = 0; i < 4; ++i) {
                const float t = x0 + 6 + static_cast<float>(i * 12);
                source.AddObstacleBox({t, 2, z0 + 0.5f}, {0.15f, 2, 0.15f});
                source.AddObstacleBox({t, 2, z1 - 0.5f}, {0.15f, 2, 0.15f});
            }
        }
    }
    return source;
}

const NavMeshData& CityMesh() {
    static std::unique_ptr<NavMeshData> mesh = [] {
        std::string error;
        return NavMeshData::Build(MakeCitySource(NavMeshSettings{}.cellSize, NavMeshSettings{}.tileSize), error);
    }();
    return *mesh;
}

// Street points (the middle of the street grid lines).
Vector3 RandomStreetPoint(std::mt19937& random) {
    std::uniform_int_distribution<int> line(0, 9);
    std::uniform_real_distribution<float> along(5, 595);
    const float fixed = static_cast<float>(line(random)) * 60.0f + 3.0f;
    return random() % 2 ? Vector3{fixed, 0, along(random)} : Vector3{along(random), 0, fixed};
}

// Args: cell size in centimetres, tile size in metres.
void BM_NavMeshBuildCity(benchmark::State& state) {
    const NavMeshSource source = MakeCitySource(static_cast<float>(state.range(0)) / 100.0f,
                                                static_cast<float>(state.range(1)));
    int polygons = 0, tiles = 0;
    for (auto _ : state) {
        std::string error;
        auto mesh = NavMeshData::Build(source, error);
        if (!mesh) {
            state.SkipWithError(error.c_str());
            return;
        }
        polygons = mesh->stats().polygons;
        tiles = mesh->stats().tiles;
    }
    state.counters["polygons"] = polygons;
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_NavMeshBuildCity)
    ->Args({20, 48})
    ->Args({25, 48})
    ->Args({30, 24})
    ->Args({30, 48})
    ->Args({30, 96})
    ->Args({40, 48})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_NavMeshFindPathAcrossCity(benchmark::State& state) {
    const NavMeshData& mesh = CityMesh();
    std::mt19937 random(11);
    std::vector<Vector3> corners;
    corners.reserve(512);
    long long complete = 0, searches = 0;
    for (auto _ : state) {
        const Vector3 from = RandomStreetPoint(random), to = RandomStreetPoint(random);
        complete += mesh.FindPath(from, to, corners) == NavPathStatus::Complete;
        ++searches;
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["complete"] = static_cast<double>(complete) / static_cast<double>(searches);
}
BENCHMARK(BM_NavMeshFindPathAcrossCity)->Unit(benchmark::kMicrosecond);

// Agents walking between street points, each given a new one when it arrives (so the cost
// includes their path searches); one iteration is one 0.02 s step of all of them.
void BM_NavAgentStep(benchmark::State& state) {
    const NavMeshData& mesh = CityMesh();
    std::mt19937 random(5);
    std::vector<NavAgentMotion> agents;
    std::vector<Vector3> positions;
    for (int i = 0; i < state.range(0); ++i) {
        agents.emplace_back(&mesh);
        agents.back().speed = 20.0f;  // arrivals often enough to count
        positions.push_back(RandomStreetPoint(random));
        agents.back().SetDestination(RandomStreetPoint(random));
    }
    for (size_t i = 0; i < agents.size(); ++i) positions[i] = agents[i].Step(positions[i], 0.02f);  // plans
    const long long allocationsBefore = AllocationCount();
    long long arrivals = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < agents.size(); ++i) {
            positions[i] = agents[i].Step(positions[i], 0.02f);
            if (!agents[i].pathPending() && agents[i].remainingDistance() <= agents[i].stoppingDistance) {
                agents[i].SetDestination(RandomStreetPoint(random));
                ++arrivals;
            }
        }
    }
    state.counters["allocs/step"] = static_cast<double>(AllocationCount() - allocationsBefore) /
                                    static_cast<double>(state.iterations());
    state.counters["arrivals/step"] = static_cast<double>(arrivals) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NavAgentStep)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

// A route agent dragged along by its owner every step (the route line's case).
void BM_NavAgentFollowingItsOwner(benchmark::State& state) {
    const NavMeshData& mesh = CityMesh();
    NavAgentMotion agent(&mesh);
    agent.speed = 0;
    agent.SetDestination({483, 0, 483});
    Vector3 owner{3, 0, 10};
    agent.Step(owner, 0.02f);
    float z = 10;
    for (auto _ : state) {
        z += 0.1f;  // 5 m/s
        if (z > 590) z = 10;
        owner = {3, 0, z};
        benchmark::DoNotOptimize(agent.Step(owner, 0.02f));
    }
}
BENCHMARK(BM_NavAgentFollowingItsOwner)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
