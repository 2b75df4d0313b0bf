/*
 * Walks a pedestrian along linked waypoints. On each update the navigator polls its controller,
 * and once the current point is reached it picks the following one by branch chance or by
 * direction and sends the controller there. The random choices draw from the generator that
 * PeopleRandom gives for the world.
 */
#include "city/waypoint.h"

#include "city/character_navigation_controller.h"
#include "platform/kits/crowd_kit.h"

Vector3 Waypoint::GetPosition() const {
    const Transform& t = transform();
    const Vector3 half = t.right() * (width * 0.5f);
    // A width of 3 spreads the targets up to 1.5 m to either side of the centre.
    return Vector3::Lerp(t.position() + half, t.position() - half, PeopleRandom(world()).Range(0.0f, 1.0f));
}

void WaypointNavigator::Awake() {
    if (!controller) controller = GetComponent<CharacterNavigationController>();
}

void WaypointNavigator::Start() {
    // A random value in [0, 1] taken to the nearer of 0 and 1.
    direction = PeopleRandom(world()).Range(0.0f, 1.0f) < 0.5f ? 0 : 1;
    if (controller && currentWaypoint) controller->SetDestination(currentWaypoint->GetPosition());
}

void WaypointNavigator::ChangeDirection() {
    direction = 1 - direction;
    if (controller && previousWaypoint) controller->SetDestination(previousWaypoint->GetPosition());
}

void WaypointNavigator::SetWayPoint(Waypoint* waypoint) {
    currentWaypoint = waypoint;
    previousWaypoint = waypoint ? waypoint->previousWaypoint : nullptr;
}

void WaypointNavigator::NextWaypoint() {
    Waypoint* current = currentWaypoint;
    if (!current) return;
    // With no branches the test stops before a number is drawn. A ratio of 1 takes a branch each
    // time, as the draw does not exceed 1.
    if (!current->branches.empty() && PeopleRandom(world()).Range(0.0f, 1.0f) <= current->branchRatio) {
        previousWaypoint = current;
        currentWaypoint = current->branches[static_cast<size_t>(
            PeopleRandom(world()).Range(0, static_cast<int>(current->branches.size())))];
    } else if (direction == 0) {
        previousWaypoint = current;
        if (current->nextWaypoint) {
            currentWaypoint = current->nextWaypoint;
        } else {
            // At the chain's end the walker turns round: on A-B-C, reaching C with direction 0
            // leads back to B with direction 1.
            currentWaypoint = current->previousWaypoint;
            direction = 1;
        }
    } else {
        previousWaypoint = current;
        if (current->previousWaypoint) {
            currentWaypoint = current->previousWaypoint;
        } else {
            currentWaypoint = current->nextWaypoint;
            direction = 0;
        }
    }
    // A chain of one point (or a branch to nowhere) leaves the walker where it is.
    if (!currentWaypoint) currentWaypoint = current;
    if (controller) controller->SetDestination(currentWaypoint->GetPosition());
}

void WaypointNavigator::Update() {
    if (controller && controller->reachedDestination) NextWaypoint();
}

void ActivateWaypoints::Awake() {
    for (Transform* child : transform().children()) child->gameObject()->SetActive(true);
}
