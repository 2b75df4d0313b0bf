#pragma once
// The parts of one pass as per-instance data, one run per mesh, surface and sidedness, ready for one
// instanced draw each: parts outside the view dropped, the rest ordered for the depth test. No OpenGL here, so tests
// can check what a pass would draw.
#include <array>
#include <cstdint>
#include <vector>

#include "frontend/scene_looks.h"
#include "frontend/view_culling.h"

// What the vertex stage reads per instance; the layout the renderer's attributes point into.
struct InstanceData {
    float model[16];
    float color[4];
    float emission[4];
    float params[4];  ///< surface, seed, unused, unused
};

enum class DrawOrder {
    Any,        ///< as handed in (the shadow map: depth only, cheap to shade)
    NearFirst,  ///< opaque: near parts first so the depth test spares shading what they hide; ground last
    FarFirst,   ///< see-through: far parts first so nearer glass blends over them
};

class InstanceBatches {
public:
    static constexpr size_t kMeshes = static_cast<size_t>(MeshKind::Count);
    static constexpr size_t kSurfaces = 4;
    // Closed meshes placed without a mirror can skip their back faces (half the fill of a box); a flat quad
    // and a mirrored part (its faces wound the other way round) are drawn from both sides.
    static bool TwoSided(const DrawPart& part);

    // Rebuilds the runs from the parts the volume touches; with castersOnly only the shadow casters.
    // Returns how many instances were kept. Keeps its buffers between calls, so steady frames do not
    // allocate.
    size_t Build(const std::vector<DrawPart>& parts, const ViewVolume& volume, const Vector3& eye, DrawOrder order,
                 bool castersOnly = false);

    // The instances of one mesh, its runs one after another.
    const std::vector<InstanceData>& Instances(size_t mesh) const { return batches_[mesh]; }
    size_t First(size_t mesh, size_t surface, bool twoSided) const { return ranges_[mesh][Run(surface, twoSided)]; }
    size_t Count(size_t mesh, size_t surface, bool twoSided) const {
        const size_t r = Run(surface, twoSided);
        return ranges_[mesh][r + 1] - ranges_[mesh][r];
    }

private:
    static constexpr size_t kRuns = kSurfaces * 2;
    static size_t Run(size_t surface, bool twoSided) { return surface * 2 + (twoSided ? 1 : 0); }
    struct Keyed {
        float key;
        std::uint32_t index;
    };
    std::vector<InstanceData> built_;
    std::array<std::array<std::vector<Keyed>, kRuns>, kMeshes> groups_;
    std::array<std::vector<InstanceData>, kMeshes> batches_;
    std::array<std::array<size_t, kRuns + 1>, kMeshes> ranges_{};
};
