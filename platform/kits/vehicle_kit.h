#pragma once
// The vehicle kits for what the officer drives: the car controller over physics wheels, the touch-control
// switch and driving presets, the motorcycle and the helicopter.
#include <vector>

#include "platform/base/math.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/drive_controls.h"
#include "platform/kits/vehicle_drive.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

class AudioSource;
class Input;
class Rigidbody;
class WheelCollider;

// The driving presets the player's car controller chooses from by index (PoliceCar.driveMode), filled
// from content data when the scene is built.
class DrivingPresets : public EngineSystem {
public:
    explicit DrivingPresets(World&) {}
    std::vector<VehicleTuning> presets;
};
// The preset at index, clamped into the world's table; null when the world has none.
const VehicleTuning* DrivingPresetAt(World& world, int index);

// The keyboard's controls: W/S or arrows throttle and reverse, A/D steer, Space brakes.
DriveControls KeyDriveControls(const Input& in);

// Marks a physics wheel of a car the player can drive (the vehicle entry switches these).
class CarWheel : public Component {
public:
    WheelCollider* wheel = nullptr;
};

// The player's writer for a car: fills the car's drive record from the keys (or the touch fields) once
// per physics step. Enabled = the player drives it; disabled it leaves the car on its brakes.
class CarController : public Component {
public:
    float speed = 0.0f;  ///< km/h read-out, updated each physics step
    Transform* centerOfMass = nullptr;
    bool engineSound = true;
    AudioSource* engine =
        nullptr;                 ///< the looped engine note: runs while the player drives, its pitch follows the speed
    bool touchControls = false;  ///< read throttle/steer from the fields below instead of the keys
    float touchThrottle = 0.0f, touchSteer = 0.0f;
    bool touchBrake = false;
    int drivingPreset = 0;  ///< the car answers as this preset while the player drives; -1: as its own tuning

    void ApplyPreset(int index) { drivingPreset = index; }
    // The record for these inputs at this forward speed (m/s): pressing against the travel brakes first.
    static DriveControls ControlsFor(float throttle, float steer, bool handBrake, float forwardSpeed);

private:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    const VehicleTuning* Preset();
    Rigidbody* body_ = nullptr;
    VehicleDrive* drive_ = nullptr;
};

// Switches every car controller of the scene between keyboard and touch control.
class TouchControlSwitch : public Component {
public:
    bool touch = false;
    void Refresh();
};

// An arcade motorcycle on a kinematic body kept upright (two physics wheels would need a rider to
// balance them): the keys fill its drive record and Ride turns the record into motion.
class BikeController : public Component {
public:
    float maxSpeed = 90.0f;     ///< km/h
    float acceleration = 6.0f;  ///< m/s²
    float turnRate = 70.0f;     ///< degrees/s at full steer
    bool engineOn = false;
    float speed = 0.0f;               ///< km/h read-out
    Transform* seat = nullptr;        ///< where the rider sits
    DriveControls controls;           ///< the record last ridden
    uint32_t solidMask = kAllLayers;  ///< layers the bike cannot ride through (walls, cars)
    float halfLength = 1.05f;         ///< m from the centre to either end of the bike
    AudioSource* engine = nullptr;    ///< the looped engine note: runs while the engine is on, pitch by speed

    // One physics step of the bike answering this record.
    void Ride(const DriveControls& record);

private:
    void Awake() override;
    void OnDisable() override;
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

// The motorcycle's own chase camera: follows the bike while its object is active; the mouse looks around.
class BikeCamera : public Component {
public:
    Transform* bike = nullptr;
    float distance = 4.5f, height = 1.8f;
    uint32_t obstacleMask = 0;  ///< layers the camera stays in front of
    LookAround look;

private:
    void OnEnable() override;
    void LateUpdate() override;
};

// Helicopter flight: Space and C climb and sink, W/S fly forward and back (pitch), A/D turn (yaw),
// Q/Z slide sideways (roll). The body is kinematic: the controller moves it.
class HelicopterController : public Component {
public:
    float maxClimbRate = 6.0f;  ///< m/s
    float maxSpeed = 25.0f;     ///< m/s horizontally
    float yawRate = 60.0f;      ///< degrees/s
    float rotorSpeed = 0.0f;    ///< 0..1, spins up while enabled (presenters turn the rotor)
    float altitude() const;
    Vector3 velocity;                    ///< m/s, this step
    float pitch = 0.0f, roll = 0.0f;     ///< degrees of tilt, for the presenter
    uint32_t solidMask = kAllLayers;     ///< layers it lands on and cannot fly through (ground, roofs, walls, cars)
    Vector3 hullSize{2.4f, 2.6f, 7.0f};  ///< m; the hull stands on its bottom face at the body's origin
    // Height of the highest solid surface under the hull's footprint (the ground or a roof).
    float FloorBelow() const;

private:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    Rigidbody* body_ = nullptr;
    float floor_ = 0.0f;  // under the hull, as last seen
};

// The flight kit's on-screen control panel (its object is shown while flying).
class HelicopterControlPanel : public Component {};
