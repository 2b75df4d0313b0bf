#pragma once
// The vehicle catalogue (one entry per police vehicle) and the per-vehicle record of what the player
// did with it. The record lives in the save file: an array under "carUpgrades", the vehicle in use
// alone under "currentCar".
#include <string>
#include <vector>

#include "platform/base/field_table.h"
#include "platform/storage/save_file.h"
#include "progression/data_reader.h"

// Upgrade kinds by index.
enum class UpgradeKind { IncreaseCoins = 0, Torque = 1, MaxSpeed = 2, HorsePower = 3 };

struct CarsScriptebleObject {
    static constexpr int kMotorcycleID = 7;  ///< the city spawns the rider logic for this car_ID
    static constexpr int kMaxUpgrades = 4;   ///< the garage shows four level boxes per property

    struct Vehicles {
        std::string car_Name;
        int countOfUpgrades = 0;          ///< highest level of each property, 0..4
        float offsetOfSpawnPoint = 0.0f;  ///< metres added above the turntable point
        int car_Coast = 0;                ///< price in game money
        int car_ID = 0;
        std::string car_Model;                       ///< asset path of the garage model
        std::string car_GameplayCar;                 ///< asset path of the drivable vehicle in the city
        bool car_For_Buy = false;                    ///< can be bought with game money
        bool car_Purchasing = false;                 ///< premium: owned from the first garage visit
        std::vector<float> car_CoinIncrease_Values;  ///< index = level; reward money multiplier
        std::vector<float> car_Torque_Values;
        std::vector<float> car_MaxSpeed_Values;
        std::vector<float> car_HorsePower_Values;
        std::vector<int> car_UpGrade_Costs;  ///< price of reaching level n is entry n; entry 0 never charged

        bool isMotorcycle() const { return car_ID == kMotorcycleID; }
    };

    std::vector<Vehicles> cars;  ///< the catalogue index of a vehicle is its position here

    // Index of the entry with this car_ID, the last one when several match; 0 when none does.
    int IndexOfCar(int carID) const;
};

template <>
struct FieldsOf<CarsScriptebleObject::Vehicles> {
    using V = CarsScriptebleObject::Vehicles;
    static constexpr FieldRow<V> rows[] = {
        Field<&V::car_Name>("car_Name").Required().NonEmpty(),
        Field<&V::countOfUpgrades>("countOfUpgrades").Required().Between(0, CarsScriptebleObject::kMaxUpgrades),
        Field<&V::offsetOfSpawnPoint>("offsetOfSpawnPoint"),
        Field<&V::car_Coast>("car_Coast").Required().AtLeast(0),
        Field<&V::car_ID>("car_ID").Required(),
        Field<&V::car_Model>("car_Model").Required().NonEmpty(),
        Field<&V::car_GameplayCar>("car_GameplayCar").Required().NonEmpty(),
        Field<&V::car_For_Buy>("car_For_Buy"),
        Field<&V::car_Purchasing>("car_Purchasing"),
        Field<&V::car_CoinIncrease_Values>("car_CoinIncrease_Values").Required(),
        Field<&V::car_Torque_Values>("car_Torque_Values").Required(),
        Field<&V::car_MaxSpeed_Values>("car_MaxSpeed_Values").Required(),
        Field<&V::car_HorsePower_Values>("car_HorsePower_Values").Required(),
        Field<&V::car_UpGrade_Costs>("car_UpGrade_Costs").Required().AtLeast(0),
    };
};

// Parses the catalogue: {"cars": [ {...}, ... ]}. Every level table must hold countOfUpgrades + 1
// entries. A malformed vehicle, or one repeating an earlier car_ID, is skipped with one error line
// naming it and its field (the others keep their places; saves find a vehicle by car_ID). False, with
// the reason in error and out untouched, when there is no list or no vehicle could be read.
bool ReadCarsCatalogue(const Value& root, CarsScriptebleObject& out, std::string& error);
// Reads vehicles.json through the loader; logs one error line and leaves out untouched on failure.
bool LoadCarsCatalogue(const DataFileReader& read, CarsScriptebleObject& out);
inline constexpr const char* kVehicleCatalogueFile = "vehicles.json";

struct CarsUpgrades {
    int car_Index_IncreaseCoins = 0;  ///< upgrade levels, 0..countOfUpgrades
    int car_Index_Torque = 0;
    int car_Index_MaxSpeed = 0;
    int car_Index_HorsePower = 0;
    bool byed = false;      ///< owned
    int crashEngine = 100;  ///< condition in percent, 100 = intact
    int crashSuspension = 100;
    int crashBody = 100;
    int carID = 0;  ///< the catalogue car_ID

    // The level of one property.
    int& Level(UpgradeKind kind);
    int Level(UpgradeKind kind) const;

    bool operator==(const CarsUpgrades&) const = default;
};

// How worn a body of this condition is drawn, 0..1: nothing above 70 (the garage's cheap-repair line),
// already plain just past it, a wreck at 5.
float BodyWearLook(int crashBody);

// The first-start records of the catalogue, in catalogue order: nothing upgraded, intact, not owned
// (the garage marks the premium vehicles owned on its first visit).
std::vector<CarsUpgrades> DefaultCarsUpgrades(const CarsScriptebleObject& catalogue);

// Written as exactly nine named properties in this order. Reading starts from a fresh record and takes
// each known property by name in any order; unknown names are skipped, and a missing property or one of
// the wrong type keeps its default, so an older or hand-edited save loses nothing else.
template <>
struct FieldsOf<CarsUpgrades> {
    static constexpr FieldRow<CarsUpgrades> rows[] = {
        Field<&CarsUpgrades::car_Index_IncreaseCoins>("car_Index_IncreaseCoins"),
        Field<&CarsUpgrades::car_Index_Torque>("car_Index_Torque"),
        Field<&CarsUpgrades::car_Index_MaxSpeed>("car_Index_MaxSpeed"),
        Field<&CarsUpgrades::car_Index_HorsePower>("car_Index_HorsePower"),
        Field<&CarsUpgrades::byed>("byed"),
        Field<&CarsUpgrades::crashEngine>("crashEngine"),
        Field<&CarsUpgrades::crashSuspension>("crashSuspension"),
        Field<&CarsUpgrades::crashBody>("crashBody"),
        Field<&CarsUpgrades::carID>("carID"),
    };
};

template <>
struct SaveCodec<CarsUpgrades> {
    static Value Write(const CarsUpgrades& c);
    static bool Read(const Value& v, CarsUpgrades& out);
};
