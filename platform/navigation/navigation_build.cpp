// Building the navigation mesh: Recast voxelises the source tile by tile, Detour holds the result.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>

#include "platform/base/log.h"
#include "platform/navigation/detail/navigation_internal.h"

// ---------------------------------------------------------------------------------------------
// Source helpers

bool NavMeshSource::AddWalkable(const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
    // Every check runs before the first append, so a rejected call leaves the source exactly as it
    // was instead of with vertices but no triangles.
    if (indices.size() % 3 != 0) {
        Log::Error("NavMeshSource: walkable index count " + std::to_string(indices.size()) +
                   " is not a multiple of three; nothing added");
        return false;
    }
    for (int i : indices) {
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) {
            Log::Error("NavMeshSource: walkable index " + std::to_string(i) + " is outside the " +
                       std::to_string(vertices.size()) + " vertices; nothing added");
            return false;
        }
    }
    // The caller's indices count from zero in its own list and are shifted past what is already
    // stored: with 4 vertices present, its index 0 becomes 4.
    const int base = static_cast<int>(walkableVertices.size());
    walkableVertices.insert(walkableVertices.end(), vertices.begin(), vertices.end());
    for (int i : indices) walkableIndices.push_back(base + i);
    return true;
}

// Splits the quad along the diagonal from a to c. With 4 vertices already stored, the triangles
// are 4, 5, 6 and 4, 6, 7. Corners given crosswise instead of around the edge would make the two
// triangles overlap and leave part of the quad uncovered.
void NavMeshSource::AddWalkableQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const int base = static_cast<int>(walkableVertices.size());
    walkableVertices.insert(walkableVertices.end(), {a, b, c, d});
    walkableIndices.insert(walkableIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Builds the eight corners in the box's own axes, rotates them about its centre and joins them
// into twelve triangles. The faces do not share one winding, which is harmless because obstacle
// triangles are treated alike from both sides.
void NavMeshSource::AddObstacleBox(Vector3 center, Vector3 halfExtents, Quaternion rotation) {
    NavObstacle box;
    // Corner i has +x when bit 0 is set, +y for bit 1, +z for bit 2.
    for (int i = 0; i < 8; ++i) {
        Vector3 local{(i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                      (i & 4) ? halfExtents.z : -halfExtents.z};
        box.vertices.push_back(center + rotation * local);
    }
    // Each row walks around one face, so neighbouring corners differ in a single bit. The first
    // row, 0, 2, 6, 4, holds the corners with bit 0 clear, the face at -x. Sorting a row by number
    // would break the split into two triangles below.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) box.indices.insert(box.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    obstacles.push_back(std::move(box));
}

// Stored without a check; Build tests the indices and coordinates and reports a bad obstacle by
// its position in this list.
void NavMeshSource::AddObstacle(NavObstacle obstacle) { obstacles.push_back(std::move(obstacle)); }

// ---------------------------------------------------------------------------------------------
// Build

namespace {

// Collects Recast's error lines so a failed build can say why.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) {}
    std::string errors;

protected:
    // Recast calls this for progress and warning lines as well; those are dropped. Several errors
    // are joined with "; ", and BuildTile's fail step adds the tile they belong to.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<size_t>(len));
    }
};

// Recast objects come from its own allocator, so each needs its matching free function rather than
// delete. Held through these deleters, they are released on every early return of BuildTile.
struct HeightfieldFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursFree {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns the first problem as text, or an empty string when the settings can be used. It must run
// before MakeVoxelConfig, which divides by the cell sizes and converts the results to integers.
// The isfinite tests also turn away NaN and infinity, which a plain comparison could let through.
std::string CheckSettings(const NavMeshSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0; };
    if (!positive(s.cellSize)) return "cellSize must be above zero";
    if (!positive(s.cellHeight)) return "cellHeight must be above zero";
    if (!nonNegative(s.agentRadius)) return "agentRadius must not be negative";
    // Together with rounding up in MakeVoxelConfig, this gives Recast a clearance of at least
    // three cells.
    if (!positive(s.agentHeight) || s.agentHeight < 3 * s.cellHeight)
        return "agentHeight must be at least three cell heights";
    if (!nonNegative(s.agentMaxClimb)) return "agentMaxClimb must not be negative";
    // The limit is turned into a cosine in Prepare. At 90 degrees that would be about zero, and
    // even upright walls would count as walkable.
    if (!nonNegative(s.agentMaxSlope) || s.agentMaxSlope >= 90) return "agentMaxSlope must be in [0, 90) degrees";
    if (!positive(s.tileSize) || s.tileSize < 8 * s.cellSize) return "tileSize must be at least eight cells";
    if (s.agentRadius / s.cellSize >= 254) return "agentRadius is too large for the cell size";
    if (!nonNegative(s.minRegionSize) || !nonNegative(s.mergeRegionSize) || !nonNegative(s.maxEdgeLength) ||
        !nonNegative(s.maxEdgeError) || !nonNegative(s.detailSampleDistance) || !nonNegative(s.detailMaxError))
        return "region, edge and detail settings must not be negative";
    if (!nonNegative(s.maxStartOffset) || !nonNegative(s.maxEndOffset) || !nonNegative(s.pathEndTolerance))
        return "maxStartOffset, maxEndOffset and pathEndTolerance must not be negative";
    return {};
}

// Returns the first problem as text, or an empty string. Prepare and the later steps index the
// vertex arrays without checking, so they depend on it. AddWalkable has similar tests, but the
// source's fields are public and obstacles arrive unchecked. An empty index list passes; what is
// done about that is up to the caller.
std::string CheckTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                           const std::string& what) {
    if (indices.size() % 3 != 0)
        return what + " index count " + std::to_string(indices.size()) + " is not a multiple of three";
    // The message names the triangle, not the index: a bad entry at position 7 belongs to triangle
    // 7 / 3 = 2.
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size())
            return what + " triangle " + std::to_string(i / 3) + " uses vertex " + std::to_string(indices[i]) +
                   " but there are " + std::to_string(vertices.size()) + " vertices";
    }
    // Vertices that no triangle uses are tested too, so a single stray NaN rejects the whole list.
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (!Finite(vertices[i])) return what + " vertex " + std::to_string(i) + " is not a finite number";
    }
    return {};
}

