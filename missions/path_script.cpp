#include "missions/path_script.h"

#include "core/game_manager.h"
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
    ShowLine(true);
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
    if (hasDestination_ && routeAgent) {
        if (state_ == RouteState::WaitingForMesh && routeAgent->SetDestination(destination_))
            state_ = RouteState::Planning;
        // The agent stands with the officer; it only plans, so re-plan from where the officer is now.
        if (state_ != RouteState::WaitingForMesh && !routeAgent->pathPending()) {
            const Vector3 here = transform().position();
            Vector3 flat = routeAgent->destination() - here;
            flat.y = 0.0f;
            if (flat.magnitude() <= routeAgent->stoppingDistance) {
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
        framesSincePlan_ = 0;
        routeAgent->ResetPath();
        routeAgent->SetDestination(destination_);
    }
}

float PathScript::LineLength() const {
    if (!routeLine) return 0.0f;
    float length = 0.0f;
    for (size_t i = 1; i < routeLine->positions.size(); ++i)
        length += Vector3::Distance(routeLine->positions[i - 1], routeLine->positions[i]);
    return length;
}
