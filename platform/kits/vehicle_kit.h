#pragma once
// The vehicle kits for what the officer drives: the car controller over physics wheels, the touch-control
// switch and driving presets, the motorcycle and the helicopter.
#include <array>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class Rigidbody;
class WheelCollider;

// How a car responds, chosen by index (PoliceCar.driveMode).
struct DrivingPreset {
    const char* name;
    float motorTorque;   ///< N·m per driven wheel at full throttle
    float brakeTorque;   ///< N·m per wheel at full brake
    float maxSteer;      ///< degrees at full lock
    float topSpeed;      ///< km/h
};
const DrivingPreset& DrivingPresetAt(int index);  // clamped into the table

// The kit's wheel on one physics wheel: while enabled the car controller drives and steers through it.
class CarWheel : public Component {
public:
    WheelCollider* wheel = nullptr;
    bool steers = false;
    bool drives = true;
};

// Drives a car from the keys (W/S or arrows throttle and reverse, A/D steer, Space brakes) through its
// four physics wheels. Enabled = the player drives it; disabled it leaves the wheels alone.
class CarController : public Component {
public:
    float speed = 0.0f;              ///< km/h read-out, updated each physics step
    Transform* centerOfMass = nullptr;
    bool engineSound = true;
    bool touchControls = false;      ///< read throttle/steer from the fields below instead of the keys
    float touchThrottle = 0.0f, touchSteer = 0.0f;
    bool touchBrake = false;
    int drivingPreset = 0;
    std::array<CarWheel*, 4> wheels{};  ///< front left, front right, rear left, rear right; found when unset

    void ApplyPreset(int index) { drivingPreset = index; }

private:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    Rigidbody* body_ = nullptr;
};

// Switches every car controller of the scene between keyboard and touch control.
class TouchControlSwitch : public Component {
public:
    bool touch = false;
    void Refresh();
};

// An arcade motorcycle: throttle, brake and lean-steer from the keys on a kinematic body kept upright
// (two physics wheels would need a rider to balance them).
class BikeController : public Component {
public:
    float maxSpeed = 90.0f;     ///< km/h
    float acceleration = 6.0f;  ///< m/s²
    float turnRate = 70.0f;     ///< degrees/s at full steer
    bool engineOn = false;
    float speed = 0.0f;         ///< km/h read-out
    Transform* seat = nullptr;  ///< where the rider sits

private:
    void Awake() override;
    void FixedUpdate() override;
    Rigidbody* body_ = nullptr;
};

// The rider animation on the officer: while enabled it leans with the bike it is bound to.
class BikeRider : public Component {
public:
    Transform* bike = nullptr;
    float lean = 0.0f;  ///< degrees, for the presenter

private:
    void LateUpdate() override;
};

// The motorcycle's own chase camera: follows the bike while its object is active.
class BikeCamera : public Component {
public:
    Transform* bike = nullptr;
    float distance = 4.5f, height = 1.8f;

private:
    void LateUpdate() override;
};

// Helicopter flight: Space and C climb and sink, W/S fly forward and back (pitch), A/D turn (yaw),
// Q/Z slide sideways (roll). The body is kinematic: the controller moves it.
class HelicopterController : public Component {
public:
    float maxClimbRate = 6.0f;   ///< m/s
    float maxSpeed = 25.0f;      ///< m/s horizontally
    float yawRate = 60.0f;       ///< degrees/s
    float rotorSpeed = 0.0f;     ///< 0..1, spins up while enabled (presenters turn the rotor)
    float altitude() const;
    Vector3 velocity;            ///< m/s, this step
    float pitch = 0.0f, roll = 0.0f;  ///< degrees of tilt, for the presenter

private:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    Rigidbody* body_ = nullptr;
    float groundHeight_ = 0.0f;
};

// The flight kit's on-screen control panel (its object is shown while flying).
class HelicopterControlPanel : public Component {};