// The settings in voxels, as Recast takes them.
struct VoxelConfig {
    // Metres; the sizes below are whole cells, except the detail distances, which stay in metres.
    float cs = 0, ch = 0;
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0;
    int tileCells = 0, borderCells = 0;
    int maxEdgeLen = 0;
    float maxError = 0;
    // Areas counted in cells, not in square metres.
    int minRegionArea = 0, mergeRegionArea = 0;
    float detailSampleDist = 0, detailSampleMaxError = 0;

    // May exceed the tileSize setting because the cell count is rounded up: 50 m with 0.3 m cells
    // gives 167 cells, or 50.1 m. Anything that places tiles has to use this value, or tiles and
    // grid would drift apart.
    float TileWorld() const { return static_cast<float>(tileCells) * cs; }  ///< metres a tile spans
    float Border() const { return static_cast<float>(borderCells) * cs; }   ///< metres of tile border
};

// Rounds towards the cautious side: clearance and radius up, climb down. With the defaults an
// agent 1.8 m high needs 9 cells, a climb of 0.4 m is 2 cells, and a radius of 0.4 m becomes 2
// cells, so the mesh really keeps 0.6 m from walls. Settings must have passed CheckSettings.
VoxelConfig MakeVoxelConfig(const NavMeshSettings& s) {
    VoxelConfig c;
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / c.cs));
    c.tileCells = static_cast<int>(std::ceil(s.tileSize / c.cs));
    // Neighbouring voxels must be in the tile's field for erosion and outlines to match across seams.
    c.borderCells = c.walkableRadius + 3;
    c.maxEdgeLen = static_cast<int>(s.maxEdgeLength / c.cs);
    c.maxError = s.maxEdgeError;
    // The settings give the side of a square while Recast wants its area in cells: 2.4 m at 0.3 m
    // per cell is 8 cells, so the smallest island has 64.
    const float minCells = s.minRegionSize / c.cs, mergeCells = s.mergeRegionSize / c.cs;
    c.minRegionArea = static_cast<int>(minCells * minCells);
    c.mergeRegionArea = static_cast<int>(mergeCells * mergeCells);
    // A spacing below 0.9 of a cell counts as zero, which switches height sampling off: with 0.3 m
    // cells, 0.2 m falls under the 0.27 m limit.
    c.detailSampleDist = s.detailSampleDistance < 0.9f * c.cs ? 0.0f : s.detailSampleDistance;
    c.detailSampleMaxError = s.detailMaxError;
    return c;
}

