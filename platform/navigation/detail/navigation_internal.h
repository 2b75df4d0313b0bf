#pragma once
// The Detour side of NavMeshData, shared by the build and the queries. Private to platform/.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "platform/navigation/navigation.h"

// Vector3 <-> Detour's float[3]; both use x right, y up, z forward, so this is only a copy.
struct DtVec {
    float v[3];
    DtVec() : v{0, 0, 0} {}
    DtVec(const Vector3& p) : v{p.x, p.y, p.z} {}
    DtVec(const float* p) : v{p[0], p[1], p[2]} {}
    operator const float*() const { return v; }
    operator float*() { return v; }
    Vector3 ToVector3() const { return {v[0], v[1], v[2]}; }
};

inline Vector3 ToVector3(const float* p) { return {p[0], p[1], p[2]}; }

inline float HorizontalDistance(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

struct NavMeshData::Impl {
    // Big enough for a path across the city; the node pool bounds one search.
    static constexpr int kMaxPathPolys = 2048;
    static constexpr int kMaxCorners = 512;
    static constexpr int kMaxSearchNodes = 8192;

    NavMeshSettings settings;
    NavMeshBuildStats stats;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    // Scratch for queries; queries run on the main loop only.
    std::vector<dtPolyRef> pathPolys;
    std::vector<float> cornerVerts;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }

    struct Plan {
        NavPathStatus status = NavPathStatus::NoPath;
        Vector3 start;      // on the mesh
        Vector3 end;        // on the mesh, where the path stops
        int polyCount = 0;  // of pathPolys
    };
    // Searches the polygon path from `from` to `to` into pathPolys.
    Plan PlanPath(const Vector3& from, const Vector3& to);
    // Nearest polygon and point within the box; false when none.
    bool FindNearest(const Vector3& p, const Vector3& halfExtents, dtPolyRef& ref, Vector3& nearest) const;
    Vector3 StartExtents() const;
};
