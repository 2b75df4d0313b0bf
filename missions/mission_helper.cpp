/*
 * Runs the multi-stage missions as sequences that wait on state changed elsewhere: a distance, a
 * counter or the end of a countdown. Update measures the officer's distance and sets
 * destinationReached, which the sequences wait for after GoToDestination. A stage that can run out
 * of time adds a handler to TimerManager::onTimerEnd and removes it later; CancelMission removes
 * the handlers of sequences stopped in between. tempInt, tempArrow, the destination fields and the
 * timer are shared by the missions, so two of them must not run at once.
 */
#include "missions/mission_helper.h"

#include <cstdio>

#include "core/game_events.h"
#include "core/game_manager.h"
#include "core/save_keys.h"
#include "core/timer_manager.h"
#include "missions/chase_missions.h"
#include "missions/enemy_manager.h"
#include "missions/mission_manager.h"
#include "missions/mission_stats.h"
#include "missions/path_script.h"
#include "missions/ring_mission.h"
#include "platform/base/log.h"
#include "platform/kits/map_marker.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "traffic/car_stats.h"
#include "traffic/traffic_car.h"

namespace {
constexpr const char* kTooClose = "Mission Failed. You've got too close,and have been noticed by the criminal!";
constexpr const char* kTooFar = "Mission Failed. You've got too far,and lost sight of the criminal!";

// Formats with one decimal, so 4.26 becomes "4.3 m".
std::string Metres(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f m", static_cast<double>(v));
    return buffer;
}

// Running totals, not flags: the sequences note the value and wait for the next one up. Without a
// MissionStats instance the total reads 0.
int EnteredCars() { return MissionStats::instance ? MissionStats::instance->enteredCarsCount : 0; }
int HelicopterEntries() { return MissionStats::instance ? MissionStats::instance->enterHelicopterCount : 0; }
}  // namespace

// Fills the references that were not set beforehand: the managers come from the same object, the
// path script and enemy manager from the world.
void MissionHelper::Awake() {
    if (!GM) GM = GetComponent<GameManager>();
    if (!missionMNG) missionMNG = GetComponent<MissionManager>();
    if (!timerMNG) timerMNG = GetComponent<TimerManager>();
    if (!gpsScript) gpsScript = world().FindObjectOfType<PathScript>(true);
    if (!enemyMNG) enemyMNG = world().FindObjectOfType<EnemyManager>(true);
    if (followSlider) followSlider->gameObject()->SetActive(false);
    if (arrowMarker) arrowMarker->gameObject()->SetActive(false);
}

void MissionHelper::Start() {
    if (GM && GM->playerObj) playerTransform = &GM->playerObj->transform;
    for (const CriminalCars& pair : followCriminalCars)
        for (SceneObject* car : {pair.carObj1, pair.carObj2})
            if (car) car->SetActive(false);
    if (GameEvents::instance) GameEvents::instance->onVictimDeath.Add(this, &MissionHelper::VictimKilled);
}

void MissionHelper::OnDisable() {
    if (GameEvents::instance) GameEvents::instance->onVictimDeath.Remove(this, &MissionHelper::VictimKilled);
}

// An empty result means the distance is allowed, and a distance exactly on either limit still
// passes. With a minimum of 10 m, 9.9 fails and 10 does not. why is written just along with a
// failure, and may be null.
std::string MissionHelper::FollowVerdict(float d, std::string* why) const {
    if (d < minCarFollowDistance + carFollowTolerance) {
        if (d >= minCarFollowDistance) return {};
        if (why)
            *why = "The suspect was " + Metres(d) + " away, nearer than the " + Metres(minCarFollowDistance) +
                   " allowed";
        return kTooClose;
    }
    if (d > maxCarFollowDistance && d > maxCarFollowDistance - carFollowTolerance) {
        if (why)
            *why = "The suspect was " + Metres(d) + " away, farther than the " + Metres(maxCarFollowDistance) +
                   " allowed";
        return kTooFar;
    }
    return {};
}