// The source flattened for Recast, with per-triangle data.
struct PreparedGeometry {
    // Flat x, y, z triples, so vertex i starts at element 3 * i.
    std::vector<float> walkVerts;
    std::vector<int> walkTris;
    // One entry per walkable triangle: the walkable area, or the null area when it is too steep or
    // has no surface.
    std::vector<unsigned char> walkAreas;
    std::vector<float> obstVerts;
    std::vector<int> obstTris;
    std::vector<float> obstBottoms;  // per obstacle triangle: the lowest point of its obstacle
    // Bounds come from the walkable triangles alone, so an obstacle far outside them does not
    // enlarge the tile grid.
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
};

void AppendVerts(std::vector<float>& out, const std::vector<Vector3>& verts) {
    for (const Vector3& v : verts) out.insert(out.end(), {v.x, v.y, v.z});
}

// Copies the source into flat arrays, marks each walkable triangle by slope and works out the
// build volume. It indexes without checks, so CheckTriangles must have accepted the lists, and it
// needs at least one walkable triangle for the bounds to mean anything.
PreparedGeometry Prepare(const NavMeshSource& source) {
    const NavMeshSettings& s = source.settings;
    PreparedGeometry g;
    AppendVerts(g.walkVerts, source.walkableVertices);
    g.walkTris = source.walkableIndices;
    // Recast's own marking wants one winding; ours accepts both, so the slope test uses |normal.y|.
    const float minUp = std::cos(s.agentMaxSlope * Mathf::Deg2Rad);
    const size_t triCount = g.walkTris.size() / 3;
    g.walkAreas.resize(triCount, RC_NULL_AREA);
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (size_t t = 0; t < triCount; ++t) {
        const Vector3& a = source.walkableVertices[static_cast<size_t>(g.walkTris[t * 3])];
        const Vector3& b = source.walkableVertices[static_cast<size_t>(g.walkTris[t * 3 + 1])];
        const Vector3& c = source.walkableVertices[static_cast<size_t>(g.walkTris[t * 3 + 2])];
        Vector3 n = Vector3::Cross(b - a, c - a);
        float len = n.magnitude();
        // The normal's vertical share is the cosine of the slope. At a 45 degree limit the
        // threshold is about 0.707: a 30 degree ramp has 0.866 and passes, a 60 degree one has 0.5
        // and fails. The length test comes first to avoid dividing by zero on a collapsed
        // triangle. Failing triangles stay in the list and are still rasterised, as unwalkable
        // surface.
        if (len > 1e-12f && std::fabs(n.y) / len >= minUp) g.walkAreas[t] = RC_WALKABLE_AREA;
        for (const Vector3* p : {&a, &b, &c}) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], (*p)[k]);
                hi[k] = std::max(hi[k], (*p)[k]);
            }
        }
    }
    for (const NavObstacle& o : source.obstacles) {
        // Without triangles there is no lowest point to take, and nothing to rasterise.
        if (o.indices.empty()) continue;
        const int base = static_cast<int>(g.obstVerts.size() / 3);
        AppendVerts(g.obstVerts, o.vertices);
        float bottom = std::numeric_limits<float>::max();
        // Taken over the indexed vertices, so one that no triangle uses cannot pull the obstacle's
        // base down.
        for (int i : o.indices) bottom = std::min(bottom, o.vertices[static_cast<size_t>(i)].y);
        for (int i : o.indices) g.obstTris.push_back(base + i);
        g.obstBottoms.insert(g.obstBottoms.end(), o.indices.size() / 3, bottom);
    }
    // Room below the lowest floor and above the highest for a standing agent; obstacles taller
    // than that are clipped, which still blocks.
    // The floor is lowered by whole cells (plus a hair) so that the lowest ground, usually the
    // city's, lands exactly on a cell boundary instead of a cell height above it by rounding.
    g.bmin[0] = lo[0];
    // With 0.2 m cells and the lowest floor at 0, the volume starts at -0.998. The floor then lies
    // 4.99 cells up and rounds up to 5, which is 0.002 m. Starting at exactly -1 could yield a
    // hair over 5 and round up to 6.
    g.bmin[1] = lo[1] - std::ceil(1.0f / s.cellHeight) * s.cellHeight + 0.01f * s.cellHeight;
    g.bmin[2] = lo[2];
    g.bmax[0] = hi[0];
    g.bmax[1] = hi[1] + s.agentHeight + 1.0f;
    g.bmax[2] = hi[2];
    return g;
}

