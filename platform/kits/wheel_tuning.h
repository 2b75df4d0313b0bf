#pragma once
// How the game's wheel values become parameters of the raycast wheels under the physics world.
//
// The game speaks in the terms of a typical engine wheel: motor and brake torque in N·m, a suspension
// spring in N/m and damper in N·s/m around a target position, a suspension distance and a wheel mass.
// The raycast wheel has no spinning wheel and a spring that pushes from its rest length, so these
// factors translate one into the other. The defaults reproduce the traffic car: a 4000 kg body on four
// 0.35 m wheels holds about 30 km/h under its control law (motor 3600 N·m falling to 0 at the limit,
// over-limit brake 100..1000 × 8), stops from 30 km/h within a few metres under brake 1800 × 8, and
// turns round a city corner at 40 degrees of lock without rolling over. Content reads the city's
// values from the "wheelTuning" object of vehicles.json (FromValue); nobody should edit code to change grip.
#include "platform/base/field_table.h"

struct WheelTuning {
    float frictionSlip = 1.0f;        /// tyre grip: friction coefficient of the wheel contact, usually 1
    float brakeGrip = 1.0f;           /// braking force per wheel at most this share of its load; 1
    float rollInfluence = 0.1f;       /// 0..1, share of the sideways tyre force's roll torque kept; 0.1
    float driveScale = 1.0f;          /// multiplier on motor torque ÷ radius (N per N·m·m⁻¹); 1
    float brakeScale = 1.0f;          /// multiplier on brake torque ÷ radius; 1
    float rollingResistance = 0.01f;  /// share of the wheel's static load that slows a free wheel; 0.01
    float maxLoadFactor = 8.0f;       /// suspension force cap, in multiples of the wheel's static load; 8
    bool wheelInertia = true;         /// wheel mass takes its share of the drive force (½·m·r² per wheel)

    // Reads the fields present in an object value ("frictionSlip": 1.1, ...); absent or mistyped
    // fields, or ones outside their limits, keep the value of defaults (the built-in ones without it).
    static WheelTuning FromValue(const Value& data);
    static WheelTuning FromValue(const Value& data, const WheelTuning& defaults);
};

// The "wheelTuning" object's fields; content reads them with this list and names a malformed one.
template <>
struct FieldsOf<WheelTuning> {
    static constexpr FieldRow<WheelTuning> rows[] = {
        Field<&WheelTuning::frictionSlip>("frictionSlip").AtLeast(0),
        Field<&WheelTuning::brakeGrip>("brakeGrip").AtLeast(0),
        Field<&WheelTuning::rollInfluence>("rollInfluence").Between(0, 1),
        Field<&WheelTuning::driveScale>("driveScale").AtLeast(0),
        Field<&WheelTuning::brakeScale>("brakeScale").AtLeast(0),
        Field<&WheelTuning::rollingResistance>("rollingResistance").AtLeast(0),
        Field<&WheelTuning::maxLoadFactor>("maxLoadFactor").AtLeast(0),
        Field<&WheelTuning::wheelInertia>("wheelInertia"),
    };
};
