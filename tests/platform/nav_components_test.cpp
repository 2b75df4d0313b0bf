/*
 * Tests navigation as the game meets it: a NavigationSystem owned by a world, NavMeshAgent
 * components moved by the world's frames, and the static NavMesh queries. A typical test builds
 * the fixture city, spawns an agent, calls SetDestination and then runs frames, because the path
 * is planned and walked in the frame and not in the call. The world's clock drives the motion, so
 * time scale, disabling and deactivation can be checked through the agent's position. Building,
 * losing and replacing the mesh under a live agent are covered as well.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "support/test_world.h"

namespace {

// A flat 100 x 100 m ground with a 40 x 40 m building in the middle.
NavMeshSource MakeCity() {
    NavMeshSource source;
    source.AddWalkableQuad({0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0});
    // Centre and half extents: the box covers 30 to 70 in x and z, and 0 to 20 in height.
    source.AddObstacleBox({50, 10, 50}, {20, 10, 20});
    return source;
}

// The bounds are strict, so a point exactly on a wall does not count as inside.
bool InsideBlock(const Vector3& p) { return p.x > 30 && p.x < 70 && p.z > 30 && p.z < 70; }

NavigationSystem& BuildCity(World& world) {
    NavigationSystem& nav = world.GetOrCreateSystem<NavigationSystem>();
    // EXPECT and not ASSERT, because ASSERT returns from the function without a value and cannot
    // be used where a reference is returned.
    EXPECT_TRUE(nav.Build(MakeCity()));
    return nav;
}

NavMeshAgent& SpawnAgent(TestWorld& world, Vector3 at, float stoppingDistance = 0.0f) {
    return world.Spawn<NavMeshAgent>(
        [&](NavMeshAgent& agent) {
            agent.transform().SetPosition(at);
            agent.stoppingDistance = stoppingDistance;
        },
        "Walker");
}

}  // namespace

TEST(NavigationSystem, BuildLogsItsTimeAndTriangleCount) {
    TestWorld world;
    BuildCity(world);
    ASSERT_NE(world.FindSystem<NavigationSystem>()->mesh(), nullptr);
    int lines = 0;
    for (const LogLine& line : world.log.lines()) {
        // The time differs from run to run, so only the start of the line and its triangle count
        // are compared.
        if (line.text.starts_with("Navigation mesh built in ")) {
            ++lines;
            EXPECT_EQ(line.level, LogLevel::Info);
            EXPECT_TRUE(line.text.ends_with(" ms (14 triangles)")) << line.text;
        }
    }
    EXPECT_EQ(lines, 1);
}

TEST(NavigationSystem, AFailedBuildLogsOneErrorAndLeavesNoMesh) {
    TestWorld world;
    NavigationSystem& nav = BuildCity(world);
    NavMeshSource empty;
    // The city mesh was in place before this call. A failed build drops it instead of leaving the
    // old one in use.
    EXPECT_FALSE(nav.Build(empty));
    EXPECT_EQ(nav.mesh(), nullptr);
    EXPECT_EQ(world.log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(
        world.log.Contains("Navigation mesh not built: navigation source has no walkable triangles", LogLevel::Error));
}

TEST(NavMeshAgent, WalksAroundTheBlockAndStopsWithinStoppingDistance) {
    TestWorld world;
    BuildCity(world);
    NavMeshAgent& agent = SpawnAgent(world, {50, 0, 10}, 1.5f);
    const Vector3 destination{50, 0, 90};
    ASSERT_TRUE(agent.SetDestination(destination));
    Vector3 previous = agent.transform().position();
    float previousRemaining = std::numeric_limits<float>::infinity();
    // 2400 frames, which is 40 seconds at the 60 frames per second that the step check below
    // relies on.
    for (int frame = 0; frame < 60 * 40; ++frame) {
        world.Frame();
        const Vector3 p = agent.transform().position();
        ASSERT_FALSE(InsideBlock(p)) << "frame " << frame;
        ASSERT_LE(Vector3::Distance(previous, p), agent.speed / 60.0f + 1e-3f);
        // The remaining distance is measured along the path, so it may not grow even while the
        // agent walks around the block.
        ASSERT_LE(agent.remainingDistance(), previousRemaining + 1e-3f);
        previous = p;
        previousRemaining = agent.remainingDistance();
    }
    const Vector3 end = agent.transform().position();
    EXPECT_LE(Vector3::Distance(end, destination), 1.5f + 0.01f);
    EXPECT_GE(Vector3::Distance(end, destination), 1.3f) << "it stops at the stopping distance, not at the point";
    EXPECT_LE(agent.remainingDistance(), 1.5f + 1e-3f);
    EXPECT_EQ(agent.velocity(), Vector3::zero());
    // The last leg runs from a corner of the block towards the destination; the agent faces along it.
    const std::vector<Vector3>& corners = agent.pathCorners();
    ASSERT_GE(corners.size(), 2u);
    const Vector3 leg = (corners.back() - corners.front()).normalized();
    EXPECT_GT(Vector3::Dot(agent.transform().forward(), leg), 0.99f);
}

TEST(NavMeshAgent, PathIsPendingRightAfterSetDestinationAndPlannedByTheNextFrame) {
    TestWorld world;
    BuildCity(world);
    NavMeshAgent& agent = SpawnAgent(world, {10, 0, 10});
    ASSERT_TRUE(agent.SetDestination({90, 0, 90}));
    EXPECT_TRUE(agent.pathPending());
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.destination(), Vector3(90, 0, 90));
    world.Frame();
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    // The straight line is about 113 m and the way around the block is longer, so a value under
    // 100 would mean a path not measured to its end.
    EXPECT_GT(agent.remainingDistance(), 100.0f);
}

TEST(NavMeshAgent, TimeScaleZeroFreezesIt) {
    TestWorld world;
    BuildCity(world);
    NavMeshAgent& agent = SpawnAgent(world, {10, 0, 10});
    agent.SetDestination({90, 0, 10});
    world.RunFrames(30);
    world.time.timeScale = 0;
    const Vector3 held = agent.transform().position();
    world.RunFrames(60);
    EXPECT_EQ(agent.transform().position(), held);
    world.time.timeScale = 1;
    world.RunFrames(10);
    // No new destination is set: the agent picks up the path it held while time stood still.
    EXPECT_GT(agent.transform().position().x, held.x + 0.1f);
}

TEST(NavMeshAgent, ResetPathStopsIt) {
    TestWorld world;
    BuildCity(world);
    NavMeshAgent& agent = SpawnAgent(world, {10, 0, 10});
    agent.SetDestination({90, 0, 10});
    world.RunFrames(60);
    agent.ResetPath();
    EXPECT_FALSE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    const Vector3 held = agent.transform().position();
    world.RunFrames(60);
    EXPECT_EQ(agent.transform().position(), held);
    EXPECT_TRUE(agent.pathCorners().empty());
}

TEST(NavMeshAgent, DisabledOrInactiveAgentsDoNotMove) {
    TestWorld world;
    BuildCity(world);
    NavMeshAgent& disabled = SpawnAgent(world, {10, 0, 10});
    NavMeshAgent& inactive = SpawnAgent(world, {10, 0, 20});
    disabled.SetDestination({90, 0, 10});
    inactive.SetDestination({90, 0, 20});
    disabled.SetEnabled(false);
    inactive.gameObject()->SetActive(false);
    world.RunFrames(60);
    EXPECT_EQ(disabled.transform().position(), Vector3(10, 0, 10));
    EXPECT_EQ(inactive.transform().position(), Vector3(10, 0, 20));
    // Enabling is enough to set the agent off, so the destination given before it was disabled has
    // been kept.
    disabled.SetEnabled(true);
    world.RunFrames(60);
    EXPECT_GT(disabled.transform().position().x, 11.0f);
}

TEST(NavMeshAgent, SetDestinationRefusesWithoutAMeshOrFarFromIt) {
    TestWorld world;
    NavMeshAgent& agent = SpawnAgent(world, {10, 0, 10});
    EXPECT_FALSE(agent.SetDestination({90, 0, 10})) << "no mesh yet";
    EXPECT_FALSE(agent.pathPending());
    BuildCity(world);
    // The ground ends at z = 100, so this point has no mesh within reach and the call leaves
    // nothing pending.
    EXPECT_FALSE(agent.SetDestination({50, 0, 400})) << "300 m off the mesh";
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.SetDestination({50, 0, 50})) << "inside the building, within reach";
    world.Frame();
    // The point is accepted because the mesh around the building is near enough, but the path can
    // only end outside the walls.
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Partial);
}

TEST(NavMeshAgent, WarpPutsItOnTheMeshAndItsPathGoesOnFromThere) {
    TestWorld world;
    BuildCity(world);
    NavMeshAgent& agent = SpawnAgent(world, {10, 0, 10});
    // With no speed of its own, any change of position comes from Warp.
    agent.speed = 0;
    agent.SetDestination({90, 0, 90});
    world.Frame();
    const Vector3 before = agent.transform().position();
    // SetDestination accepts this same point in the test above; Warp has a shorter reach and
    // leaves the agent where it was.
    EXPECT_FALSE(agent.Warp({50, 0, 50})) << "the middle of the building is too far from the mesh";
    EXPECT_EQ(agent.transform().position(), before);
    ASSERT_TRUE(agent.Warp({90, 1.0f, 60}));
    EXPECT_NEAR(agent.transform().position().y, 0.0f, 0.05f);
    world.Frame();
    ASSERT_TRUE(agent.hasPath());
    // From (90, 60) to (90, 90) is a straight 30 m, so the path was measured from the new place
    // and not from the old one.
    EXPECT_NEAR(agent.remainingDistance(), 30.0f, 0.1f);
    EXPECT_LT(Vector3::Distance(agent.pathCorners().front(), {90, 0, 60}), 0.05f);
}

TEST(NavMeshAgent, WaitsForAMeshBuiltInTheBackground) {
    TestWorld world;
    NavigationSystem& nav = world.GetOrCreateSystem<NavigationSystem>();
    nav.BuildInBackground(MakeCity());
    NavMeshAgent& agent = SpawnAgent(world, {50, 0, 10});
    ASSERT_TRUE(agent.SetDestination({50, 0, 90}));
    EXPECT_TRUE(agent.pathPending());
    // The guard ends the loop if the build never finishes; with a sleep of 1 ms a turn that takes
    // at least 100 seconds.
    for (int guard = 0; nav.building() && guard < 100000; ++guard) {
        world.Frame();
        // Asked again because the frame just run may have taken over the finished mesh, after
        // which the agent may move.
        if (nav.building()) {
            EXPECT_EQ(agent.transform().position(), Vector3(50, 0, 10));
            EXPECT_TRUE(agent.pathPending());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(nav.mesh(), nullptr);
    EXPECT_FALSE(agent.pathPending()) << "planned in the frame the mesh arrived";
    world.Frame();
    EXPECT_TRUE(agent.hasPath());
    EXPECT_GT(agent.transform().position().z, 10.0f);
}

TEST(NavigationSystem, SceneUnloadDropsTheMeshAndAgentsStop) {
    TestWorld world;
    NavigationSystem& nav = BuildCity(world);
    NavMeshAgent& agent = SpawnAgent(world, {10, 0, 10});
    agent.SetDestination({90, 0, 10});
    world.RunFrames(10);
    nav.OnSceneUnload();
    EXPECT_EQ(nav.mesh(), nullptr);
    const Vector3 held = agent.transform().position();
    world.RunFrames(10);
    EXPECT_EQ(agent.transform().position(), held);
    EXPECT_FALSE(agent.hasPath());
    Vector3 out;
    // The static query fails as well, although (10, 0, 10) was on the mesh before the unload.
    EXPECT_FALSE(NavMesh::SamplePosition({10, 0, 10}, 2, out));
}

TEST(NavigationSystem, AgentsKeepTheirDestinationWhenTheMeshIsRebuilt) {
    TestWorld world;
    NavigationSystem& nav = BuildCity(world);
    NavMeshAgent& agent = SpawnAgent(world, {10, 0, 10});
    agent.SetDestination({90, 0, 10});
    world.RunFrames(10);
    // Replaces the mesh under a walking agent. The next frame must give it a path on the new mesh
    // without another SetDestination.
    ASSERT_TRUE(nav.Build(MakeCity()));
    world.Frame();
    EXPECT_TRUE(agent.hasPath());
    world.RunFrames(60);
    EXPECT_GT(agent.transform().position().x, 12.0f);
}

TEST(NavMesh, QueriesUseTheCurrentWorldsMesh) {
    std::vector<Vector3> corners;
    Vector3 out;
    NavRaycastHit hit;
    {
        TestWorld world;
        // This world has no navigation system yet, and the query answers with a status instead of
        // failing hard.
        EXPECT_EQ(NavMesh::CalculatePath({10, 0, 10}, {90, 0, 90}, corners), NavPathStatus::InvalidStart);
        BuildCity(world);
        EXPECT_EQ(NavMesh::CalculatePath({50, 0, 10}, {50, 0, 90}, corners), NavPathStatus::Complete);
        EXPECT_GE(corners.size(), 3u);
        EXPECT_TRUE(NavMesh::SamplePosition({20, 2, 20}, 3, out));
        EXPECT_NEAR(out.y, 0.0f, 0.05f);
        // Along z = 50 the ray meets the building; along z = 10 it passes south of it.
        EXPECT_TRUE(NavMesh::Raycast({10, 0, 50}, {90, 0, 50}, hit));
        EXPECT_FALSE(NavMesh::Raycast({10, 0, 10}, {90, 0, 10}, hit));
    }
    // The inner block has ended and its world with it, so the static functions must not hold on to
    // that mesh.
    EXPECT_EQ(NavMesh::CalculatePath({50, 0, 10}, {50, 0, 90}, corners), NavPathStatus::InvalidStart)
        << "no world, no mesh";
    // The vector still held the corners of the earlier path; a failed query clears it.
    EXPECT_TRUE(corners.empty());
    EXPECT_FALSE(NavMesh::SamplePosition({20, 2, 20}, 3, out));
}