// Triangle ids per tile, by the triangles' footprints grown by the tile border.
std::vector<std::vector<int>> BucketByTile(const std::vector<float>& verts, const std::vector<int>& tris,
                                           const float* bmin, float tileWorld, float border, int tw, int th) {
    // Row by row, at z * tw + x; Build uses the same formula to pick a tile's lists.
    std::vector<std::vector<int>> buckets(static_cast<size_t>(tw * th));
    const int count = static_cast<int>(tris.size() / 3);
    for (int t = 0; t < count; ++t) {
        float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
        for (int k = 0; k < 3; ++k) {
            const float* v = &verts[static_cast<size_t>(tris[static_cast<size_t>(t * 3 + k)]) * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
        // Growing the footprint by the border puts a triangle into each tile whose border strip it
        // may touch. With 48 m tiles and a 1.5 m border, one from x = 47 to 47.5 gives floor(45.5
        // / 48) = 0 and floor(49 / 48) = 1, so both tiles receive it.
        int x0 = static_cast<int>(std::floor((minX - border - bmin[0]) / tileWorld));
        int x1 = static_cast<int>(std::floor((maxX + border - bmin[0]) / tileWorld));
        int z0 = static_cast<int>(std::floor((minZ - border - bmin[2]) / tileWorld));
        int z1 = static_cast<int>(std::floor((maxZ + border - bmin[2]) / tileWorld));
        // Must come before the clamping, which would otherwise pull a triangle from outside the
        // grid into an edge tile.
        if (x1 < 0 || z1 < 0 || x0 >= tw || z0 >= th) continue;
        x0 = std::max(x0, 0);
        z0 = std::max(z0, 0);
        x1 = std::min(x1, tw - 1);
        z1 = std::min(z1, th - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) buckets[static_cast<size_t>(z * tw + x)].push_back(t);
    }
    return buckets;
}

// Fills each voxel column whose centre lies under an obstacle triangle, from the obstacle's
// bottom up to the triangle: rasterising only the surface would leave the ground inside a
// building as a walkable (if unreachable) island.
bool FillObstacleColumns(rcContext& ctx, rcHeightfield& hf, const float* a, const float* b, const float* c,
                         float bottom, int mergeThreshold) {
    // Works in plan view, on x and z alone. The determinant is twice the triangle's signed area
    // seen from above, so it vanishes for upright triangles.
    const float e1x = b[0] - a[0], e1z = b[2] - a[2], e2x = c[0] - a[0], e2z = c[2] - a[2];
    const float det = e1x * e2z - e2x * e1z;
    if (std::fabs(det) < 1e-9f) return true;  // a wall: its rasterised surface already spans it
    const float cs = hf.cs, ch = hf.ch;
    const float minX = std::min({a[0], b[0], c[0]}), maxX = std::max({a[0], b[0], c[0]});
    const float minZ = std::min({a[2], b[2], c[2]}), maxZ = std::max({a[2], b[2], c[2]});
    // Columns are clamped to the tile's field. A triangle wholly beside it ends with the first
    // column after the last, and the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor((minX - hf.bmin[0]) / cs)));
    const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((maxX - hf.bmin[0]) / cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((minZ - hf.bmin[2]) / cs)));
    const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((maxZ - hf.bmin[2]) / cs)));
    // Span heights have a fixed number of bits in Recast, so the top is limited by that as well as
    // by the field's height.
    const int top = std::min(RC_SPAN_MAX_HEIGHT, static_cast<int>(std::ceil((hf.bmax[1] - hf.bmin[1]) / ch)));
    // Starting one cell below the obstacle's lowest point lets its base overlap the span of the
    // ground it stands on, whichever way the two heights were rounded.
    const int low = static_cast<int>(std::floor((bottom - hf.bmin[1]) / ch)) - 1;
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float px = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs - a[0];
            const float pz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs - a[2];
            // Weights of the column's centre along the edges from a to b and a to c. For corners
            // (0, 0), (4, 0) and (0, 4) the determinant is 16: the point (1, 1) gives 0.25 and
            // 0.25 and is inside, (3, 3) gives 0.75 twice, sums to 1.5 and is skipped. Dividing by
            // the signed determinant makes either winding work.
            const float u = (px * e2z - e2x * pz) / det;
            const float v = (e1x * pz - px * e1z) / det;
            if (u < 0 || v < 0 || u + v > 1) continue;
            const float y = a[1] + u * (b[1] - a[1]) + v * (c[1] - a[1]);
            int smax = static_cast<int>(std::ceil((y - hf.bmin[1]) / ch));
            int smin = std::max(0, low);
            // Skips columns that end below the field or begin above it; one that merely sticks out
            // is cut at the top by the next line.
            if (smax <= 0 || smin >= top) continue;
            smax = std::min(smax, top);
            if (smax <= smin) smax = smin + 1;
            // When this span merges with ground whose top is within mergeThreshold cells, Recast
            // keeps the higher area id, so the ground stays walkable. A top farther above it
            // leaves the merged span unwalkable. With the default climb the threshold is 2 cells,
            // or 0.4 m.
            if (!rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                           RC_NULL_AREA, mergeThreshold))
                return false;
        }
    }
    return true;
}

