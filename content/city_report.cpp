/*
 * Turns live game state into two sections of the state report, one about the player and one about
 * the police vehicles. Each section function takes the world, looks its objects up afresh and
 * returns a new value tree, so nothing is cached between calls. Registration only hands the two
 * functions over under their section names.
 */
#include "content/city_report.h"

#include "core/game_manager.h"
#include "core/state_report.h"
#include "core/vehicle_entry.h"
#include "platform/vehicle_kit.h"
#include "platform/world.h"
#include "traffic/police_car.h"

namespace {
const char* FollowName(GameManager::FollowType f) {
    switch (f) {
        case GameManager::FollowType::Player: return "Player";
        case GameManager::FollowType::Car: return "Car";
        case GameManager::FollowType::Helicopter: return "Helicopter";
        case GameManager::FollowType::Motorcycle: return "Motorcycle";
    }
    // Reached only by a value outside the listed enumerators; it gives an empty string.
    return "";
}

Value ObjectRef(const SceneObject* o) {
    // A null or destroyed object becomes a default Value, so callers can pass game manager
    // pointers unchecked.
    if (!o || o->isDestroyed()) return Value();
    Value v = Value::MakeObject();
    v.Set("id", static_cast<long long>(o->id()));
    v.Set("name", o->name);
    v.Set("tag", o->tag);
    return v;
}

Value Player(World& w) {
    Value v = Value::MakeObject();
    GameManager* gm = w.FindObjectOfType<GameManager>();
    // Without a game manager the section is an empty object, so a reader must not count on the
    // keys below.
    if (!gm) return v;
    v.Set("inCar", gm->inCar);
    v.Set("inMotorcycle", gm->inMotorcycle);
    v.Set("inHelicopter", gm->inHelicopter);
    v.Set("aroundCar", gm->aroundCar);
    v.Set("aroundMotorcycle", gm->aroundMotorcycle);
    v.Set("aroundHelicopter", gm->aroundHelicopter);
    v.Set("canEnterCar", gm->canEnterCar);
    v.Set("currentFollower", FollowName(gm->currentFollower));
    v.Set("isMobile", gm->isMobile);
    // These five keys are left out when the player object is gone, while the flags above are still
    // reported.
    if (gm->playerObj && !gm->playerObj->isDestroyed()) {
        v.Set("id", static_cast<long long>(gm->playerObj->id()));
        v.Set("name", gm->playerObj->name);
        v.Set("position", gm->playerObj->transform.position());
        v.Set("scale", gm->playerObj->transform.lossyScale().x);
        v.Set("parent", gm->playerObj->transform.parent() ? Value(gm->playerObj->transform.parent()->gameObject()->name) : Value());
    }
    // When several flags are set, helicopter beats motorcycle and motorcycle beats car: aroundCar
    // with aroundHelicopter reports helicopterObj.
    v.Set("nearVehicle", ObjectRef(gm->aroundHelicopter ? gm->helicopterObj : gm->aroundMotorcycle ? gm->motorcycleObj : gm->aroundCar ? gm->carObj : nullptr));
    v.Set("carObj", ObjectRef(gm->carObj));
    float vehicleSpeed = 0.0f;
    if (gm->inCar && gm->carController) vehicleSpeed = gm->carController->speed;
    // Runs second, so the motorcycle's speed wins if both flags are set; in a helicopter alone the
    // speed stays 0.
    if (gm->inMotorcycle && gm->bikeControlScript) vehicleSpeed = gm->bikeControlScript->speed;
    v.Set("vehicleSpeed", vehicleSpeed);
    return v;
}

Value Vehicles(World& w) {
    Value list = Value::MakeArray();
    std::vector<PoliceCar*> cars;
    w.FindObjectsOfType(cars);
    for (PoliceCar* car : cars) {
        Value v = ObjectRef(car->gameObject());
        v.Set("position", car->transform().position());
        v.Set("hasSiren", car->hasSiren);
        v.Set("siren", car->sirenActive);
        v.Set("horn", car->hornActive);
        v.Set("door", car->openDoor);
        v.Set("inCar", car->inCar);
        float speed = 0.0f;
        if (auto* c = car->GetComponent<CarController>()) speed = c->speed;
        if (auto* b = car->GetComponent<BikeController>()) speed = b->speed;
        v.Set("speed", speed);
        if (auto* driver = car->GetComponent<EnterExitCar>()) {
            v.Set("driverExited", driver->hasExited);
            // Needs the driver and all its parents active; with no driver object it is false.
            v.Set("driverShown", driver->driverObject && driver->driverObject->activeInHierarchy());
        }
        list.Append(std::move(v));
    }
    return list;
}
}  // namespace

void RegisterCityReportSections() {
    StateReport::AddSection("player", Player);
    StateReport::AddSection("vehicles", Vehicles);
}
