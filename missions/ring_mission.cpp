/*
 * Runs a course of rings for the helicopter. RingMissionTrigger puts out one ring per point, each
 * ring reports its own touch to the mission manager and hides, and DeleteAllRings ends the course.
 * A taken ring stays in the list as an inactive object, which is how ringsLeft tells it from an
 * open one.
 */
#include "missions/ring_mission.h"

#include "core/game_manager.h"
#include "missions/mission_helper.h"
#include "missions/mission_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {
bool IsHelicopter(const SceneObject* body) { return body && body->CompareTag("Helicopter"); }
}  // namespace

void RingForMission::RingReached() {
    if (MissionManager::instance) MissionManager::instance->HelicopterRings();
    gameObject()->SetActive(false);
}

void RingForMission::OnCollisionEnter(const Collision& collision) {
    if (IsHelicopter(collision.gameObject)) RingReached();
}

void RingForMission::OnTriggerEnter(Collider& other) {
    // The touching collider may sit on a child part, so the tag is looked up on the object that
    // carries the rigidbody.
    SceneObject* body = other.attachedRigidbody() ? other.attachedRigidbody()->gameObject() : other.gameObject();
    if (IsHelicopter(body)) RingReached();
}

void HelicopterRingMission::Awake() {
    if (!GM) GM = world().FindObjectOfType<GameManager>(true);
    if (!missionHelper && GM) missionHelper = GM->GetComponent<MissionHelper>();
}

void HelicopterRingMission::Start() {
    if (GM && GM->playerObj) player = &GM->playerObj->transform;
}

void HelicopterRingMission::RingMissionTrigger() {
    missionStarted = true;
    SpawnAllRings();
}

void HelicopterRingMission::SpawnAllRings() {
    // A course still out (the mission restarted without a cancel) would be counted twice.
    DeleteAllRings();
    // Set again because DeleteAllRings has just cleared it.
    missionStarted = true;
    for (Transform* point : points) {
        if (!point) continue;
        SceneObject* ring = world().Instantiate(ringTemplate, point->position(), point->rotation(), point);
        if (auto* r = ring ? ring->GetComponent<RingForMission>() : nullptr) rings.push_back(r);
    }
}

void HelicopterRingMission::DeleteAllRings() {
    missionStarted = false;
    // Taken rings are only hidden, so they are destroyed here along with the open ones.
    for (RingForMission* ring : rings)
        if (ring) world().Destroy(ring->gameObject());
    rings.clear();
}

// With 8 rings out and 3 touched, 5 are still active and the result is 5.
int HelicopterRingMission::ringsLeft() const {
    int left = 0;
    for (const RingForMission* ring : rings)
        if (ring && ring->gameObject()->activeSelf()) ++left;
    return left;
}

// No tag is checked: whatever collider enters raises the event, and again on each entry.
void Checkpoint::OnTriggerEnter(Collider&) { CheckpointActivated.Raise(); }
