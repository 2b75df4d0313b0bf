#pragma once
// The scene's navigation: one mesh per world, built from the scene's walkable geometry, and the
// NavMeshAgent components that walk on it. Game code queries the mesh through the NavMesh functions.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/navigation/navigation.h"
#include "platform/scene/world.h"

class NavMeshAgent;

class NavigationSystem : public EngineSystem {
public:
    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // Builds the mesh now and keeps it in place of the old one, logging the build time. A failure
    // logs one error line and leaves no mesh.
    bool Build(const NavMeshSource& source);
    // Builds on a worker thread; the mesh takes over at the first frame after it is done. Agents
    // sent somewhere meanwhile keep their path pending until then.
    void BuildInBackground(NavMeshSource source);
    bool building() const { return task_ != nullptr; }
    // Waits for a build still running and installs it now. For users that must not start without the
    // mesh (the crowd): the mesh then arrives at the same step in every run, whatever the worker's pace.
    void FinishBuild();
    const NavMeshData* mesh() const { return mesh_.get(); }
    // Changes whenever the mesh is replaced or dropped.
    std::uint64_t meshVersion() const { return meshVersion_; }

    // Moves every active, enabled agent by dt of game time (0 while paused: pending paths are
    // still planned, nobody moves).
    void FrameStep(float dt) override;
    // Drops the mesh (and forgets a build still running).
    void OnSceneUnload() override;

    // Agents are on the list while enabled and active, and are stepped in the order they joined.
    void AddAgent(NavMeshAgent* agent);
    void RemoveAgent(NavMeshAgent* agent);

private:
    void Install(std::unique_ptr<NavMeshData> mesh, const std::string& error, std::size_t triangles);
    void Abandon();

    World& world_;
    std::unique_ptr<NavMeshData> mesh_;
    std::uint64_t meshVersion_ = 0;
    std::unique_ptr<NavMeshBuildTask> task_;
    std::size_t taskTriangles_ = 0;
    // Builds no longer wanted; kept until their worker ends so that dropping one never waits.
    std::vector<std::unique_ptr<NavMeshBuildTask>> abandoned_;
    std::vector<NavMeshAgent*> agents_;
};

// Queries on the current world's mesh. Without a world or a mesh they find nothing (CalculatePath
// reports InvalidStart).
namespace NavMesh {
// Corners from `from` to `to`; see NavMeshData::FindPath.
NavPathStatus CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners);
// Nearest mesh point within maxDistance.
bool SamplePosition(Vector3 position, float maxDistance, Vector3& out);
// True when the straight walkable line from `from` to `to` is cut; see NavMeshData::Raycast.
bool Raycast(Vector3 from, Vector3 to, NavRaycastHit& hit);
}  // namespace NavMesh
