#pragma once
// The one place a wheeled vehicle's controls become wheel values: VehicleDrive takes a DriveControls
// record once per physics step and sets motor torque, brake torque and steer angle on its four wheels
// from the vehicle's tuning. Drivers never touch the wheels themselves; a new kind of driver is a new
// writer of the record.
#include <array>
#include <string>
#include <vector>

#include "platform/kits/drive_controls.h"
#include "platform/scene/scene.h"

class Rigidbody;
class VehicleLights;
class WheelCollider;

// Which wheels the motor turns.
enum class DrivenWheels { Front, Rear, All };

// One point of a torque curve: the share of the motor torque left at a speed.
struct TorquePoint {
    float speed = 0.0f;  ///< km/h
    float share = 1.0f;  ///< 0..1 of motorTorque
    bool operator==(const TorquePoint&) const = default;
};

// How a vehicle is built and how it answers its controls; rows of content data, defaults the traffic car's.
struct VehicleTuning {
    std::string name;                  ///< the row's key ("Traffic", "Patrol", ...)
    float mass = 4000.0f;              ///< kg of the body
    float wheelRadius = 0.36f;         ///< m
    float wheelMass = 1500.0f;         ///< kg per wheel
    float suspensionDistance = 0.05f;  ///< m of travel
    float spring = 25000.0f;           ///< N/m of each wheel's suspension
    float damper = 1500.0f;            ///< N·s/m
    float motorTorque = 3600.0f;       ///< N·m per driven wheel at full throttle
    float brakeTorque = 1800.0f;       ///< N·m per wheel at full brake
    float steerLock = 40.0f;           ///< degrees at full steer
    float topSpeed = 0.0f;             ///< km/h from which the motor is cut; 0: never (the driver's law holds it)
    DrivenWheels drivenWheels = DrivenWheels::Front;
    std::vector<TorquePoint> torqueCurve;  ///< share of motorTorque by speed, straight between points; empty: flat

    // Share of motorTorque at this speed (km/h): the curve held flat past its ends; 1 without a curve.
    float TorqueShareAt(float kmh) const;
    bool operator==(const VehicleTuning&) const = default;
};

// How one upgrade level changes a tuning: factors on its base values.
struct TuningUpgrade {
    float motorTorque = 1.0f;
    float topSpeed = 1.0f;
    float brakeTorque = 1.0f;
};
// The base tuning with the upgrade's factors applied (a top speed of 0 stays 0).
VehicleTuning ApplyUpgrade(const VehicleTuning& base, const TuningUpgrade& step);

class VehicleDrive : public Component {
public:
    VehicleTuning tuning;                    ///< the vehicle's own; set when it is built
    std::array<WheelCollider*, 4> wheels{};  ///< front left, front right, rear left, rear right; found when unset
    DriveControls controls;                  ///< the record last driven, for reports and replays
    float speed = 0.0f;                      ///< km/h of the body when the record was driven

    // Turns the record into wheel values at once; called once per physics step by whoever drives.
    // answerAs replaces the own tuning for this record (the player's driving preset); null: the own.
    void Drive(const DriveControls& record, const VehicleTuning* answerAs = nullptr);
    // A stop: no motor on any wheel and this brake share on every wheel; the steering is left as it is.
    void Hold(double brake, const VehicleTuning* answerAs = nullptr);

    // Shares of the own tuning for a driver whose law speaks N·m or degrees.
    double MotorShare(float newtonMetres) const;
    double BrakeShare(float newtonMetres) const;
    double SteerShare(float degrees) const;

private:
    void Awake() override;
    void Apply(const DriveControls& record, const VehicleTuning& t, bool steering);
    Rigidbody* body_ = nullptr;
    VehicleLights* lights_ = nullptr;  // found once: a component search every step showed in profiles
};