void MissionHelper::Update() {
    // The officer may have been created after this component started (respawn).
    if (GM && GM->playerObj && (!playerTransform || playerTransform->gameObject() != GM->playerObj))
        playerTransform = &GM->playerObj->transform;
    if (!playerTransform) return;
    // FailFollow clears checkCarDistance, so one breach is reported once.
    if (checkCarDistance && followingCarTransform) {
        currentDistance = Vector3::Distance(playerTransform->position(), followingCarTransform->position());
        if (followSlider) followSlider->SetValueWithoutNotify(currentDistance);
        std::string why;
        const std::string verdict = FollowVerdict(currentDistance, &why);
        if (!verdict.empty()) FailFollow(verdict, why);
    }
    // Latches: after the first arrival the check stops, so the officer may drive off again without
    // undoing it. GoToDestination arms it anew.
    if (!destinationReached) {
        currentDistance = Vector3::Distance(playerTransform->position(), destination);
        destinationReached = currentDistance < reachDistance;
    }
}

void MissionHelper::FailFollow(const std::string& message, const std::string& why) {
    checkCarDistance = false;
    currentState = MissionState::MissionFailed;
    if (targetCarScript) targetCarScript->RestartCar();
    if (followSlider) followSlider->gameObject()->SetActive(false);
    // Ends FollowSequence too; left running, it would go on to report the mission complete.
    StopAllSequences();
    DestroyAttachedArrow();
    if (missionMNG) missionMNG->ShowMissionFailedInterstitial(message, why);
    CancelDestination();
    if (followingCarTransform) followingCarTransform->gameObject()->SetActive(true);
}

// ---------------------------------------------------------------- guidance

void MissionHelper::GoToDestination(Vector3 position, float reach) {
    destination = position;
    reachDistance = reach;
    // A flag left over from an earlier destination would let the next wait pass at once.
    destinationReached = false;
}

void MissionHelper::SetPathOnMap(Transform* target) {
    if (gpsScript && target) gpsScript->SetDestination(target->position());
}

void MissionHelper::CancelDestination() {
    if (gpsScript) gpsScript->CancelDestination();
}

// The earlier arrow goes first, so at most one exists and its pointer is not lost. With
// arrowObject empty the marker is left alone as well.
void MissionHelper::AttachArrowToObj(Transform* obj) {
    if (!obj || arrowObject.empty()) return;
    DestroyAttachedArrow();
    carArrow = world().Instantiate(arrowObject, obj->position() + Vector3::up(), obj->rotation(), obj);
    if (arrowMarker) {
        arrowMarker->SetTarget(obj);
        arrowMarker->gameObject()->SetActive(true);
    }
}

void MissionHelper::DestroyAttachedArrow() {
    if (carArrow) world().Destroy(carArrow);
    // Cleared so that a second call, such as a cancel after a finish, destroys nothing twice.
    carArrow = nullptr;
    if (arrowMarker) {
        arrowMarker->SetTarget(nullptr);
        arrowMarker->gameObject()->SetActive(false);
    }
}

// ---------------------------------------------------------------- follow

void MissionHelper::FollowMission() {
    // The saved id is checked here because FollowSequence and CheckAndAssignCar use it directly as
    // an index. With three pairs, ids 0 to 2 pass.
    const int id = PlayerPrefs::GetInt(SaveKeys::CarFollowID);
    if (id < 0 || static_cast<size_t>(id) >= followCriminalCars.size()) {
        Log::Error("MissionHelper: no suspect cars for follow mission " + std::to_string(id));
        return;
    }
    StartSequence(FollowSequence(id));
}

