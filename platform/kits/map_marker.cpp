#include "platform/kits/map_marker.h"

#include <algorithm>

namespace {
// Enabled markers: a few dozen, where the city has thousands of objects to search.
std::vector<MapMarker*> g_enabled;
}  // namespace

void MapMarker::OnEnable() { g_enabled.push_back(this); }

void MapMarker::OnDisable() { std::erase(g_enabled, this); }

void MapMarker::FindShown(const World& world, std::vector<MapMarker*>& out) {
    out.clear();
    for (MapMarker* m : g_enabled)
        if (&m->world() == &world && !m->isDestroyed() && m->shown()) out.push_back(m);
}

void MapMarker::SetTarget(Transform* newTarget) {
    target = newTarget;
    Follow();
}

Vector3 MapMarker::MapPosition() const {
    if (target && !target->gameObject()->isDestroyed()) return target->position();
    return transform().position();
}

// After every frame hook, so the marker shows where the target ended the frame.
void MapMarker::LateUpdate() { Follow(); }

void MapMarker::Follow() {
    if (!target) return;
    if (target->gameObject()->isDestroyed()) {
        target = nullptr;  // the marker keeps the last place it knew
        return;
    }
    transform().SetPosition(target->position());
}
