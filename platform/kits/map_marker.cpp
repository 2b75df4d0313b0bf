#include "platform/kits/map_marker.h"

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
