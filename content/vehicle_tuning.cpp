#include "content/vehicle_tuning.h"

#include <cmath>

#include "content/data_files.h"
#include "platform/base/log.h"
#include "platform/base/value.h"
#include "platform/physics/physics.h"
#include "platform/kits/vehicle_kit.h"

namespace {
// The numeric fields of a row: key, member, and whether zero is allowed.
struct NumberField {
    const char* key;
    float VehicleTuning::*member;
    bool zeroAllowed;
};
constexpr NumberField kNumberFields[] = {
    {"mass", &VehicleTuning::mass, false},
    {"wheelRadius", &VehicleTuning::wheelRadius, false},
    {"wheelMass", &VehicleTuning::wheelMass, false},
    {"suspensionDistance", &VehicleTuning::suspensionDistance, true},
    {"spring", &VehicleTuning::spring, false},
    {"damper", &VehicleTuning::damper, true},
    {"motorTorque", &VehicleTuning::motorTorque, true},
    {"brakeTorque", &VehicleTuning::brakeTorque, true},
    {"steerLock", &VehicleTuning::steerLock, true},
    {"topSpeed", &VehicleTuning::topSpeed, true},
};
constexpr std::pair<const char*, DrivenWheels> kDrivenWheels[] = {
    {"front", DrivenWheels::Front}, {"rear", DrivenWheels::Rear}, {"all", DrivenWheels::All}};

std::string Number(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void Complain(std::string_view file, std::string_view record, std::string_view field, std::string_view why,
              std::string_view kept) {
    Log::Error(std::string(file) + ": tuning " + std::string(record) + ": " + std::string(field) + " " +
               std::string(why) + "; " + std::string(kept) + " kept");
}

bool ReadCurve(const Value& v, std::vector<TorquePoint>& out) {
    if (!v.isArray()) return false;
    std::vector<TorquePoint> curve;
    for (const Value& point : v.items()) {
        if (!point.isArray() || point.size() != 2 || !point[0].isNumber() || !point[1].isNumber()) return false;
        const double speed = point[0].AsReal(), share = point[1].AsReal();
        if (!std::isfinite(speed) || !std::isfinite(share) || share < 0.0) return false;
        if (!curve.empty() && speed < curve.back().speed) return false;
        curve.push_back({static_cast<float>(speed), static_cast<float>(share)});
    }
    out = std::move(curve);
    return true;
}
}  // namespace

VehicleTuning ReadTuningRow(const Value& row, const VehicleTuning& defaults, std::string_view file, std::string_view record) {
    VehicleTuning t = defaults;
    if (!row.isObject()) {
        Complain(file, record, "row", "is not an object", "every default");
        return t;
    }
    if (const Value* name = row.Find("name"); name && name->isString()) t.name = name->AsString();
    for (const NumberField& f : kNumberFields) {
        const Value* v = row.Find(f.key);
        if (!v) continue;
        const double d = v->isNumber() ? v->AsReal() : NAN;
        if (!std::isfinite(d) || d < 0.0 || (d == 0.0 && !f.zeroAllowed)) {
            Complain(file, record, f.key, f.zeroAllowed ? "must be a number, 0 or more" : "must be a number above 0",
                     "the default " + Number(defaults.*f.member));
            continue;
        }
        t.*f.member = static_cast<float>(d);
    }
    if (const Value* v = row.Find("drivenWheels")) {
        bool known = false;
        for (const auto& [key, wheels] : kDrivenWheels)
            if (v->isString() && v->AsString() == key) {
                t.drivenWheels = wheels;
                known = true;
            }
        if (!known) Complain(file, record, "drivenWheels", "must be \"front\", \"rear\" or \"all\"", "the default");
    }
    if (const Value* v = row.Find("torqueCurve"); v && !ReadCurve(*v, t.torqueCurve))
        Complain(file, record, "torqueCurve", "must list [km/h, share] pairs by rising speed", "the default");
    return t;
}

VehicleTunings ReadVehicleTunings(const Value& root, std::string_view file) {
    VehicleTunings out;
    if (const Value* list = root.Find("tuning"); list && list->isArray()) {
        for (size_t i = 0; i < list->size(); ++i) {
            const Value& row = (*list)[i];
            const Value* name = row.isObject() ? row.Find("name") : nullptr;
            const std::string record = name && name->isString() ? "\"" + name->AsString() + "\"" : std::to_string(i);
            out.rows.push_back(ReadTuningRow(row, VehicleTuning{}, file, record));
        }
    }
    if (const Value* presets = root.Find("drivingPresets"); presets && presets->isArray())
        for (const Value& name : presets->items())
            if (name.isString()) out.drivingPresets.push_back(name.AsString());
    if (const Value* wheels = root.Find("wheelTuning")) out.wheels = WheelTuning::FromValue(*wheels);
    if (const Value* cars = root.Find("cars"); cars && cars->isArray())
        for (const Value& car : cars->items()) {
            const Value* id = car.isObject() ? car.Find("car_ID") : nullptr;
            const Value* tuning = car.isObject() ? car.Find("car_Tuning") : nullptr;
            if (id && id->isNumber() && tuning && tuning->isString())
                out.carTuning.emplace_back(static_cast<int>(id->AsReal()), tuning->AsString());
        }
    return out;
}

const VehicleTuning* VehicleTunings::Find(std::string_view name) const {
    for (const VehicleTuning& t : rows)
        if (t.name == name) return &t;
    return nullptr;
}

VehicleTuning VehicleTunings::Row(std::string_view name) const {
    if (const VehicleTuning* t = Find(name)) return *t;
    Log::Error(std::string(kVehicleCatalogueFile) + ": no tuning row \"" + std::string(name) + "\"; the defaults drive");
    VehicleTuning t;
    t.name = name;
    return t;
}

const VehicleTuning* VehicleTunings::OfCar(int carID) const {
    for (const auto& [id, name] : carTuning)
        if (id == carID) return Find(name);
    return nullptr;
}

const VehicleTunings& ContentVehicleTunings() {
    static std::string folder;
    static VehicleTunings cached;
    static bool read = false;
    if (!read || folder != ContentDataFolder()) {
        folder = ContentDataFolder();
        read = true;
        Value root;
        cached = LoadDataFile(kVehicleCatalogueFile, root) ? ReadVehicleTunings(root, kVehicleCatalogueFile) : VehicleTunings{};
    }
    return cached;
}

const CarsScriptebleObject& ContentCarsCatalogue() {
    static CarsScriptebleObject catalogue;
    static const bool loaded = LoadCarsCatalogue(LoadDataFile, catalogue);
    (void)loaded;
    return catalogue;
}

void InstallVehicleTunings(World& world, const VehicleTunings& tunings) {
    auto& presets = world.GetOrCreateSystem<DrivingPresets>().presets;
    presets.clear();
    for (const std::string& name : tunings.drivingPresets) presets.push_back(tunings.Row(name));
    if (auto* physics = world.FindSystem<PhysicsSystem>()) physics->SetWheelTuning(tunings.wheels);
}

TuningUpgrade UpgradeStep(const CarsScriptebleObject::Vehicles& car, const CarsUpgrades& levels) {
    // The factor of a level: its value over the base one; 1 where the table has no such level.
    auto factor = [](const std::vector<float>& values, int level) {
        if (values.empty() || level < 0 || static_cast<size_t>(level) >= values.size() || values[0] <= 0.0f) return 1.0f;
        return values[static_cast<size_t>(level)] / values[0];
    };
    TuningUpgrade step;
    step.motorTorque = factor(car.car_Torque_Values, levels.Level(UpgradeKind::Torque)) *
                       factor(car.car_HorsePower_Values, levels.Level(UpgradeKind::HorsePower));
    step.topSpeed = factor(car.car_MaxSpeed_Values, levels.Level(UpgradeKind::MaxSpeed));
    return step;
}

VehicleTuning TuningOfCar(const VehicleTunings& tunings, const CarsScriptebleObject::Vehicles& car, const CarsUpgrades& levels) {
    const VehicleTuning* own = tunings.OfCar(car.car_ID);
    return ApplyUpgrade(own ? *own : tunings.Row("Patrol"), UpgradeStep(car, levels));
}
