#pragma once
// The traffic population around the officer: a fixed fleet of pooled cars that fills the lanes near the
// officer, is recycled into fresh spawns when it falls out of range, carries a few reported (wanted)
// cars with a map marker, and is told to yield while a police siren sounds.
#include <string>
#include <vector>

#include "core/vehicle_roles.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class GameManager;
class MapMarker;
class PoolManager;
class Rigidbody;
class TrafficCar;
class WaypointContainer;

class CarManagerOptimized : public LaneFinder {
public:
    bool intenseTraffic = false;         ///< a second car may spawn on a lane segment
    PoolManager* carPool = nullptr;      ///< holds the fleet under "Car"; none: the one on this object
    std::vector<WaypointContainer*> ts;  ///< every waypoint container, in scene order
    Transform* playerTransform = nullptr;
    float carSpawnRadius = 200.0f;        ///< metres; spawns inside it, cars beyond it are recycled
    float noSpawnRadius = 65.0f;          ///< metres; no spawn on a segment starting this close to the officer
    std::string enemyPinTemplate;         ///< template path of the reported cars' marker, set when created
    bool enableChangeLanes = false;       ///< cars yield while true: exactly while a police siren sounds
    float changeLaneDistance = 100.0f;    ///< metres from the police car
    Transform* mapCanvas = nullptr;       ///< parent of the map markers
    float reportedRate = 5.0f;            ///< a car is reported when a draw of 0..99 is at most this
    std::vector<TrafficCar*> carScripts;  ///< index-aligned with carInstances
    std::vector<MapMarker*> enemyPins;
    std::vector<Transform*> carInstances;  ///< the fleet: this object's children, in child order
    std::vector<Rigidbody*> carBodies;     ///< index-aligned with carInstances
    Transform* policeCar = nullptr;
    GameManager* GM = nullptr;

    // Cars farther than this from the officer and from the camera cast their wheel rays only every
    // farWheelRayInterval physics steps; nearer, every step (what a player sees or touches is unchanged).
    float nearWheelRadius = 120.0f;
    int farWheelRayInterval = 3;
    int farWheelCars = 0;  ///< cars on the far wheel model at the latest check

    // A car that has stood braked this long out of the officer's sight is taken off the street and
    // spawned afresh: the last resort against a lock the junction rules did not prevent.
    float recycleBlockedSeconds = 45.0f;
    int recycledBlocked = 0;  ///< cars so taken off, since the start

    // Cars the 3-second refill has put back on the lanes, and the latest of them, kept for inspection.
    int refills = 0;
    struct Refill {
        const TrafficCar* car = nullptr;
        std::string lane;
        int carsBefore = 0;      ///< cars the lane counted before
        float clearance = 0.0f;  ///< metres from its spawn point to the nearest other car then
        double time = -1.0;      ///< game seconds; negative before the first refill
    };
    Refill lastRefill;

    static constexpr const char* kCarTag = "Car";
    static constexpr const char* kEnemyPinPath = "Other/IconEnemy";
    static constexpr float kFreeSpaceRadius = 5.0f;  ///< metres around a segment's first point

    void CarChangeLanes(bool state) { enableChangeLanes = state; }
    // The first point of the container whose first point is nearest the officer (a later container wins
    // only when strictly nearer); null without containers.
    Transform* GetCloserPath() const override;
    // Takes the car out of the fleet lists; a reported car's marker goes first.
    void RemoveCar(Transform* car);

    // The first container with at most one car whose first point lies strictly between the two radii.
    // With freeOnly, a segment whose start a traffic car stands on is passed over for the next one: a
    // car waiting at the first candidate's start would otherwise hold every refill back for as long as
    // it waits.
    WaypointContainer* SearchForPath(bool freeOnly = false) const;
    // True when no collider of a traffic car is within 5 m of the container's first point.
    bool CheckSpawnAvailability(const WaypointContainer* container) const;
    // One spawn attempt on the first free segment in range; the car put on a lane, or null.
    TrafficCar* SpawnOneCar();
    // Recycles every active car beyond the spawn radius, and sets each car's wheel model by how far it is
    // from the officer and the camera (every 0.1 s).
    void CheckCarsState();
    // One spawn attempt per inactive car of the fleet (every 3 s).
    void SpawnDisabledCars();
    // Tells the cars near the police car to yield while the siren sounds (every 1 s).
    void CheckCarDistance();
    // Marks the reported cars once, at the end of the start-up fill.
    void SetReportedCars();

    bool startupDone() const { return startupDone_; }

private:
    void Awake() override;
    void Start() override;
    Sequence StartUp();
    // Takes a car from the pool at this pose and puts it on the container; null when the pool has none.
    TrafficCar* SpawnOn(WaypointContainer* container, const Vector3& position, const Quaternion& rotation);
    void SpawnSecondIfRoom(WaypointContainer* container);
    PoolManager* Pool();
    Vector3 OfficerPosition() const;

    bool startupDone_ = false;
    Refill pendingRefill_;                           // the latest spawn on a lane, whichever call made it
    mutable std::vector<class Collider*> overlaps_;  // reused by the free-space test
};
