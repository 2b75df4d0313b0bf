#pragma once
// The vehicle tuning rows of vehicles.json, beside the catalogue in the same file:
//   "tuning": [{"name": "Traffic", "motorTorque": 3600, ...}, ...]   how each kind of car is built and answers
//   "drivingPresets": ["Patrol", ...]                              the rows the player's controller picks by index
//   "wheelTuning": {"frictionSlip": 1, ...}                         the tyre factors of the physics world
//   "car_Tuning": "Patrol" in a catalogue vehicle                   the row that vehicle drives with
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/field_table.h"
#include "platform/kits/vehicle_drive.h"
#include "platform/kits/wheel_tuning.h"
#include "progression/cars_upgrades.h"

class World;

template <>
struct EnumNamesOf<DrivenWheels> {
    static constexpr std::pair<DrivenWheels, const char*> names[] = {
        {DrivenWheels::Front, "front"}, {DrivenWheels::Rear, "rear"}, {DrivenWheels::All, "all"}};
};

// A torque curve point is written [km/h, share].
template <>
struct FieldsOf<TorquePoint> {
    static constexpr bool asList = true;
    static constexpr FieldRow<TorquePoint> rows[] = {
        Field<&TorquePoint::speed>("speed"),
        Field<&TorquePoint::share>("share").AtLeast(0),
    };
};

namespace vehicle_tuning_detail {
// The curve is read straight between its points, so they must come by rising speed.
const char* SpeedsRise(const std::vector<TorquePoint>& curve);
}  // namespace vehicle_tuning_detail

// A row of "tuning". Sizes and the spring must be above zero (a body or wheel of none cannot be built);
// travel, damping, torques, lock and top speed may be zero.
template <>
struct FieldsOf<VehicleTuning> {
    static constexpr FieldRow<VehicleTuning> rows[] = {
        Field<&VehicleTuning::name>("name"),
        Field<&VehicleTuning::mass>("mass").Above(0),
        Field<&VehicleTuning::wheelRadius>("wheelRadius").Above(0),
        Field<&VehicleTuning::wheelMass>("wheelMass").Above(0),
        Field<&VehicleTuning::suspensionDistance>("suspensionDistance").AtLeast(0),
        Field<&VehicleTuning::spring>("spring").Above(0),
        Field<&VehicleTuning::damper>("damper").AtLeast(0),
        Field<&VehicleTuning::motorTorque>("motorTorque").AtLeast(0),
        Field<&VehicleTuning::brakeTorque>("brakeTorque").AtLeast(0),
        Field<&VehicleTuning::steerLock>("steerLock").AtLeast(0),
        Field<&VehicleTuning::topSpeed>("topSpeed").AtLeast(0),
        Field<&VehicleTuning::drivenWheels>("drivenWheels"),
        CheckedField<&vehicle_tuning_detail::SpeedsRise, &VehicleTuning::torqueCurve>("torqueCurve"),
    };
};

struct VehicleTunings {
    std::vector<VehicleTuning> rows;
    std::vector<std::string> drivingPresets;  ///< row names, in the controller's index order
    WheelTuning wheels;
    std::vector<std::pair<int, std::string>> carTuning;  ///< car_ID and the row it names

    const VehicleTuning* Find(std::string_view name) const;
    // The named row; the built-in defaults (with one error line) when there is none.
    VehicleTuning Row(std::string_view name) const;
    // The row a catalogue vehicle names; null when it names none or an unknown one.
    const VehicleTuning* OfCar(int carID) const;
};

// One row over defaults. A field of the wrong kind or out of range logs one error line naming the
// record (`vehicles.json: tuning[1] ("Patrol")`) and the field, and keeps its default.
VehicleTuning ReadTuningRow(const Value& row, const VehicleTuning& defaults, std::string_view record);
// The whole file's tuning: rows, presets, wheel factors and the vehicles' references.
VehicleTunings ReadVehicleTunings(const Value& root, std::string_view file);
// vehicles.json from the content data folder, read once per folder.
const VehicleTunings& ContentVehicleTunings();

// The vehicle catalogue of vehicles.json, read once; it outlives every scene that points at it.
const CarsScriptebleObject& ContentCarsCatalogue();

// Hands the world its driving presets and tyre factors (before the cars drive).
void InstallVehicleTunings(World& world, const VehicleTunings& tunings);

// What a vehicle's upgrade levels do to its tuning: each level's catalogue value over the level-0 value.
// Torque and horse power both scale the motor torque; max speed scales the top speed.
TuningUpgrade UpgradeStep(const CarsScriptebleObject::Vehicles& car, const CarsUpgrades& levels);
// The tuning a catalogue vehicle drives with at these levels: its own row ("Patrol" when it names none)
// with the upgrade applied.
VehicleTuning TuningOfCar(const VehicleTunings& tunings, const CarsScriptebleObject::Vehicles& car,
                          const CarsUpgrades& levels);
