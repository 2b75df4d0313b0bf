/*
 * Turns the vehicle catalogue's data rows into checked car records, and keeps the per-car upgrade
 * levels that go with them. Loading reads the file, then takes it row by row: a bad row is logged
 * and dropped, and the load fails only when no list or no usable car is left. Default upgrade
 * records are built from the loaded catalogue, so it has to be read first. The save codec and the
 * wear curve work on their own.
 */
#include "progression/cars_upgrades.h"

#include <algorithm>
#include <set>

#include "platform/base/log.h"

namespace {
// Same order as the sizes in CheckLevels, which names the faulty table by index.
constexpr const char* kLevelTables[] = {"car_CoinIncrease_Values", "car_Torque_Values", "car_MaxSpeed_Values",
                                        "car_HorsePower_Values", "car_UpGrade_Costs"};

// What the rows cannot say alone: every level table holds one value per level.
bool CheckLevels(const CarsScriptebleObject::Vehicles& car, FieldIssues& issues) {
    // Level 0 has an entry too: 4 upgrades need 5 values in each table.
    const size_t levels = static_cast<size_t>(car.countOfUpgrades) + 1;
    const size_t sizes[] = {car.car_CoinIncrease_Values.size(), car.car_Torque_Values.size(),
                            car.car_MaxSpeed_Values.size(), car.car_HorsePower_Values.size(),
                            car.car_UpGrade_Costs.size()};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        if (sizes[i] != levels) {
            issues.push_back({kLevelTables[i], "expected " + std::to_string(levels) + " entries, one per level, got " +
                                                   std::to_string(sizes[i])});
            return false;
        }
    }
    return true;
}
}  // namespace

// An unknown ID gives 0, the same as the first car, so the result cannot tell a miss; if an ID
// occurs twice, the last one wins.
int CarsScriptebleObject::IndexOfCar(int carID) const {
    int found = 0;
    for (size_t i = 0; i < cars.size(); ++i) {
        if (cars[i].car_ID == carID) found = static_cast<int>(i);
    }
    return found;
}

bool ReadCarsCatalogue(const Value& root, CarsScriptebleObject& out, std::string& error) {
    const Value* list = root.Find("cars");
    if (!list || !list->isArray() || list->size() == 0) {
        error = "\"cars\" must be a list of at least one vehicle";
        return false;
    }
    // Filled aside, so a failed read leaves out as it was.
    CarsScriptebleObject read;
    std::set<int> ids;
    for (size_t i = 0; i < list->size(); ++i) {
        const Value& row = (*list)[i];
        CarsScriptebleObject::Vehicles vehicle;
        FieldIssues issues;
        // The ID is claimed only once the row has passed both checks, so a broken row does not
        // block a later one with the same ID. Of two good rows, the first stays.
        if (ReadFields(row, vehicle, issues) && CheckLevels(vehicle, issues) && !ids.insert(vehicle.car_ID).second)
            issues.push_back({"car_ID", std::to_string(vehicle.car_ID) + " is used twice"});
        if (!issues.empty()) {
            Log::Error(FieldLine(RecordLabel(kVehicleCatalogueFile, "cars", i, row, "car_Name"), issues.front()));
            continue;
        }
        read.cars.push_back(std::move(vehicle));
    }
    if (read.cars.empty()) {
        error = "no vehicle could be read";
        return false;
    }
    out = std::move(read);
    return true;
}

bool LoadCarsCatalogue(const DataFileReader& read, CarsScriptebleObject& out) {
    Value root;
    if (!read || !read(kVehicleCatalogueFile, root)) return false;
    std::string error;
    if (!ReadCarsCatalogue(root, out, error)) {
        Log::Error(std::string("The vehicle catalogue ") + kVehicleCatalogueFile + " is wrong: " + error);
        return false;
    }
    return true;
}

// The reference lets callers change the level in place. IncreaseCoins leaves the switch for the
// final return.
int& CarsUpgrades::Level(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Torque: return car_Index_Torque;
        case UpgradeKind::MaxSpeed: return car_Index_MaxSpeed;
        case UpgradeKind::HorsePower: return car_Index_HorsePower;
        case UpgradeKind::IncreaseCoins: break;
    }
    return car_Index_IncreaseCoins;
}

int CarsUpgrades::Level(UpgradeKind kind) const { return const_cast<CarsUpgrades*>(this)->Level(kind); }

std::vector<CarsUpgrades> DefaultCarsUpgrades(const CarsScriptebleObject& catalogue) {
    std::vector<CarsUpgrades> records;
    records.reserve(catalogue.cars.size());
    for (const auto& car : catalogue.cars) {
        CarsUpgrades record;
        record.carID = car.car_ID;
        records.push_back(record);
    }
    return records;
}

Value SaveCodec<CarsUpgrades>::Write(const CarsUpgrades& c) { return WriteFields(c); }

bool SaveCodec<CarsUpgrades>::Read(const Value& v, CarsUpgrades& out) {
    if (!v.isObject()) return false;
    CarsUpgrades read;    // fresh defaults, not what out held
    FieldIssues ignored;  // a save is read as far as it goes; a wrong property is as good as a missing one
    ReadFields(v, read, ignored, FieldMode::KeepDefaults);
    out = read;
    return true;
}

// Nothing shows above 70; at 70 the look jumps to 0.3, then grows linearly to 1 at 5 and stays
// there. For 37 it is 0.3 + 0.7 * 33 / 65, about 0.66.
float BodyWearLook(int crashBody) {
    constexpr int kDented = 70, kWreck = 5;
    if (crashBody > kDented) return 0.0f;
    return std::clamp(0.3f + 0.7f * static_cast<float>(kDented - crashBody) / static_cast<float>(kDented - kWreck), 0.0f,
                      1.0f);
}
