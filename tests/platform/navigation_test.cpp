/*
 * Tests the navigation code below the component level, with no world or frames: NavMeshSource
 * collects geometry, NavMeshData builds a mesh from it and answers path and point queries,
 * NavMeshBuildTask does the build on a worker, and NavAgentMotion walks a path. Most query and
 * motion tests share one city mesh, which is why they reach it only through a const reference;
 * tests that need other ground or destroy the mesh build their own. An agent is driven by hand:
 * SetDestination records the goal, the next Step plans, and each Step takes the current position
 * and returns the new one. Expected distances follow from the fixture's measurements, with some
 * slack for the agent radius and the rounding of the mesh.
 */
#include "platform/navigation/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/base/log.h"

namespace {

// A flat 100 x 100 m ground with a 40 x 40 m, 20 m tall building in the middle.
constexpr float kBlockMin = 30.0f, kBlockMax = 70.0f;

// A square with one corner at the origin, so coordinates run from 0 to size and negative ones are
// off the mesh.
NavMeshSource MakeGround(float size = 100.0f) {
    NavMeshSource source;
    source.AddWalkableQuad({0, 0, 0}, {0, 0, size}, {size, 0, size}, {size, 0, 0});
    return source;
}

NavMeshSource MakeCity() {
    NavMeshSource source = MakeGround();
    // Centre and half extents, which give the 30 to 70 of kBlockMin and kBlockMax and a height of
    // 0 to 20.
    source.AddObstacleBox({50, 10, 50}, {20, 10, 20});
    return source;
}

// Records a failure but still returns the null pointer, so callers with a mesh of their own assert
// on it before use.
std::unique_ptr<NavMeshData> BuildOrFail(const NavMeshSource& source) {
    std::string error;
    auto mesh = NavMeshData::Build(source, error);
    EXPECT_NE(mesh, nullptr) << error;
    EXPECT_TRUE(error.empty()) << error;
    return mesh;
}

// Built once per test binary; queries do not change it.
const NavMeshData& CityMesh() {
    // A function-local static is built at the first call, so a run that needs no city does not pay
    // for it.
    static std::unique_ptr<NavMeshData> mesh = BuildOrFail(MakeCity());
    return *mesh;
}

// Strict on all sides: a path that touches the wall line is not yet inside.
bool InsideSquare(const Vector3& p, float lo, float hi) { return p.x > lo && p.x < hi && p.z > lo && p.z < hi; }

// True when any point of the polyline lies inside the square (sampled every 5 cm).
bool PolylineEntersSquare(const std::vector<Vector3>& corners, float lo, float hi) {
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const Vector3 a = corners[i], b = corners[i + 1];
        // At least one sample, since a segment shorter than 5 cm would round down to 0 and the
        // division below would be by zero. An 80 m segment gets about 1600.
        const int samples = std::max(1, static_cast<int>(Vector3::Distance(a, b) / 0.05f));
        // Runs up to and including samples, so that t reaches 1 and the far end is tested too.
        for (int k = 0; k <= samples; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(samples);
            if (InsideSquare(Vector3::Lerp(a, b, t), lo, hi)) return true;
        }
    }
    return false;
}

float Length(const std::vector<Vector3>& corners) {
    float length = 0;
    // Written as i + 1 < size because size() - 1 would wrap around on an empty vector. No corners,
    // or just one, give a length of 0.
    for (size_t i = 0; i + 1 < corners.size(); ++i) length += Vector3::Distance(corners[i], corners[i + 1]);
    return length;
}

// Leaves height out, as the mesh surface may lie a few centimetres off the ground it was built
// from.
float Horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Steps the agent at 50 Hz until it stops moving or time runs out; the positions it passed.
std::vector<Vector3> StepFor(NavAgentMotion& agent, Vector3& position, float seconds) {
    std::vector<Vector3> trail{position};
    // Takes a fixed number of steps, 50 for one second, also when the agent has already arrived.
    // The caller's position is updated through the reference, so calls can follow one another.
    for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
        position = agent.Step(position, 0.02f);
        trail.push_back(position);
    }
    return trail;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building

TEST(NavMeshData, BuildsTheFixtureCityInSeveralTiles) {
    const NavMeshBuildStats& stats = CityMesh().stats();
    EXPECT_GT(stats.tiles, 1);
    // Follows from the fixture: each tile is expected to hold some ground, so there cannot be
    // fewer polygons than tiles.
    EXPECT_GE(stats.polygons, stats.tiles);
}

