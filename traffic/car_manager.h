#pragma once
// The manager of a hand-placed fleet: cars standing as this object's children, each on its own path.
// It hides and simplifies far cars, makes them yield near the player and marks a few as reported.
#include <string>
#include <vector>

#include "platform/scene/scene.h"

class MapMarker;
class TrafficCar;

class CarManager : public Component {
public:
    static CarManager* instance;  ///< the one manager; a second one removes its own object

    bool hideMesh = true;                 ///< far cars render nothing
    bool optimizePhysics = false;         ///< far cars cast one probe only
    float maxDistance = 250.0f;           ///< metres from the player
    bool changeLanes = false;             ///< cars near the player yield, siren or not
    float changeLaneDistance = 100.0f;    ///< metres
    std::vector<Transform*> cars;         ///< filled from carScripts, index-aligned
    std::vector<TrafficCar*> carScripts;  ///< scene data
    std::vector<MapMarker*> enemyPins;
    std::string enemyPinTemplate;  ///< template path of the marker; unset: "Other/IconEnemy" if registered
    Transform* mapCanvas = nullptr;
    float reportedRate = 5.0f;  ///< a car is reported when a draw of 0..99 is at most this
    int maxCarsNumber = 0;      ///< the fleet's size when created
    Transform* mainPlayer = nullptr;

    // Per car: renderers and probes by distance from the player, and yielding when asked (every 1 s).
    void CheckCarDistance();
    // Quality 0 keeps every second car only (indices 0, 2, ... go); 1 and 2 keep all. The game
    // controller's current car is always kept.
    void LimitCarNumbers(int qualityLevel);
    // Takes the car out of both lists; a reported car's marker goes first.
    void RemoveCar(Transform* car);
    // Marks reported cars with a map marker (their drivers keep their records).
    void SetReportedCars();

private:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
