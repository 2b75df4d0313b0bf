/*
 * Turns the parsed vehicle catalogue into tuning rows, presets, wheel factors and car-to-row
 * references, and works out the tuning a car drives with. ContentVehicleTunings loads and caches
 * the set, InstallVehicleTunings passes its presets and wheel factors to a world, and TuningOfCar
 * picks a car's row and applies its upgrade factors. Field problems are logged while the defaults
 * stay, and a missing row falls back to defaults, so callers get a tuning even from a faulty
 * catalogue.
 */
#include "content/vehicle_tuning.h"

#include "content/data_files.h"
#include "platform/base/log.h"
#include "platform/base/value.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"

namespace {
// The file's other tuning parts; the rows are read one by one, each keeping its own defaults.
struct TuningParts {
    std::vector<std::string> drivingPresets;
    WheelTuning wheels;
};
constexpr FieldRow<TuningParts> kTuningPartFields[] = {
    Field<&TuningParts::drivingPresets>("drivingPresets").SkipBadItems(),
    Field<&TuningParts::wheels>("wheelTuning"),
};
}  // namespace

const char* vehicle_tuning_detail::SpeedsRise(const std::vector<TorquePoint>& curve) {
    // Only a drop in speed is refused: 0, 50, 50 passes, while 50, 40 returns the message.
    // Starting at 1 lets an empty or one-point curve through.
    for (size_t i = 1; i < curve.size(); ++i)
        if (curve[i].speed < curve[i - 1].speed) return "must list its [km/h, share] points by rising speed";
    return nullptr;
}

VehicleTuning ReadTuningRow(const Value& row, const VehicleTuning& defaults, std::string_view record) {
    VehicleTuning t = defaults;
    FieldIssues issues;
    ReadFields(row, t, issues, FieldMode::KeepDefaults);
    for (const FieldIssue& issue : issues) Log::Error(FieldLine(record, issue));
    return t;
}

VehicleTunings ReadVehicleTunings(const Value& root, std::string_view file) {
    VehicleTunings out;
    if (const Value* list = root.Find("tuning"); list && list->isArray()) {
        for (size_t i = 0; i < list->size(); ++i) {
            const Value& row = (*list)[i];
            out.rows.push_back(ReadTuningRow(row, VehicleTuning{}, RecordLabel(file, "tuning", i, row, "name")));
        }
    }
    TuningParts parts;
    FieldIssues issues;
    ReadFields(root, parts, issues, FieldMode::KeepDefaults, kTuningPartFields);
    for (const FieldIssue& issue : issues) Log::Error(FieldLine(file, issue));
    out.drivingPresets = std::move(parts.drivingPresets);
    out.wheels = parts.wheels;
    if (const Value* cars = root.Find("cars"); cars && cars->isArray())
        for (const Value& car : cars->items()) {
            // Find is asked of objects only. An entry without a numeric id and a text row name
            // adds no reference, so that car later takes the "Patrol" row.
            const Value* id = car.isObject() ? car.Find("car_ID") : nullptr;
            const Value* tuning = car.isObject() ? car.Find("car_Tuning") : nullptr;
            if (id && id->isNumber() && tuning && tuning->isString())
                out.carTuning.emplace_back(static_cast<int>(id->AsReal()), tuning->AsString());
        }
    return out;
}

const VehicleTuning* VehicleTunings::Find(std::string_view name) const {
    // The first of two rows with the same name wins. The result points into rows, so it is valid
    // only until that vector changes.
    for (const VehicleTuning& t : rows)
        if (t.name == name) return &t;
    return nullptr;
}

VehicleTuning VehicleTunings::Row(std::string_view name) const {
    if (const VehicleTuning* t = Find(name)) return *t;
    Log::Error(std::string(kVehicleCatalogueFile) + ": no tuning row \"" + std::string(name) +
               "\"; the defaults drive");
    VehicleTuning t;
    t.name = name;
    return t;
}

const VehicleTuning* VehicleTunings::OfCar(int carID) const {
    // The first entry for the id decides: if it names an unknown row the answer is null, even if a
    // later duplicate names a real one.
    for (const auto& [id, name] : carTuning)
        if (id == carID) return Find(name);
    return nullptr;
}

const VehicleTunings& ContentVehicleTunings() {
    static std::string folder;
    static VehicleTunings cached;
    static bool read = false;
    // One cached set serves all callers and is overwritten when the folder changes, so row
    // pointers taken from it must not be kept across such a change. A failed load is cached too,
    // as an empty set, and is not retried for the same folder.
    if (!read || folder != ContentDataFolder()) {
        folder = ContentDataFolder();
        read = true;
        Value root;
        cached = LoadDataFile(kVehicleCatalogueFile, root) ? ReadVehicleTunings(root, kVehicleCatalogueFile)
                                                           : VehicleTunings{};
    }
    return cached;
}

const CarsScriptebleObject& ContentCarsCatalogue() {
    static CarsScriptebleObject catalogue;
    // The static initialiser runs the load on the first call only; a later change of data folder
    // does not read the catalogue again.
    static const bool loaded = LoadCarsCatalogue(LoadDataFile, catalogue);
    (void)loaded;
    return catalogue;
}

void InstallVehicleTunings(World& world, const VehicleTunings& tunings) {
    auto& presets = world.GetOrCreateSystem<DrivingPresets>().presets;
    // Clearing first makes a repeated install replace the presets. Row returns something even for
    // an unknown name, so each preset keeps its index from the file.
    presets.clear();
    for (const std::string& name : tunings.drivingPresets) presets.push_back(tunings.Row(name));
    if (auto* physics = world.FindSystem<PhysicsSystem>()) physics->SetWheelTuning(tunings.wheels);
}

TuningUpgrade UpgradeStep(const CarsScriptebleObject::Vehicles& car, const CarsUpgrades& levels) {
    // The factor of a level: its value over the base one; 1 where the table has no such level.
    auto factor = [](const std::vector<float>& values, int level) {
        // A non-positive base value also gives 1, which avoids dividing by zero.
        if (values.empty() || level < 0 || static_cast<size_t>(level) >= values.size() || values[0] <= 0.0f)
            return 1.0f;
        return values[static_cast<size_t>(level)] / values[0];
    };
    TuningUpgrade step;
    // The two factors multiply: torque from 400 to 500 (1.25) and horse power from 200 to 220
    // (1.1) give 1.375.
    step.motorTorque = factor(car.car_Torque_Values, levels.Level(UpgradeKind::Torque)) *
                       factor(car.car_HorsePower_Values, levels.Level(UpgradeKind::HorsePower));
    step.topSpeed = factor(car.car_MaxSpeed_Values, levels.Level(UpgradeKind::MaxSpeed));
    return step;
}

VehicleTuning TuningOfCar(const VehicleTunings& tunings, const CarsScriptebleObject::Vehicles& car,
                          const CarsUpgrades& levels) {
    const VehicleTuning* own = tunings.OfCar(car.car_ID);
    return ApplyUpgrade(own ? *own : tunings.Row("Patrol"), UpgradeStep(car, levels));
}
