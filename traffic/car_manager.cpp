/*
 * Runs a fixed fleet listed in carScripts, without spawning or pooling. Awake claims the static
 * instance and derives the cars list; Start finds the player, marks some cars as reported and
 * starts a one-second timer for the distance check. Without a player that check does nothing.
 */
#include "traffic/car_manager.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/vehicle_entry.h"
#include "platform/kits/map_marker.h"
#include "platform/scene/world.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/fleet_lists.h"
#include "traffic/traffic_car.h"

CarManager* CarManager::instance = nullptr;

void CarManager::Awake() {
    // An instance already marked destroyed does not count, so a new manager can take over from it.
    if (instance && instance != this && !instance->isDestroyed()) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
    maxCarsNumber = static_cast<int>(carScripts.size());
    cars.clear();
    // A null script keeps its slot as a null transform, so an index means the same car in both
    // lists.
    for (TrafficCar* car : carScripts) cars.push_back(car ? &car->transform() : nullptr);
    if (enemyPinTemplate.empty() && world().HasTemplate(CarManagerOptimized::kEnemyPinPath))
        enemyPinTemplate = CarManagerOptimized::kEnemyPinPath;
}

void CarManager::OnDestroy() {
    // A rejected duplicate must not clear the pointer to the manager still in charge.
    if (instance == this) instance = nullptr;
}

void CarManager::Start() {
    if (!mainPlayer) {
        if (auto* player = world().FindObjectOfType<PlayerController>()) mainPlayer = &player->transform();
        else if (SceneObject* tagged = world().FindWithTag("Player"))
            mainPlayer = &tagged->transform;
    }
    SetReportedCars();
    InvokeRepeating("CheckCarDistance", &CarManager::CheckCarDistance, 1.0f, 1.0f);
}

void CarManager::SetReportedCars() {
    for (std::size_t i = 0; i < carScripts.size(); ++i) {
        // The integer range leaves out 100, so a rate of 5 lets draws 0 to 5 through, six in a
        // hundred.
        if (static_cast<float>(world().random.Range(0, 100)) > reportedRate) continue;
        TrafficCar* car = carScripts[i];
        if (!car) continue;
        MapMarker* pin = MarkReportedCar(world(), *car, car->transform(), enemyPinTemplate, mapCanvas, enemyPins);
        if (pin) pin->gameObject()->SetActive(car->gameObject()->activeInHierarchy());
    }
}

void CarManager::CheckCarDistance() {
    if (!mainPlayer) return;
    const Vector3 player = mainPlayer->position();
    for (std::size_t i = 0; i < carScripts.size(); ++i) {
        TrafficCar* car = carScripts[i];
        if (!car || car->isDestroyed()) continue;
        const float d = Vector3::Distance(car->transform().position(), player);
        if (d > maxDistance) {
            if (hideMesh) car->AllMeshState(false);
            if (optimizePhysics) car->LimitRays(true);
        } else {
            if (optimizePhysics) car->LimitRays(false);
            if (hideMesh) car->AllMeshState(true);
        }
        // Called with false too, so a car that leaves the radius hears of it: at 120 m, with the
        // default 100, it gets false.
        if (changeLanes && car->gameObject()->activeInHierarchy()) car->ChangeLanes(d < changeLaneDistance);
    }
}

void CarManager::LimitCarNumbers(int qualityLevel) {
    for (std::size_t i = 0; i < cars.size(); ++i) {
        if (!cars[i]) continue;
        if (qualityLevel == 0) {
            // Of five cars, quality 0 leaves indices 1 and 3.
            if (i % 2 == 0) cars[i]->gameObject()->SetActive(false);
        } else {
            cars[i]->gameObject()->SetActive(true);
        }
    }
    // The car the player may be sitting in stays, whatever the quality.
    if (auto* gm = world().FindObjectOfType<GameManager>(true))
        if (gm->carObj) gm->carObj->SetActive(true);
}

// CheckCarDistance walks carScripts and LimitCarNumbers walks cars, so a car has to leave both.
void CarManager::RemoveCar(Transform* car) { RemoveFleetCar(world(), car, cars, carScripts, enemyPins); }