// Chooses which of the pair's two cars the officer will follow. An assigned car is kept if it is
// at least maxCarFollowDistance away, otherwise its partner is taken; on the first call carObj1 is
// preferred under the same test. With a limit of 60 m, carObj1 at 80 m is chosen, but at 40 m
// carObj2 is.
void MissionHelper::CheckAndAssignCar(int id) {
    const CriminalCars& pair = followCriminalCars[static_cast<size_t>(id)];
    const Vector3 officer = playerTransform ? playerTransform->position() : Vector3{};
    SceneObject* chosen = nullptr;
    if (followingCarTransform) {
        SceneObject* assigned = followingCarTransform->gameObject();
        if (Vector3::Distance(officer, followingCarTransform->position()) >= maxCarFollowDistance) chosen = assigned;
        else
            chosen = assigned == pair.carObj1 ? pair.carObj2 : pair.carObj1;
    } else if (pair.carObj1) {
        chosen = Vector3::Distance(officer, pair.carObj1->transform.position()) < maxCarFollowDistance ? pair.carObj2
                                                                                                       : pair.carObj1;
    } else {
        chosen = pair.carObj2;
    }
    if (!chosen) return;
    followingCarTransform = &chosen->transform;
    targetCarScript = chosen->GetComponent<TrafficCar>();
    if (targetCarScript) targetCarScript->enemyCar = true;
}

// From here on Update can fail the mission by distance. The slider's ends are the two limits, so
// its handle shows how near the officer is to either.
void MissionHelper::FollowCarUI() {
    currentState = MissionState::FollowingCar;
    AttachArrowToObj(followingCarTransform);
    checkCarDistance = true;
    if (followSlider) {
        followSlider->gameObject()->SetActive(true);
        followSlider->SetMinValue(minCarFollowDistance);
        followSlider->SetMaxValue(maxCarFollowDistance);
    }
}

// The stages are: enter a car, drive to the waiting suspect, follow it for two minutes, then see
// it pull over. FailFollow and CancelFollowMissionCar break in from outside by stopping the
// sequence.
Sequence MissionHelper::FollowSequence(int id) {
    const CriminalCars& pair = followCriminalCars[static_cast<size_t>(id)];
    for (SceneObject* car : {pair.carObj1, pair.carObj2})
        if (car) car->SetActive(false);
    CheckAndAssignCar(id);
    if (!followingCarTransform) co_return;

    // The count before the wait; the next car entered makes it tempInt + 1, so cars taken earlier
    // do not count.
    tempInt = EnteredCars();
    if (missionMNG) missionMNG->ShowCustomMissionText("Get a simple citizen car");
    co_await WaitUntil([this] { return EnteredCars() == tempInt + 1; });

    if (missionMNG) missionMNG->ShowCustomMissionText("Get to the destination");
    SetPathOnMap(followingCarTransform);
    // Arrival is set well inside the far limit: with a limit of 60 m it is 40 m, so the distance
    // check does not begin with the officer already at the edge.
    GoToDestination(followingCarTransform->position(), maxCarFollowDistance / 1.5f);
    followingCarTransform->gameObject()->SetActive(true);
    // The car wakes on the lane it was placed on; it waits there, engine off, for the officer.
    co_await WaitFrame();
    if (targetCarScript) {
        targetCarScript->CarStopSimple();
        targetCarScript->SetEnabled(false);
    }
    co_await WaitUntil([this] { return destinationReached; });

    CancelDestination();
    if (missionMNG) missionMNG->ShowCustomMissionText("Follow the suspicious car. Don't get caught!");
    if (targetCarScript) {
        targetCarScript->SetEnabled(true);
        targetCarScript->CarReturnToTraffic();
    }
    FollowCarUI();
    followDuration = 120.0f;
    // The shared countdown shows the two minutes the suspect drives before he pulls over.
    if (timerMNG) {
        timerMNG->StopTimer();
        timerMNG->StartTimer(2, 0);
    }
    // This wait ends the drive; the timer only displays the time here.
    co_await WaitSeconds(120.0f);
    if (timerMNG) timerMNG->StopTimer();

    if (targetCarScript) targetCarScript->PullOverCar();
    // checkCarDistance is still on, so the officer can lose the suspect even while it pulls over.
    // A missing car script counts as pulled over, or the wait would not end.
    co_await WaitUntil([this] { return !targetCarScript || targetCarScript->isPulledOver; });

    checkCarDistance = false;
    currentState = MissionState::MissionComplete;
    if (followSlider) followSlider->gameObject()->SetActive(false);
    DestroyAttachedArrow();
    if (missionMNG) {
        if (id == 0) missionMNG->FollowCarMission1();
        else if (id == 1)
            missionMNG->FollowCarMission2();
        else
            missionMNG->FollowCarMission3();
    }
}

