/*
 * Turns the running city into four named sections of a state report: the interface, the traffic
 * fleet, the officer and the vehicles the officer can ride. Each section has a builder that takes
 * the world, looks up the objects it needs afresh and returns one Value, so no scene pointer is
 * kept from one report to the next. Plain values come from constexpr field tables, while counts
 * and conditional keys are set by hand around them. The builders read the game and change nothing
 * in it. RegisterCityReportSections has to run before a report can contain these sections.
 */
#include "tools/city_report.h"

#include "platform/base/field_table.h"
#include "platform/ui/ui.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/vehicle_entry.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/map_marker.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "tools/state_report.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/police_car.h"
#include "traffic/traffic_car.h"
#include "ui/captions.h"
#include "ui/ui_manager.h"

// Gives the currentFollower row its text. It has to stand above kPlayerFields, because a template
// specialisation must be declared before the first use that would instantiate it.
template <>
struct EnumNamesOf<GameManager::FollowType> {
    static constexpr std::pair<GameManager::FollowType, const char*> names[] = {
        {GameManager::FollowType::Player, "Player"},
        {GameManager::FollowType::Car, "Car"},
        {GameManager::FollowType::Helicopter, "Helicopter"},
        {GameManager::FollowType::Motorcycle, "Motorcycle"},
    };
};

