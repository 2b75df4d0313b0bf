#pragma once
// The two chase missions' scene controllers. CarStolenMission puts the officer's police car, with a thief
// at the wheel, at the prepared point farthest from the officer and lets it drive off with its siren on
// once the officer arrives; the car's hit points and the thief's arrest carry it on from there.
// BagStolenMission puts a thief and his victim at the nearest prepared point beyond a minimum distance;
// when the officer arrives the thief runs along the pedestrian waypoints with the victim after him.
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class CarStats;
class CarStolenMission;
class GameManager;
class MissionHelper;
class TrafficCar;
class Waypoint;

// On each start point of the stolen police car: the lane the car drives off on.
class CarStolenPoint : public Component {
public:
    SceneObject* path = nullptr;  ///< the lane's waypoint container; the point stands on its first point
    MissionHelper* missionHelper = nullptr;
    CarStolenMission* carStolenMission = nullptr;
    TrafficCar* trafficCar = nullptr;  ///< the police car's driver while the mission runs

    // The officer has arrived: the thief drives off along the lane, siren on.
    void MissionTrigger();
    // Takes the police car's driver and gives it this point's lane.
    void SetPoliceCar();
};

class CarStolenMission : public Component {
public:
    std::string manTemplate;             ///< template path of the seated thief
    std::vector<Transform*> points;      ///< candidate start points, each with a CarStolenPoint
    Transform* policeCar = nullptr;      ///< fetched at mission start
    Transform* player = nullptr;         ///< fetched at mission start
    Transform* startPoint = nullptr;     ///< the first of points until a mission chooses
    bool missionStarted = false;         ///< waiting for the officer to arrive
    float triggerDistance = 30.0f;       ///< m around the start point
    MissionHelper* missionHelper = nullptr;
    CarStolenPoint* carStolenPoint = nullptr;
    GameManager* GM = nullptr;

    void StartMission();
    // The point farthest from the officer: `current` replaced by every point farther than it, in order.
    static Transform* FarthestPoint(const std::vector<Transform*>& points, Vector3 officer, Transform* current);
    // The thief seated in the police car, while there is one.
    SceneObject* Thief() const;
    CarStats* PoliceCarStats() const;

private:
    void Awake() override;
    void Start() override;
    void Update() override;
};

// On each point of the stolen bag: where the two stand and where the thief's escape begins.
class BagStoenPoint : public Component {
public:
    Transform* thiefTransform = nullptr;
    Transform* victimTransform = nullptr;
    Waypoint* cuurentWaypoint = nullptr;  ///< the pedestrian waypoint the thief runs off to
};

class BagStolenMission : public Component {
public:
    std::string thiefTemplate, victimTemplate;  ///< template paths of the two pedestrians
    SceneObject* thiefObj = nullptr;
    SceneObject* victimObj = nullptr;
    std::vector<Transform*> points;  ///< candidate points, each with a BagStoenPoint
    Transform* player = nullptr;
    Transform* startPoint = nullptr;
    BagStoenPoint* bagStolenPoint = nullptr;
    bool missionStarted = false;
    float triggerDistance = 0.0f;   ///< m around the point
    float minFitDistance = 50.0f;   ///< m; a point must be farther than this from the officer
    float maxFitDistance = 150.0f;  ///< m; kept, the choice does not use it
    GameManager* GM = nullptr;
    MissionHelper* missionHelper = nullptr;

    void StartMission();
    void CancelMission();
    // The nearest point beyond `minimum` from the officer; `current` when none is.
    static Transform* FitPoint(const std::vector<Transform*>& points, Vector3 officer, float minimum,
                               Transform* current);

private:
    void SetFitPoint();
    void SpawnAllStuf();
    void TriggerMission();
    void Awake() override;
    void Start() override;
    void Update() override;
};
