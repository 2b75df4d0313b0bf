/*
 * Turns the state of the running mission, the map, the route and the minimaps into report values,
 * and gives console scripts the commands and object selectors to play those missions with.
 * DescribeMissions starts at MissionManager::instance, follows it to the map and the mission
 * helper, and passes that helper on to the describers of the stolen car, the bag and the rings.
 * The follow and steer-to commands only set things up: each keeps a component on an object found
 * by name, and that component holds the target's id between commands. Selectors search the world
 * when called, and some hang a named aim point on the car they pick. RegisterMissionConsole has to
 * run before these sections, commands and selectors can be used.
 */
#include "tools/mission_console.h"

#include <string>

#include "city/character_navigation_controller.h"
#include "core/game_manager.h"
#include "core/timer_manager.h"
#include "missions/chase_missions.h"
#include "missions/main_map.h"
#include "missions/mission_helper.h"
#include "missions/mission_manager.h"
#include "missions/path_script.h"
#include "missions/ring_mission.h"
#include "platform/kits/map_marker.h"
#include "platform/physics/physics.h"
#include "platform/scene/presentation.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "tools/console.h"
#include "tools/key_pilot.h"
#include "tools/state_report.h"
#include "traffic/car_stats.h"
#include "traffic/police_car.h"
#include "traffic/traffic_car.h"
#include "ui/ui_manager.h"

