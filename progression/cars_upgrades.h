#pragma once
// The vehicle catalogue (one entry per police vehicle) and the per-vehicle record of what the player
// did with it. The record lives in the save file: an array under "carUpgrades", the vehicle in use
// alone under "currentCar".
#include <string>
#include <vector>

#include "platform/storage/save_file.h"
#include "progression/data_reader.h"

// Upgrade kinds by index.
enum class UpgradeKind { IncreaseCoins = 0, Torque = 1, MaxSpeed = 2, HorsePower = 3 };

struct CarsScriptebleObject {
    static constexpr int kMotorcycleID = 7;  ///< the city spawns the rider logic for this car_ID
    static constexpr int kMaxUpgrades = 4;   ///< the garage shows four level boxes per property

    struct Vehicles {
        std::string car_Name;
        int countOfUpgrades = 0;           ///< highest level of each property, 0..4
        float offsetOfSpawnPoint = 0.0f;   ///< metres added above the turntable point
        int car_Coast = 0;                 ///< price in game money
        int car_ID = 0;
        std::string car_Model;             ///< asset path of the garage model
        std::string car_GameplayCar;       ///< asset path of the drivable vehicle in the city
        bool car_For_Buy = false;          ///< can be bought with game money
        bool car_Purchasing = false;       ///< premium: owned from the first garage visit
        std::vector<float> car_CoinIncrease_Values;  ///< index = level; reward money multiplier
        std::vector<float> car_Torque_Values;
        std::vector<float> car_MaxSpeed_Values;
        std::vector<float> car_HorsePower_Values;
        std::vector<int> car_UpGrade_Costs;          ///< price of reaching level n is entry n; entry 0 never charged

        bool isMotorcycle() const { return car_ID == kMotorcycleID; }
    };

    std::vector<Vehicles> cars;  ///< the catalogue index of a vehicle is its position here

    // Index of the entry with this car_ID, the last one when several match; 0 when none does.
    int IndexOfCar(int carID) const;
};

// Parses the catalogue: {"cars": [ {...}, ... ]}. Every level table must hold countOfUpgrades + 1
// entries. On failure says which vehicle and why in error, and leaves out untouched.
bool ReadCarsCatalogue(const Value& root, CarsScriptebleObject& out, std::string& error);
// Reads vehicles.json through the loader; logs one error line and leaves out untouched on failure.
bool LoadCarsCatalogue(const DataFileReader& read, CarsScriptebleObject& out);
inline constexpr const char* kVehicleCatalogueFile = "vehicles.json";

struct CarsUpgrades {
    int car_Index_IncreaseCoins = 0;  ///< upgrade levels, 0..countOfUpgrades
    int car_Index_Torque = 0;
    int car_Index_MaxSpeed = 0;
    int car_Index_HorsePower = 0;
    bool byed = false;                ///< owned
    int crashEngine = 100;            ///< condition in percent, 100 = intact
    int crashSuspension = 100;
    int crashBody = 100;
    int carID = 0;                    ///< the catalogue car_ID

    // The level of one property.
    int& Level(UpgradeKind kind);
    int Level(UpgradeKind kind) const;

    bool operator==(const CarsUpgrades&) const = default;
};

// The first-start records of the catalogue, in catalogue order: nothing upgraded, intact, not owned
// (the garage marks the premium vehicles owned on its first visit).
std::vector<CarsUpgrades> DefaultCarsUpgrades(const CarsScriptebleObject& catalogue);

// Written as exactly nine named properties in a fixed order. Reading starts from a fresh record and takes
// each known property by name in any order; unknown names are skipped, and a missing property or one of
// the wrong type keeps its default, so an older or hand-edited save loses nothing else.
template <>
struct SaveCodec<CarsUpgrades> {
    static Value Write(const CarsUpgrades& c);
    static bool Read(const Value& v, CarsUpgrades& out);
};
