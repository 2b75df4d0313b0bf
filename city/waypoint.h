#pragma once
// The pedestrians' paths: waypoints chained along the sidewalks and across the crosswalks, and the
// follower on each pedestrian that picks the next one when its walker has reached the current one.
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class CharacterNavigationController;

class Waypoint : public Component {
public:
    Waypoint* previousWaypoint = nullptr;  ///< scene data; absent at a chain's start
    Waypoint* nextWaypoint = nullptr;      ///< scene data; absent at a chain's end
    float width = 1.0f;                    ///< m, the walkable band across the waypoint
    std::vector<Waypoint*> branches;       ///< scene data: points of other chains reachable from here
    float branchRatio = 0.5f;              ///< 0..1, chance to take a branch when there is one

    // A random point across the band, so walkers spread over the sidewalk's width.
    Vector3 GetPosition() const;
};

class WaypointNavigator : public Component {
public:
    CharacterNavigationController* controller = nullptr;
    Waypoint* currentWaypoint = nullptr;
    Waypoint* previousWaypoint = nullptr;
    int direction = 0;  ///< 0 towards nextWaypoint, 1 towards previousWaypoint

    // Turns back towards the waypoint it came from.
    void ChangeDirection();
    void SetWayPoint(Waypoint* waypoint);
    // The chain rule: the next waypoint after the current one is reached.
    void NextWaypoint();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
};

// Its children are waypoint groups; all of them are switched on when it is created.
class ActivateWaypoints : public Component {
protected:
    void Awake() override;
};

// A grid cell; kept for the scene data that names it.
struct Node {
    int gridX = 0;
    int gridY = 0;
};