// The car is restarted just when the chase was on, which checkCarDistance tells, so the flag must
// be read before it is cleared.
void MissionHelper::CancelFollowMissionCar() {
    currentState = MissionState::MissionFailed;
    if (followSlider) followSlider->gameObject()->SetActive(false);
    DestroyAttachedArrow();
    if (checkCarDistance) {
        if (targetCarScript) targetCarScript->RestartCar();
        checkCarDistance = false;
    }
    StopAllSequences();
    CancelDestination();
    if (followingCarTransform) followingCarTransform->gameObject()->SetActive(true);
}

// ---------------------------------------------------------------- save the hostage

void MissionHelper::SaveHostageMission() { hostageSequence_ = StartSequence(SaveHostageSequence()); }

// Two countdowns guard this mission: 90 seconds to arrive, and 30 more once spawnedCriminals has
// come down to zero. Either running out calls VictimKilled, which stops this sequence through
// hostageSequence_.
Sequence MissionHelper::SaveHostageSequence() {
    if (!enemyMNG) {
        Log::Error("MissionHelper: no enemy manager for the hostage mission");
        co_return;
    }
    // The waits below end at zero, so counts left from an earlier mission must be reset before
    // SpawnEnemies runs.
    enemyMNG->spawnedCriminals = 0;
    enemyMNG->spawnedHostages = 0;
    enemyMNG->currentSpawnType = EnemyManager::SpawnType::Hostage;
    if (timerMNG) timerMNG->StartTimer(1, 30);
    TimerManager::onTimerEnd.Add(this, &MissionHelper::VictimKilled);

    if (missionMNG) missionMNG->ShowCustomMissionText("Get to the destination before time ends");
    Transform* region = enemyMNG->GetCurrentHostageRegion();
    if (!region) {
        Log::Error("MissionHelper: no hostage region in the city");
        co_return;
    }
    SetPathOnMap(region);
    GoToDestination(region->position(), 35.0f);
    PutRegionArrow(region);
    enemyMNG->SpawnEnemies();
    co_await WaitUntil([this] { return destinationReached; });

    if (missionMNG) missionMNG->ShowCustomMissionText("Kill the criminals. Be careful not to shoot the hostage!");
    if (tempArrow) world().Destroy(tempArrow);
    tempArrow = nullptr;
    CancelDestination();
    if (timerMNG) timerMNG->StopTimer();
    // Between the two countdowns there is no time limit, so the handler is taken off and added
    // again with the next timer.
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::VictimKilled);
    if (GameEvents::instance) GameEvents::instance->SetCriminalArrow();
    co_await WaitUntil([this] { return !enemyMNG || enemyMNG->spawnedCriminals <= 0; });

    if (missionMNG) missionMNG->ShowCustomMissionText("You have 30 seconds to kill the abductor");
    if (timerMNG) timerMNG->StartTimer(0, 30);
    TimerManager::onTimerEnd.Add(this, &MissionHelper::VictimKilled);
    if (GameEvents::instance) GameEvents::instance->SetHostageArrow();
    co_await WaitUntil([this] { return !enemyMNG || enemyMNG->spawnedHostages <= 0; });
    if (timerMNG) timerMNG->StopTimer();
    co_await WaitSeconds(3.0f);

    if (missionMNG) missionMNG->HostageTaken();
    if (enemyMNG) enemyMNG->ClearRegion();
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::VictimKilled);
}

