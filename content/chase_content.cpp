/*
 * Sets up three chase missions from a finished city layout. Builder functions for the actors and
 * the ring are registered as templates under path constants, and the missions receive the same
 * constants, so each mission can ask for its objects by path. Start points are chosen by ground
 * distance: from the station for the stolen car and the bag, and from ring to ring, beginning at
 * the helipad, for the helicopter. Each mission object hangs under one root and is handed to the
 * core's MissionHelper.
 */
#include "content/chase_content.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "city/character_navigation_controller.h"
#include "city/waypoint.h"
#include "content/city_layout.h"
#include "content/officer_and_core.h"
#include "content/shapes.h"
#include "core/clickable_object.h"
#include "missions/chase_missions.h"
#include "missions/enemy_manager.h"
#include "missions/mission_helper.h"
#include "missions/ring_mission.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/map_marker.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "traffic/citizen_script.h"

namespace {
constexpr float kRingAltitude = 40.0f;  // m, above the tallest building of the city
constexpr float kRingRadius = 4.5f;     // m
constexpr int kRingSegments = 12;

// The thief at the wheel of the police car: tappable only once the car has been stopped.
SceneObject* BuildSeatedThief(World& w) {
    World::BuildScope scope(w);
    SceneObject* thief = w.CreateObject("CarThief");
    thief->tag = "Driver";
    thief->layer = CityLayers::People;
    auto* record = thief->AddComponent<CitizenScript>();
    record->isCitizen = false;
    record->isCriminal = true;
    record->violationsSet = true;
    record->lawViolations = 4;  // arrestable: more than the admissible violations
    record->tickets = 2;
    SceneObject* rig = Child(w, thief, "Rig");
    Shape(rig, LookKind::Person, {0.5f, 1.75f, 0.3f}, {0.15f, 0.15f, 0.15f, 1});
    rig->SetActive(false);  // seated, only the head shows through the windows
    record->rig = rig;
    // The head hangs on the thief itself and not on the rig, so switching the rig off leaves it
    // active.
    record->head = &Child(w, thief, "Head", {0, 0.7f, 0})->transform;
    thief->AddComponent<Animator>();
    auto* sphere = thief->AddComponent<SphereCollider>();
    sphere->radius = 0.7f;
    sphere->center = {0, 0.6f, 0};
    sphere->isTrigger = true;
    sphere->SetEnabled(false);
    thief->AddComponent<ClickableObject>()->type = ClickableObject::Type::Driver;
    return thief;
}

// A pedestrian of the bag mission: stands until the officer comes, then runs (the thief) or follows.
SceneObject* BuildBagPerson(World& w, bool thief) {
    World::BuildScope scope(w);
    SceneObject* person = w.CreateObject(thief ? "BagThief" : "BagVictim");
    person->tag = "Citizen";
    person->layer = CityLayers::People;
    auto* body = person->AddComponent<Rigidbody>();
    body->mass = 70.0f;
    body->isKinematic = true;
    auto* capsule = person->AddComponent<CapsuleCollider>();
    capsule->radius = 0.35f;
    capsule->height = 1.75f;
    // Half of the 1.75 m height, so the capsule's lower end sits at the person's origin. The rig
    // is raised by the same amount.
    capsule->center = {0, 0.875f, 0};
    SceneObject* rig = Child(w, person, "Rig", {0, 0.875f, 0});
    Shape(rig, LookKind::Person, {0.5f, 1.75f, 0.3f},
          thief ? Color{0.12f, 0.12f, 0.12f, 1} : Color{0.85f, 0.55f, 0.7f, 1});
    // The bag is a child of the rig, so it moves and turns with the figure.
    if (thief) Shape(Child(w, rig, "Bag", {0.3f, -0.2f, 0}), LookKind::Plain, {0.25f, 0.3f, 0.12f}, {0.5f, 0.3f, 0.1f, 1});
    person->AddComponent<Animator>();
    // Any car hit that counts (above 5 m/s) stops either of them for good: knocked down alive, the thief
    // would lie out of reach with the mission unfinished.
    auto* health = person->AddComponent<HealthController>();
    health->maxHealth = health->currentHealth = 5.0f;
    auto* walker = person->AddComponent<CharacterNavigationController>();
    walker->figure = &rig->transform;
    walker->isThief = thief;
    walker->isVictim = !thief;
    walker->startState = CharacterNavigationController::State::TalkState;  // waiting for the officer
    walker->forceToBeHitted = 5.0f;
    walker->stopDistance = 1.0f;
    person->AddComponent<WaypointNavigator>();
    if (thief) {
        person->AddComponent<AI_Helper>()->aiType = AI_Helper::Type::Criminal;
        // On the minimap while he runs.
        SceneObject* pin = Child(w, person, "ThiefMarker");
        auto* marker = pin->AddComponent<MapMarker>();
        marker->icon = "suspect";
        marker->color = {1.0f, 0.45f, 0.05f, 1.0f};
    }
    return person;
}

// A ring of bright blocks standing upright, a trigger across its opening, its mark on the minimap.
SceneObject* BuildRing(World& w) {
    World::BuildScope scope(w);
    SceneObject* ring = w.CreateObject("MissionRing");
    ring->layer = CityLayers::Triggers;
    auto* body = ring->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* volume = ring->AddComponent<BoxCollider>();
    // The trigger is a 9 by 9 m square, 3 m deep. Its corners lie about 6.4 m from the centre,
    // outside the 4.5 m circle of blocks, so a pass just outside the ring near a corner also
    // touches it.
    volume->size = {kRingRadius * 2.0f, kRingRadius * 2.0f, 3.0f};
    volume->isTrigger = true;
    ring->AddComponent<RingForMission>();
    constexpr float kPi = 3.14159265f;
    for (int i = 0; i < kRingSegments; ++i) {
        // Twelve segments stand 30 degrees apart. Segment 3 gets 90 degrees, which puts it at the
        // top, at (0, 4.5, 0), and the same angle turns its long side along the circle. The circle
        // has about 2.36 m for each segment, so blocks 2.4 m long close it without visible gaps.
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kRingSegments);
        SceneObject* piece =
            Child(w, ring, "Segment", {std::cos(a) * kRingRadius, std::sin(a) * kRingRadius, 0.0f});
        piece->transform.SetLocalEulerAngles({0, 0, a * 180.0f / kPi});
        Renderer* r = Shape(piece, LookKind::Plain, {0.5f, 2.4f, 0.5f}, {1.0f, 0.75f, 0.05f, 1});
        r->material().emission = true;
        r->material().emissionColor = {1.0f, 0.6f, 0.0f, 1};
    }
    auto* marker = Child(w, ring, "RingMarker")->AddComponent<MapMarker>();
    marker->icon = "ring";
    marker->color = {1.0f, 0.75f, 0.05f, 1.0f};
    marker->hollow = true;
    return ring;
}

