/*
 * Keeps a line drawn from the officer to the chosen destination, with two planners taking turns.
 * SetDestination starts the navigation agent; from then on LateUpdate chooses each frame. At the
 * wheel PlanOnLanes supplies the points; otherwise, or when the lanes give no route, UpdateOnFoot
 * copies the agent's corners. onLanes_ records which planner owns the line, and LateUpdate hands
 * it back to the agent through RestartAgent, because the agent's path is not refreshed while the
 * lanes are in use.
 */
#include "missions/path_script.h"

#include "core/game_manager.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/map_marker.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

void PathScript::Awake() {
    GM = world().FindObjectOfType<GameManager>();
    if (!routeAgent) routeAgent = GetComponent<NavMeshAgent>();
    if (!routeLine) routeLine = GetComponent<LineRenderer>();
}

void PathScript::Start() {
    if (GM && GM->playerObj) playerTransform = &GM->playerObj->transform;
    if (routeLine) {
        routeLine->width = 10.0f;
        routeLine->positions.clear();
    }
    ShowLine(false);
    if (destinationMarker) destinationMarker->gameObject()->SetActive(false);
    FollowOfficer();
}

// The player transform is read again on each call, so a player object assigned after Start is
// still picked up.
void PathScript::FollowOfficer() {
    if (GM && GM->playerObj) playerTransform = &GM->playerObj->transform;
    if (!playerTransform) return;
    transform().SetPositionAndRotation(playerTransform->position(), playerTransform->rotation());
}

void PathScript::ShowLine(bool shown) {
    if (routeLine) routeLine->SetEnabled(shown);
}

void PathScript::SetDestination(Vector3 destinationPoint) {
    hasDestination_ = true;
    destination_ = destinationPoint;
    if (destinationMarker) {
        destinationMarker->SetTarget(nullptr);
        destinationMarker->transform().SetPosition(destinationPoint);
        destinationMarker->gameObject()->SetActive(true);
    }
    // The mesh is built in the background: until it is there the agent cannot plan, and the line
    // waits; the request is made again each frame until one is accepted.
    state_ = routeAgent && routeAgent->SetDestination(destinationPoint) ? RouteState::Planning
                                                                        : RouteState::WaitingForMesh;
    // With wasDriving_ cleared, a driver gets a lane plan on the next LateUpdate instead of up to
    // 15 frames later.
    onLanes_ = false;
    wasDriving_ = false;
    ShowLine(true);
}

// A refused request leaves the state at WaitingForMesh, which makes UpdateOnFoot ask again each
// frame.
void PathScript::RestartAgent() {
    if (!routeAgent) return;
    routeAgent->ResetPath();
    state_ = routeAgent->SetDestination(destination_) ? RouteState::Planning : RouteState::WaitingForMesh;
    framesSincePlan_ = 0;
}

// True also covers arrival, where the line is hidden and no points are planned. On false the state
// and the line are untouched and LateUpdate falls back to the agent.
bool PathScript::PlanOnLanes() {
    if (!lanesRead_) {
        lanesRead_ = true;
        std::vector<WaypointContainer*> lanes;
        world().FindObjectsOfType(lanes);
        laneRoute_.SetLanes(lanes);
        // Sized once, so re-planning while driving never grows them.
        lanePoints_.reserve(laneRoute_.maxPoints());
        if (routeLine) routeLine->positions.reserve(laneRoute_.maxPoints());
    }
    if (!laneRoute_.hasLanes()) return false;
    const Transform* car = GM && GM->carObj ? &GM->carObj->transform : &transform();
    const Vector3 here = car->position();
    // Distance is measured on the ground plane: with the fallback reach of 8, a car 6 east, 5
    // north and 20 below is about 7.8 away and has arrived.
    Vector3 flat = destination_ - here;
    flat.y = 0.0f;
    const float reach = routeAgent ? routeAgent->stoppingDistance : 8.0f;
    if (flat.magnitude() <= reach) {
        state_ = RouteState::Arrived;
        ShowLine(false);
        return true;
    }
    if (!laneRoute_.Plan(here, car->forward(), destination_, lanePoints_)) return false;
    state_ = RouteState::Shown;
    ShowLine(true);
    if (routeLine) {
        routeLine->positions.clear();
        // Lane heights are dropped: with the default offset a point at (12, 4, 30) is drawn at
        // (12, 0.3, 30). The agent's corners keep their height.
        for (const Vector3& p : lanePoints_) routeLine->positions.push_back(Vector3{p.x, 0.0f, p.z} + offset);
    }
    return true;
}