namespace {
// A null pointer or a destroyed object gives an empty Value instead of an object, so callers can
// pass an optional pointer unchecked and the key still appears in the report.
Value ObjectRef(const SceneObject* o) {
    if (!o || o->isDestroyed()) return Value();
    Value v = Value::MakeObject();
    v.Set("id", static_cast<long long>(o->id()));
    v.Set("name", o->name);
    v.Set("tag", o->tag);
    return v;
}

// The officer: where they are, what they ride or stand by, and what the camera follows.
constexpr FieldRow<GameManager> kPlayerFields[] = {
    Field<&GameManager::inCar>("inCar"),
    Field<&GameManager::inMotorcycle>("inMotorcycle"),
    Field<&GameManager::inHelicopter>("inHelicopter"),
    Field<&GameManager::aroundCar>("aroundCar"),
    Field<&GameManager::aroundMotorcycle>("aroundMotorcycle"),
    Field<&GameManager::aroundHelicopter>("aroundHelicopter"),
    Field<&GameManager::canEnterCar>("canEnterCar"),
    Field<&GameManager::currentFollower>("currentFollower"),
    Field<&GameManager::isMobile>("isMobile"),
};

// The officer's body, between the flags and the vehicles; written only while there is one.
constexpr FieldRow<SceneObject> kPlayerBodyFields[] = {
    Derived<SceneObject>("id", [](const SceneObject& o) -> Value { return static_cast<long long>(o.id()); }),
    Field<&SceneObject::name>("name"),
    Derived<SceneObject>("position", [](const SceneObject& o) -> Value { return o.transform.position(); }),
    Derived<SceneObject>("scale", [](const SceneObject& o) -> Value { return o.transform.lossyScale().x; }),
    Derived<SceneObject>("parent",
                         [](const SceneObject& o) -> Value {
                             // An officer at the top of the scene has no parent and gets an empty
                             // value. Both branches are spelled as Value because a conditional
                             // expression needs one common type.
                             return o.transform.parent() ? Value(o.transform.parent()->gameObject()->name) : Value();
                         }),
};

// Kept apart from kPlayerFields so that Player can write the body rows between the two tables. All
// three go into the same object, so a key must not be repeated among them.
constexpr FieldRow<GameManager> kPlayerVehicleFields[] = {
    Derived<GameManager>("nearVehicle",
                         [](const GameManager& gm) -> Value {
                             // More than one of the around flags can be set, so the order decides:
                             // helicopter, then motorcycle, then car. With aroundCar and
                             // aroundMotorcycle both true, motorcycleObj is reported.
                             const SceneObject* near = gm.aroundHelicopter   ? gm.helicopterObj
                                                       : gm.aroundMotorcycle ? gm.motorcycleObj
                                                       : gm.aroundCar        ? gm.carObj
                                                                             : nullptr;
                             return ObjectRef(near);
                         }),
    Derived<GameManager>("carObj", [](const GameManager& gm) -> Value { return ObjectRef(gm.carObj); }),
    Derived<GameManager>("vehicleSpeed",
                         [](const GameManager& gm) -> Value {
                             // Stays 0 on foot and in the helicopter, whose movement shows through
                             // altitude and vehiclePosition instead. The tests are separate, so if
                             // both flags were set the motorcycle's speed would replace the car's.
                             float speed = 0.0f;
                             if (gm.inCar && gm.carController) speed = gm.carController->speed;
                             if (gm.inMotorcycle && gm.bikeControlScript) speed = gm.bikeControlScript->speed;
                             return speed;
                         }),
};

// Before a GameManager exists the section is an empty object, so a reader has to allow for every
// key being absent.
Value Player(World& w) {
    Value v = Value::MakeObject();
    GameManager* gm = w.FindObjectOfType<GameManager>();
    if (!gm) return v;
    WriteFieldsInto(*gm, v, kPlayerFields);
    // The manager can still point at a body that has been destroyed. In that case id, name,
    // position, scale and parent are left out, while the flags and vehicle rows are still written.
    if (gm->playerObj && !gm->playerObj->isDestroyed()) WriteFieldsInto(*gm->playerObj, v, kPlayerBodyFields);
    WriteFieldsInto(*gm, v, kPlayerVehicleFields);
    // Where the vehicle in use stands, the helicopter too (it is no police car of the vehicles list).
    SceneObject* riding = gm->inHelicopter   ? gm->helicopterObj
                          : gm->inMotorcycle ? gm->motorcycleObj
                          : gm->inCar        ? gm->carObj
                                             : nullptr;
    // On foot riding is null and the key is missing, so its presence alone tells that the officer
    // is in a vehicle.
    if (riding && !riding->isDestroyed()) v.Set("vehiclePosition", riding->transform.position());
    // Only while it sounds, so a run that never sounds it reads as before.
    if (riding && !riding->isDestroyed())
        if (auto* car = riding->GetComponent<PoliceCar>(); car && car->sirenActive) v.Set("sirenOn", true);
    // Altitude is left out, not set to 0, when the officer is not flying, so a helicopter at
    // height 0 cannot be confused with an officer on foot.
    if (gm->inHelicopter && gm->helicopterObj)
        if (auto* flight = gm->helicopterObj->GetComponent<HelicopterController>())
            v.Set("altitude", flight->altitude());
    return v;
}

// A vehicle the officer can ride, after its object's id, name and tag.
constexpr FieldRow<PoliceCar> kPoliceCarFields[] = {
    Derived<PoliceCar>("position", [](const PoliceCar& c) -> Value { return c.transform().position(); }),
    // Fields of the drivable-car role are read through the full class.
    Derived<PoliceCar>("hasSiren", [](const PoliceCar& c) -> Value { return c.hasSiren; }),
    Field<&PoliceCar::sirenActive>("siren"),
    Field<&PoliceCar::hornActive>("horn"),
    Field<&PoliceCar::openDoor>("door"),
    Derived<PoliceCar>("inCar", [](const PoliceCar& c) -> Value { return c.inCar; }),
    Derived<PoliceCar>("speed",
                       [](const PoliceCar& c) -> Value {
                           // A vehicle has its speed in whichever controller it carries. One with
                           // neither reports 0, and if both were present the bike's value would
                           // win because it is read last.
                           float speed = 0.0f;
                           if (auto* car = c.GetComponent<CarController>()) speed = car->speed;
                           if (auto* bike = c.GetComponent<BikeController>()) speed = bike->speed;
                           return speed;
                       }),
};

// Each entry starts as the ObjectRef of the vehicle, and the table rows are then added to that
// same object. A world with no such vehicles gives an empty array.
Value Vehicles(World& w) {
    Value list = Value::MakeArray();
    std::vector<PoliceCar*> cars;
    w.FindObjectsOfType(cars);
    for (PoliceCar* car : cars) {
        Value v = ObjectRef(car->gameObject());
        WriteFieldsInto(*car, v, kPoliceCarFields);
        // Only a car the officer gets in and out of has a driver to report, so these two have no rows.
        if (auto* driver = car->GetComponent<EnterExitCar>()) {
            v.Set("driverExited", driver->hasExited);
            // False covers two cases: there is no driver object, or there is one that is hidden.
            // The pointer test must come first.
            v.Set("driverShown", driver->driverObject && driver->driverObject->activeInHierarchy());
        }
        list.Append(std::move(v));
    }
    return list;
}
// The switch has no default, so a compiler that checks enum switches can point out a state added
// to CarState without a name here.
const char* StateName(TrafficCar::CarState s) {
    switch (s) {
        case TrafficCar::CarState::Stop: return "Stop";
        case TrafficCar::CarState::Moving: return "Moving";
        case TrafficCar::CarState::Escape: return "Escape";
        case TrafficCar::CarState::Parked: return "Parked";
        case TrafficCar::CarState::PulledOver: return "PulledOver";
        case TrafficCar::CarState::ChangeLane: return "ChangeLane";
    }
    // Reached only by a value outside the listed states. Without it the function would run off its
    // end, which is undefined behaviour.
    return "";
}

// One car of the pooled fleet: its place, reading and flags.
constexpr FieldRow<TrafficCar> kTrafficCarFields[] = {
    Derived<TrafficCar>("id",
                        [](const TrafficCar& c) -> Value { return static_cast<long long>(c.gameObject()->id()); }),
    Derived<TrafficCar>("position", [](const TrafficCar& c) -> Value { return c.gameObject()->transform.position(); }),
    Field<&TrafficCar::speed>("speed"),
    Field<&TrafficCar::enemyCar>("enemyCar"),
    Field<&TrafficCar::hasInteracted>("hasInteracted"),
    Field<&TrafficCar::hasChecked>("hasChecked"),
    Field<&TrafficCar::speedTested>("speedTested"),
    Field<&TrafficCar::isPullingNow>("isPullingNow"),
    Field<&TrafficCar::canBePulledOver>("headingForSpot"),
    Field<&TrafficCar::isParking>("isParking"),
    Field<&TrafficCar::isPulledOver>("isPulledOver"),
    Field<&TrafficCar::brake>("brake"),
    Field<&TrafficCar::moveCar>("moveCar"),
    Field<&TrafficCar::blockedSeconds>("blockedSeconds"),
    Derived<TrafficCar>("lane",
                        [](const TrafficCar& c) -> Value { return c.atualWay ? Value(c.atualWay->name) : Value(); }),
    Derived<TrafficCar>(
        "boxClaim",
        [](const TrafficCar& c) -> Value { return c.boxClaim ? Value(c.boxClaim->gameObject()->name) : Value(); }),
    Derived<TrafficCar>("currentState", [](const TrafficCar& c) -> Value { return StateName(c.currentState); }),
    Derived<TrafficCar>("driving", [](const TrafficCar& c) -> Value { return c.enabled(); }),
    Derived<TrafficCar>("pinShown",
                        [](const TrafficCar& c) -> Value { return c.followPin && c.followPin->activeInHierarchy(); }),
};

// The last lane the fleet refilled, while one has been.
using Refill = CarManagerOptimized::Refill;
// The moment of the refill is turned into an age: a refill at 10.0 read at 12.5 gives secondsAgo
// 2.5. The rows make sense only once a refill has happened, which Traffic checks before using
// them.
constexpr FieldRow<Refill> kRefillFields[] = {
    Field<&Refill::lane>("lane"),
    Field<&Refill::carsBefore>("carsBefore"),
    Field<&Refill::clearance>("clearance"),
    Derived<Refill>("secondsAgo", [](const Refill& r) -> Value { return Time::time() - r.time; }),
};

// The pooled fleet: counts, then every car with its place, reading and flags.
Value Traffic(World& w) {
    Value v = Value::MakeObject();
    auto* manager = w.FindObjectOfType<CarManagerOptimized>(true);
    if (!manager) return v;
    int active = 0, moving = 0, pulledOver = 0, reported = 0, pulledOverReported = 0, speedTested = 0;
    Value cars = Value::MakeArray();
    // carInstances and carScripts run in parallel: index i is the same car in both. Whoever adds,
    // removes or reorders cars must change both lists together, or flags would be reported for the
    // wrong object.
    for (std::size_t i = 0; i < manager->carInstances.size(); ++i) {
        const SceneObject* object = manager->carInstances[i]->gameObject();
        const TrafficCar* car = manager->carScripts[i];
        const bool isActive = object->activeInHierarchy();
        // Counted before the inactive cars are skipped, unlike the other counts, so a flagged car
        // waiting in the pool is included. With 30 cars, 12 of them active and one flagged car
        // inactive, reported is 1 though no listed car shows enemyCar.
        if (car->enemyCar) ++reported;
        if (!isActive) continue;
        ++active;
        // Both conditions are needed: moveCar can still be set on a car whose script is disabled,
        // and such a car is not driving. The driving row of each car shows the enabled half on its
        // own.
        if (car->moveCar && car->enabled()) ++moving;
        if (car->isPulledOver) ++pulledOver;
        if (car->isPulledOver && car->enemyCar) ++pulledOverReported;
        if (car->speedTested) ++speedTested;
        cars.Append(WriteFields(*car, kTrafficCarFields));
    }
    v.Set("fleetSize", static_cast<int>(manager->carInstances.size()));
    v.Set("active", active);
    v.Set("moving", moving);
    v.Set("pulledOver", pulledOver);
    v.Set("reported", reported);
    v.Set("pulledOverReported", pulledOverReported);
    v.Set("speedTested", speedTested);
    v.Set("markers", static_cast<int>(manager->enemyPins.size()));
    v.Set("startupDone", manager->startupDone());
    // A lane cannot hold fewer than zero cars, so any number above 0 here means the bookkeeping of
    // cars entering and leaving lanes has gone wrong somewhere.
    int negative = 0;
    for (const WaypointContainer* c : manager->ts)
        if (c->carCount < 0) ++negative;
    v.Set("negativeCounts", negative);
    // The watch is optional. Without it the keys from movedOver50 to longestStandSeconds are
    // missing, which differs from a watch that is present and has counted 0.
    if (auto* watch = manager->GetComponent<TrafficWatch>()) {
        int movedOver50 = 0, wentOnAfterStand = 0, wentOnAtGreen = 0;
        float longestStill = 0.0f;
        for (const TrafficWatch::Track& t : watch->tracks()) {
            // The limit itself does not count: a car that travelled exactly 50 is left out, one at
            // 50.1 is in.
            if (t.travelled > 50.0f) ++movedOver50;
            if (t.stoodAndWentOn) ++wentOnAfterStand;
            if (t.wentOnAtGreen) ++wentOnAtGreen;
            // Keeps the worst case over all tracks: 4, 31 and 12 seconds give 31. With no tracks
            // it remains 0.
            longestStill = std::max(longestStill, t.longestStill);
        }
        v.Set("movedOver50", movedOver50);
        v.Set("longestStillSeconds", longestStill);
        v.Set("wentOnAfterStand", wentOnAfterStand);
        v.Set("wentOnAtGreen", wentOnAtGreen);
        // This and longestStandSeconds are kept by the watch itself, not worked out from the
        // tracks above, so longestStandSeconds need not equal longestStillSeconds.
        v.Set("stuck", watch->stuck());
        v.Set("longestStandSeconds", watch->longestStand());
    }
    v.Set("refills", manager->refills);
    v.Set("recycledBlocked", manager->recycledBlocked);
    v.Set("farWheelCars", manager->farWheelCars);
    // A negative time marks that no lane has been refilled yet. Without this check a mark of -1
    // read at 20 seconds would be reported as a refill 21 seconds ago.
    if (manager->lastRefill.time >= 0.0) {
        v.Set("lastRefill", WriteFields(manager->lastRefill, kRefillFields));
    }
    v.Set("cars", std::move(cars));
    return v;
}

// A missing object counts as not shown, so panels and buttons that a scene does not have read as
// false.
bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
// Does not ask whether the text is on screen: a hidden panel still reports the words it last held.
// Read such values together with the shown key beside them.
Value TextOf(const Text* t) { return t ? Value(t->text) : Value(); }

// Every shown panel of every canvas (the canvas's shown children), with its shown texts and buttons.
Value ShownPanels(World& w) {
    Value panels = Value::MakeObject();
    std::vector<Canvas*> canvases;
    w.FindObjectsOfType(canvases);
    for (Canvas* canvas : canvases) {
        // Only direct children of a canvas count as panels. Anything nested deeper is reported
        // through the texts and buttons of the panel that contains it.
        for (Transform* child : canvas->transform().children()) {
            SceneObject* panel = child->gameObject();
            if (!panel->activeInHierarchy()) continue;
            Value entry = Value::MakeObject();
            Value texts = Value::MakeArray();
            std::vector<Text*> found;
            panel->GetComponentsInChildren(found);
            // Blank texts are dropped, so a position in this list does not identify a particular
            // text component.
            for (Text* t : found)
                if (!t->text.empty()) texts.Append(t->text);
            entry.Set("texts", std::move(texts));
            Value buttons = Value::MakeArray();
            std::vector<Button*> controls;
            panel->GetComponentsInChildren(controls);
            for (Button* b : controls) {
                Value button = Value::MakeObject();
                button.Set("name", b->gameObject()->name);
                button.Set("label", ButtonLabel(*b));
                // Buttons that cannot be pressed at the moment are listed too, so a reader must
                // check this flag before treating a button as available.
                button.Set("usable", b->IsInteractable());
                buttons.Append(std::move(button));
            }
            entry.Set("buttons", std::move(buttons));
            // Panels are keyed by object name across all canvases, so two shown panels need
            // different names to have an entry each.
            panels.Set(panel->name, std::move(entry));
        }
    }
    return panels;
}

// The shown panels, and the result panels: which are open, what they say and which offers are on screen.
Value Ui(World& w) {
    Value v = Value::MakeObject();
    auto* ui = w.FindObjectOfType<UIManager>(true);
    // Without a UIManager the whole section is empty, including timeScale and panels, although
    // those two do not depend on it.
    if (!ui) return v;
    Value arrest = Value::MakeObject();
    arrest.Set("shown", Shown(ui->arrestPanel));
    arrest.Set("title", TextOf(ui->arrestText));
    arrest.Set("cash", TextOf(ui->arrestCashText));
    arrest.Set("exp", TextOf(ui->arrestExpText));
    arrest.Set("totalMoney", TextOf(ui->arrestTotalMoneyText));
    arrest.Set("totalExp", TextOf(ui->arrestTotalExpText));
    // Unlike the title and amounts, the waiting text is reported only while its own object is
    // shown, so an old text left in a hidden label is not taken for a running wait. The lose and
    // respawn panels follow the same rule.
    arrest.Set("wait", ui->waitText && Shown(ui->waitText->gameObject()) ? TextOf(ui->waitText) : Value());
    arrest.Set("doubleMoneyOffered", Shown(ui->firstDoubleMoneyButton));
    arrest.Set("doubleExpOffered", Shown(ui->secondDoubleEperienceButton));
    arrest.Set("noThanksShown", Shown(ui->continueWithoutDoubleRewardButton));
    arrest.Set("noVideoShown", Shown(ui->advertisingPanel));
    v.Set("arrest", std::move(arrest));
    Value lose = Value::MakeObject();
    lose.Set("shown", Shown(ui->loseMoneyPanel));
    lose.Set("money", TextOf(ui->moneyToLose));
    lose.Set("exp", TextOf(ui->expToLose));
    lose.Set("wait",
             ui->waitText_ToLose && Shown(ui->waitText_ToLose->gameObject()) ? TextOf(ui->waitText_ToLose) : Value());
    lose.Set("saveMoneyOffered", Shown(ui->saveMoneyButton));
    lose.Set("saveExpOffered", Shown(ui->saveExpButton));
    v.Set("lose", std::move(lose));
    Value respawn = Value::MakeObject();
    respawn.Set("shown", Shown(ui->respawnPanel));
    respawn.Set("wait", ui->waitText_Respawn && Shown(ui->waitText_Respawn->gameObject()) ? TextOf(ui->waitText_Respawn)
                                                                                          : Value());
    respawn.Set("continueShown", Shown(ui->continueButton_Respawn));
    v.Set("respawn", std::move(respawn));
    // Belongs to the lose side and sits at the top level of the section. The key of the same name
    // inside arrest reads a different panel, so the two can differ.
    v.Set("noVideoShown", Shown(ui->adsIsNotRdyInLose));
    Value siren = Value::MakeObject();
    siren.Set("active", ui->sirenActive);
    siren.Set("blinking", ui->sirenBlink && ui->sirenBlink->isLerping);
    // Lit means the image has color1 right now. While the blink is passing between colours this
    // can be false although blinking is true, so one reading cannot tell whether the siren is on;
    // active does that.
    siren.Set("lit", ui->sirenIMG && ui->sirenBlink && ui->sirenIMG->color == ui->sirenBlink->color1);
    v.Set("siren", std::move(siren));
    if (auto* c = w.FindObjectOfType<Captions>(true)) {
        Value captions = Value::MakeObject();
        captions.Set("on", c->captionsOn);
        // A caption line keeps its object when it is switched off, so the text is passed on only
        // while the line is visible; otherwise the value is empty.
        const bool radioShown = c->radioLine && c->radioLine->gameObject()->activeInHierarchy();
        captions.Set("radio", radioShown ? Value(c->radioLine->text) : Value());
        const bool sirenShown = c->sirenLine && c->sirenLine->gameObject()->activeInHierarchy();
        captions.Set("siren", sirenShown ? Value(c->sirenLine->text) : Value());
        v.Set("captions", std::move(captions));
    }
    // Lets a reader tell a paused game from a stalled one: at a scale of 0, cars that stand still
    // are expected.
    v.Set("timeScale", Time::timeScale());
    v.Set("panels", ShownPanels(w));
    return v;
}
}  // namespace

// Passes on the functions without calling them, so nothing is read from the world at this point.
// The strings are the names under which the sections are registered.
void RegisterCityReportSections() {
    StateReport::AddSection("ui", Ui);
    StateReport::AddSection("traffic", Traffic);
    StateReport::AddSection("player", Player);
    StateReport::AddSection("vehicles", Vehicles);
}