// Distance on the ground: heights are dropped, so a raised point such as a helipad compares fairly
// with street points.
float Away(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

void BuildStolenCarPoints(World& w, CarStolenMission* mission, SceneObject* cityRoot, const CityLayout& city) {
    std::vector<size_t> streets;
    // Shorter lanes are left out, which also keeps out the connectors through junctions.
    for (size_t i = 0; i < city.lanes.size(); ++i)
        if (city.lanes[i].kind == LaneKind::Street && city.lanes[i].length > 60.0f) streets.push_back(i);
    if (streets.empty()) return;
    const Vector3 station = city.station.spawn.position;
    auto away = [&](size_t lane) { return Away(city.lanes[lane].points.front(), station); };
    // Nearest to the station first, so a position in the list stands for a distance rank and the
    // picks below are fractions of that rank.
    std::sort(streets.begin(), streets.end(), [&](size_t a, size_t b) { return away(a) < away(b); });
    const size_t n = streets.size();
    // Spread over the city, none of them at the suspect cars' lanes.
    for (size_t pick : {n * 5 / 12, n / 2 + 1, n * 2 / 3 + 1, n - 2}) {
        // With 60 streets the picks are 25, 31, 41 and 58. With a single street n - 2 wraps round
        // to a huge unsigned value, and the clamp to n - 1 brings it back to 0. Short lists can
        // give the same lane more than once.
        const Lane& lane = city.lanes[streets[std::min(pick, n - 1)]];
        SceneObject* o = w.CreateObject("CarStolenPoint" + std::to_string(mission->points.size()), &mission->transform());
        o->transform.SetPositionAndRotation(lane.points.front(), Quaternion::Euler(0, LaneYaw(lane, 0), 0));
        auto* point = o->AddComponent<CarStolenPoint>();
        // The lane's scene object is looked up by the lane's name, so the objects under Lanes must
        // carry the names of the layout. When none is found, path keeps its initial value.
        if (Transform* container = cityRoot->transform.Find("Lanes/" + lane.name)) point->path = container->gameObject();
        point->carStolenMission = mission;
        mission->points.push_back(&o->transform);
    }
}

void BuildBagPoints(World& w, BagStolenMission* mission, const CityLayout& city) {
    std::vector<Waypoint*> waypoints;
    w.FindObjectsOfType(waypoints, true);
    const Vector3 station = city.station.spawn.position;
    std::vector<Waypoint*> chainPoints;
    // Both neighbours are required because the loop below reads the previous waypoint's position
    // and hands the next waypoint to the mission point without checking either.
    for (Waypoint* p : waypoints)
        if (p->nextWaypoint && p->previousWaypoint) chainPoints.push_back(p);
    auto away = [&](const Waypoint* p) { return Away(p->transform().position(), station); };
    std::sort(chainPoints.begin(), chainPoints.end(), [&](const Waypoint* a, const Waypoint* b) {
        return away(a) < away(b);
    });
    for (float wanted : {70.0f, 110.0f, 160.0f, 230.0f}) {
        // The list is sorted, so the first match is the nearest point at or beyond the wanted
        // distance. With points at 60, 75, 120 and 170 m the picks are 75, 120 and 170; nothing
        // reaches 230, and the loop ends with three mission points.
        auto it = std::find_if(chainPoints.begin(), chainPoints.end(),
                               [&](const Waypoint* p) { return away(p) >= wanted; });
        if (it == chainPoints.end()) break;
        Waypoint* start = *it;
        const Vector3 at = start->transform().position();
        Vector3 back = start->previousWaypoint->transform().position() - at;
        back.y = 0;
        // Two waypoints at the same ground position give no direction to normalise, so a fixed one
        // stands in.
        back = back.sqrMagnitude() > 1e-4f ? back.normalized() : Vector3{0, 0, -1};
        SceneObject* o = w.CreateObject("BagStolenPoint" + std::to_string(mission->points.size()), &mission->transform());
        o->transform.SetPositionAndRotation(at, Quaternion::LookRotation(Vector3{} - back));
        auto* point = o->AddComponent<BagStoenPoint>();
        point->thiefTransform = &Child(w, o, "Thief")->transform;
        point->victimTransform = &Child(w, o, "Victim")->transform;
        // The victim stands 2.5 m behind the thief, towards the previous waypoint, and both face
        // away from that waypoint. The thief's own marker stays at the mission point.
        point->victimTransform->SetPosition(at + back * 2.5f);
        point->victimTransform->SetRotation(o->transform.rotation());
        point->cuurentWaypoint = start->nextWaypoint;
        mission->points.push_back(&o->transform);
    }
}

void BuildRingCourse(World& w, HelicopterRingMission* mission, const CityLayout& city) {
    // Over the junctions nearest the helipad, each on from the last: a course that winds across the city.
    std::vector<Vector3> centres;
    // The layout's junction list also holds bends and mid-block crossings, so a ring may stand
    // over one of those.
    for (const Junction& j : city.junctions) centres.push_back(j.centre);
    Vector3 from = city.station.helipad.position;
    constexpr int kRings = 5;
    for (int i = 0; i < kRings && !centres.empty(); ++i) {
        auto next = std::min_element(centres.begin(), centres.end(), [&](Vector3 a, Vector3 b) {
            // At least 50 m on, so no two rings stand side by side.
            const float da = Away(a, from), db = Away(b, from);
            // A centre closer than 50 m is pushed back by 10000: one 30 m away counts as 10030 and
            // loses to one 400 m away. It can still win when no farther centre is left, so the
            // course does not end early for lack of distance.
            return (da < 50.0f ? da + 1e4f : da) < (db < 50.0f ? db + 1e4f : db);
        });
        // Copied before the erase, which makes the iterator invalid. Erasing also keeps one
        // junction from getting two rings.
        const Vector3 c = *next;
        centres.erase(next);
        // Each ring faces along the line from the previous ring, or from the helipad for the
        // first, so its opening lies across the way of approach.
        Vector3 facing = c - from;
        facing.y = 0;
        SceneObject* o = w.CreateObject("RingPoint" + std::to_string(i), &mission->transform());
        o->transform.SetPositionAndRotation(
            {c.x, kRingAltitude, c.z},
            Quaternion::LookRotation(facing.sqrMagnitude() > 1e-4f ? facing.normalized() : Vector3{0, 0, 1}));
        mission->points.push_back(&o->transform);
        from = c;
    }
}
}  // namespace

