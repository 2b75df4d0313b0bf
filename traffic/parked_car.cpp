#include "traffic/parked_car.h"

#include "core/pool_manager.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"

void ParkedCarOptimize::Awake() {
    if (!poolManager) poolManager = GetComponent<PoolManager>();
    if (parkedPoints.empty()) world().FindObjectsOfType(parkedPoints);
}

void ParkedCarOptimize::Start() {
    if (!playerTransform)
        if (SceneObject* player = world().FindWithTag("Player")) playerTransform = &player->transform;
    carList.clear();
    if (poolManager)
        for (Transform* child : poolManager->transform().children())
            if (child->gameObject()->GetComponent<ParkedCar>()) carList.push_back(child);
    if (!poolManager || !poolManager->HasPool(kParkedCarTag))
        Log::Warning("Parked cars have no pool with tag " + std::string(kParkedCarTag) + "; no car is parked");
    StartSequence(StartUp());
}

Vector3 ParkedCarOptimize::OfficerPosition() const { return playerTransform ? playerTransform->position() : Vector3{}; }

Sequence ParkedCarOptimize::StartUp() {
    // The opening fill ignores the no-spawn radius: the scene opens with cars already at the kerb,
    // the ones beside the officer included.
    int carsLeft = static_cast<int>(carList.size());
    for (ParkedPoint* place : parkedPoints) {
        if (carsLeft <= 0) break;
        if (place && playerTransform && !place->busy &&
            Vector3::Distance(place->transform().position(), OfficerPosition()) < carSpawnRadius && PlaceCar(place))
            --carsLeft;
        co_await WaitPhysicsStep();
    }
    InvokeRepeating("CheckCarDistance", &ParkedCarOptimize::CheckCarDistance, 0.5f, 0.5f);
    InvokeRepeating("SpawnDisabledCars", &ParkedCarOptimize::SpawnDisabledCars, 4.0f, 4.0f);
    startupDone_ = true;
}

bool ParkedCarOptimize::PlaceCar(ParkedPoint* place) {
    if (!poolManager) return false;
    // With every car in use the pool would pull one off another place, leaving that place busy with a
    // car that stands elsewhere: the place waits for a car to come free instead.
    if (poolManager->FreeCount(kParkedCarTag) == 0) return false;
    SceneObject* car = poolManager->SpawnFromPoolInParent(kParkedCarTag, &place->transform());
    if (!car) return false;
    if (auto* marker = car->GetComponent<ParkedCar>()) marker->regularCar = place->legal;
    else
        Log::Warning("Pooled object " + car->name + " has no parked-car marker; its legality is unknown");
    place->car = car;
    place->busy = true;
    busyPoints.push_back(place);
    return true;
}

ParkedPoint* ParkedCarOptimize::SearchForPlace() const {
    if (!playerTransform) return nullptr;
    const Vector3 officer = OfficerPosition();
    for (ParkedPoint* place : parkedPoints) {
        if (!place || place->busy) continue;
        const float d = Vector3::Distance(place->transform().position(), officer);
        if (d > noCarSpawnRadius && d < carSpawnRadius) return place;
    }
    return nullptr;
}

void ParkedCarOptimize::SpawnOneCar() {
    if (ParkedPoint* place = SearchForPlace()) PlaceCar(place);
}

void ParkedCarOptimize::CheckCarDistance() {
    if (!poolManager || !playerTransform) return;
    const Vector3 officer = OfficerPosition();
    // After a removal the walk goes on at the next index: the place that slid into the freed slot waits
    // for the next check, and a place appended by the new placement is looked at in this one.
    for (std::size_t i = 0; i < busyPoints.size(); ++i) {
        ParkedPoint* place = busyPoints[i];
        SceneObject* car = place->car;
        if (!car || !car->activeSelf() || Vector3::Distance(car->transform.position(), officer) <= carSpawnRadius)
            continue;
        poolManager->ReturnToPool(kParkedCarTag, car);
        place->busy = false;
        place->car = nullptr;
        busyPoints.erase(busyPoints.begin() + static_cast<std::ptrdiff_t>(i));
        SpawnOneCar();
    }
}

void ParkedCarOptimize::SpawnDisabledCars() {
    // Each car is looked at when the walk reaches it: the pool hands out its idle cars in its own order,
    // so a placement may already have put a later car of the list back into service.
    for (Transform* car : carList)
        if (!car->gameObject()->activeSelf()) SpawnOneCar();
}
