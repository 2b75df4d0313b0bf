#include "traffic/car_manager_optimized.h"

#include <limits>

#include "platform/lane_network.h"
#include "platform/world.h"

void CarManagerOptimized::Awake() {
    if (ts.empty()) world().FindObjectsOfType(ts);
}

void CarManagerOptimized::Start() {
    if (!playerTransform)
        if (SceneObject* player = world().FindWithTag("Player")) playerTransform = &player->transform;
}

Transform* CarManagerOptimized::GetCloserPath() const {
    if (!playerTransform) return nullptr;
    const Vector3 officer = playerTransform->position();
    Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (WaypointContainer* c : ts) {
        Transform* first = c->Point(0);
        if (!first) continue;
        const float d = Vector3::Distance(first->position(), officer);
        if (d < bestDistance) {
            bestDistance = d;
            best = first;
        }
    }
    return best;
}
