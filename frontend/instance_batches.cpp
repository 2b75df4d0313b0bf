#include "frontend/instance_batches.h"

#include <algorithm>

namespace {
InstanceData ToInstance(const DrawPart& p) {
    InstanceData in;
    for (size_t i = 0; i < 16; ++i) in.model[i] = p.model.m[i];
    in.color[0] = p.color.r;
    in.color[1] = p.color.g;
    in.color[2] = p.color.b;
    in.color[3] = p.color.a;
    in.emission[0] = p.emission.r;
    in.emission[1] = p.emission.g;
    in.emission[2] = p.emission.b;
    in.emission[3] = 1.0f;
    in.params[0] = static_cast<float>(p.surface);
    in.params[1] = p.seed;
    in.params[2] = in.params[3] = 0.0f;
    return in;
}
}  // namespace

bool InstanceBatches::TwoSided(const DrawPart& part) {
    if (part.mesh == MeshKind::Quad) return true;
    const Mat4& m = part.model;
    const float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(2, 1) * m.at(1, 2)) -
                      m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(2, 0) * m.at(1, 2)) +
                      m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(2, 0) * m.at(1, 1));
    return det <= 0.0f;
}

size_t InstanceBatches::Build(const std::vector<DrawPart>& parts, const ViewVolume& volume, const Vector3& eye,
                              DrawOrder order, bool castersOnly) {
    built_.clear();
    for (auto& mesh : groups_)
        for (auto& g : mesh) g.clear();
    // Beyond any distance in the city: the ground pieces (they cast no shadow) sort after everything else, so
    // the ground under buildings and cars is not shaded first.
    constexpr float kGroundLast = 1e7f;
    for (const DrawPart& p : parts) {
        if (castersOnly && !p.castsShadow) continue;
        const Bounds b = UnitMeshBounds(p.model);
        if (!volume.Touches(b.centre, b.radius)) continue;
        // The nearest point of the part's sphere: a long wall beside the eye counts as near.
        const float distance = std::max(0.0f, (b.centre - eye).magnitude() - b.radius);
        float key = 0.0f;
        if (order == DrawOrder::NearFirst) key = distance + (p.castsShadow ? 0.0f : kGroundLast);
        if (order == DrawOrder::FarFirst) key = -distance;
        if (order == DrawOrder::Any) key = p.castsShadow ? 0.0f : kGroundLast;
        const size_t surface = std::min(static_cast<size_t>(p.surface), kSurfaces - 1);
        groups_[static_cast<size_t>(p.mesh)][Run(surface, TwoSided(p))].push_back(
            {key, static_cast<std::uint32_t>(built_.size())});
        built_.push_back(ToInstance(p));
    }
    for (size_t k = 0; k < kMeshes; ++k) {
        std::vector<InstanceData>& batch = batches_[k];
        batch.clear();
        for (size_t r = 0; r < kRuns; ++r) {
            std::vector<Keyed>& g = groups_[k][r];
            // Ties keep the order handed in, so a frame draws the same way as the last.
            std::sort(g.begin(), g.end(), [](const Keyed& a, const Keyed& b) {
                return a.key < b.key || (a.key == b.key && a.index < b.index);
            });
            ranges_[k][r] = batch.size();
            for (const Keyed& e : g) batch.push_back(built_[e.index]);
        }
        ranges_[k][kRuns] = batch.size();
    }
    return built_.size();
}
