#pragma once
// Noticing the vehicles next to the officer, the AI driver who leaves a taken car, fitting a traffic car
// with the player's car controller, and the helicopter's seat and flight switches.
#include <array>

#include "platform/scene/scene.h"

class AIDrivenCar;
class Animator;
class CarOccupant;
class CarController;
class CarWheel;
class Collider;
class DrivableCar;
class GameManager;
class GameUI;
class HelicopterControlPanel;
class HelicopterController;
class WheelCollider;

// On the officer: watches its trigger volume for vehicles and carries the death path.
class PlayerController : public Component {
public:
    GameManager* GM = nullptr;
    GameUI* uiMNG = nullptr;
    bool inCar = false;

    void EnterCar(bool state) { inCar = state; }
    void OnPlayerDie();
    void CallDeath();
    // A body came into or left the officer's entry volume.
    void NoticeEnter(Collider& other);
    void NoticeExit(Collider& other);

private:
    void Awake() override;
};

// The officer's entry volume, a trigger body of its own that moves with the officer: hands what it
// notices to the PlayerController above it.
class EntryVolume : public Component {
private:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    PlayerController* player_ = nullptr;
};

// On every traffic car with a visible driver: the driver's way out of the car and back in.
class EnterExitCar : public Component {
public:
    Transform* seat = nullptr;
    Transform* enterPosition = nullptr;
    Transform* exitPosition = nullptr;
    Animator* driverAnim = nullptr;
    AIDrivenCar* trafficScript = nullptr;  ///< a TrafficCar
    CarOccupant* driverScript = nullptr;   ///< a CitizenScript
    DrivableCar* carScript = nullptr;      ///< a PoliceCar
    SceneObject* driverObject = nullptr;
    bool hasExited = false;

    void EnterCar();
    void ExitCar();
    Sequence DriverExitSequence();
    Sequence DriverEnterSequence();

private:
    void Awake() override;
};

// On every traffic car: adds the player's car controller and its wheels the first time it is taken.
class CarHelper : public Component {
public:
    Transform* COM = nullptr;
    CarController* controllerScript = nullptr;
    Transform* FrontLeftWheelTransform = nullptr;
    Transform* FrontRightWheelTransform = nullptr;
    Transform* RearLeftWheelTransform = nullptr;
    Transform* RearRightWheelTransform = nullptr;
    std::array<WheelCollider*, 4> wheelColliders{};  ///< front left, front right, rear left, rear right
    CarWheel* FrontLeftWheelCol = nullptr;
    CarWheel* FrontRightWheelCol = nullptr;
    CarWheel* RearLeftWheelCol = nullptr;
    CarWheel* RearRightWheelCol = nullptr;
    bool controllerAdded = false;

    CarController* AddCarController();
    void SetWheelsEnabled(bool enabled);

private:
    void Set();
};

// On the helicopter.
class HelicopterEnter : public Component {
public:
    HelicopterController* controller = nullptr;
    HelicopterControlPanel* controlPanel = nullptr;
    SceneObject* helicopterCamera = nullptr;
    SceneObject* helicopterSounds = nullptr;
    Transform* playerEnterPos = nullptr;
    bool inHelicopter = false;

    // Flight controller, control panel, sounds and camera on or off together.
    void SetFlying(bool state);

private:
    void Awake() override;
};

// Scene markers without behaviour.
class BikeHelper : public Component {
public:
    SceneObject* bike = nullptr;
    SceneObject* player = nullptr;
    void SetPlayerInBike() {}
};
class PoliceCarHelper : public Component {};
