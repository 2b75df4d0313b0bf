#pragma once
// The AI driver of one traffic car. This holds its stops, which the vehicle entry uses when the officer
// takes a car; the lane driving joins it with the living traffic.
#include <array>

#include "platform/math.h"
#include "platform/scene.h"

class Rigidbody;
class WheelCollider;

class TrafficCar : public Component {
public:
    enum class State { Stop = 0, Moving = 1, PulledOver = 2, ChangeLane = 3 };

    // Role flags other systems read.
    bool enemyCar = false;
    bool hasInteracted = false;
    bool hasChecked = false;
    bool speedTested = false;
    bool isPulledOver = false;

    // Drive values.
    bool moveCar = true;
    float steer = 0.0f;
    float speed = 0.0f;
    float brake = 0.0f;
    float motorTorque = 0.0f;
    State currentState = State::Moving;
    std::array<WheelCollider*, 4> wCollider{};  ///< front right, front left, back right, back left

    // A hard stop with the body made kinematic.
    void CarStopSimple();
    // CarStopSimple, then this component is disabled.
    void StopScript();
    // A braked stop that leaves the body moving under physics.
    void StopCarmove();

private:
    void Awake() override;
    void BrakeAllWheels();
    Rigidbody* body_ = nullptr;
};