namespace {
using Result = Console::Result;
using Args = std::vector<std::string>;

// Gives conditionals such as "point ? Vec(...) : Value()" the same type in both arms.
Value Vec(Vector3 v) { return Value(v); }
// Where each of a chase mission's prepared points stands.
Value Positions(const std::vector<Transform*>& points) {
    Value all = Value::MakeArray();
    // Null entries are dropped, so a place in the reported array can differ from the index in the
    // mission's own list.
    for (const Transform* p : points)
        if (p) all.Append(Vec(p->position()));
    return all;
}
// Asks for the hierarchy's state, so an active object under an inactive parent counts as not
// shown. A null pointer gives false.
bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
// Reads the text even while its object is hidden, so the caller has to report separately whether
// the panel is shown. ShownText below gives an empty Value for hidden text instead.
Value TextOf(const Text* t) { return t ? Value(t->text) : Value(); }
Value ShownText(const Text* t) { return t && t->gameObject()->activeInHierarchy() ? Value(t->text) : Value(); }


// Mission numbers are compared with the manager's currentMission. Without a manager no mission is
// current, so the stages built on this stay "none".
bool IsCurrent(std::initializer_list<int> indices) {
    const MissionManager* m = MissionManager::instance;
    if (!m) return false;
    for (int i : indices)
        if (m->currentMission == i) return true;
    return false;
}

// A mission counts as done from a progress of 100 upward. With no manager or no current mission
// the answer is false.
bool Done() {
    const MissionManager* m = MissionManager::instance;
    const Mission* current = m ? m->Current() : nullptr;
    return current && current->missionProgress >= 100.0f;
}

// Gives an empty Value, not an empty object, for a missing or destroyed character. The "state" and
// "dead" keys are present only when the object has a navigation controller, so a reader must allow
// for their absence.
Value Walker(const SceneObject* o) {
    if (!o || o->isDestroyed()) return Value();
    Value v = Value::MakeObject();
    v.Set("name", o->name);
    v.Set("position", Vec(o->transform.position()));
    if (const auto* walker = o->GetComponent<CharacterNavigationController>()) {
        v.Set("state", std::string(CharacterNavigationController::StateName(walker->currentState)));
        v.Set("dead", walker->isDead);
    }
    return v;
}

// The stolen police car: where the mission stands, the car, its hit points and the thief at the wheel.
Value DescribeStolenCar(World& w, const MissionHelper& h) {
    Value v = Value::MakeObject();
    // Without this mission object the result is an object with no keys, not even a stage.
    const CarStolenMission* c = h.carStolenMission;
    if (!c) return v;
    const CarStats* stats = c->PoliceCarStats();
    const SceneObject* thief = c->Thief();
    const char* stage = "none";
    // Missions 7, 10 and 13 share this one mission object. The first test that holds wins, so
    // progress of 100 gives "done" whatever the flags say. Two flags have the same name:
    // missionStarted on the mission gives "toStartPoint", while the one on the car's stats gives
    // "ramming". A dead car with no thief fails the arrest test and falls through to
    // "getCivilianCar".
    if (IsCurrent({7, 10, 13})) {
        if (Done()) stage = "done";
        else if (c->missionStarted)
            stage = "toStartPoint";
        else if (stats && stats->missionStarted)
            stage = "ramming";
        else if (stats && stats->carIsDead && thief)
            stage = "arrest";
        else
            stage = "getCivilianCar";
    }
    v.Set("stage", stage);
    // The raw flag, written whichever mission is current, so it can be true while the stage is
    // "none".
    v.Set("waiting", c->missionStarted);
    v.Set("startPoint", c->startPoint ? Vec(c->startPoint->position()) : Value());
    v.Set("points", Positions(c->points));
    v.Set("triggerDistance", static_cast<double>(c->triggerDistance));
    if (c->policeCar) {
        v.Set("car", Vec(c->policeCar->position()));
        // The driver is the TrafficCar component on the police car's own object. Driving needs it
        // present, enabled and with moveCar set. Without the component "speed" is empty instead of
        // 0, which tells a standing car from one that has no driver.
        const auto* driver = c->policeCar->gameObject()->GetComponent<TrafficCar>();
        v.Set("driving", driver && driver->enabled() && driver->moveCar);
        v.Set("speed", driver ? Value(static_cast<double>(driver->speed)) : Value());
        const auto* equipment = c->policeCar->gameObject()->GetComponent<PoliceCar>();
        v.Set("siren", equipment && equipment->sirenActive);
    }
    if (stats) {
        v.Set("hp", static_cast<double>(stats->carHP));
        v.Set("maxHp", static_cast<double>(stats->carMaxHP));
        v.Set("carStopped", stats->carIsDead);
    }
    // The HUD's hit-point bar, as the player sees it.
    if (const auto* ui = w.FindObjectOfType<UIManager>(); ui && ui->hpSlider) {
        Value bar = Value::MakeObject();
        bar.Set("shown", Shown(ui->hpSlider->gameObject()));
        bar.Set("value", static_cast<double>(ui->hpSlider->value()));
        bar.Set("max", static_cast<double>(ui->hpSlider->maxValue()));
        v.Set("hpBar", std::move(bar));
    }
    // Starts empty and becomes an object only when there is a thief, so the "thief" key is written
    // either way and an empty value means nobody is there.
    Value tv;
    if (thief) {
        tv = Value::MakeObject();
        tv.Set("name", thief->name);
        tv.Set("position", Vec(thief->transform.position()));
        // A thief without a SphereCollider, or with a disabled one, is reported as not tappable.
        const auto* sphere = thief->GetComponent<SphereCollider>();
        tv.Set("tappable", sphere && sphere->enabled());
    }
    v.Set("thief", std::move(tv));
    return v;
}

Value DescribeBag(const MissionHelper& h) {
    Value v = Value::MakeObject();
    const BagStolenMission* b = h.bagStolenMission;
    if (!b) return v;
    // Here "thief" is the controller on the thief's object, not the object itself. If the object
    // has no controller, mission 20 can still report "done" or "toPoint", but otherwise its stage
    // stays "none".
    const auto* thief = b->thiefObj ? b->thiefObj->GetComponent<CharacterNavigationController>() : nullptr;
    const char* stage = "none";
    // The order matters: missionStarted is tested before the thief, so "toPoint" is reported even
    // if a thief already exists, and a dead thief is tested before the plain "chase".
    if (IsCurrent({20})) {
        if (Done()) stage = "done";
        else if (b->missionStarted)
            stage = "toPoint";
        else if (thief && thief->isDead)
            stage = "thiefDown";
        else if (thief)
            stage = "chase";
    }
    v.Set("stage", stage);
    v.Set("waiting", b->missionStarted);
    v.Set("point", b->startPoint ? Vec(b->startPoint->position()) : Value());
    v.Set("points", Positions(b->points));
    v.Set("triggerDistance", static_cast<double>(b->triggerDistance));
    v.Set("thief", Walker(b->thiefObj));
    v.Set("victim", Walker(b->victimObj));
    return v;
}

Value DescribeRings(const MissionHelper& h) {
    Value v = Value::MakeObject();
    const HelicopterRingMission* r = h.helicopterRingMission;
    if (!r) return v;
    const char* stage = "none";
    // Any state of mission 21 that is neither done nor started is reported as "toHelicopter";
    // whether the officer has boarded is not looked at.
    if (IsCurrent({21})) {
        if (Done()) stage = "done";
        else if (r->missionStarted)
            stage = "flying";
        else
            stage = "toHelicopter";
    }
    v.Set("stage", stage);
    v.Set("started", r->missionStarted);
    // Counts every entry of the list, including null and inactive ones, whereas "positions" below
    // lists only rings that are still active.
    v.Set("count", static_cast<long long>(r->rings.size()));
    v.Set("left", r->ringsLeft());
    Value left = Value::MakeArray();
    // Tests the ring's own active flag, not its parents', so a ring under a hidden parent is still
    // listed. The "ring" selector uses the same test, so what it picks is one of these positions.
    for (const RingForMission* ring : r->rings)
        if (ring && ring->gameObject()->activeSelf()) left.Append(Vec(ring->transform().position()));
    v.Set("positions", std::move(left));
    Value course = Value::MakeArray();
    for (const Transform* p : r->points)
        if (p) course.Append(Vec(p->position()));
    v.Set("course", std::move(course));
    return v;
}

// Without a manager the section is an empty object. The "map", "runner" and "route" keys, and the
// three mission parts beside "runner", appear only when the objects behind them exist, so their
// absence carries meaning too.
Value DescribeMissions(World& w) {
    Value v = Value::MakeObject();
    MissionManager* m = MissionManager::instance;
    if (!m) return v;
    v.Set("current", m->currentMission);
    v.Set("idle", m->IdleMission());
    const Mission* current = m->Current();
    // With no current mission the header, actions and progress are empty Values, so a progress of
    // 0 means a mission that has not advanced, not a missing one.
    v.Set("header", current ? Value(current->header) : Value());
    v.Set("actions", current ? Value(current->actions) : Value());
    v.Set("actionUses", m->actionUses);
    v.Set("progress", current ? Value(static_cast<double>(current->missionProgress)) : Value());
    v.Set("expBonus", static_cast<double>(m->expBonus));
    v.Set("moneyBonus", static_cast<double>(m->moneyBonus));
    v.Set("objective", TextOf(m->messageText));
    // Visibility is judged by where the panel stands, not by its active flag: an anchored x of 0
    // or less counts as hidden. Moving the panel's resting place across 0 would change this
    // answer. The announcement panel below follows the same rule.
    v.Set("objectiveShown", m->missionScreen && m->missionScreen->anchoredPosition.x > 0.0f);
    v.Set("announced", m->missionAnounced);
    v.Set("announcementShown", m->startMissionPanel && m->startMissionPanel->anchoredPosition.x > 0.0f);
    v.Set("lastEvent", m->lastEvent());

    // Most texts of the result panel are read even while it is hidden and may then be left from
    // before, so check "shown" first. "wait" and the two offers are the exceptions: they are empty
    // unless their text or button is shown.
    Value result = Value::MakeObject();
    result.Set("shown", Shown(m->missionCompletePanel));
    result.Set("title", TextOf(m->missionNameText));
    result.Set("money", TextOf(m->moneyText));
    result.Set("experience", TextOf(m->experienceText));
    result.Set("doubleMoney", TextOf(m->doubleMoneyText));
    result.Set("doubleExperience", TextOf(m->doubleExperienceText));
    result.Set("totalExperience", TextOf(m->totalExperienceText));
    result.Set("reason", TextOf(m->rewardReasonText));
    result.Set("wait", ShownText(m->waitText));
    result.Set("continueShown", Shown(m->continueButton));
    result.Set("noThanksShown", Shown(m->continueToWait));
    result.Set("doubleMoneyOffer", Shown(m->doubleRewardButton) ? TextOf(m->doubleFinalMoneyText) : Value());
    result.Set("doubleExperienceOffer",
               Shown(m->doubleRewardSecondButton) ? TextOf(m->ExpirienceSecondDoubleRewardText) : Value());
    result.Set("moneyDoubled", m->doubleMoneyRewardWatched);
    result.Set("experienceDoubled", m->doubleExpirienceRewardWatched);
    v.Set("result", std::move(result));

    Value failed = Value::MakeObject();
    failed.Set("shown", Shown(m->missionFailedPanel));
    failed.Set("title", TextOf(m->missionFiledNameText));
    failed.Set("message", TextOf(m->failedMessage));
    failed.Set("reason", TextOf(m->failedReasonText));
    v.Set("failed", std::move(failed));

    Value description = Value::MakeObject();
    description.Set("shown", Shown(m->missionPanel));
    description.Set("text", TextOf(m->descriptionText));
    v.Set("description", std::move(description));

    if (MainMap* map = m->mainMap) {
        Value mv = Value::MakeObject();
        mv.Set("shown", Shown(map->gameObject()));
        mv.Set("missionIsStarted", map->missionIsStarted);
        mv.Set("startShown", Shown(map->startMissionButton));
        mv.Set("cancelShown", Shown(map->cancelMissionButton));
        mv.Set("sidePanelShown", Shown(map->rightPanel));
        mv.Set("selected", map->currentPoint ? Value(map->currentPoint->id) : Value());
        // A negative SelectedMission means none is selected and is reported as empty, which keeps
        // mission 0 a valid choice.
        mv.Set("selectedMission", map->SelectedMission() >= 0 ? Value(map->SelectedMission()) : Value());
        Value side = Value::MakeObject();
        side.Set("name", TextOf(map->missionName));
        side.Set("description", TextOf(map->missionDescription));
        side.Set("reward", TextOf(map->rewardAmount));
        side.Set("exp", TextOf(map->expAmount));
        mv.Set("side", std::move(side));
        Value points = Value::MakeArray();
        for (const MissionMapPoint* p : map->missionMapPoints) {
            Value pv = Value::MakeObject();
            pv.Set("id", p->id);
            // The point's id is used as the index into both lists, and each list is checked on its
            // own because their lengths may differ. The cast to an unsigned type lets one
            // comparison reject both ends: an id of -1 becomes a huge number, fails i < size() and
            // gives an empty Value.
            const size_t i = static_cast<size_t>(p->id);
            pv.Set("mission", i < map->missionsId.size() ? Value(map->missionsId[i]) : Value());
            pv.Set("header", i < map->missionList.size() ? Value(map->missionList[i].header) : Value());
            pv.Set("look", p->look());
            points.Append(std::move(pv));
        }
        mv.Set("points", std::move(points));
        v.Set("map", std::move(mv));
    }

    if (MissionHelper* h = m->missionHelper) {
        Value hv = Value::MakeObject();
        // Written as the enum's number, so reordering the enum's values changes what scripts read
        // here.
        hv.Set("state", static_cast<int>(h->currentState));
        // Left empty once the destination has been reached, even though the helper still holds the
        // coordinates.
        hv.Set("destination", h->destinationReached ? Value() : Vec(h->destination));
        hv.Set("reachDistance", static_cast<double>(h->reachDistance));
        hv.Set("destinationReached", h->destinationReached);
        hv.Set("distance", static_cast<double>(h->currentDistance));
        hv.Set("following", h->checkCarDistance);
        hv.Set("suspect", h->followingCarTransform ? Value(h->followingCarTransform->gameObject()->name) : Value());
        hv.Set("suspectPosition", h->followingCarTransform ? Vec(h->followingCarTransform->position()) : Value());
        // The suspect's speed and the two pulling-over keys are written only while there is a car
        // script. A missing key is therefore different from false.
        if (h->targetCarScript) {
            hv.Set("suspectSpeed", static_cast<double>(h->targetCarScript->speed));
            hv.Set("suspectPullingOver", h->targetCarScript->isPullingNow);
            hv.Set("suspectPulledOver", h->targetCarScript->isPulledOver);
        }
        hv.Set("gaugeShown", h->followSlider && Shown(h->followSlider->gameObject()));
        hv.Set("arrow", h->carArrow ? Vec(h->carArrow->transform.position()) : Value());
        hv.Set("arrowMarkerShown", h->arrowMarker && h->arrowMarker->shown());
        // An array of two numbers, the nearest following distance first and then the farthest.
        Value band = Value::MakeArray();
        band.Append(static_cast<double>(h->minCarFollowDistance));
        band.Append(static_cast<double>(h->maxCarFollowDistance));
        hv.Set("band", std::move(band));
        v.Set("runner", std::move(hv));
        v.Set("stolenCar", DescribeStolenCar(w, *h));
        v.Set("bag", DescribeBag(*h));
        v.Set("rings", DescribeRings(*h));
    }

    if (auto* route = w.FindObjectOfType<PathScript>(true)) {
        Value rv = Value::MakeObject();
        // The names are picked by the numeric value of the route's state, so they must stay in the
        // enum's order. A state added to the enum needs a name here at the same place, or the
        // index would run past the array.
        static constexpr const char* kStates[] = {"none", "waitingForMesh", "planning", "shown", "arrived", "noPath"};
        rv.Set("state", kStates[static_cast<int>(route->state())]);
        rv.Set("destination", route->hasDestination() ? Vec(route->destination()) : Value());
        rv.Set("shown", route->routeLine && route->routeLine->isVisible());
        Value pts = Value::MakeArray();
        if (route->routeLine)
            for (const Vector3& p : route->routeLine->positions) pts.Append(Vec(p));
        rv.Set("points", std::move(pts));
        rv.Set("length", static_cast<double>(route->LineLength()));
        rv.Set("onLanes", route->onLanes());
        rv.Set("markerShown", route->destinationMarker && route->destinationMarker->shown());
        v.Set("route", std::move(rv));
    }
    return v;
}

// Keeps the officer's vehicle (or the officer) a set distance behind a car along the way the car drove,
// each physics step: the hands of a player driving after it, who stays on the road it took.
class Shadow : public Component {
public:
    // Kept as an id instead of a pointer and looked up at every physics step. When the car no
    // longer exists the lookup finds nothing and the step ends without moving anybody.
    std::uint64_t target = 0;
    float behind = 30.0f;
    std::vector<Vector3> trail;  ///< the car's positions, oldest first, about a metre apart

protected:
    // Records the car's position, walks back along the recorded way for the wanted distance and
    // places the mover there, facing the car. The mover is set in place, not driven, so its own
    // speed and steering have no part in where it ends up.
    void FixedUpdate() override {
        SceneObject* car = world().FindById(target);
        auto* gm = world().FindObjectOfType<GameManager>();
        if (!car || !gm) return;
        // The vehicle is moved only while the officer is in one and its object exists; otherwise
        // the officer's own object is moved.
        SceneObject* mover = gm->inCar && gm->carObj ? gm->carObj : gm->playerObj;
        if (!mover) return;
        const Vector3 now = car->transform.position();
        if (trail.empty()) {
            // No way driven yet: straight back from where the car points.
            Vector3 back = car->transform.forward();
            // Flattened so that a car pointing up or down a slope does not put the first point
            // above or below it.
            back.y = 0;
            trail.push_back(now - back.normalized() * behind);
        }
        // A car that stands or creeps within a metre of the last point adds nothing, so waiting in
        // traffic does not fill the trail with near duplicates.
        if (Vector3::Distance(trail.back(), now) > 1.0f) trail.push_back(now);
        // Walk back along the trail until it is `behind` metres long.
        float left = behind;
        // The walk starts at the car itself, not at the last recorded point. Example with behind =
        // 5, trail at x = 0, 2, 4, 6 and the car at 6.5: the steps 0.5, 2 and 2 leave 0.5 to go
        // from x = 2. The next step of 2 is long enough, so the place is 2 + (0 - 2) * 0.25 = 1.5,
        // which is 5 behind the car.
        Vector3 ahead = now;
        bool found = false;
        Vector3 at;
        // Counts down with an unsigned index: the test compares before the decrement, so the body
        // sees size - 1 down to 0 and the loop ends without wrapping into the body.
        for (size_t i = trail.size(); i-- > 0 && !found;) {
            const float step = Vector3::Distance(trail[i], ahead);
            // The second condition guards the division below. With nothing left to go and a point
            // exactly where the walk stands, both numbers are 0.
            if (step >= left && step > 0.0f) {
                at = ahead + (trail[i] - ahead) * (left / step);
                found = true;
            } else {
                left -= step;
                ahead = trail[i];
            }
        }
        // This happens, for example, when follow is repeated for the same car with a longer
        // distance, since the trail is then kept. Going from 30 to 50 metres after 5 driven in a
        // straight line leaves about 15, laid out from the oldest point against the car's present
        // heading.
        if (!found) {
            // Farther back than the car has driven since: on from the trail's start, straight back.
            Vector3 back = car->transform.forward();
            back.y = 0;
            at = ahead - back.normalized() * left;
        }
        // The mover looks straight at the car, not along the trail, and without the height
        // difference, so it stays level.
        Vector3 facing = now - at;
        facing.y = 0;
        // Closer than about a centimetre there is no usable direction, so the mover keeps the
        // rotation it has.
        const Quaternion turn = facing.sqrMagnitude() > 1e-4f ? Quaternion::LookRotation(facing.normalized())
                                                              : mover->transform.rotation();
        // The height is the car's present one; only x and z come from the trail.
        mover->transform.SetPositionAndRotation({at.x, now.y, at.z}, turn);
        if (auto* body = mover->GetComponent<Rigidbody>()) {
            // Clears the motion left in the body, which would otherwise carry the mover away from
            // the place just set.
            body->SetVelocity({});
            body->SetAngularVelocity({});
        }
    }
};

// There is one Shadow at most: a second follow retargets the existing object instead of adding
// another that would pull the same mover elsewhere.
Result Follow(Console::Context& c, const Args& a) {
    if (a.size() == 1 && a[0] == "off") {
        // Destroying the object drops the trail with it, so a later follow starts again from a
        // point straight behind the car.
        if (SceneObject* o = c.world.Find("ScriptShadow")) c.world.Destroy(o);
        return Result::Ok;
    }
    // An object may take up more than one word, so ResolveObject tells how many it used. The
    // distance must be the word right after those and also the last: if the object takes one word,
    // "follow OBJECT 30" has used = 1, and 1 + 1 equals the two arguments. Anything extra gives
    // the usage error.
    size_t used = 0;
    SceneObject* target = c.console.ResolveObject(a, 0, &used);
    const Value metres = used < a.size() ? Console::ParseLiteral(a[used]) : Value();
    if (!target || used + 1 != a.size() || !metres.isNumber())
        return c.console.Error(c, "usage: follow OBJECT METRES | follow off");
    SceneObject* o = c.world.Find("ScriptShadow");
    if (!o) o = c.world.CreateObject("ScriptShadow");
    auto* shadow = o->GetComponent<Shadow>();
    if (!shadow) shadow = o->AddComponent<Shadow>();
    // Must come before the new id is stored, since it compares with the old one. Another car's
    // trail would lead the mover along the wrong way, while for the same car the trail stays good
    // and only the distance changes.
    if (shadow->target != target->id()) shadow->trail.clear();
    shadow->target = target->id();
    shadow->behind = static_cast<float>(metres.AsReal());
    return Result::Ok;
}

// What the minimaps show: each shown map with its scale, every marker drawn on them and the route.
Value DescribeMinimap(World& w) {
    Value v = Value::MakeObject();
    std::vector<SceneObject*> maps;
    FindAllShown(w, ScreenRole::Minimap, maps);
    Value shown = Value::MakeArray();
    for (const SceneObject* o : maps) {
        Value mv = Value::MakeObject();
        mv.Set("name", o->name);
        // A map object without this component is still listed, with an empty scale and
        // turnsWithView false.
        const MinimapView* view = o->GetComponent<MinimapView>();
        mv.Set("metresAcross", view ? Value(static_cast<double>(view->metresAcross)) : Value());
        mv.Set("turnsWithView", view && view->turnsWithView);
        shown.Append(std::move(mv));
    }
    v.Set("maps", std::move(shown));
    std::vector<MapMarker*> markers;
    MapMarker::FindShown(w, markers);
    // The same markers in the same order twice: as objects with icon and position, and as a plain
    // list of icons.
    Value marks = Value::MakeArray(), icons = Value::MakeArray();
    for (const MapMarker* m : markers) {
        Value mv = Value::MakeObject();
        mv.Set("icon", m->icon);
        mv.Set("position", Vec(m->MapPosition()));
        marks.Append(std::move(mv));
        icons.Append(m->icon);
    }
    v.Set("markers", std::move(marks));
    v.Set("icons", std::move(icons));  // for a script's contains
    std::vector<SceneObject*> routes;
    FindAllShown(w, ScreenRole::MinimapRoute, routes);
    // The sum over all shown route lines, leaving out those whose renderer is missing or disabled.
    // Zero means no route is drawn.
    long long routePoints = 0;
    for (const SceneObject* o : routes)
        if (const LineRenderer* line = o->GetComponent<LineRenderer>(); line && line->enabled())
            routePoints += static_cast<long long>(line->positions.size());
    v.Set("routePoints", routePoints);
    return v;
}
// Holds the keys that steer the vehicle in use at an object, as a player driving or flying to it.
Result SteerTo(Console::Context& c, const Args& a) {
    SceneObject* o = c.world.Find("ScriptKeyPilot");
    if (a.size() == 1 && a[0] == "off") {
        // Unlike "follow off", this keeps the object and only tells the pilot to let go, so the
        // next steer-to reuses it. With no pilot yet it does nothing and still succeeds.
        if (o)
            if (auto* pilot = o->GetComponent<KeyPilot>()) pilot->Release();
        return Result::Ok;
    }
    size_t used = 0;
    SceneObject* target = c.console.ResolveObject(a, 0, &used);
    // Every word must belong to the object's name; a leftover word gives the usage error.
    if (!target || used != a.size()) return c.console.Error(c, "usage: steer-to OBJECT | steer-to off");
    if (!o) o = c.world.CreateObject("ScriptKeyPilot");
    auto* pilot = o->GetComponent<KeyPilot>();
    if (!pilot) pilot = o->AddComponent<KeyPilot>();
    pilot->target = target->id();
    return Result::Ok;
}

MissionHelper* Helper() {
    MissionManager* m = MissionManager::instance;
    return m ? m->missionHelper : nullptr;
}

// Distances are measured from the object tagged Player, or from the world's origin when there is
// none. Of two cars equally near, the one found first is kept, and null means no car fits.
TrafficCar* NearestTrafficCar(World& w, bool pulledOver) {
    std::vector<TrafficCar*> cars;
    w.FindObjectsOfType(cars);
    SceneObject* player = w.FindWithTag("Player");
    const Vector3 from = player ? player->transform.position() : Vector3{};
    TrafficCar* best = nullptr;
    for (TrafficCar* c : cars) {
        // Police cars are left out in both modes. With pulledOver false a car fits simply by not
        // being pulled over; its speed is not looked at.
        if (c->isPulledOver != pulledOver || c->CompareTag("PoliceCar")) continue;
        if (!best || Vector3::Distance(c->transform().position(), from) <
                         Vector3::Distance(best->transform().position(), from))
            best = c;
    }
    return best;
}

// Taps aim a metre above an object without a collider: this one sits a metre under the roof's aim.
SceneObject* CabinAimPoint(World& w, TrafficCar* car) {
    if (!car) return nullptr;
    // Looked up by name on the car first, so repeated calls reuse one point per car. As a child of
    // the car it moves and turns along with it.
    Transform* point = car->transform().Find("ScriptTapRoof");
    if (!point) {
        point = &w.CreateObject("ScriptTapRoof", &car->transform())->transform;
        // Local to the car: on an upright, unscaled car a height of 0.75 plus the metre added by
        // the tap aims 1.75 above the car's origin.
        point->SetLocalPosition({-0.35f, 0.75f, 0.1f});
    }
    return point->gameObject();
}
}  // namespace

