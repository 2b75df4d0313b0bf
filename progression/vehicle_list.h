#pragma once
// The garage's vehicle manager: the live records of every catalogue vehicle merged with the save file,
// the model on the turntable, and browsing, buying, selecting and upgrading. Every change is saved at
// once; a paid change goes through the purchase journal so money and records never disagree.
#include <vector>

#include "platform/scene/scene.h"
#include "progression/cars_upgrades.h"

class GarageUI;
class MoneyManager;

// The live array: one record per default record, in its order; a saved record with the same carID
// replaces it (the last one when several match). Saved records of vehicles no longer listed are dropped.
std::vector<CarsUpgrades> MergeCarUpgrades(const std::vector<CarsUpgrades>& defaults,
                                           const std::vector<CarsUpgrades>& saved);

// Why an upgrade or a purchase did nothing.
enum class GarageRefusal { None, NotEnoughMoney, AtMaximum, NotOwned, NotForSale, Busy };

class VehicleList : public Component {
public:
    std::vector<CarsUpgrades> carsUpgrades;      ///< the live records, in catalogue order
    std::vector<CarsUpgrades> carsMainUpgrades;  ///< scene data: the first-start records; from the catalogue when empty
    const CarsScriptebleObject* carsSO = nullptr;     ///< scene data
    Transform* spawnPoint = nullptr;                  ///< scene data: the turntable point
    GarageUI* garageUI = nullptr;                     ///< found when created
    MoneyManager* moneyManager = nullptr;             ///< found when created
    std::vector<SceneObject*> cars;                   ///< the models now on the turntable
    CarsUpgrades currentCar;                          ///< the record of the vehicle in use
    int selectedCarID = 0;                            ///< catalogue index on the turntable
    bool canSwitchCar = false;                        ///< false while a model is being created
    GarageRefusal lastRefusal = GarageRefusal::None;  ///< what the last refused action ran into

    void LoadCarUpgrades();
    void SaveCarUpgrades();
    void SaveCurrentCar();
    int SetNumberCarInArray(int id) const;
    void InstantiateCar(int index);
    void DestroyLastCar();
    void NextCar();
    void PreviousCar();
    void SelectCar();
    void SelectPurchasedCar() { SelectCar(); }
    void BuyCarButton();
    void UpGradeCarSettings(int kind);
    void UpgradeCarSettingsForFree(int kind);
    bool UpgradeIncreaseCoins(bool forFree) { return UpgradeStep(UpgradeKind::IncreaseCoins, forFree); }
    bool UpgradeTorque(bool forFree) { return UpgradeStep(UpgradeKind::Torque, forFree); }
    bool UpgradeMaxSpeed(bool forFree) { return UpgradeStep(UpgradeKind::MaxSpeed, forFree); }
    bool UpgradeHorsePower(bool forFree) { return UpgradeStep(UpgradeKind::HorsePower, forFree); }
    void UnlockCars();
    void UnlockPurchaseCar(int id);

    // A paid repair of one condition (1 engine, 2 suspension, 3 body) of the shown vehicle at its price;
    // price 0 repairs for free. False, with lastRefusal set, when nothing was paid or repaired.
    bool RepairPart(int part, int price);

    const CarsScriptebleObject::Vehicles* shownCar() const;
    CarsUpgrades* shownRecord();
    bool isCurrent(int index) const;

private:
    void Awake() override;
    void Start() override;
    // One upgrade step of the shown vehicle; true when the level rose.
    bool UpgradeStep(UpgradeKind kind, bool forFree);
    // Writes the live records and, changed with them, the current car, with the money going from the
    // balance to balance - price; a crash at any moment keeps all three old or all three new.
    bool Commit(int price);
    void Refresh();
    void ShowWear();
    void Browse(int step);
};
