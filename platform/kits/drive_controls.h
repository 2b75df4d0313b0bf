#pragma once
// What a driver asks of a vehicle in one physics step. The player's keys, the traffic driver, the
// autopilot (through the keys) and a replay only fill this record; the vehicle's drive turns it into
// wheel torques and steering from its tuning.
//
// The shares are doubles so that a driver whose own law is in N·m or degrees (the traffic driver)
// gets exactly its numbers back at the wheel: share × tuning value, rounded once to float.
struct DriveControls {
    double throttle = 0.0;  ///< -1..1, share of the tuning's motor torque on the driven wheels; negative reverses
    double brake = 0.0;  ///< 0..1, share of the tuning's brake torque on every wheel; more asks harder (grip caps it)
    double steer = 0.0;  ///< -1..1, share of the tuning's steer lock on the front wheels; positive turns right
    bool handbrake = false;  ///< full brake on every wheel and no motor, whatever the rest says

    bool operator==(const DriveControls&) const = default;
};
