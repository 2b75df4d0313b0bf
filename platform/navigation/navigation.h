#pragma once
// Navigation: a walkable mesh built from the scene's geometry, path queries on it, and the plain
// motion of an agent that follows those paths. Queries are for the main loop only (they share one
// search buffer per mesh); only the build may run on a worker (NavMeshBuildTask).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

// Build settings. The defaults suit a city of about 600 x 600 m with kerbs and buildings; they
// build it in about a second on one core, so a scene load builds on a worker (NavMeshBuildTask).
struct NavMeshSettings {
    float cellSize = 0.3f;              /// m, horizontal voxel size; finer hugs walls closer but builds slower
    float cellHeight = 0.2f;            /// m, vertical voxel size
    float agentRadius = 0.4f;           /// m, the mesh keeps this far from walls and drops (in whole cells, rounded up)
    float agentHeight = 1.8f;           /// m, least clearance under anything overhead
    float agentMaxClimb = 0.4f;         /// m, highest step an agent walks up (kerbs, stairs); higher is a drop
    float agentMaxSlope = 45.0f;        /// degrees, steeper walkable triangles are dropped
    float tileSize = 48.0f;             /// m, the mesh is built in square tiles of this side
    float minRegionSize = 2.4f;         /// m, side of the smallest island kept (smaller ones are noise)
    float mergeRegionSize = 6.0f;       /// m, regions smaller than this square are merged into neighbours
    float maxEdgeLength = 12.0f;        /// m, longer outline edges are split
    float maxEdgeError = 1.3f;          /// cells, how far a simplified outline may stray from the voxels
    float detailSampleDistance = 1.8f;  /// m, spacing of height samples on polygons; 0 keeps flat polygons
    float detailMaxError = 0.2f;        /// m, largest height error of the detail surface
    // Path queries.
    float maxStartOffset = 3.0f;    /// m, farthest a path start may lie off the mesh
    float maxEndOffset = 50.0f;     /// m, farthest a destination may lie off the mesh
    float pathEndTolerance = 1.0f;  /// m, horizontal gap from path end to destination still called Complete
};

// Something that is not walkable and cuts its footprint out of the walkable area: it is solid from
// its lowest point up to its surface, so ground enclosed by a building's walls is removed too.
struct NavObstacle {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
};

// Everything a mesh is built from. Triangle winding does not matter.
struct NavMeshSource {
    std::vector<Vector3> walkableVertices;
    std::vector<int> walkableIndices;  // three per triangle
    std::vector<NavObstacle> obstacles;
    NavMeshSettings settings;

    // Appends walkable triangles, indices relative to the given vertices; false (and nothing
    // added, an error logged) when an index is out of range or the count is not a multiple of three.
    bool AddWalkable(const std::vector<Vector3>& vertices, const std::vector<int>& indices);
    // Appends a walkable quad given by its corners in order around it.
    void AddWalkableQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d);
    // Appends a box obstacle (a building, a wall); halfExtents along the box's own axes.
    void AddObstacleBox(Vector3 center, Vector3 halfExtents, Quaternion rotation = Quaternion::identity());
    void AddObstacle(NavObstacle obstacle);
};

// What a path search found.
enum class NavPathStatus {
    // The path ends at the destination (within pathEndTolerance, horizontally).
    Complete,
    // The path ends as close as the mesh allows: the destination lies off the mesh, or on a part
    // of it the start cannot reach.
    Partial,
    // The destination cannot be reached and the closest reachable point is within
    // pathEndTolerance of the start: no path gets any closer.
    NoPath,
    // The start is farther than maxStartOffset from the mesh.
    InvalidStart,
    // The destination is farther than maxEndOffset from the mesh.
    InvalidEnd,
};

// One readable line per status, for logs and the state report.
std::string_view Describe(NavPathStatus status);

struct NavRaycastHit {
    Vector3 position;    // where the walkable line ends
    Vector3 normal;      // of the edge hit, horizontal, facing the ray's start; zero when nothing was hit
    float distance = 0;  // m, horizontal, from the start (snapped onto the mesh)
};

// Figures of one build, for the caller's log.
struct NavMeshBuildStats {
    int tiles = 0;  // tiles holding polygons
    int polygons = 0;
    double milliseconds = 0;  // wall-clock build time
};

