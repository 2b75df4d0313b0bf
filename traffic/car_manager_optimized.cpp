#include "traffic/car_manager_optimized.h"

#include <algorithm>
#include <limits>

#include "core/game_manager.h"
#include "core/pool_manager.h"
#include "platform/base/log.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/map_marker.h"
#include "platform/kits/outline.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "traffic/fleet_lists.h"
#include "traffic/traffic_car.h"

namespace {
// How far along the first stretch of a long segment the second car of intense traffic stands.
constexpr float kSecondCarFraction = 0.4f;
// A first stretch longer than this has room for a second car.
constexpr float kSecondCarRoom = 50.0f;

// The car joins the lane: its path is the container and it heads for the second point.
void JoinLane(TrafficCar* car, WaypointContainer* container) {
    car->path = container->gameObject();
    car->Init(container->gameObject());
}

bool HasRoomForSecondCar(const WaypointContainer* c) {
    return c->pointCount() >= 2 && Vector3::Distance(c->PointPosition(0), c->PointPosition(1)) > kSecondCarRoom;
}
}  // namespace

void CarManagerOptimized::Awake() {
    if (ts.empty()) world().FindObjectsOfType(ts);
    if (enemyPinTemplate.empty()) {
        if (world().HasTemplate(kEnemyPinPath)) enemyPinTemplate = kEnemyPinPath;
        else
            Log::Warning(std::string("Map marker template ") + kEnemyPinPath +
                         " is missing; reported cars get no marker");
    }
}

void CarManagerOptimized::Start() {
    if (!playerTransform)
        if (SceneObject* player = world().FindWithTag("Player")) playerTransform = &player->transform;
    carInstances.clear();
    carScripts.clear();
    carBodies.clear();
    for (Transform* child : transform().children())
        if (auto* car = child->gameObject()->GetComponent<TrafficCar>()) {
            car->SetFleetIndex(static_cast<int>(carScripts.size()));
            carInstances.push_back(child);
            carScripts.push_back(car);
            carBodies.push_back(child->gameObject()->GetComponent<Rigidbody>());
        }
    StartSequence(StartUp());
    if (!GM) GM = world().FindObjectOfType<GameManager>(true);
    InvokeRepeating("CheckCarDistance", &CarManagerOptimized::CheckCarDistance, 1.0f, 1.0f);
}

PoolManager* CarManagerOptimized::Pool() {
    if (!carPool) carPool = GetComponent<PoolManager>();
    return carPool;
}

Vector3 CarManagerOptimized::OfficerPosition() const {
    return playerTransform ? playerTransform->position() : Vector3{};
}

Sequence CarManagerOptimized::StartUp() {
    // The opening fill ignores the no-spawn radius and the free-space test: the scene opens with cars
    // already in the streets around the officer.
    for (WaypointContainer* c : ts) {
        // Lanes that leave one stop line share their first point: the free-space test keeps the start-up
        // fill from putting two cars into each other there.
        if (Transform* first = c->Point(0); first && playerTransform &&
                                            Vector3::Distance(OfficerPosition(), first->position()) < carSpawnRadius &&
                                            CheckSpawnAvailability(c))
            SpawnOn(c, first->position(), first->rotation());
        if (intenseTraffic && c->carCount == 1) SpawnSecondIfRoom(c);
        co_await WaitPhysicsStep();
    }
    InvokeRepeating("CheckCarsState", &CarManagerOptimized::CheckCarsState, 0.1f, 0.1f);
    InvokeRepeating("SpawnDisabledCars", &CarManagerOptimized::SpawnDisabledCars, 3.0f, 3.0f);
    SetReportedCars();
    startupDone_ = true;
}

TrafficCar* CarManagerOptimized::SpawnOn(WaypointContainer* container, const Vector3& position,
                                         const Quaternion& rotation) {
    PoolManager* pool = Pool();
    if (!pool) return nullptr;
    // With every car in use the pool would pull one out of traffic, possibly the car the officer drives:
    // the lane waits for the next refill instead.
    if (pool->FreeCount(kCarTag) == 0) return nullptr;
    SceneObject* object = pool->SpawnFromPool(kCarTag, position, rotation);
    if (!object) return nullptr;
    auto* car = object->GetComponent<TrafficCar>();
    if (!car) {
        Log::Warning("Pooled object " + object->name + " has no traffic driver; it is sent back");
        pool->ReturnToPool(kCarTag, object);
        return nullptr;
    }
    JoinLane(car, container);
    return car;
}

void CarManagerOptimized::SpawnSecondIfRoom(WaypointContainer* c) {
    if (!HasRoomForSecondCar(c)) return;
    const Vector3 at = Vector3::Lerp(c->PointPosition(0), c->PointPosition(1), kSecondCarFraction);
    SpawnOn(c, at, c->Point(0)->rotation());
}

WaypointContainer* CarManagerOptimized::SearchForPath(bool freeOnly) const {
    if (!playerTransform) return nullptr;
    const Vector3 officer = OfficerPosition();
    for (WaypointContainer* c : ts) {
        if (c->carCount > 1 || c->pointCount() == 0) continue;
        const float d = Vector3::Distance(c->PointPosition(0), officer);
        if (d <= noSpawnRadius || d >= carSpawnRadius) continue;
        if (!freeOnly || CheckSpawnAvailability(c)) return c;
    }
    return nullptr;
}