void RegisterMissionConsole() {
    StateReport::AddSection("missions", DescribeMissions);
    StateReport::AddSection("minimap", DescribeMinimap);
    Console::AddCommand("follow", "follow OBJECT METRES | follow off",
                        "keeps the officer's vehicle (or the officer) that far behind the object each physics step, "
                        "as a player driving after it; off stops",
                        Follow);
    // The back of the nearest car standing pulled over: a tap there is the car's, never its driver's
    // (the driver sits by the open window, in the middle of the car).
    Console::AddObjectSelector("pulled-over-back", [](World& w) -> SceneObject* {
        // A search of its own: unlike NearestTrafficCar it does not leave out police cars, so this
        // selector and "pulled-over-roof" can pick different cars.
        std::vector<TrafficCar*> cars;
        w.FindObjectsOfType(cars);
        SceneObject* player = w.FindWithTag("Player");
        const Vector3 from = player ? player->transform.position() : Vector3{};
        TrafficCar* best = nullptr;
        for (TrafficCar* c : cars)
            if (c->isPulledOver && (!best || Vector3::Distance(c->transform().position(), from) <
                                                 Vector3::Distance(best->transform().position(), from)))
                best = c;
        if (!best) return nullptr;
        // A point of aim of the script's own: taps aim a metre above an object without a collider.
        Transform* back = best->transform().Find("ScriptTapBack");
        if (!back) {
            back = &w.CreateObject("ScriptTapBack", &best->transform())->transform;
            // On an upright, unscaled car the tap's extra metre brings the aim to 0.85 above the
            // car's origin, 1.8 behind it.
            back->SetLocalPosition({0.0f, -0.15f, -1.8f});
        }
        return back->gameObject();
    });
    Console::AddCommand("steer-to", "steer-to OBJECT | steer-to off",
                        "holds the keys that drive the car in use, or fly the helicopter, at the object until it "
                        "is gone or off lets them go",
                        SteerTo);
    // The bag thief while he is out, else the thief at the wheel of the police car.
    Console::AddObjectSelector("thief", [](World&) -> SceneObject* {
        MissionHelper* h = Helper();
        if (!h) return nullptr;
        // The bag thief comes first: as long as that mission holds a thief object, the thief of
        // the stolen car cannot be reached through this selector.
        if (h->bagStolenMission && h->bagStolenMission->thiefObj) return h->bagStolenMission->thiefObj;
        return h->carStolenMission ? h->carStolenMission->Thief() : nullptr;
    });
    // The ring not yet taken nearest the officer.
    Console::AddObjectSelector("ring", [](World& w) -> SceneObject* {
        MissionHelper* h = Helper();
        if (!h || !h->helicopterRingMission) return nullptr;
        SceneObject* player = w.FindWithTag("Player");
        const Vector3 from = player ? player->transform.position() : Vector3{};
        SceneObject* best = nullptr;
        for (RingForMission* ring : h->helicopterRingMission->rings) {
            // Rings that are null or no longer active are passed over, so with none left the
            // selector gives null.
            if (!ring || !ring->gameObject()->activeSelf()) continue;
            if (!best || Vector3::Distance(ring->transform().position(), from) <
                             Vector3::Distance(best->transform.position(), from))
                best = ring->gameObject();
        }
        return best;
    });
    // Over the driver's seat of the nearest car standing pulled over, a hand's width under the roof: a tap
    // there lands on the cabin's roof, not the door.
    Console::AddObjectSelector("pulled-over-roof", [](World& w) -> SceneObject* {
        return CabinAimPoint(w, NearestTrafficCar(w, true));
    });
    // The same point of the nearest traffic car that is driving.
    Console::AddObjectSelector("car-roof", [](World& w) -> SceneObject* {
        return CabinAimPoint(w, NearestTrafficCar(w, false));
    });
    // The car the mission helper is following, the same one the report names as "suspect"; null
    // when there is no manager, helper or followed car.
    Console::AddObjectSelector("suspect", [](World&) -> SceneObject* {
        MissionManager* m = MissionManager::instance;
        MissionHelper* h = m ? m->missionHelper : nullptr;
        return h && h->followingCarTransform ? h->followingCarTransform->gameObject() : nullptr;
    });
}