// A built navigation mesh. A scene's mesh lives in its NavigationSystem (platform/navigation_system.h).
class NavMeshData {
public:
    // Builds the mesh, or returns null and a readable error (bad input, no walkable area).
    static std::unique_ptr<NavMeshData> Build(const NavMeshSource& source, std::string& error);
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // Corners from the start (snapped onto the mesh) to the end of the path; empty unless
    // Complete or Partial. A destination off the mesh (inside a building, say) is replaced by the
    // nearest mesh point within maxEndOffset: the path goes there and reports Partial.
    NavPathStatus FindPath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) const;
    // Nearest mesh point within maxDistance of near (straight-line distance).
    bool SamplePosition(Vector3 near, float maxDistance, Vector3& out) const;
    // Walks the straight line from `from` towards `to` over the mesh, ignoring height: true when an
    // edge of the mesh stops it first, with the hit filled in; false when the line is walkable.
    bool Raycast(Vector3 from, Vector3 to, NavRaycastHit& hit) const;

    const NavMeshSettings& settings() const;
    const NavMeshBuildStats& stats() const;

    struct Impl;  // Detour's side, in platform/detail/navigation_internal.h

private:
    explicit NavMeshData(std::shared_ptr<Impl> impl);
    friend class NavAgentMotion;
    friend class CrowdSystem;
    std::shared_ptr<Impl> impl_;
};

// Builds a mesh on a worker thread so that loading a scene does not stall a frame: start it,
// poll IsDone() from the frame loop, then Take() the mesh.
class NavMeshBuildTask {
public:
    explicit NavMeshBuildTask(NavMeshSource source);
    ~NavMeshBuildTask();  // waits for the worker
    NavMeshBuildTask(const NavMeshBuildTask&) = delete;
    NavMeshBuildTask& operator=(const NavMeshBuildTask&) = delete;

    bool IsDone() const;
    // Waits for the build if needed; the mesh, or null and the error. Once only.
    std::unique_ptr<NavMeshData> Take(std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An agent's motion along paths on a mesh, without a scene: the caller hands in the position each
// step and applies the one that comes back.
//
// SetDestination only records the request: pathPending() is true from then until the next Step,
// which plans the path before it moves. Step also follows a position moved from outside (a
// teleport, a parent that moved, an owner it is attached to): the corners restart there, and
// after a metre of such moves the path is planned again so it stays the shortest. A position off
// the mesh keeps the old path from the nearest edge; an agent whose first plan failed because it
// was off the mesh tries again once it has moved.
//
// The agent keeps its path after it arrives, until ResetPath or a new destination, so a position
// moved away again gets corners back to the destination. If its mesh is destroyed, the agent drops
// its path and stands still.
class NavAgentMotion {
public:
    explicit NavAgentMotion(const NavMeshData* mesh = nullptr);
    ~NavAgentMotion();
    NavAgentMotion(NavAgentMotion&&) noexcept;
    NavAgentMotion& operator=(NavAgentMotion&&) noexcept;

    // Uses another mesh (or none); drops the current path.
    void SetNavMesh(const NavMeshData* mesh);

    float speed = 3.5f;             /// m/s, top speed along the path
    float angularSpeed = 120.0f;    /// degrees/s, how fast Turn() swings the facing
    float acceleration = 8.0f;      /// m/s², speeding up and braking; 0 reaches speed at once
    float stoppingDistance = 0.0f;  /// m along the path; the agent stops this far before its end
    bool autoBraking = true;        /// slows down so it halts at the stopping distance
    bool isStopped = false;         /// holds the agent where it is; the path is kept and still follows moves

    // Requests a path; false (and nothing changes) without a mesh. The same destination again
    // while it is planned or pending does not plan again.
    bool SetDestination(Vector3 target);
    // Drops the path and the destination; the agent stands still.
    void ResetPath();

    // Plans when a destination is pending, then moves along the corners for dt seconds (never past
    // the stopping distance) and returns the new position, on the mesh; without a path it returns
    // the position unchanged.
    Vector3 Step(Vector3 position, float dt);
    // Rotation turned towards facing the next corner (level) by at most angularSpeed * dt
    // degrees; unchanged with no path or once arrived. Works at speed 0: turning on the spot.
    Quaternion Turn(Quaternion rotation, float dt) const;

    Vector3 destination() const;
    bool pathPending() const;
    // True for a Complete or Partial path, also after arrival.
    bool hasPath() const;
    // The status of the last planning; Complete before any.
    NavPathStatus pathStatus() const;
    // Length of the corners from the agent to the path's end: 0 with no destination, infinity when
    // the destination could not be planned, the last value while a new path is pending.
    float remainingDistance() const;
    // The path from the agent's position (first corner) to its end, as of the last Step.
    const std::vector<Vector3>& corners() const;
    // The corner the agent heads for (its position when arrived or without a path).
    Vector3 steeringTarget() const;
    // m/s, of the last Step.
    Vector3 velocity() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