void PathScript::CancelDestination() {
    hasDestination_ = false;
    state_ = RouteState::None;
    ShowLine(false);
    if (routeLine) routeLine->positions.clear();
    if (routeAgent) routeAgent->ResetPath();
    if (destinationMarker) destinationMarker->gameObject()->SetActive(false);
}

void PathScript::LateUpdate() {
    const bool driving = hasDestination_ && GM && GM->inCar;
    if (driving) {
        // Getting in plans at once; after that laneFrames_ counts up from 1 and the 15th frame
        // plans again.
        if (!wasDriving_ || ++laneFrames_ >= kReplanFrames) {
            laneFrames_ = 0;
            const bool planned = PlanOnLanes();
            // Only the loss of a lane route restarts the agent. If the lanes gave none before, the
            // agent is already planning, and a restart would throw its path away at every attempt.
            if (!planned && onLanes_) RestartAgent();
            onLanes_ = planned;
        }
    } else if (onLanes_) {
        // Also reached after CancelDestination, when there is nothing left to plan and only the
        // flag is dropped.
        onLanes_ = false;
        if (hasDestination_) RestartAgent();
    }
    wasDriving_ = driving;
    if (onLanes_) {
        // The object stays with the officer even while the agent is unused, so a later restart
        // plans from the right place.
        FollowOfficer();
        return;
    }
    UpdateOnFoot();
}

void PathScript::UpdateOnFoot() {
    if (hasDestination_ && routeAgent) {
        if (state_ == RouteState::WaitingForMesh && routeAgent->SetDestination(destination_))
            state_ = RouteState::Planning;
        // The agent stands with the officer; it only plans, so re-plan from where the officer is now.
        if (state_ != RouteState::WaitingForMesh && !routeAgent->pathPending()) {
            const Vector3 here = transform().position();
            Vector3 flat = routeAgent->destination() - here;
            flat.y = 0.0f;
            if (flat.magnitude() <= routeAgent->stoppingDistance) {
                // Arrival is judged afresh each frame, so walking out of range brings the line
                // back while the destination is still set.
                state_ = RouteState::Arrived;
                ShowLine(false);
            } else if (routeAgent->hasPath()) {
                state_ = RouteState::Shown;
                ShowLine(true);
                if (routeLine) {
                    const auto& corners = routeAgent->pathCorners();
                    routeLine->positions.clear();
                    if (corners.size() < 2) {
                        routeLine->positions.push_back(here + offset);
                    } else {
                        for (const Vector3& c : corners) routeLine->positions.push_back(c + offset);
                    }
                }
            } else {
                state_ = RouteState::NoPath;
            }
        }
    }
    FollowOfficer();
    // The agent only plans: it is carried with the officer, so the path is planned again from the new
    // place now and then (a few times a second is enough for a line on the ground).
    if (++framesSincePlan_ >= kReplanFrames && hasDestination_ && routeAgent && state_ != RouteState::WaitingForMesh &&
        !routeAgent->pathPending()) {
        // The count keeps running while a plan is pending, so an overdue re-plan starts on the
        // first frame it may.
        framesSincePlan_ = 0;
        routeAgent->ResetPath();
        routeAgent->SetDestination(destination_);
    }
}

// Points (0, 0.3, 0), (3, 0.3, 4) and (3, 0.3, 10) give 5 + 6 = 11; none or a single point gives
// 0. Arrival only hides the line, so its last length is still returned then.
float PathScript::LineLength() const {
    if (!routeLine) return 0.0f;
    float length = 0.0f;
    for (size_t i = 1; i < routeLine->positions.size(); ++i)
        length += Vector3::Distance(routeLine->positions[i - 1], routeLine->positions[i]);
    return length;
}
