/*
 * Creates the officer's vehicle and the introductory car from catalogue entries and save records.
 * Both components request an asynchronous creation in Start; its callback runs the shared Fit
 * step, then hands the vehicle to GameManager if there is one. A callback can outlive its
 * component, so it carries a copy of the alive flag and checks it before using the vehicle.
 * IntroductoryCar borrows the catalogue and the GameManager pointer from CarInstance.
 */
#include "traffic/car_instance.h"

#include "core/game_manager.h"
#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/save_file.h"
#include "traffic/car_stats.h"

CarInstance::FitVehicle CarInstance::fitVehicle;

namespace {
// The vehicle takes its own record: its levels drive it, its conditions are the ones it keeps.
void Fit(SceneObject& vehicle, const CarsScriptebleObject::Vehicles& car, const CarsUpgrades& record) {
    // Calling an empty std::function throws, so an unbound hook is skipped and the vehicle still
    // gets its record below.
    if (CarInstance::fitVehicle) CarInstance::fitVehicle(vehicle, car, record);
    if (auto* stats = vehicle.GetComponent<CarStats>()) {
        // Record and bought flag go in before InitCarStats, so whatever it reads of them already
        // belongs to this vehicle.
        stats->currentCar = record;
        stats->carBuyed = record.byed;
        stats->InitCarStats();
    }
}
}  // namespace

void CarInstance::Awake() {
    if (!GM) GM = world().FindObjectOfType<GameManager>(true);
}

bool CarInstance::LoadCurrentCar() { return world().saveFile().Load(SaveKeys::CurrentCar, currentCar); }

void CarInstance::Start() {
    if (!carsSO) return;
    if (!LoadCurrentCar() && !carsSO->cars.empty()) {
        // Players reach the city only through the scene door, which sends them to the garage while no car
        // is chosen; a direct load (a test, a tool) drives the catalogue's first vehicle as it comes.
        Log::Info("CarInstance: no current car; the first vehicle of the catalogue drives");
        currentCar = CarsUpgrades{};
        currentCar.carID = carsSO->cars.front().car_ID;
    }
    for (size_t i = 0; i < carsSO->cars.size(); ++i) {
        // InstantiateCar wants the position in the catalogue, not the car_ID, hence the search. An
        // ID the catalogue lacks creates nothing.
        if (carsSO->cars[i].car_ID != currentCar.carID) continue;
        InstantiateCar(static_cast<int>(i));
        if (carsSO->cars[i].car_ID == CarsScriptebleObject::kMotorcycleID) isBike = true;
    }
}

void CarInstance::InstantiateCar(int carID) {
    if (!carsSO || carID < 0 || static_cast<size_t>(carID) >= carsSO->cars.size() || !spawnPoint) return;
    const CarsScriptebleObject::Vehicles& car = carsSO->cars[static_cast<size_t>(carID)];
    // Copied because creation finishes later and currentCar may change meanwhile. The catalogue
    // entry is captured by reference, so the list must not be resized or freed before the callback
    // has run.
    const CarsUpgrades record = currentCar;
    world().InstantiateAsync(
        car.car_GameplayCar,
        [this, &car, record, alive = alive](SceneObject* vehicle) {
            if (!vehicle) return;
            // The component may be gone by now, so the flag is read before any member, and the
            // release goes through World::Current() instead of world().
            if (!*alive) {
                World::Current().ReleaseInstance(vehicle);
                return;
            }
            Fit(*vehicle, car, record);
            if (GM) {
                GM->PoliceCar_ = &vehicle->transform;
                if (!GM->carObj) GM->carObj = vehicle;  // the car the officer set out with, as before it arrived
            }
            cars.push_back(vehicle);
        },
        spawnPoint->position(), spawnPoint->rotation());
}

void IntroductoryCar::LoadCars() { world().saveFile().Load(SaveKeys::CarUpgrades, carsArray); }

int IntroductoryCar::ChooseIntroductoryCar() const {
    // With carID {2, 0} and three records of which only 2 is bought, index 2 is passed over and 0
    // returned. An empty carsArray puts every index out of range and gives -1.
    for (int index : carID) {
        if (index < 0 || static_cast<size_t>(index) >= carsArray.size()) continue;
        if (!carsArray[static_cast<size_t>(index)].byed) return index;
    }
    return -1;
}

void IntroductoryCar::Start() {
    if (!carInstance) carInstance = GetComponent<CarInstance>();
    LoadCars();
    SpawnIntroductoryCar();
}

void IntroductoryCar::SpawnIntroductoryCar() {
    const int index = ChooseIntroductoryCar();
    if (index < 0 || !carInstance || !carInstance->carsSO || !introCarSpawnPoint) return;
    // The index was checked against carsArray, whose length need not match the catalogue's.
    if (static_cast<size_t>(index) >= carInstance->carsSO->cars.size()) return;
    const CarsScriptebleObject::Vehicles& car = carInstance->carsSO->cars[static_cast<size_t>(index)];
    const CarsUpgrades record = carsArray[static_cast<size_t>(index)];
    GameManager* gm = carInstance->GM;
    world().InstantiateAsync(
        car.car_GameplayCar,
        [&car, record, gm, alive = alive_](SceneObject* vehicle) {
            if (!vehicle) return;
            if (!*alive) {
                World::Current().ReleaseInstance(vehicle);
                return;
            }
            Fit(*vehicle, car, record);
            vehicle->name = "IntroductoryCar";
            if (gm) gm->introductoryCar = &vehicle->transform;
            if (auto* stats = vehicle->GetComponent<CarStats>()) {
                stats->savesRecord = false;
                stats->IntroductoryCar();
            }
        },
        introCarSpawnPoint->position(), introCarSpawnPoint->rotation());
}
