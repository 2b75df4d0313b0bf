/*
 * Runs two chases, one after a stolen police car and one after a bag thief with the victim behind.
 * Both follow the same course: StartMission picks a start point by its distance from the officer,
 * sets the scene there and marks it on the map, then Update waits until the officer comes within
 * triggerDistance and sets the chase moving. The missionStarted flag is true only during that
 * wait, so each start triggers once. For the car, CarStolenPoint holds the path and does the work
 * of sending the car off.
 */
#include "missions/chase_missions.h"

#include "city/character_navigation_controller.h"
#include "city/waypoint.h"
#include "core/game_manager.h"
#include "missions/mission_helper.h"
#include "missions/mission_manager.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "traffic/car_stats.h"
#include "traffic/citizen_script.h"
#include "traffic/police_car.h"
#include "traffic/traffic_car.h"

// ---------------------------------------------------------------- the stolen police car

void CarStolenPoint::SetPoliceCar() {
    // Reads the car through the mission, so carStolenMission must be assigned before this call;
    // StartMission does that. With no TrafficCar found, trafficCar stays null and MissionTrigger
    // later stops after cancelling the destination.
    CarStolenMission* mission = carStolenMission;
    Transform* car = mission ? mission->policeCar : nullptr;
    trafficCar = car ? car->gameObject()->GetComponent<TrafficCar>() : nullptr;
    if (!trafficCar) {
        Log::Error("Traffic Car Script Did Not Found !");
        return;
    }
    trafficCar->path = path;
}

void CarStolenPoint::MissionTrigger() {
    if (missionHelper) missionHelper->CancelDestination();
    if (!trafficCar) return;
    trafficCar->SetEnabled(true);
    // The driver reads its lane only when it starts; a car already started must be put on it here.
    trafficCar->Init(path);
    trafficCar->CarReturnToTraffic();
    if (auto* equipment = trafficCar->gameObject()->GetComponent<PoliceCar>()) equipment->EnableSiren();
}

void CarStolenMission::Awake() {
    if (!GM) GM = world().FindObjectOfType<GameManager>(true);
    if (!missionHelper && GM) missionHelper = GM->GetComponent<MissionHelper>();
}

void CarStolenMission::Start() {
    if (points.empty()) {
        Log::Error("CarStolenMission: no start points");
        return;
    }
    // Gives FarthestPoint a point to compare with on the first start; later starts compare with
    // the point used last.
    startPoint = points.front();
}

// Keeps the current point unless another is strictly farther, so ties change nothing and an empty
// list returns current as it came. With current 10 away and points at 10, 50 and 30, the 50
// replaces the 10 and the 30 then loses to it.
Transform* CarStolenMission::FarthestPoint(const std::vector<Transform*>& points, Vector3 officer,
                                           Transform* current) {
    for (Transform* p : points) {
        if (!p) continue;
        if (!current || Vector3::Distance(p->position(), officer) > Vector3::Distance(current->position(), officer))
            current = p;
    }
    return current;
}

CarStats* CarStolenMission::PoliceCarStats() const {
    return policeCar ? policeCar->gameObject()->GetComponent<CarStats>() : nullptr;
}

// Finds the thief as the first child of the car's manPosition, which is where StartMission parents
// him. Returns null when the car, its stats or the seat is missing, or when nobody sits there.
SceneObject* CarStolenMission::Thief() const {
    const CarStats* stats = PoliceCarStats();
    if (!stats || !stats->manPosition || stats->manPosition->childCount() == 0) return nullptr;
    return stats->manPosition->GetChild(0)->gameObject();
}

void CarStolenMission::StartMission() {
    if (GM && GM->playerObj) player = &GM->playerObj->transform;
    // Fetched anew on each start, as is the player, so the mission works on the objects the game
    // manager holds now.
    policeCar = GM ? GM->PoliceCar_ : nullptr;
    if (!player || !policeCar) {
        Log::Error("CarStolenMission: no officer or no police car to steal");
        return;
    }
    startPoint = FarthestPoint(points, player->position(), startPoint);
    if (!startPoint) return;
    carStolenPoint = startPoint->gameObject()->GetComponent<CarStolenPoint>();

    SceneObject* car = policeCar->gameObject();
    car->SetActive(true);
    policeCar->SetPositionAndRotation(startPoint->position(), Quaternion::Euler(startPoint->eulerAngles()));
    if (auto* body = car->GetComponent<Rigidbody>()) {
        // Moving the transform leaves the body's speed as it was; without this the car would carry
        // its old motion away from the start point.
        body->SetVelocity({});
        body->SetAngularVelocity({});
    }
    CarStats* stats = PoliceCarStats();
    if (stats && stats->manPosition && !manTemplate.empty()) {
        // Parented to manPosition so that he moves with the car and Thief() can find him. His
        // record is then pointed at the car he drives.
        SceneObject* thief = world().Instantiate(manTemplate, stats->manPosition->position(),
                                                 stats->manPosition->rotation(), stats->manPosition);
        if (thief)
            if (auto* record = thief->GetComponent<CitizenScript>())
                record->drivenCar = car->GetComponent<TrafficCar>();
    }
    if (missionHelper) missionHelper->SetPathOnMap(startPoint);
    if (stats) stats->missionStarted = true;
    if (carStolenPoint) {
        // Both links go in before SetPoliceCar, which looks up the car through the mission;
        // MissionTrigger later uses the helper.
        carStolenPoint->carStolenMission = this;
        carStolenPoint->missionHelper = missionHelper;
        carStolenPoint->SetPoliceCar();
    } else {
        Log::Error("Traffic Car Script Did Not Found !");
    }
    // Set last, so a start that returned early above does not arm Update.
    missionStarted = true;
}