TEST(NavMeshData, BuildRejectsBadSourcesWithAReadableError) {
    // Each row breaks one thing in an otherwise valid city, so the error can only come from that.
    // The expected text is a fragment, which leaves the rest of the sentence free to change.
    struct Case {
        const char* name;
        void (*spoil)(NavMeshSource&);
        const char* expected;
    };
    const Case cases[] = {
        {"no walkable triangles", [](NavMeshSource& s) { s.walkableIndices.clear(); }, "no walkable triangles"},
        {"index out of range", [](NavMeshSource& s) { s.walkableIndices[4] = 99; }, "uses vertex 99"},
        {"index count not a multiple of three", [](NavMeshSource& s) { s.walkableIndices.pop_back(); },
         "not a multiple of three"},
        {"vertex not finite",
         [](NavMeshSource& s) { s.walkableVertices[1].y = std::numeric_limits<float>::quiet_NaN(); },
         "vertex 1 is not a finite number"},
        {"obstacle index out of range", [](NavMeshSource& s) { s.obstacles[0].indices[0] = -1; },
         "obstacle 0 triangle 0 uses vertex -1"},
        {"cell size zero", [](NavMeshSource& s) { s.settings.cellSize = 0; }, "cellSize"},
        {"agent shorter than three cells", [](NavMeshSource& s) { s.settings.agentHeight = 0.3f; }, "agentHeight"},
        {"slope of ninety degrees", [](NavMeshSource& s) { s.settings.agentMaxSlope = 90; }, "agentMaxSlope"},
        {"ground too steep everywhere",
         [](NavMeshSource& s) {
             for (Vector3& v : s.walkableVertices) v.y = v.x * 2.0f;  // about 63 degrees
         },
         "no walkable area left"},
        {"ground covered by an obstacle",
         [](NavMeshSource& s) {
             // The box reaches from -10 to 110 in x and z, past every edge of the ground, so no
             // strip is left to walk on.
             s.AddObstacleBox({50, 1, 50}, {60, 1, 60});
         },
         "no walkable area left"},
    };
    for (const Case& c : cases) {
        // A fresh city for each row, or the damage of one row would reach the next.
        NavMeshSource source = MakeCity();
        c.spoil(source);
        std::string error;
        EXPECT_EQ(NavMeshData::Build(source, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

TEST(NavMeshSource, AddWalkableRefusesBadIndicesAndAddsNothing) {
    LogCapture log;
    NavMeshSource source;
    // Index 3 is one past the last of three vertices, and the next call has two indices, which is
    // no whole triangle. Both are refused before anything is stored, so a bad call cannot leave
    // half a mesh behind.
    EXPECT_FALSE(source.AddWalkable({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}));
    EXPECT_FALSE(source.AddWalkable({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1}));
    EXPECT_TRUE(source.walkableVertices.empty());
    EXPECT_TRUE(source.walkableIndices.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(source.AddWalkable({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}));
    EXPECT_TRUE(source.AddWalkable({{5, 0, 0}, {6, 0, 0}, {5, 0, 1}}, {0, 1, 2}));
    // Indices are given relative to each call's own vertices. The second 0, 1, 2 is shifted by the
    // three vertices already present and becomes 3, 4, 5.
    EXPECT_EQ(source.walkableIndices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(NavMeshData, WalkableTrianglesCountWhicheverWayTheyWind) {
    for (bool flipped : {false, true}) {
        NavMeshSource source;
        // The same square with its corners listed the other way round, which turns the triangles'
        // normals over.
        if (flipped) source.AddWalkableQuad({0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20});
        else
            source.AddWalkableQuad({0, 0, 0}, {0, 0, 20}, {20, 0, 20}, {20, 0, 0});
        auto mesh = BuildOrFail(source);
        ASSERT_NE(mesh, nullptr);
        Vector3 out;
        EXPECT_TRUE(mesh->SamplePosition({10, 0.5f, 10}, 1.0f, out)) << "flipped " << flipped;
    }
}

TEST(NavMeshData, SlopesAndStepsFollowTheAgentLimits) {
    // A strip from the ground up to a 20 m wide platform by a ramp or a step.
    struct Case {
        const char* name;
        float rampRun;  // horizontal length of the ramp; 0 is a sheer step
        float height;   // of the platform
        bool reachable;
    };
    const Case cases[] = {
        {"30 degree ramp", 1.732f * 4, 4.0f, true},
        {"60 degree ramp", 0.577f * 4, 4.0f, false},
        {"kerb of 15 cm", 0.0f, 0.15f, true},
        {"ledge of 1 m", 0.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        NavMeshSource source;
        // A rise of 4 m over 1.732 * 4 = 6.93 m is a slope of 30 degrees, and over 0.577 * 4 =
        // 2.31 m one of 60. With a run of 0, x1 equals x0 and the platform begins where the ground
        // ends.
        const float x0 = 20, x1 = 20 + c.rampRun;
        source.AddWalkableQuad({0, 0, 0}, {0, 0, 10}, {x0, 0, 10}, {x0, 0, 0});
        // Left out for a step, where the two flat parts meet at x = 20 with only their height
        // differing. The agent's climb limit then decides whether they join up.
        if (c.rampRun > 0) source.AddWalkableQuad({x0, 0, 0}, {x0, 0, 10}, {x1, c.height, 10}, {x1, c.height, 0});
        source.AddWalkableQuad({x1, c.height, 0}, {x1, c.height, 10}, {x1 + 20, c.height, 10}, {x1 + 20, c.height, 0});
        auto mesh = BuildOrFail(source);
        ASSERT_NE(mesh, nullptr) << c.name;
        std::vector<Vector3> corners;
        NavPathStatus status = mesh->FindPath({5, 0, 5}, {x1 + 15, c.height, 5}, corners);
        // Anything but Complete counts as unreachable, including a partial path that stops at the
        // foot of the platform.
        EXPECT_EQ(status == NavPathStatus::Complete, c.reachable) << c.name << ": " << Describe(status);
    }
}

// ---------------------------------------------------------------------------------------------
// Paths

TEST(NavMeshData, PathAcrossTheCityGoesAroundTheBuilding) {
    struct Case {
        Vector3 from, to;
    };
    const Case cases[] = {
        {{50, 0, 10}, {50, 0, 90}},  // south to north through the middle
        {{5, 0, 50}, {95, 0, 50}},   // west to east
        {{20, 0, 20}, {80, 0, 80}},  // corner to corner along the diagonal
        {{40, 0, 25}, {60, 0, 75}},  // hugging two walls
    };
    for (const Case& c : cases) {
        std::vector<Vector3> corners;
        ASSERT_EQ(CityMesh().FindPath(c.from, c.to, corners), NavPathStatus::Complete);
        ASSERT_GE(corners.size(), 3u) << "a straight line would cross the building";
        EXPECT_LT(Horizontal(corners.front(), c.from), 0.01f);
        EXPECT_LT(Horizontal(corners.back(), c.to), 0.01f);
        for (const Vector3& corner : corners) {
            EXPECT_FALSE(InsideSquare(corner, kBlockMin, kBlockMax)) << corner.x << ", " << corner.z;
            EXPECT_NEAR(corner.y, 0.0f, 0.05f);
        }
        // The agent radius keeps the whole line off the walls, not only its corners.
        EXPECT_FALSE(PolylineEntersSquare(corners, kBlockMin - 0.3f, kBlockMax + 0.3f));
        // The detour must be clearly longer. Going straight from (20, 20) to (80, 80) is 84.9 m,
        // while passing the corner at (30, 70) takes about 102 m.
        EXPECT_GT(Length(corners), Vector3::Distance(c.from, c.to) + 1.0f);
    }
}

TEST(NavMeshData, PathInTheOpenIsOneStraightSegment) {
    std::vector<Vector3> corners;
    // The line stays at z = 20 or below and the building starts at 30, so no turn is needed.
    // Corners left over at tile borders would show up in the count below.
    ASSERT_EQ(CityMesh().FindPath({5, 0, 5}, {95, 0, 20}, corners), NavPathStatus::Complete);
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_NEAR(Length(corners), Vector3::Distance({5, 0, 5}, {95, 0, 20}), 0.05f);
}

TEST(NavMeshData, RotatedAndTriangleObstaclesCutTheirFootprintToo) {
    // The same block as a box turned 45 degrees, and as a hand-made closed mesh.
    NavMeshSource rotated = MakeGround();
    // Sides of 28 m turned by 45 degrees put the tips 19.8 m from the centre, so the block spans
    // about 30 to 70 along both axes, like the upright one.
    rotated.AddObstacleBox({50, 10, 50}, {14, 10, 14}, Quaternion::Euler(0, 45, 0));
    NavMeshSource triangles = MakeGround();
    NavObstacle pyramid;  // a 40 x 40 m base, 20 m high: roof and walls in one
    pyramid.vertices = {{30, 0, 30}, {70, 0, 30}, {70, 0, 70}, {30, 0, 70}, {50, 20, 50}};
    // The first four triangles are the sloping walls up to vertex 4, the last two close the base.
    pyramid.indices = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 1, 2, 0, 2, 3};
    triangles.AddObstacle(pyramid);

    for (NavMeshSource* source : {&rotated, &triangles}) {
        auto mesh = BuildOrFail(*source);
        ASSERT_NE(mesh, nullptr);
        Vector3 out;
        // The nearest outside ground is much more than 5 m from the centre, so a hit would mean
        // ground left over inside the block.
        EXPECT_FALSE(mesh->SamplePosition({50, 0, 50}, 5.0f, out)) << "ground inside is cut out";
        std::vector<Vector3> corners;
        ASSERT_EQ(mesh->FindPath({50, 0, 10}, {50, 0, 90}, corners), NavPathStatus::Complete);
        EXPECT_GE(corners.size(), 3u);
        // The direct line is 80 m; anything close to that would have gone through the block.
        EXPECT_GT(Length(corners), 81.0f);
    }
}

TEST(NavMeshData, DestinationInsideTheBuildingEndsAtTheNearestMeshPointAsPartial) {
    std::vector<Vector3> corners;
    // z = 45 is 15 m behind the south wall, which is the nearest side. Partial means there is a
    // usable path, though it ends short of the point asked for.
    ASSERT_EQ(CityMesh().FindPath({50, 0, 5}, {50, 0, 45}, corners), NavPathStatus::Partial);
    ASSERT_FALSE(corners.empty());
    const Vector3 end = corners.back();
    // The south wall is at z = 30; the mesh stops an agent radius (and a little rounding) before it.
    EXPECT_NEAR(end.x, 50.0f, 0.5f);
    EXPECT_GT(end.z, 28.5f);
    EXPECT_LT(end.z, 30.0f);
}

TEST(NavMeshData, MeshCutInTwoGivesPartialPathUpToTheCutThenNoPath) {
    // Two islands: a 2 m gap in the ground, or a wall across it.
    NavMeshSource gap;
    gap.AddWalkableQuad({0, 0, 0}, {0, 0, 49}, {100, 0, 49}, {100, 0, 0});
    gap.AddWalkableQuad({0, 0, 51}, {0, 0, 100}, {100, 0, 100}, {100, 0, 51});
    NavMeshSource wall = MakeGround();
    // The wall runs from -10 to 110 in x, past both edges of the ground, so there is no way round
    // its ends. In z it takes up 49.5 to 50.5.
    wall.AddObstacleBox({50, 2, 50}, {60, 2, 0.5f});

    for (NavMeshSource* source : {&gap, &wall}) {
        auto mesh = BuildOrFail(*source);
        ASSERT_NE(mesh, nullptr);
        const Vector3 across{50, 0, 80};
        std::vector<Vector3> corners;
        ASSERT_EQ(mesh->FindPath({20, 0, 10}, across, corners), NavPathStatus::Partial);
        ASSERT_GE(corners.size(), 2u);
        const Vector3 edge = corners.back();
        EXPECT_LT(edge.z, 49.0f);
        EXPECT_GT(edge.z, 46.0f) << "the path gets as close as its island allows";
        // Of all points along the cut, the one at x = 50 is nearest to the goal, so the path ends
        // there and not straight north of its start at x = 20.
        EXPECT_NEAR(edge.x, 50.0f, 1.0f);

        // From that edge nothing gets closer.
        EXPECT_EQ(mesh->FindPath(edge, across, corners), NavPathStatus::NoPath);
        EXPECT_TRUE(corners.empty());
    }
}

TEST(NavMeshData, EndsFarOffTheMeshAreInvalid) {
    struct Case {
        Vector3 from, to;
        NavPathStatus expected;
    };
    const Case cases[] = {
        {{50, 0, -10}, {50, 0, 90}, NavPathStatus::InvalidStart},   // 10 m off the south edge
        {{50, 8, 10}, {50, 0, 90}, NavPathStatus::InvalidStart},    // 8 m up in the air
        {{50, 0, 10}, {50, 0, 200}, NavPathStatus::InvalidEnd},     // 100 m off the north edge
        {{50, 0, -10}, {50, 0, 200}, NavPathStatus::InvalidStart},  // the start is checked first
        {{50, 1.5f, 10}, {50, 0, 90}, NavPathStatus::Complete},     // a start a little above the ground
    };
    for (const Case& c : cases) {
        // Starts with a corner in it, so that the emptiness check below shows a failed query
        // clearing the vector and not just leaving it alone.
        std::vector<Vector3> corners{{1, 2, 3}};
        EXPECT_EQ(CityMesh().FindPath(c.from, c.to, corners), c.expected)
            << c.from.x << "," << c.from.y << "," << c.from.z << " -> " << c.to.z;
        EXPECT_EQ(corners.empty(), c.expected != NavPathStatus::Complete);
    }
}

TEST(NavPathStatus, EveryStatusHasItsOwnDescription) {
    // Listed by hand: a status added to the enum is tested only once it is added here as well.
    const NavPathStatus all[] = {NavPathStatus::Complete, NavPathStatus::Partial, NavPathStatus::NoPath,
                                 NavPathStatus::InvalidStart, NavPathStatus::InvalidEnd};
    for (NavPathStatus a : all) {
        EXPECT_FALSE(Describe(a).empty());
        for (NavPathStatus b : all) {
            if (a != b) {
                EXPECT_NE(Describe(a), Describe(b));
            }
        }
    }
    EXPECT_EQ(Describe(NavPathStatus::InvalidEnd), "destination is off the navigation mesh");
}

// ---------------------------------------------------------------------------------------------
// Point queries

TEST(NavMeshData, SamplePositionSnapsToTheNearestMeshPoint) {
    struct Case {
        const char* name;
        Vector3 near;
        float maxDistance;
        bool found;
        Vector3 expected;  // when found
    };
    // The mesh keeps an agent radius away from edges and walls. A point at x = -1 therefore lands
    // near 0.6 and not at 0, and z = 29.8, outside the wall but too close to it, moves back to
    // about 29.4.
    const Case cases[] = {
        {"above open ground", {20, 3, 10}, 5, true, {20, 0, 10}},
        {"too far above", {20, 3, 10}, 2, false, {}},
        {"beside the map edge", {-1, 0, 60}, 3, true, {0.6f, 0, 60}},
        {"inside the building, short reach", {50, 0, 50}, 5, false, {}},
        {"next to a wall", {50, 0, 29.8f}, 3, true, {50, 0, 29.4f}},
        {"zero distance", {20, 0, 10}, 0, false, {}},
    };
    for (const Case& c : cases) {
        // A value no query would return, so an untouched output can be told from one overwritten
        // with zeros.
        Vector3 out{-7, -7, -7};
        ASSERT_EQ(CityMesh().SamplePosition(c.near, c.maxDistance, out), c.found) << c.name;
        if (!c.found) {
            EXPECT_EQ(out, Vector3(-7, -7, -7)) << c.name << ": untouched on failure";
            continue;
        }
        // Sideways the mesh border is rounded, so the slack is wide. Height is held to 5 cm,
        // because the ground is flat.
        EXPECT_NEAR(out.x, c.expected.x, 0.45f) << c.name;
        EXPECT_NEAR(out.y, c.expected.y, 0.05f) << c.name;
        EXPECT_NEAR(out.z, c.expected.z, 0.45f) << c.name;
        // The limit applies to the full 3D distance: from 3 m above the ground a reach of 5 finds
        // it and a reach of 2 does not.
        EXPECT_LE(Vector3::Distance(out, c.near), c.maxDistance) << c.name;
    }
}

TEST(NavMeshData, RaycastStopsAtTheBuildingAndPassesInTheOpen) {
    NavRaycastHit hit;
    EXPECT_TRUE(CityMesh().Raycast({10, 0, 50}, {90, 0, 50}, hit));
    EXPECT_GT(hit.position.x, 28.5f);
    EXPECT_LT(hit.position.x, 30.0f);
    EXPECT_NEAR(hit.position.z, 50.0f, 0.01f);
    // The ray starts at x = 10 and runs along x, so its length is the difference in x. It ends a
    // little before the wall at 30, where the mesh does.
    EXPECT_NEAR(hit.distance, hit.position.x - 10.0f, 0.01f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 0.01f) << "facing back towards the start";

    EXPECT_FALSE(CityMesh().Raycast({10, 0, 10}, {90, 0, 20}, hit));
    // A ray that meets nothing still fills in the hit: the position is the end of the ray and the
    // normal is zero, so only the return value tells the two cases apart.
    EXPECT_NEAR(hit.position.x, 90.0f, 0.01f);
    EXPECT_EQ(hit.normal, Vector3::zero());

    EXPECT_TRUE(CityMesh().Raycast({50, 0, 50}, {90, 0, 50}, hit)) << "a start off the mesh is blocked at once";
    EXPECT_EQ(hit.distance, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Building on a worker

TEST(NavMeshBuildTask, BuildsTheSameMeshOnAWorker) {
    NavMeshBuildTask task(MakeCity());
    std::string error;
    // Called straight after the start with no polling of IsDone, so Take has to wait for the
    // worker to finish.
    auto mesh = task.Take(error);
    ASSERT_NE(mesh, nullptr) << error;
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(mesh->stats().polygons, CityMesh().stats().polygons);
    std::vector<Vector3> a, b;
    EXPECT_EQ(mesh->FindPath({50, 0, 10}, {50, 0, 90}, a), NavPathStatus::Complete);
    CityMesh().FindPath({50, 0, 10}, {50, 0, 90}, b);
    // Compared exactly: the same source must give the same corners whichever thread built the
    // mesh.
    EXPECT_EQ(a, b);

    // Take hands over ownership, so it works once. The second call returns null with an error of
    // its own and does not build again.
    EXPECT_EQ(task.Take(error), nullptr);
    EXPECT_NE(error.find("already taken"), std::string::npos);
}

TEST(NavMeshBuildTask, ReportsTheBuildError) {
    NavMeshSource source = MakeCity();
    source.settings.cellSize = -1;
    NavMeshBuildTask task(std::move(source));
    std::string error;
    // The worker's error reaches the caller through Take, in the same string a direct build would
    // fill.
    EXPECT_EQ(task.Take(error), nullptr);
    EXPECT_NE(error.find("cellSize"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// Agent motion

TEST(NavAgentMotion, PathIsPendingFromSetDestinationUntilTheNextStep) {
    NavAgentMotion agent(&CityMesh());
    EXPECT_FALSE(agent.pathPending());
    EXPECT_FALSE(agent.hasPath());
    // With no destination the distance is 0, the same as on arrival; hasPath tells the two apart.
    EXPECT_EQ(agent.remainingDistance(), 0.0f);

    ASSERT_TRUE(agent.SetDestination({50, 0, 90}));
    EXPECT_TRUE(agent.pathPending());
    EXPECT_FALSE(agent.hasPath());
    // SetDestination is not told where the agent stands, so the path has to wait for the position
    // passed to Step.
    EXPECT_TRUE(agent.corners().empty());

    Vector3 position = agent.Step({50, 0, 10}, 0.02f);
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    ASSERT_GE(agent.corners().size(), 3u);
    // Exactly equal: the first corner is the agent's own position after the step, so a line drawn
    // along the corners starts at the agent.
    EXPECT_EQ(agent.corners().front(), position);
    EXPECT_LT(Horizontal(agent.corners().back(), {50, 0, 90}), 0.01f);
    EXPECT_NEAR(agent.remainingDistance(), Length(agent.corners()), 1e-3f);
}

TEST(NavAgentMotion, ArrivesWithinTheStoppingDistanceAndRemainingDistanceNeverGrows) {
    struct Case {
        float stoppingDistance;
        bool autoBraking;
        float acceleration;
    };
    // The rows vary stopping distance, braking and acceleration. The last one shows that an
    // acceleration of 0 does not leave the agent standing: it has to arrive like the others.
    const Case cases[] = {{0.0f, true, 8.0f}, {2.5f, true, 8.0f}, {0.0f, false, 8.0f}, {1.0f, false, 0.0f}};
    const Vector3 destination{80, 0, 85};
    for (const Case& c : cases) {
        NavAgentMotion agent(&CityMesh());
        agent.stoppingDistance = c.stoppingDistance;
        agent.autoBraking = c.autoBraking;
        agent.acceleration = c.acceleration;
        agent.speed = 5.0f;
        ASSERT_TRUE(agent.SetDestination(destination));
        Vector3 position{30, 0, 15};
        float previous = std::numeric_limits<float>::infinity();
        int steps = 0;
        for (; steps < 2000; ++steps) {
            const Vector3 before = position;
            position = agent.Step(position, 0.02f);
            // The slack of a millimetre is for rounding; apart from that no step may lengthen the
            // way still to go.
            ASSERT_LE(agent.remainingDistance(), previous + 1e-3f) << "step " << steps;
            previous = agent.remainingDistance();
            ASSERT_LE(Vector3::Distance(before, position), agent.speed * 0.02f + 1e-3f) << "step " << steps;
            ASSERT_FALSE(InsideSquare(position, kBlockMin, kBlockMax));
            // Arrival shows as a step that returns the very same position. The first step is not
            // accepted as proof of that.
            if (steps > 0 && before == position) break;
        }
        // 2000 steps are 40 seconds, enough for 200 m at this speed, far more than the route
        // needs.
        ASSERT_LT(steps, 2000) << "never arrived";
        EXPECT_LE(agent.remainingDistance(), c.stoppingDistance + 1e-3f);
        // The agent must also not stop much too soon, which the upper limit alone would let pass.
        EXPECT_GE(agent.remainingDistance(), c.stoppingDistance - 0.2f) << "stopped early";
        EXPECT_LE(Vector3::Distance(position, destination), c.stoppingDistance + 0.01f);
        EXPECT_EQ(agent.velocity(), Vector3::zero());
        EXPECT_TRUE(agent.hasPath()) << "the path is kept after arrival";
    }
}

TEST(NavAgentMotion, SpeedsUpAtItsAccelerationAndKeepsToItsSpeed) {
    NavAgentMotion agent(&CityMesh());
    agent.speed = 4.0f;
    agent.acceleration = 2.0f;
    agent.SetDestination({95, 0, 10});
    Vector3 position{5, 0, 10};
    position = agent.Step(position, 0.1f);
    // From standstill, 2 m/s² for 0.1 s gives 0.2 m/s.
    EXPECT_NEAR(agent.velocity().magnitude(), 0.2f, 1e-3f);
    StepFor(agent, position, 3.0f);
    // Three more seconds would bring it to 6.2 m/s, so the value is held at the limit of 4. The
    // goal is still far off, so braking plays no part yet.
    EXPECT_NEAR(agent.velocity().magnitude(), 4.0f, 1e-3f);
    EXPECT_NEAR(agent.velocity().x, 4.0f, 1e-3f);
}

TEST(NavAgentMotion, ResetPathClearsThePathAndHoldsTheAgent) {
    NavAgentMotion agent(&CityMesh());
    agent.SetDestination({50, 0, 90});
    Vector3 position{50, 0, 10};
    StepFor(agent, position, 1.0f);
    ASSERT_TRUE(agent.hasPath());

    agent.ResetPath();
    EXPECT_FALSE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.corners().empty());
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    // Without a path, Step hands back the position it was given and takes the velocity down to
    // zero at once.
    EXPECT_EQ(agent.Step(position, 0.02f), position);
    EXPECT_EQ(agent.velocity(), Vector3::zero());

    // The same destination again plans again.
    agent.SetDestination({50, 0, 90});
    // ResetPath also forgets the goal. Otherwise the same destination would be taken as already
    // planned, as in the next test.
    EXPECT_TRUE(agent.pathPending());
}

TEST(NavAgentMotion, PlansAgainWhenTheDestinationChanges) {
    NavAgentMotion agent(&CityMesh());
    agent.SetDestination({50, 0, 90});
    Vector3 position{50, 0, 10};
    StepFor(agent, position, 1.0f);

    agent.SetDestination({50, 0, 90});
    // A caller may therefore set the same goal every frame without paying for a new search or
    // losing the current path.
    EXPECT_FALSE(agent.pathPending()) << "the same destination is not planned again";
    agent.SetDestination({10, 0, 10});
    EXPECT_TRUE(agent.pathPending());
    position = agent.Step(position, 0.02f);
    EXPECT_FALSE(agent.pathPending());
    EXPECT_LT(Horizontal(agent.corners().back(), {10, 0, 10}), 0.01f);
    EXPECT_EQ(agent.destination(), Vector3(10, 0, 10));
}

TEST(NavAgentMotion, FollowsAPositionMovedFromOutside) {
    // Small moves (a parent carrying the agent) and a jump across the building.
    struct Case {
        Vector3 movedTo;
    };
    // A short move beside the old route, then jumps to the east and to the west side of the
    // building, where the old first leg no longer fits.
    const Case cases[] = {{{52, 0, 12}}, {{90, 0, 60}}, {{10, 0, 60}}};
    for (const Case& c : cases) {
        NavAgentMotion agent(&CityMesh());
        agent.speed = 0;  // only the outside moves it
        agent.SetDestination({50, 0, 90});
        agent.Step({50, 0, 10}, 0.02f);
        // The position passed in counts, not the one returned by the step before, so the agent
        // takes a move from outside as its new place.
        const Vector3 at = agent.Step(c.movedTo, 0.02f);
        EXPECT_LT(Horizontal(at, c.movedTo), 0.01f);
        ASSERT_GE(agent.corners().size(), 2u);
        EXPECT_EQ(agent.corners().front(), at);
        EXPECT_LT(Horizontal(agent.corners().back(), {50, 0, 90}), 0.01f);
        std::vector<Vector3> fresh;
        CityMesh().FindPath(c.movedTo, {50, 0, 90}, fresh);
        // The route after the move must be about as short as one planned from scratch there.
        // Joining the new position to the old corners would be longer or cut through the building.
        EXPECT_NEAR(agent.remainingDistance(), Length(fresh), 0.1f);
        EXPECT_FALSE(PolylineEntersSquare(agent.corners(), kBlockMin, kBlockMax));
    }
}

TEST(NavAgentMotion, KeepsItsRouteWhileItsOwnerIsOffTheMesh) {
    NavAgentMotion agent(&CityMesh());
    agent.speed = 0;
    agent.SetDestination({50, 0, 90});
    agent.Step({10, 0, 10}, 0.02f);
    // 10 m beyond the west edge: too far to plan from, so the old route stays, from the edge.
    const Vector3 at = agent.Step({-10, 0, 12}, 0.02f);
    EXPECT_TRUE(agent.hasPath());
    // Being off the mesh for a while does not turn a good path into InvalidStart, unlike an agent
    // that never had one.
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    // The returned position lies just inside the west edge, not at the -10 passed in.
    EXPECT_LT(at.x, 1.5f);
    EXPECT_LT(Horizontal(agent.corners().back(), {50, 0, 90}), 0.01f);
}

TEST(NavAgentMotion, AnAgentThatStartedOffTheMeshPlansOnceItIsOnIt) {
    LogCapture log;
    NavAgentMotion agent(&CityMesh());
    agent.SetDestination({50, 0, 90});
    agent.Step({50, 0, -20}, 0.02f);
    ASSERT_EQ(agent.pathStatus(), NavPathStatus::InvalidStart);
    agent.Step({50, 0, 5}, 0.02f);
    // No second SetDestination is needed: the goal outlives the failed plan and is tried again
    // from the new position.
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    EXPECT_TRUE(agent.hasPath());
}

TEST(NavAgentMotion, KeepsItsPathAfterArrivalForAPositionMovedAwayAgain) {
    NavAgentMotion agent(&CityMesh());
    agent.stoppingDistance = 1.0f;
    agent.SetDestination({20, 0, 20});
    Vector3 position{10, 0, 10};
    StepFor(agent, position, 6.0f);
    ASSERT_LE(agent.remainingDistance(), 1.0f + 1e-3f);

    agent.isStopped = true;  // a route line that only follows its owner
    // isStopped keeps the agent from walking but not from following, so the path is renewed from
    // the position passed in.
    position = agent.Step({10, 0, 80}, 0.02f);
    EXPECT_TRUE(agent.hasPath());
    // The straight line from (10, 80) back to (20, 20) is already 60.8 m.
    EXPECT_GT(agent.remainingDistance(), 60.0f);
    EXPECT_EQ(agent.corners().front(), position);
}

TEST(NavAgentMotion, IsStoppedHoldsTheAgentButKeepsThePath) {
    NavAgentMotion agent(&CityMesh());
    agent.SetDestination({50, 0, 90});
    Vector3 position{50, 0, 10};
    StepFor(agent, position, 0.5f);
    agent.isStopped = true;
    const Vector3 held = position;
    StepFor(agent, position, 1.0f);
    EXPECT_EQ(position, held);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.velocity(), Vector3::zero());
    agent.isStopped = false;
    StepFor(agent, position, 0.5f);
    // It walks on along the kept path without a new SetDestination.
    EXPECT_GT(Vector3::Distance(position, held), 0.5f);
}

TEST(NavAgentMotion, UnreachableDestinationsLeaveTheAgentStandingWithAWarning) {
    struct Case {
        Vector3 from, to;
        NavPathStatus expected;
        const char* line;
    };
    const Case cases[] = {
        {{50, 0, 10},
         {50, 0, 300},
         NavPathStatus::InvalidEnd,
         "Navigation agent at (50.00, 0.00, 10.00) cannot go to (50.00, 0.00, 300.00): "
         "destination is off the navigation mesh"},
        {{50, 0, -40},
         {50, 0, 90},
         NavPathStatus::InvalidStart,
         "Navigation agent at (50.00, 0.00, -40.00) cannot go to (50.00, 0.00, 90.00): "
         "start is off the navigation mesh"},
    };
    for (const Case& c : cases) {
        // Captures per row, so the count of one below belongs to this agent alone.
        LogCapture log;
        NavAgentMotion agent(&CityMesh());
        agent.SetDestination(c.to);
        Vector3 position = c.from;
        // Ten steps, each of which could have repeated the warning.
        StepFor(agent, position, 0.2f);
        EXPECT_EQ(position, c.from);
        EXPECT_EQ(agent.pathStatus(), c.expected);
        EXPECT_FALSE(agent.hasPath());
        EXPECT_FALSE(agent.pathPending());
        // Infinite and not 0, so a caller that compares the distance with the stopping distance
        // does not take a failed plan for an arrival.
        EXPECT_TRUE(std::isinf(agent.remainingDistance()));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "warned once, not every step";
        EXPECT_TRUE(log.Contains(c.line, LogLevel::Warning));
    }
}

TEST(NavAgentMotion, DestinationInsideTheBuildingWalksToItsWall) {
    NavAgentMotion agent(&CityMesh());
    agent.SetDestination({50, 0, 40});
    Vector3 position{50, 0, 5};
    StepFor(agent, position, 10.0f);
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Partial);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_NEAR(position.z, 29.4f, 0.6f);
    // Measured to the end of the path, at the wall, and not to the goal about 10 m further in. An
    // agent on a partial path thus still counts as arrived.
    EXPECT_LE(agent.remainingDistance(), 1e-3f);
}

TEST(NavAgentMotion, WithoutAMeshNothingHappens) {
    NavAgentMotion agent;
    EXPECT_FALSE(agent.SetDestination({1, 0, 1}));
    EXPECT_FALSE(agent.pathPending());
    // Even without a mesh Step returns the position it was given, so the owner may call it each
    // frame regardless.
    EXPECT_EQ(agent.Step({3, 0, 3}, 0.02f), Vector3(3, 0, 3));
}

TEST(NavAgentMotion, DropsItsPathWhenItsMeshIsDestroyed) {
    // A mesh of its own, because this test destroys it and the shared city has to outlive the
    // other tests.
    auto mesh = BuildOrFail(MakeGround(30));
    ASSERT_NE(mesh, nullptr);
    NavAgentMotion agent(mesh.get());
    agent.SetDestination({25, 0, 25});
    Vector3 position{5, 0, 5};
    position = agent.Step(position, 0.02f);
    ASSERT_TRUE(agent.hasPath());

    LogCapture log;
    // The agent does not own the mesh. It has to notice that it is gone instead of following a
    // dangling pointer.
    mesh.reset();
    EXPECT_EQ(agent.Step(position, 0.02f), position);
    EXPECT_FALSE(agent.hasPath());
    EXPECT_FALSE(agent.SetDestination({20, 0, 20}));
    // Step and SetDestination both meet the missing mesh, but the warning comes only once.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(NavAgentMotion, TurnSwingsTheFacingTowardsTheNextCornerAtAngularSpeed) {
    NavAgentMotion agent(&CityMesh());
    agent.speed = 0;  // turning on the spot
    agent.angularSpeed = 90;
    agent.SetDestination({50, 0, 20});  // due east (+x) of the start
    Vector3 position = agent.Step({40, 0, 20}, 0.02f);
    Quaternion facing = Quaternion::identity();  // looking along +z; the corner is along +x
    // 90 degrees a second for half a second is 45 degrees, half of the quarter turn to the east.
    facing = agent.Turn(facing, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(facing, Quaternion::identity()), 45.0f, 0.1f);
    facing = agent.Turn(facing, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(facing, Quaternion::Euler(0, 90, 0)), 0.0f, 0.1f);
    facing = agent.Turn(facing, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(facing, Quaternion::Euler(0, 90, 0)), 0.0f, 0.1f) << "no overshoot";
    // The way is one straight segment, so the next corner to steer for is also the last.
    EXPECT_EQ(agent.steeringTarget(), agent.corners().back());
    EXPECT_EQ(position, agent.corners().front());

    agent.ResetPath();
    // With no path there is nothing to face, so the rotation comes back unchanged.
    EXPECT_EQ(agent.Turn(facing, 0.5f), facing);
}
