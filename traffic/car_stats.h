#pragma once
// The long-term condition of the officer's police car (engine, suspension, body, each 5 to 100), kept in
// the current car's record and saved under "currentCar" at every change: playing time wears engine and
// suspension, hard collisions wear the body. During the stolen-police-car mission the car has hit points
// instead, which the officer empties by ramming it until the thief stops. CarDamage can blow a car apart.
#include <array>

#include "core/vehicle_roles.h"
#include "platform/scene/scene.h"
#include "progression/cars_upgrades.h"

class GameUI;
class ParticleSystem;
class Renderer;
class Rigidbody;
class WheelCollider;

class CarStats : public OwnedVehicle {
public:
    static constexpr int kMinCondition = 5;            ///< no condition falls below this
    static constexpr float kWearPeriod = 60.0f;        ///< seconds of game time between time-wear steps
    static constexpr int kWearMin = 7, kWearMax = 10;  ///< a step draws from 7 up to, not including, 10
    // The garage's thresholds, shown on the car: at or below kDentedAt the body darkens and dents, at or
    // below kSmokingAt (no longer roadworthy) it smokes.
    static constexpr int kDentedAt = 70, kSmokingAt = 30;

    Transform* manPosition = nullptr;  ///< the thief's seat in the stolen-car mission; its first child is the thief
    float forceToBeHitted = 5.0f;      ///< m/s of relative speed a collision must exceed to count
    float carMaxHP = 100.0f;           ///< hit points in the stolen-car mission
    float carHP = 0.0f;
    bool carIsDead = false;
    bool missionStarted = false;  ///< the stolen-car mission runs with this car
    bool nonDamage = false;       ///< the body takes no collision damage
    CarsUpgrades currentCar;      ///< the record loaded from "currentCar"
    int carEngineHp = 100, carSuspensionHp = 100, carBodyHp = 100;
    GameUI* uiMNG = nullptr;  ///< found when created
    Renderer* bodyLook = nullptr;    ///< scene data: the body that shows the wear; may be unset
    ParticleSystem* smoke = nullptr;  ///< scene data: smoke from under the bonnet; may be unset
    // False on the introductory car: it only borrows the current car's record, so what happens to it must
    // not be written into the car the player owns.
    bool savesRecord = true;

    void InitCarStats();
    void SaveCurrentCar();
    void GetDamageBody(float damage);
    void GetDamageEngine();
    void GetDamageSuspension();
    void GetDamageMission(float damage);
    void CarDie();
    void CancelMission();
    void RemoveCitizen();
    void ActivateCarHpSlider();
    void IntroductoryCar() override;
    // The worst of the three conditions.
    int worstCondition() const;
    // Shows the conditions: the body's wear and smoke, the HUD's condition line.
    void ShowCondition();
    // The body's drawn wear for a body condition: 0 above kDentedAt, rising to 1 at kMinCondition.
    static float WearLook(int body);

    // A condition after a loss: never below kMinCondition.
    static int Worn(int condition, int loss);
    // Body loss of a hit at this relative speed: one fifth, truncated.
    static int BodyLoss(float relativeSpeed);

private:
    void Awake() override;
    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    // Steps 3 to 5 of stopping the mission car.
    void StopMissionCar();
    SceneObject* Thief() const;
    bool wearStopped_ = false;  // IntroductoryCar may come before Start
};

// Blows a car apart: an upward kick, then its doors and wheels come off.
class CarDamage : public Component {
public:
    float explosionForce = 8000.0f;  ///< N·s of the upward impulse
    std::array<SceneObject*, 4> wheels{};
    SceneObject* leftDoor = nullptr;
    SceneObject* rightDoor = nullptr;
    Rigidbody* body = nullptr;  ///< found when created

    void ExplodeCar();
    // Takes the details off whatever the state given (so a restore shows nothing).
    void SetCarDetails(bool state);
    void RestoreCar() { SetCarDetails(true); }
    bool exploded() const { return exploded_; }

private:
    void Awake() override;
    bool exploded_ = false;
};
