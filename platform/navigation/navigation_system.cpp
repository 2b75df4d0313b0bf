/*
 * Swaps a world's navigation mesh in and out, moves the agents on it and answers path, sample and
 * ray queries. A direct build, or a background task collected by FrameStep or FinishBuild, ends in
 * Install, which replaces the mesh and raises the version. The free query functions look up the
 * current world's system on each call, so they use whichever mesh is installed then.
 */
#include "platform/navigation/navigation_system.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace {
// Each index list is divided by three on its own: 12 walkable indices and one obstacle with 36
// give 4 + 12 = 16.
std::size_t TriangleCount(const NavMeshSource& source) {
    std::size_t count = source.walkableIndices.size() / 3;
    for (const NavObstacle& o : source.obstacles) count += o.indices.size() / 3;
    return count;
}
}  // namespace

NavigationSystem::NavigationSystem(World& world) : world_(world) {}

NavigationSystem::~NavigationSystem() = default;

bool NavigationSystem::Build(const NavMeshSource& source) {
    Abandon();  // the newest request wins
    std::string error;
    std::unique_ptr<NavMeshData> mesh = NavMeshData::Build(source, error);
    const bool built = mesh != nullptr;
    Install(std::move(mesh), error, TriangleCount(source));
    return built;
}

void NavigationSystem::BuildInBackground(NavMeshSource source) {
    Abandon();
    // Counted before the source is moved into the task. The old mesh keeps serving queries until
    // Install.
    taskTriangles_ = TriangleCount(source);
    task_ = std::make_unique<NavMeshBuildTask>(std::move(source));
}

void NavigationSystem::Install(std::unique_ptr<NavMeshData> mesh, const std::string& error, std::size_t triangles) {
    mesh_ = std::move(mesh);
    // Raised on failure too, because the old mesh is already gone by here.
    ++meshVersion_;
    if (!mesh_) {
        Log::Error("Navigation mesh not built: " + error);
        return;
    }
    Log::Info("Navigation mesh built in " + std::to_string(std::lround(mesh_->stats().milliseconds)) + " ms (" +
              std::to_string(triangles) + " triangles)");
}

void NavigationSystem::FinishBuild() {
    if (!task_) return;
    std::string error;
    std::unique_ptr<NavMeshData> mesh = task_->Take(error);
    task_.reset();
    Install(std::move(mesh), error, taskTriangles_);
}

void NavigationSystem::Abandon() {
    if (task_) abandoned_.push_back(std::move(task_));
}

void NavigationSystem::FrameStep(float dt) {
    // Checked before the agents move, so they step on a newly finished mesh in the same frame.
    if (task_ && task_->IsDone()) {
        std::string error;
        std::unique_ptr<NavMeshData> mesh = task_->Take(error);
        task_.reset();
        Install(std::move(mesh), error, taskTriangles_);
    }
    std::erase_if(abandoned_, [](const std::unique_ptr<NavMeshBuildTask>& t) { return t->IsDone(); });
    // Moving an agent runs no game code, so the list cannot change under the loop.
    for (NavMeshAgent* agent : agents_) agent->Move(dt);
}

void NavigationSystem::OnSceneUnload() {
    Abandon();
    if (mesh_) {
        mesh_.reset();
        ++meshVersion_;
    }
}

void NavigationSystem::AddAgent(NavMeshAgent* agent) {
    // A second entry would make FrameStep move the agent twice per frame.
    if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.push_back(agent);
}

void NavigationSystem::RemoveAgent(NavMeshAgent* agent) { std::erase(agents_, agent); }

// ---------------------------------------------------------------------------------------------

namespace {
const NavMeshData* CurrentMesh() {
    World* world = World::CurrentOrNull();
    NavigationSystem* system = world ? world->FindSystem<NavigationSystem>() : nullptr;
    return system ? system->mesh() : nullptr;
}
}  // namespace

NavPathStatus NavMesh::CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) {
    // Cleared first so that a return without a mesh leaves no corners from an earlier call.
    corners.clear();
    const NavMeshData* mesh = CurrentMesh();
    return mesh ? mesh->FindPath(from, to, corners) : NavPathStatus::InvalidStart;
}

bool NavMesh::SamplePosition(Vector3 position, float maxDistance, Vector3& out) {
    const NavMeshData* mesh = CurrentMesh();
    return mesh && mesh->SamplePosition(position, maxDistance, out);
}

bool NavMesh::Raycast(Vector3 from, Vector3 to, NavRaycastHit& hit) {
    const NavMeshData* mesh = CurrentMesh();
    if (!mesh) {
        // Without a mesh the line counts as cut right at its start, so callers don't take it for a
        // clear way.
        hit = NavRaycastHit{};
        hit.position = from;
        return true;
    }
    return mesh->Raycast(from, to, hit);
}