// ---------------------------------------------------------------- mass shooting

void MissionHelper::MassShootingMission() { StartSequence(MassShootingSequence()); }

// Keeps a single arrow over the region; a null region just removes the old one. The pointer is
// kept so that the sequence on arrival, or CancelMission, can destroy it.
void MissionHelper::PutRegionArrow(Transform* region) {
    if (tempArrow) world().Destroy(tempArrow);
    tempArrow = nullptr;
    if (region && !arrowObject.empty())
        tempArrow = world().Instantiate(arrowObject, region->position() + Vector3::up() * 4.0f, region->rotation());
}

// Two one-minute countdowns follow each other, one for the drive and one for the fight. They have
// separate handlers because the failure message differs, and the first must be removed before the
// second timer starts, or both messages would come up when it ran out.
Sequence MissionHelper::MassShootingSequence() {
    if (!enemyMNG) {
        Log::Error("MissionHelper: no enemy manager for the mass shooting");
        co_return;
    }
    enemyMNG->spawnedCriminals = 0;
    enemyMNG->spawnedHostages = 0;
    enemyMNG->currentSpawnType = EnemyManager::SpawnType::MassShooting;
    if (timerMNG) timerMNG->StartTimer(1, 0);
    TimerManager::onTimerEnd.Add(this, &MissionHelper::DestinationTimerFailed);

    if (missionMNG) missionMNG->ShowCustomMissionText("Get to the destination before time ends");
    Transform* region = enemyMNG->GetCurrentShootingRegion();
    if (!region) {
        Log::Error("MissionHelper: no shooting region in the city");
        co_return;
    }
    SetPathOnMap(region);
    GoToDestination(region->position(), 50.0f);
    PutRegionArrow(region);
    co_await WaitUntil([this] { return destinationReached; });

    if (tempArrow) world().Destroy(tempArrow);
    tempArrow = nullptr;
    CancelDestination();
    if (timerMNG) timerMNG->StopTimer();
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::DestinationTimerFailed);
    // The criminals must be spawned before the wait below, which would pass at once on a count of
    // zero.
    enemyMNG->SpawnEnemies();
    if (missionMNG) missionMNG->ShowCustomMissionText("You have 1 minute to stop the shooting!");
    if (timerMNG) timerMNG->StartTimer(1, 0);
    TimerManager::onTimerEnd.Add(this, &MissionHelper::MassShootingFailed);
    if (GameEvents::instance) GameEvents::instance->SetCriminalArrow();

    co_await WaitUntil([this] { return !enemyMNG || enemyMNG->spawnedCriminals <= 0; });
    // Stopped before the pause, so the countdown does not run out during it.
    if (timerMNG) timerMNG->StopTimer();
    co_await WaitSeconds(2.0f);

    if (missionMNG) missionMNG->MassShooting();
    if (enemyMNG) enemyMNG->ClearRegion();
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::MassShootingFailed);
}

// ---------------------------------------------------------------- stolen police car

void MissionHelper::StolenMission() { StartSequence(StolenSequence()); }

// Waits for one more car entry, then leaves the rest to carStolenMission; the sequence ends there
// and does not wait for the outcome.
Sequence MissionHelper::StolenSequence() {
    tempInt = EnteredCars();
    if (missionMNG) missionMNG->ShowCustomMissionText("Get a simple citizen car");
    co_await WaitUntil([this] { return EnteredCars() == tempInt + 1; });
    if (!carStolenMission) co_return;
    carStolenMission->StartMission();
    if (missionMNG) missionMNG->PoliceCarStolen();
}

// Clears the mission on both sides, the chase object and the police car's own stats, before
// stopping the sequence that may still wait for a car.
void MissionHelper::CancelPoliceStolenMission() {
    if (carStolenMission) carStolenMission->missionStarted = false;
    if (GM && GM->PoliceCar_)
        if (auto* stats = GM->PoliceCar_->gameObject()->GetComponent<CarStats>()) stats->CancelMission();
    CancelDestination();
    StopAllSequences();
}