void CarStolenMission::Update() {
    if (!missionStarted || !player || !startPoint) return;
    // Exactly triggerDistance away still counts as outside.
    if (Vector3::Distance(player->position(), startPoint->position()) >= triggerDistance) return;
    if (CarStats* stats = PoliceCarStats()) stats->ActivateCarHpSlider();
    if (carStolenPoint) carStolenPoint->MissionTrigger();
    // MissionTrigger has just cancelled the destination at the start point, so from here the arrow
    // follows the car itself.
    if (missionHelper) missionHelper->AttachArrowToObj(policeCar);
    if (MissionManager::instance) MissionManager::instance->PoliceCarStolen();
    // Disarms the check; otherwise the whole trigger would run again on every frame the officer
    // stays near.
    missionStarted = false;
}

// ---------------------------------------------------------------- the stolen bag

void BagStolenMission::Awake() {
    if (!GM) GM = world().FindObjectOfType<GameManager>(true);
    if (!missionHelper && GM) missionHelper = GM->GetComponent<MissionHelper>();
}

void BagStolenMission::Start() {
    if (GM && GM->playerObj) player = &GM->playerObj->transform;
}

// Picks the nearest point that is still farther than minimum, in two passes. The first takes any
// point beyond the minimum, here the last one, so that an old current standing too close cannot
// beat the valid ones in the second. With minimum 100 and points at 50, 120 and 300, the first
// pass ends on 300 and the second settles on 120. If no point qualifies, current comes back
// unchanged, and it may be null.
Transform* BagStolenMission::FitPoint(const std::vector<Transform*>& points, Vector3 officer, float minimum,
                                      Transform* current) {
    auto away = [&](const Transform* p) { return Vector3::Distance(p->position(), officer); };
    for (Transform* p : points)
        if (p && away(p) > minimum) current = p;
    for (Transform* p : points)
        if (p && current && away(p) > minimum && away(p) < away(current)) current = p;
    return current;
}

void BagStolenMission::SetFitPoint() {
    if (!player) return;
    startPoint = FitPoint(points, player->position(), minFitDistance, startPoint);
    // Looked up again with each choice, so the thief's and victim's places belong to the point
    // just picked.
    bagStolenPoint = startPoint ? startPoint->gameObject()->GetComponent<BagStoenPoint>() : nullptr;
}

void BagStolenMission::SpawnAllStuf() {
    if (!bagStolenPoint || !bagStolenPoint->thiefTransform || !bagStolenPoint->victimTransform) {
        Log::Error("BagStolenMission: the point has no places for the thief and the victim");
        return;
    }
    Transform* at = bagStolenPoint->thiefTransform;
    // The thief stands at his own place but faces the way the start point does, while the victim
    // below takes the rotation of its own place.
    thiefObj = world().Instantiate(thiefTemplate, at->position(), startPoint->rotation(), at);
    Transform* v = bagStolenPoint->victimTransform;
    victimObj = world().Instantiate(victimTemplate, v->position(), v->rotation(), startPoint);
    auto* thief = thiefObj ? thiefObj->GetComponent<CharacterNavigationController>() : nullptr;
    if (thief && bagStolenPoint->cuurentWaypoint) {
        // The first destination and the navigator's waypoint are set from the same waypoint, so
        // the two agree on where he heads first.
        thief->SetDestination(bagStolenPoint->cuurentWaypoint->transform().position());
        if (auto* navigator = thiefObj->GetComponent<WaypointNavigator>())
            navigator->SetWayPoint(bagStolenPoint->cuurentWaypoint);
    }
    // The victim gets the thief as its target already here; TriggerMission only has to change the
    // state for the pursuit to begin.
    if (auto* victim = victimObj ? victimObj->GetComponent<CharacterNavigationController>() : nullptr)
        victim->followDestinationTransform = thiefObj ? &thiefObj->transform : nullptr;
}

void BagStolenMission::StartMission() {
    if (GM && GM->playerObj) player = &GM->playerObj->transform;
    // A pair left from an earlier mission would run twice.
    CancelMission();
    // Comes after the cancel, which leaves startPoint alone, so the previous point remains the
    // fallback when none is far enough.
    SetFitPoint();
    if (!startPoint) {
        Log::Error("BagStolenMission: no point for the thief");
        return;
    }
    SpawnAllStuf();
    if (missionHelper) missionHelper->SetPathOnMap(startPoint);
    missionStarted = true;
}

void BagStolenMission::Update() {
    if (!missionStarted || !player || !startPoint) return;
    if (Vector3::Distance(player->position(), startPoint->position()) < triggerDistance) TriggerMission();
}

// Sets both characters running by changing their states. Either may be missing, in which case the
// other still gets its change.
void BagStolenMission::TriggerMission() {
    if (missionHelper) missionHelper->CancelDestination();
    if (auto* thief = thiefObj ? thiefObj->GetComponent<CharacterNavigationController>() : nullptr)
        thief->ChangeStateTo("RunState");
    if (auto* victim = victimObj ? victimObj->GetComponent<CharacterNavigationController>() : nullptr)
        victim->ChangeStateTo("FollowRunState");
    missionStarted = false;
}

// Also serves as the reset at the top of StartMission, so it has to work when nothing was started:
// each object is checked before use.
void BagStolenMission::CancelMission() {
    missionStarted = false;
    if (missionHelper) {
        missionHelper->DestroyAttachedArrow();
        missionHelper->CancelDestination();
    }
    if (thiefObj) world().Destroy(thiefObj);
    if (victimObj) world().Destroy(victimObj);
    // Cleared so that a second cancel does not destroy the same objects again and TriggerMission
    // does not reach for them.
    thiefObj = victimObj = nullptr;
}