// An empty tile has null data but ok still true; ok is false when a step failed, and that ends the
// whole build. Whoever receives the data must hand it to the mesh or release it with dtFree.
struct TileResult {
    unsigned char* data = nullptr;  // Detour tile data, or null for an empty tile
    int size = 0;
    int polygons = 0;
    bool ok = true;
};

// Takes one tile from triangles to Detour data: voxels, filters, compact field, regions, outlines,
// polygons, detail heights. Each stage reads the one before, so the order is fixed. The scratch
// vectors belong to the caller so their memory is reused from tile to tile.
TileResult BuildTile(BuildContext& ctx, const NavMeshSettings& s, const VoxelConfig& vc, const PreparedGeometry& g,
                     const std::vector<int>& walkIds, const std::vector<int>& obstIds, int tx, int tz,
                     int maxPolysPerTile, std::vector<int>& trisScratch, std::vector<unsigned char>& areaScratch) {
    TileResult result;
    if (walkIds.empty()) return result;
    const float tileWorld = vc.TileWorld();
    const float border = vc.Border();
    const float x0 = static_cast<float>(tx) * tileWorld, x1 = static_cast<float>(tx + 1) * tileWorld;
    const float z0 = static_cast<float>(tz) * tileWorld, z1 = static_cast<float>(tz + 1) * tileWorld;
    // The field reaches one border beyond the tile on each side, while its vertical range is that
    // of the whole volume, so neighbouring tiles round heights alike.
    float bmin[3] = {g.bmin[0] + x0 - border, g.bmin[1], g.bmin[2] + z0 - border};
    float bmax[3] = {g.bmin[0] + x1 + border, g.bmax[1], g.bmin[2] + z1 + border};
    // With the defaults, 160 cells plus a 5 cell border on both sides makes 170.
    const int size = vc.tileCells + vc.borderCells * 2;
    // Prefers the reason Recast logged and falls back to the step's name when it logged none, for
    // instance when an allocation returned null.
    auto fail = [&](const char* step) {
        if (ctx.errors.empty()) ctx.errors = std::string(step) + " failed";
        ctx.errors += " (tile " + std::to_string(tx) + ", " + std::to_string(tz) + ")";
        result.ok = false;
        return result;
    };

    std::unique_ptr<rcHeightfield, HeightfieldFree> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, size, size, bmin, bmax, vc.cs, vc.ch)) return fail("heightfield");

    // Walkable surfaces first: where an obstacle span merges with one, the later span decides.
    trisScratch.clear();
    areaScratch.clear();
    for (int id : walkIds) {
        const size_t t = static_cast<size_t>(id);
        trisScratch.insert(trisScratch.end(), {g.walkTris[t * 3], g.walkTris[t * 3 + 1], g.walkTris[t * 3 + 2]});
        areaScratch.push_back(g.walkAreas[t]);
    }
    if (!rcRasterizeTriangles(&ctx, g.walkVerts.data(), static_cast<int>(g.walkVerts.size() / 3), trisScratch.data(),
                              areaScratch.data(), static_cast<int>(walkIds.size()), *hf, vc.walkableClimb))
        return fail("rasterising walkable triangles");
    for (int id : obstIds) {
        const size_t t = static_cast<size_t>(id);
        const float* a = &g.obstVerts[static_cast<size_t>(g.obstTris[t * 3]) * 3];
        const float* b = &g.obstVerts[static_cast<size_t>(g.obstTris[t * 3 + 1]) * 3];
        const float* c = &g.obstVerts[static_cast<size_t>(g.obstTris[t * 3 + 2]) * 3];
        // The surface and the columns complement each other: rasterising covers upright walls,
        // which FillObstacleColumns skips, and the columns close the space below roofs.
        if (!rcRasterizeTriangle(&ctx, a, b, c, RC_NULL_AREA, *hf, vc.walkableClimb))
            return fail("rasterising obstacles");
        if (!FillObstacleColumns(ctx, *hf, a, b, c, g.obstBottoms[t], vc.walkableClimb))
            return fail("filling obstacles");
    }

    // The first filter can make spans walkable again when they are a climbable step above walkable
    // ground. It has to run before the other two, or it could bring back ledges and low passages
    // they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, vc.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, vc.walkableHeight, vc.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, vc.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, vc.walkableHeight, vc.walkableClimb, *hf, *chf))
        return fail("compacting");
    // The compact field replaces the voxel spans from here on, so their memory is released before
    // the later stages allocate theirs.
    hf.reset();
    // Nothing walkable survived the filters, which is a normal empty tile and not a failure.
    if (chf->spanCount == 0) return result;
    // Shrinks the walkable area by the agent's radius, so paths can later treat the agent as a
    // point. It precedes the regions so that they are formed from the shrunken area.
    if (vc.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, vc.walkableRadius, *chf)) return fail("eroding");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
    // Needs the distance field just built. The border cells get regions of their own that yield no
    // polygons, so tiles meet at their seams without overlapping.
    if (!rcBuildRegions(&ctx, *chf, vc.borderCells, vc.minRegionArea, vc.mergeRegionArea)) return fail("regions");

    std::unique_ptr<rcContourSet, ContoursFree> cset(rcAllocContourSet());
    // The flag splits long edges along walls; edges between two regions are left whole.
    if (!cset || !rcBuildContours(&ctx, *chf, vc.maxError, vc.maxEdgeLen, *cset, RC_CONTOUR_TESS_WALL_EDGES))
        return fail("contours");
    if (cset->nconts == 0) return result;
    std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, DT_VERTS_PER_POLYGON, *pmesh)) return fail("polygons");
    std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
    // Reads heights back from the compact field, which therefore has to live until here.
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, vc.detailSampleDist, vc.detailSampleMaxError, *dmesh))
        return fail("detail mesh");
    if (pmesh->npolys == 0) return result;
    // A polygon's index has to fit the bits Build left for it in a reference, and vertex indices
    // are 16 bits wide. Detour could not address anything beyond either limit.
    if (pmesh->npolys > maxPolysPerTile || pmesh->nverts >= 0xffff) {
        ctx.errors = "tile " + std::to_string(tx) + ", " + std::to_string(tz) + " has " +
                     std::to_string(pmesh->npolys) + " polygons, more than a tile can hold; lower tileSize";
        result.ok = false;
        return result;
    }
    // Detour's query filter passes a polygon when its flags share a bit with the filter's include
    // mask, so a polygon with flags 0 is never entered.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    dtNavMeshCreateParams params;
    // Clearing the structure also leaves the off-mesh connections, which are not set below, at
    // none.
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Metres here, unlike the cell counts given to Recast under similar names.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = tx;
    // Detour numbers tiles on a plane and calls the second axis y; here that is z.
    params.tileY = tz;
    params.tileLayer = 0;
    // Recast took the border off these bounds when it made the outlines, so they are the tile's
    // own and not those of the enlarged field.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = vc.cs;
    params.ch = vc.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &result.data, &result.size)) return fail("tile data");
    result.polygons = pmesh->npolys;
    return result;
}

