#include "progression/cars_upgrades.h"

#include <set>

#include "platform/base/log.h"

namespace {
// Each reader leaves its target alone when the key is absent and says why when it is of the wrong kind.
bool ReadString(const Value& row, const char* key, std::string& out, std::string& error, bool required) {
    const Value* v = row.Find(key);
    if (!v) {
        if (required) error = std::string(key) + " is missing";
        return !required;
    }
    if (!v->isString() || (required && v->AsString().empty())) {
        error = std::string(key) + " is not a text";
        return false;
    }
    out = v->AsString();
    return true;
}

bool ReadWhole(const Value& row, const char* key, int& out, std::string& error) {
    const Value* v = row.Find(key);
    if (!v) {
        error = std::string(key) + " is missing";
        return false;
    }
    if (!SaveCodec<int>::Read(*v, out)) {
        error = std::string(key) + " is not a whole number";
        return false;
    }
    return true;
}

bool ReadFlag(const Value& row, const char* key, bool& out, std::string& error) {
    const Value* v = row.Find(key);
    if (!v) return true;
    if (v->kind() != Value::Kind::Bool) {
        error = std::string(key) + " is not true or false";
        return false;
    }
    out = v->AsBool();
    return true;
}

template <class T>
bool ReadTable(const Value& row, const char* key, size_t length, std::vector<T>& out, std::string& error) {
    const Value* v = row.Find(key);
    if (!v || !v->isArray() || v->size() != length) {
        error = std::string(key) + " must list " + std::to_string(length) + " values, one per level";
        return false;
    }
    std::vector<T> read;
    for (const Value& item : v->items()) {
        T t{};
        if (!SaveCodec<T>::Read(item, t)) {
            error = std::string(key) + " holds a value that is not a number";
            return false;
        }
        read.push_back(t);
    }
    out = std::move(read);
    return true;
}

bool ReadVehicle(const Value& row, CarsScriptebleObject::Vehicles& out, std::string& error) {
    if (!row.isObject()) {
        error = "not an object";
        return false;
    }
    if (!ReadString(row, "car_Name", out.car_Name, error, true) || !ReadWhole(row, "car_ID", out.car_ID, error) ||
        !ReadWhole(row, "countOfUpgrades", out.countOfUpgrades, error) ||
        !ReadWhole(row, "car_Coast", out.car_Coast, error))
        return false;
    if (out.countOfUpgrades < 0 || out.countOfUpgrades > CarsScriptebleObject::kMaxUpgrades) {
        error = "countOfUpgrades must be between 0 and " + std::to_string(CarsScriptebleObject::kMaxUpgrades);
        return false;
    }
    if (out.car_Coast < 0) {
        error = "car_Coast must not be negative";
        return false;
    }
    if (const Value* offset = row.Find("offsetOfSpawnPoint")) {
        if (!SaveCodec<float>::Read(*offset, out.offsetOfSpawnPoint)) {
            error = "offsetOfSpawnPoint is not a number";
            return false;
        }
    }
    if (!ReadString(row, "car_Model", out.car_Model, error, true) ||
        !ReadString(row, "car_GameplayCar", out.car_GameplayCar, error, true) ||
        !ReadFlag(row, "car_For_Buy", out.car_For_Buy, error) ||
        !ReadFlag(row, "car_Purchasing", out.car_Purchasing, error))
        return false;
    const size_t levels = static_cast<size_t>(out.countOfUpgrades) + 1;
    if (!ReadTable(row, "car_CoinIncrease_Values", levels, out.car_CoinIncrease_Values, error) ||
        !ReadTable(row, "car_Torque_Values", levels, out.car_Torque_Values, error) ||
        !ReadTable(row, "car_MaxSpeed_Values", levels, out.car_MaxSpeed_Values, error) ||
        !ReadTable(row, "car_HorsePower_Values", levels, out.car_HorsePower_Values, error) ||
        !ReadTable(row, "car_UpGrade_Costs", levels, out.car_UpGrade_Costs, error))
        return false;
    for (int cost : out.car_UpGrade_Costs) {
        if (cost < 0) {
            error = "car_UpGrade_Costs must not be negative";
            return false;
        }
    }
    return true;
}

void TakeInt(const Value& v, std::string_view key, int& out) {
    // A property of the wrong type is treated like a missing one: the default stays.
    if (const Value* p = v.Find(key)) SaveCodec<int>::Read(*p, out);
}
}  // namespace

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
    CarsScriptebleObject read;
    std::set<int> ids;
    for (size_t i = 0; i < list->size(); ++i) {
        CarsScriptebleObject::Vehicles vehicle;
        std::string why;
        if (!ReadVehicle((*list)[i], vehicle, why)) {
            error = "vehicle " + std::to_string(i) + ": " + why;
            return false;
        }
        if (!ids.insert(vehicle.car_ID).second) {
            error = "vehicle " + std::to_string(i) + ": car_ID " + std::to_string(vehicle.car_ID) + " is used twice";
            return false;
        }
        read.cars.push_back(std::move(vehicle));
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

Value SaveCodec<CarsUpgrades>::Write(const CarsUpgrades& c) {
    Value v = Value::MakeObject();
    v.Set("car_Index_IncreaseCoins", c.car_Index_IncreaseCoins);
    v.Set("car_Index_Torque", c.car_Index_Torque);
    v.Set("car_Index_MaxSpeed", c.car_Index_MaxSpeed);
    v.Set("car_Index_HorsePower", c.car_Index_HorsePower);
    v.Set("byed", c.byed);
    v.Set("crashEngine", c.crashEngine);
    v.Set("crashSuspension", c.crashSuspension);
    v.Set("crashBody", c.crashBody);
    v.Set("carID", c.carID);
    return v;
}

bool SaveCodec<CarsUpgrades>::Read(const Value& v, CarsUpgrades& out) {
    if (!v.isObject()) return false;
    CarsUpgrades read;  // fresh defaults, not what out held
    TakeInt(v, "car_Index_IncreaseCoins", read.car_Index_IncreaseCoins);
    TakeInt(v, "car_Index_Torque", read.car_Index_Torque);
    TakeInt(v, "car_Index_MaxSpeed", read.car_Index_MaxSpeed);
    TakeInt(v, "car_Index_HorsePower", read.car_Index_HorsePower);
    if (const Value* p = v.Find("byed")) SaveCodec<bool>::Read(*p, read.byed);
    TakeInt(v, "crashEngine", read.crashEngine);
    TakeInt(v, "crashSuspension", read.crashSuspension);
    TakeInt(v, "crashBody", read.crashBody);
    TakeInt(v, "carID", read.carID);
    out = read;
    return true;
}
