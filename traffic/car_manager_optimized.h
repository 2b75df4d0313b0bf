#pragma once
// The traffic population around the officer. This holds what the police vehicles and the game core use
// of it: the yield switch and the nearest lane start.
#include <vector>

#include "platform/scene.h"

class WaypointContainer;

class CarManagerOptimized : public Component {
public:
    bool enableChangeLanes = false;    ///< cars yield while true: exactly while a police siren sounds
    float changeLaneDistance = 100.0f; ///< metres from the police car
    Transform* playerTransform = nullptr;
    std::vector<WaypointContainer*> ts; ///< every waypoint container, in scene order

    // The first point of the container whose first point is nearest the officer (a later container wins
    // only when strictly nearer); null without containers.
    Transform* GetCloserPath() const;

private:
    void Awake() override;
    void Start() override;
};