bool CarManagerOptimized::CheckSpawnAvailability(const WaypointContainer* container) const {
    if (!container || container->pointCount() == 0) return false;
    overlaps_.clear();
    Physics::OverlapSphere(container->PointPosition(0), kFreeSpaceRadius, overlaps_);
    for (Collider* col : overlaps_)
        if (col->GetComponentInParent<TrafficCar>()) return false;
    return true;
}

TrafficCar* CarManagerOptimized::SpawnOneCar() {
    WaypointContainer* c = SearchForPath(true);
    if (!c) return nullptr;
    Transform* first = c->Point(0);
    const int before = c->carCount;
    float clearance = std::numeric_limits<float>::max();
    for (const Transform* car : carInstances)
        if (car->gameObject()->activeInHierarchy())
            clearance = std::min(clearance, Vector3::Distance(car->position(), first->position()));
    TrafficCar* spawned = nullptr;
    if (c->carCount == 0) {
        spawned = SpawnOn(c, first->position(), first->rotation());
        if (intenseTraffic && c->carCount == 1) SpawnSecondIfRoom(c);
    } else if (c->carCount == 1 && intenseTraffic) {
        spawned = SpawnOn(c, first->position(), first->rotation());
    }
    if (spawned) pendingRefill_ = {spawned, c->gameObject()->name, before, clearance, Time::time()};
    return spawned;
}

void CarManagerOptimized::CheckCarsState() {
    PoolManager* pool = Pool();
    if (!pool || !playerTransform) return;
    const Vector3 officer = OfficerPosition();
    const Camera* camera = Camera::Main(world());
    farWheelCars = 0;
    for (std::size_t i = 0; i < carInstances.size(); ++i) {
        SceneObject* object = carInstances[i]->gameObject();
        if (!object->activeSelf()) continue;
        TrafficCar* car = carScripts[i];
        const Vector3 at = carInstances[i]->position();
        const float away = Vector3::Distance(at, officer);
        // Out of sight is where no spawn may happen either.
        const bool locked = car->enabled() && car->moveCar && car->blockedSeconds >= recycleBlockedSeconds &&
                            away > noSpawnRadius;
        if (locked) ++recycledBlocked;
        if (away <= carSpawnRadius && !locked) {
            const float seen = camera ? std::min(away, Vector3::Distance(at, camera->transform().position())) : away;
            const bool far = seen > nearWheelRadius;
            if (i < carBodies.size() && carBodies[i]) carBodies[i]->SetWheelRayInterval(far ? farWheelRayInterval : 1);
            if (far) ++farWheelCars;
            continue;
        }
        if (!car->enabled()) {
            // The player drove it or a mission stopped it: back on its seat and into traffic first.
            car->SetEnabled(true);
            car->ResetCar();
        }
        if (auto* outline = object->GetComponent<Outline>()) outline->SetEnabled(false);
        pool->ReturnToPool(kCarTag, object);
        SpawnOneCar();
    }
}

void CarManagerOptimized::SpawnDisabledCars() {
    for (std::size_t i = 0; i < carInstances.size(); ++i)
        if (!carInstances[i]->gameObject()->activeSelf() && SpawnOneCar()) {
            ++refills;
            lastRefill = pendingRefill_;
        }
}

void CarManagerOptimized::CheckCarDistance() {
    if (!policeCar) {
        if (!GM) GM = world().FindObjectOfType<GameManager>(true);
        if (GM) policeCar = GM->PoliceCar_;
    }
    // With the siren off nobody is told anything: a yielding car goes on yielding until it is recycled.
    if (!enableChangeLanes || !policeCar) return;
    const Vector3 police = policeCar->position();
    for (std::size_t i = 0; i < carInstances.size(); ++i) {
        if (!carInstances[i]->gameObject()->activeInHierarchy()) continue;
        carScripts[i]->ChangeLanes(Vector3::Distance(carInstances[i]->position(), police) < changeLaneDistance);
    }
}

void CarManagerOptimized::SetReportedCars() {
    for (std::size_t i = 0; i < carInstances.size(); ++i) {
        if (static_cast<float>(world().random.Range(0, 100)) > reportedRate) continue;
        TrafficCar* car = carScripts[i];
        SceneObject* carObject = carInstances[i]->gameObject();
        MapMarker* pin = MarkReportedCar(world(), *car, *carInstances[i], enemyPinTemplate, mapCanvas, enemyPins);
        car->SetDriverViolations();
        // From now on the car shows and hides its own marker as it is enabled and disabled.
        if (pin) pin->gameObject()->SetActive(carObject->activeInHierarchy());
    }
}

void CarManagerOptimized::RemoveCar(Transform* car) {
    RemoveFleetCar(world(), car, carInstances, carScripts, enemyPins);
}

Transform* CarManagerOptimized::GetCloserPath() const {
    if (!playerTransform) return nullptr;
    const Vector3 officer = playerTransform->position();
    Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (WaypointContainer* c : ts) {
        Transform* first = c->Point(0);
        if (!first) continue;
        const float d = Vector3::Distance(first->position(), officer);
        if (d < bestDistance) {
            bestDistance = d;
            best = first;
        }
    }
    return best;
}
