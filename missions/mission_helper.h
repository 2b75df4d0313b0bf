#pragma once
// The mission runner: one timed sequence per mission kind that is more than a counter. It guides the
// officer with the route line and a floating arrow, waits for what the officer does, arms the shared
// countdown, and reports failure or success to the catalogue. Each frame it checks the officer's
// distance to the destination and, while following a suspect, to the suspect car.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class BagStolenMission;
class CarStolenMission;
class EnemyManager;
class HelicopterRingMission;
class GameManager;
class MapMarker;
class MissionManager;
class PathScript;
class Slider;
class TimerManager;
class TrafficCar;

class MissionHelper : public Component {
public:
    enum class MissionState : std::int32_t {
        None = 0,
        MissionComplete = 1,
        MissionFailed = 2,
        FollowingCar = 3,
        FollowingCitizen = 4
    };
    struct CriminalCars {
        SceneObject* carObj1 = nullptr;
        SceneObject* carObj2 = nullptr;
    };

    MissionState currentState = MissionState::None;
    Transform* playerTransform = nullptr;
    std::string arrowObject;                       ///< template path of the floating arrow
    Slider* followSlider = nullptr;                ///< the follow distance gauge
    std::vector<CriminalCars> followCriminalCars;  ///< one pair per follow mission, by "CarFollowID"
    Transform* followingCarTransform = nullptr;
    float maxCarFollowDistance = 80.0f;              ///< m
    float minCarFollowDistance = 10.0f;              ///< m
    float carFollowTolerance = 5.0f;                 ///< m
    Transform* followingCitizenTransform = nullptr;  ///< reserved; no behaviour
    float maxCitizenFollowDistance = 0.0f, minCitizenFollowDistance = 0.0f, citizenFollowTolerance = 0.0f;
    float currentDistance = 0.0f;
    SceneObject* carArrow = nullptr;
    MapMarker* arrowMarker = nullptr;  ///< scene data; marks what the arrow floats over on the minimap
    SceneObject* tempArrow = nullptr;
    bool checkCarDistance = false;
    bool finishBagStolenMission = false;
    GameManager* GM = nullptr;
    PathScript* gpsScript = nullptr;
    MissionManager* missionMNG = nullptr;
    TimerManager* timerMNG = nullptr;
    EnemyManager* enemyMNG = nullptr;
    CarStolenMission* carStolenMission = nullptr;
    BagStolenMission* bagStolenMission = nullptr;
    ::HelicopterRingMission* helicopterRingMission = nullptr;  // qualified: a method has the same name
    TrafficCar* targetCarScript = nullptr;
    float followDuration = 0.0f;
    int tempInt = 0;
    Vector3 destination;
    float reachDistance = 0.0f;
    bool destinationReached = true;

    // Sequences started with their missions.
    void FollowMission();
    void StolenMission();
    void StolenBagMission();
    void SaveHostageMission();
    void MassShootingMission();
    void HelicopterRingMission();
    // Cancellations, CancelMission last.
    void CancelFollowMissionCar();
    void CancelPoliceStolenMission();
    void CancelBagStolenMission();
    void CancelHelicopterRingMission();
    void CancelMission();

    void GoToDestination(Vector3 position, float reach);
    void SetPathOnMap(Transform* target);
    void CancelDestination();
    void AttachArrowToObj(Transform* obj);
    void DestroyAttachedArrow();
    void FollowCarUI();
    void CheckAndAssignCar(int id);
    void DestinationTimerFailed();
    void MassShootingFailed();
    void VictimKilled();
    void StopAllMissionSequences() { StopAllSequences(); }

    // The follow check of one frame at this distance: empty when the distance is inside the band,
    // else the failure message (and why, the rule that fired).
    std::string FollowVerdict(float distance, std::string* why = nullptr) const;

private:
    Sequence FollowSequence(int id);
    Sequence MassShootingSequence();
    Sequence SaveHostageSequence();
    Sequence AfterVictimDeath();
    Sequence StolenSequence();
    Sequence StolenBagSequence();
    Sequence HelicopterRingSequence();
    SequenceHandle hostageSequence_;
    void PutRegionArrow(Transform* region);
    void FailFollow(const std::string& message, const std::string& why);

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;
};
