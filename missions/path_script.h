#pragma once
// The route line: on foot a navigation agent on this object plans from the officer to the destination;
// at the wheel the route keeps to the lanes, since the walkable mesh cuts across pavements. The line
// renderer beside it draws the route's corners. The destination stands on the minimap as a
// marker. The object follows the officer after every frame.
#include <vector>

#include "missions/lane_route.h"
#include "platform/base/math.h"
#include "platform/scene/scene.h"

class GameManager;
class LineRenderer;
class MapMarker;
class NavMeshAgent;

class PathScript : public Component {
public:
    // What the route is doing, for the report and the presenters.
    enum class RouteState { None, WaitingForMesh, Planning, Shown, Arrived, NoPath };

    Transform* playerTransform = nullptr;
    Transform* target = nullptr;  ///< no behaviour
    Vector3 offset{0, 0.3f, 0};   ///< added to every point of the line
    float reachDistance = 0.0f;   ///< no behaviour
    NavMeshAgent* routeAgent = nullptr;
    LineRenderer* routeLine = nullptr;
    MapMarker* destinationMarker = nullptr;  ///< scene data; shown at the destination while a route is set
    GameManager* GM = nullptr;

    void SetDestination(Vector3 destination);
    void CancelDestination();

    RouteState state() const { return state_; }
    bool hasDestination() const { return hasDestination_; }
    Vector3 destination() const { return destination_; }
    // The line is the driver's route over the lanes, not the walking one.
    bool onLanes() const { return onLanes_; }
    // Sum of the line's segments, metres.
    float LineLength() const;

private:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void FollowOfficer();
    void ShowLine(bool shown);
    // The driver's route over the lanes; false when there are none or they lead nowhere.
    bool PlanOnLanes();
    void UpdateOnFoot();
    void RestartAgent();

    bool hasDestination_ = false;
    Vector3 destination_;
    RouteState state_ = RouteState::None;
    static constexpr int kReplanFrames = 15;
    int framesSincePlan_ = 0;
    LaneRoute laneRoute_;
    bool lanesRead_ = false;
    bool onLanes_ = false;  ///< the shown line came from the lanes
    bool wasDriving_ = false;
    int laneFrames_ = 0;
    std::vector<Vector3> lanePoints_;
};
