/*
 * Converts control shares, fractions of a tuning's full torque or steer lock, into wheel values.
 * Drive and Hold both end in Apply, which stores the record, measures the speed and writes the
 * results to every wheel that is set. The share methods go the other way, for drivers that think
 * in newton metres or degrees.
 */
#include "platform/kits/vehicle_drive.h"

#include <algorithm>

#include "platform/physics/physics.h"
#include "platform/scene/presentation.h"

namespace {
// A full value of 0 gives a share of 0 instead of a division by zero.
double Share(float value, float full) { return full != 0.0f ? static_cast<double>(value) / full : 0.0; }
// Rounded once: for a share made by Share() this gives back the driver's own float exactly.
float Of(double share, float full) { return static_cast<float>(share * full); }
}  // namespace

// The points must be in rising order of speed. With (0 km/h, 1.0) and (100 km/h, 0.5), a speed of
// 50 gives 1.0 - 0.5 * 0.5 = 0.75.
float VehicleTuning::TorqueShareAt(float kmh) const {
    if (torqueCurve.empty()) return 1.0f;
    if (kmh <= torqueCurve.front().speed) return torqueCurve.front().share;
    for (size_t i = 1; i < torqueCurve.size(); ++i) {
        const TorquePoint& a = torqueCurve[i - 1];
        const TorquePoint& b = torqueCurve[i];
        if (kmh >= b.speed) continue;
        return b.speed > a.speed ? a.share + (b.share - a.share) * (kmh - a.speed) / (b.speed - a.speed) : b.share;
    }
    return torqueCurve.back().share;
}

VehicleTuning ApplyUpgrade(const VehicleTuning& base, const TuningUpgrade& step) {
    VehicleTuning t = base;
    t.motorTorque *= step.motorTorque;
    t.topSpeed *= step.topSpeed;
    t.brakeTorque *= step.brakeTorque;
    return t;
}

void VehicleDrive::Awake() {
    body_ = GetComponent<Rigidbody>();
    // Only the first slot is tested, so a vehicle that sets it must set the others too. Found
    // wheels fill the slots in search order, and Apply takes the first two as the front pair.
    if (!wheels[0]) {
        std::vector<WheelCollider*> found;
        gameObject()->GetComponentsInChildren(found, true);
        for (size_t i = 0; i < found.size() && i < wheels.size(); ++i) wheels[i] = found[i];
    }
}

double VehicleDrive::MotorShare(float newtonMetres) const { return Share(newtonMetres, tuning.motorTorque); }
double VehicleDrive::BrakeShare(float newtonMetres) const { return Share(newtonMetres, tuning.brakeTorque); }
double VehicleDrive::SteerShare(float degrees) const { return Share(degrees, tuning.steerLock); }

void VehicleDrive::Drive(const DriveControls& record, const VehicleTuning* answerAs) {
    Apply(record, answerAs ? *answerAs : tuning, true);
}

void VehicleDrive::Hold(double brake, const VehicleTuning* answerAs) {
    // Starts from the last record so that its steer value survives in controls; the wheels' steer
    // angles are not written at all.
    DriveControls record = controls;
    record.throttle = 0.0;
    record.brake = brake;
    record.handbrake = false;
    Apply(record, answerAs ? *answerAs : tuning, false);
}

void VehicleDrive::Apply(const DriveControls& record, const VehicleTuning& t, bool steering) {
    controls = record;
    if (!body_) body_ = GetComponent<Rigidbody>();
    speed = body_ ? body_->velocity().magnitude() * 3.6f : 0.0f;
    // The handbrake or reaching the top speed cuts the motor, but only the handbrake also forces
    // full brake torque.
    const bool cut = record.handbrake || (t.topSpeed > 0.0f && speed >= t.topSpeed);
    float motor = cut ? 0.0f : Of(record.throttle, t.motorTorque);
    if (!cut && !t.torqueCurve.empty()) motor *= t.TorqueShareAt(speed);
    const float brake = record.handbrake ? t.brakeTorque : Of(record.brake, t.brakeTorque);
    const float steer = Of(record.steer, t.steerLock);
    // Brake lamps light for any real brake the record asks for, whoever drives.
    if (!lights_) lights_ = GetComponent<VehicleLights>();
    if (lights_) lights_->braking = record.handbrake || record.brake > 0.05;
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider* w = wheels[i];
        if (!w) continue;
        const bool front = i < 2;
        // For Rear the bracket is false, which equals front only for wheels 2 and 3; for Front it
        // is true and matches wheels 0 and 1.
        const bool driven = t.drivenWheels == DrivenWheels::All || (t.drivenWheels == DrivenWheels::Front) == front;
        w->motorTorque = driven ? motor : 0.0f;
        w->brakeTorque = brake;
        // The rear wheels keep straight: every physics wheel can steer.
        if (steering && front) w->steerAngle = steer;
    }
}
