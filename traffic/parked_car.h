#pragma once
// Parked cars at the kerb around the officer: a small pool of cars moved onto the free parking places
// near the officer and taken back when the officer has gone far away. Each place says whether parking
// is allowed there, and the car standing on it carries that along for the tow.
#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class PoolManager;

// A parking place in the city.
class ParkedPoint : public Component {
public:
    bool legal = true;           ///< scene data: parking is allowed here
    bool busy = false;           ///< a car stands here
    SceneObject* car = nullptr;  ///< the car standing here
};

// The marker on every pooled parked car.
class ParkedCar : public Component {
public:
    bool regularCar = true;  ///< stands on a legal place; copied from the place when put there
};

class ParkedCarOptimize : public Component {
public:
    float carSpawnRadius = 120.0f;           ///< metres; cars are placed within it and taken back beyond it
    float noCarSpawnRadius = 60.0f;          ///< metres; during play no car is placed this close to the officer
    Transform* playerTransform = nullptr;    ///< the officer, found when first active
    std::vector<ParkedPoint*> parkedPoints;  ///< every parking place; none given: all in the scene, in creation order
    std::vector<Transform*> carList;         ///< the pool's cars: the pool object's children, in child order
    std::vector<ParkedPoint*> busyPoints;    ///< occupied places, in the order they were filled
    PoolManager* poolManager = nullptr;      ///< holds the cars under "ParkedCar"; none: the one on this object

    static constexpr const char* kParkedCarTag = "ParkedCar";

    // The first free place strictly between the two radii from the officer; null when there is none.
    ParkedPoint* SearchForPlace() const;
    // One placement on the place SearchForPlace chooses.
    void SpawnOneCar();
    // Takes back the cars standing beyond the spawn radius and places one car for each (every 0.5 s).
    void CheckCarDistance();
    // One placement for each inactive car of the pool (every 4 s).
    void SpawnDisabledCars();

    bool startupDone() const { return startupDone_; }

private:
    void Awake() override;
    void Start() override;
    Sequence StartUp();
    // Puts an idle car of the pool on the place; false when the pool has no idle car.
    bool PlaceCar(ParkedPoint* place);
    Vector3 OfficerPosition() const;

    bool startupDone_ = false;
};