// Smallest number of bits that can number v items: 1 needs 0, 5 needs 3, 169 needs 8.
int Log2Ceil(int v) {
    int bits = 0;
    while ((1 << bits) < v) ++bits;
    return bits;
}

}  // namespace

NavMeshData::NavMeshData(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMeshData::~NavMeshData() = default;

// Validates first, then prepares the geometry, sizes the tile grid and adds the tiles one at a
// time. The first failing tile abandons the build, so a caller gets a whole mesh or null, never a
// partial one. It works on the source and on its own locals, which is what lets NavMeshBuildTask
// run it on a worker.
std::unique_ptr<NavMeshData> NavMeshData::Build(const NavMeshSource& source, std::string& error) {
    const auto started = std::chrono::steady_clock::now();
    error.clear();
    const NavMeshSettings& s = source.settings;
    if (std::string e = CheckSettings(s); !e.empty()) {
        error = "navigation settings: " + e;
        return nullptr;
    }
    if (source.walkableIndices.empty()) {
        error = "navigation source has no walkable triangles";
        return nullptr;
    }
    if (std::string e = CheckTriangles(source.walkableVertices, source.walkableIndices, "walkable"); !e.empty()) {
        error = "navigation source: " + e;
        return nullptr;
    }
    for (size_t i = 0; i < source.obstacles.size(); ++i) {
        const NavObstacle& o = source.obstacles[i];
        if (std::string e = CheckTriangles(o.vertices, o.indices, "obstacle " + std::to_string(i)); !e.empty()) {
            error = "navigation source: " + e;
            return nullptr;
        }
    }

    const VoxelConfig vc = MakeVoxelConfig(s);
    const PreparedGeometry g = Prepare(source);
    int gridW = 0, gridH = 0;
    rcCalcGridSize(g.bmin, g.bmax, vc.cs, &gridW, &gridH);
    // Divides rounding up: 600 m at 0.3 m is 2000 cells, and with 160 cells per tile that takes 13
    // tiles a side. At least one tile is kept, because a very narrow source can round to zero
    // cells.
    const int tw = std::max(1, (gridW + vc.tileCells - 1) / vc.tileCells);
    const int th = std::max(1, (gridH + vc.tileCells - 1) / vc.tileCells);
    // Polygon references have 22 bits for tile and polygon together.
    const int tileBits = Log2Ceil(tw * th);
    if (tileBits > 14) {
        error = "navigation area needs " + std::to_string(tw * th) + " tiles, more than 16384; raise tileSize";
        return nullptr;
    }
    // More tiles leave fewer polygons for each: 13 x 13 = 169 tiles take 8 bits and leave 14, or
    // 16384 polygons per tile, while the full 14 tile bits leave 8, or 256.
    const int polyBits = 22 - tileBits;

    auto impl = std::make_shared<Impl>();
    impl->settings = s;
    impl->mesh = dtAllocNavMesh();
    impl->query = dtAllocNavMeshQuery();
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    rcVcopy(params.orig, g.bmin);
    // The rounded tile size and not the tileSize setting, since Detour finds the tile under a
    // point by dividing by it.
    params.tileWidth = vc.TileWorld();
    params.tileHeight = vc.TileWorld();
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    if (!impl->mesh || !impl->query || dtStatusFailed(impl->mesh->init(&params))) {
        error = "navigation mesh could not be created";
        return nullptr;
    }

    const float tileWorld = vc.TileWorld(), border = vc.Border();
    const auto walkBuckets = BucketByTile(g.walkVerts, g.walkTris, g.bmin, tileWorld, border, tw, th);
    const auto obstBuckets = BucketByTile(g.obstVerts, g.obstTris, g.bmin, tileWorld, border, tw, th);
    BuildContext ctx;
    std::vector<int> trisScratch;
    std::vector<unsigned char> areaScratch;
    for (int tz = 0; tz < th; ++tz) {
        for (int tx = 0; tx < tw; ++tx) {
            const size_t id = static_cast<size_t>(tz * tw + tx);
            TileResult tile = BuildTile(ctx, s, vc, g, walkBuckets[id], obstBuckets[id], tx, tz, params.maxPolys,
                                        trisScratch, areaScratch);
            if (!tile.ok) {
                error = "navigation build: " + ctx.errors;
                return nullptr;
            }
            if (!tile.data) continue;
            // With this flag the mesh owns the data once the call succeeds and frees it itself.
            // After a failure ownership stays here, hence the dtFree below.
            if (dtStatusFailed(impl->mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(tile.data);
                error = "navigation build: tile " + std::to_string(tx) + ", " + std::to_string(tz) +
                        " could not be added";
                return nullptr;
            }
            impl->stats.tiles += 1;
            impl->stats.polygons += tile.polygons;
        }
    }
    // Individual tiles may be empty, but a mesh without polygons could answer no query, so it is
    // reported as an error.
    if (impl->stats.polygons == 0) {
        error =
            "navigation source has no walkable area left: the walkable triangles are too steep, too small "
            "or covered by obstacles";
        return nullptr;
    }
    if (dtStatusFailed(impl->query->init(impl->mesh, Impl::kMaxSearchNodes))) {
        error = "navigation query could not be created";
        return nullptr;
    }
    // Sized once here, with three floats per corner, as working space for the queries.
    impl->pathPolys.resize(Impl::kMaxPathPolys);
    impl->cornerVerts.resize(Impl::kMaxCorners * 3);
    impl->stats.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<NavMeshData>(new NavMeshData(std::move(impl)));
}

// ---------------------------------------------------------------------------------------------
// Worker build

struct NavMeshBuildTask::Impl {
    struct Result {
        std::unique_ptr<NavMeshData> mesh;
        std::string error;
    };
    // Doubles as the state of the task: valid until Take fetches the result, invalid afterwards.
    std::future<Result> result;
};

NavMeshBuildTask::NavMeshBuildTask(NavMeshSource source) : impl_(std::make_unique<Impl>()) {
    // The async policy is needed: a deferred task would not start until someone waited for it, and
    // IsDone would keep reporting false. The source moves into the closure, so the worker does not
    // depend on the caller's data.
    impl_->result = std::async(std::launch::async, [source = std::move(source)]() {
        Impl::Result r;
        r.mesh = NavMeshData::Build(source, r.error);
        return r;
    });
}

NavMeshBuildTask::~NavMeshBuildTask() {
    // After Take the future is invalid, and waiting on it would be undefined behaviour.
    if (impl_->result.valid()) impl_->result.wait();
}

bool NavMeshBuildTask::IsDone() const {
    // A zero timeout asks without blocking. Once the result has been taken the answer stays true,
    // so a polling loop still ends.
    return !impl_->result.valid() || impl_->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::unique_ptr<NavMeshData> NavMeshBuildTask::Take(std::string& error) {
    if (!impl_->result.valid()) {
        error = "navigation build was already taken";
        return nullptr;
    }
    // Blocks until the worker finishes, rethrows an exception that left the build, and invalidates
    // the future, so a second call ends in the branch above.
    Impl::Result r = impl_->result.get();
    // Build clears its error at the start, so success overwrites the caller's string with an empty
    // one.
    error = std::move(r.error);
    return std::move(r.mesh);
}