// Must use the constants that BuildChaseMissions hands to the missions, since the path is the link
// between a mission and its builder.
void RegisterChaseTemplates(World& world) {
    world.RegisterTemplate(kStolenCarThiefPath, [](World& w) { return BuildSeatedThief(w); });
    world.RegisterTemplate(kBagThiefPath, [](World& w) { return BuildBagPerson(w, true); });
    world.RegisterTemplate(kBagVictimPath, [](World& w) { return BuildBagPerson(w, false); });
    world.RegisterTemplate(kMissionRingPath, [](World& w) { return BuildRing(w); });
}

void BuildChaseMissions(World& w, SceneObject* core, SceneObject* cityRoot, const CityLayout& city) {
    auto* helper = core->GetComponent<MissionHelper>();
    // Without a MissionHelper there is nobody to hand the missions to, so nothing is created.
    if (!helper) return;
    SceneObject* root = w.CreateObject("ChaseMissions");

    auto* stolen = w.CreateObject("CarStolenMission", &root->transform)->AddComponent<CarStolenMission>();
    stolen->manTemplate = kStolenCarThiefPath;
    stolen->triggerDistance = 30.0f;
    BuildStolenCarPoints(w, stolen, cityRoot, city);
    helper->carStolenMission = stolen;

    auto* bag = w.CreateObject("BagStolenMission", &root->transform)->AddComponent<BagStolenMission>();
    bag->thiefTemplate = kBagThiefPath;
    bag->victimTemplate = kBagVictimPath;
    bag->triggerDistance = 20.0f;
    bag->minFitDistance = 50.0f;
    bag->maxFitDistance = 150.0f;
    BuildBagPoints(w, bag, city);
    helper->bagStolenMission = bag;

    auto* rings = w.CreateObject("HelicopterRingMission", &root->transform)->AddComponent<HelicopterRingMission>();
    rings->ringTemplate = kMissionRingPath;
    BuildRingCourse(w, rings, city);
    helper->helicopterRingMission = rings;
}