// ---------------------------------------------------------------- stolen bag

void MissionHelper::StolenBagMission() { StartSequence(StolenBagSequence()); }

Sequence MissionHelper::StolenBagSequence() {
    if (!bagStolenMission) co_return;
    finishBagStolenMission = true;
    bagStolenMission->StartMission();
    if (missionMNG) missionMNG->StolenBagMission();
    if (GameEvents::instance) GameEvents::instance->SetCriminalArrow();
    co_await WaitFrame();
}

void MissionHelper::CancelBagStolenMission() {
    if (bagStolenMission) bagStolenMission->CancelMission();
}

// ---------------------------------------------------------------- helicopter rings

void MissionHelper::HelicopterRingMission() { StartSequence(HelicopterRingSequence()); }

Sequence MissionHelper::HelicopterRingSequence() {
    if (missionMNG) missionMNG->ShowCustomMissionText("Get to the destination");
    // The game manager learns of the helicopter only once the officer has stood next to it.
    SceneObject* helicopter = GM && GM->helicopterObj ? GM->helicopterObj : world().FindWithTag("Helicopter");
    if (!helicopter) {
        Log::Error("MissionHelper: no helicopter in the city");
        co_return;
    }
    SetPathOnMap(&helicopter->transform);
    GoToDestination(helicopter->transform.position(), 15.0f);
    co_await WaitUntil([this] { return destinationReached; });

    CancelDestination();
    // Read after arrival, so an earlier flight does not count as boarding now.
    tempInt = HelicopterEntries();
    if (missionMNG) missionMNG->ShowCustomMissionText("Enter The Helicopter");
    co_await WaitUntil([this] { return HelicopterEntries() == tempInt + 1; });
    if (helicopterRingMission) helicopterRingMission->RingMissionTrigger();
    if (missionMNG) missionMNG->ShowCustomMissionText("Come through ring");
}

void MissionHelper::CancelHelicopterRingMission() {
    CancelDestination();
    if (helicopterRingMission) helicopterRingMission->DeleteAllRings();
}

// Countdown handler for the drive in MassShootingSequence; MassShootingFailed takes over once the
// officer has arrived.
void MissionHelper::DestinationTimerFailed() {
    if (missionMNG)
        missionMNG->ShowMissionFailedInterstitial("You've failed to get on time to the destination!",
                                                  "The countdown ran out before the officer arrived");
}

void MissionHelper::MassShootingFailed() {
    if (missionMNG)
        missionMNG->ShowMissionFailedInterstitial("You've failed to stop the shooting on time!",
                                                  "The countdown ran out before the shooters were down");
}

// Reached from the victim's death event and from the end of a hostage countdown.
void MissionHelper::VictimKilled() { StartSequence(AfterVictimDeath()); }

// Runs as its own sequence because it stops the hostage sequence first, so that one cannot go on
// to report success during the three seconds before the region is cleared.
Sequence MissionHelper::AfterVictimDeath() {
    if (hostageSequence_) StopSequence(hostageSequence_);
    co_await WaitSeconds(3.0f);
    if (enemyMNG) enemyMNG->ClearRegion();
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::VictimKilled);
}

// Brings the helper back to rest: arrow, enemies, countdown handlers, guidance, timer and
// sequences. The handlers go before the timer is stopped, so none of them is left to react to it.
void MissionHelper::CancelMission() {
    if (tempArrow) world().Destroy(tempArrow);
    tempArrow = nullptr;
    if (enemyMNG) enemyMNG->ClearRegion();
    // A sequence stopped half-way left its countdown handler behind; it would fail the next mission.
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::DestinationTimerFailed);
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::MassShootingFailed);
    TimerManager::onTimerEnd.Remove(this, &MissionHelper::VictimKilled);
    CancelDestination();
    if (timerMNG) timerMNG->StopTimer();
    StopAllSequences();
}
