/*
 * Runs the garage's vehicle choice, purchases, upgrades and repairs on carsUpgrades, with
 * currentCar as a separate copy of the record in use. Awake settles an interrupted purchase and
 * loads the records; Start then brings currentCar and the array together and shows the vehicle. A
 * paid change edits both in memory, passes through Commit and is rolled back if the save is
 * refused. selectedCarID indexes the catalogue and the records alike, so both must have the same
 * order.
 */
#include "progression/vehicle_list.h"

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"
#include "progression/garage_ui.h"
#include "progression/money_manager.h"
#include "progression/purchase_journal.h"

// The defaults decide which vehicles exist and in what order; saved records only replace those
// with the same carID. Defaults 1, 2, 3 with saved 2 and 9 give default 1, saved 2, default 3, and
// 9 is dropped. If an id was saved twice, the later record wins.
std::vector<CarsUpgrades> MergeCarUpgrades(const std::vector<CarsUpgrades>& defaults,
                                           const std::vector<CarsUpgrades>& saved) {
    std::vector<CarsUpgrades> merged = defaults;
    for (CarsUpgrades& record : merged)
        for (const CarsUpgrades& kept : saved)
            if (kept.carID == record.carID) record = kept;
    return merged;
}

void VehicleList::Awake() {
    if (!garageUI) garageUI = world().FindObjectOfType<GarageUI>(true);
    if (!moneyManager) moneyManager = world().FindObjectOfType<MoneyManager>(true);
    // Must come before the records are loaded below, or the array would hold records that the
    // recovery then replaces in the save file.
    RecoverPendingPurchase(world().saveFile());
    // Records set in the scene take precedence; the catalogue's defaults only fill an empty list.
    if (carsMainUpgrades.empty() && carsSO) carsMainUpgrades = DefaultCarsUpgrades(*carsSO);
    if (world().saveFile().HasKey(SaveKeys::CarUpgrades)) LoadCarUpgrades();
    else
        SaveCarUpgrades();
}

void VehicleList::Start() {
    SaveFile& save = world().saveFile();
    if (save.HasKey(SaveKeys::CurrentCar) && !carsUpgrades.empty()) {
        save.Load(SaveKeys::CurrentCar, currentCar);
        selectedCarID = SetNumberCarInArray(currentCar.carID);
        // Damage the city wrote into "currentCar" reaches the array.
        carsUpgrades[static_cast<size_t>(selectedCarID)] = currentCar;
        InstantiateCar(selectedCarID);
        // Writes the array back so that the saved list carries the same damage as the saved
        // current car.
        SaveCarUpgrades();
    } else if (!carsUpgrades.empty()) {
        currentCar = carsUpgrades.front();
        selectedCarID = 0;
        SaveCurrentCar();
        InstantiateCar(0);
    }
    // Runs after currentCar was copied into the array, as that copy could otherwise replace an
    // unlocked record with an older, locked one.
    UnlockCars();
    Refresh();
}

void VehicleList::LoadCarUpgrades() {
    std::vector<CarsUpgrades> saved;
    if (!world().saveFile().Load(SaveKeys::CarUpgrades, saved))
        Log::Warning(
            "Garage: the saved vehicle records cannot be read; every vehicle starts from its first-start record");
    // With nothing read, the merge returns the defaults unchanged.
    carsUpgrades = MergeCarUpgrades(carsMainUpgrades, saved);
}

void VehicleList::SaveCarUpgrades() {
    SaveFile& save = world().saveFile();
    // Until the key exists there is nothing saved to keep, so the array is filled from the
    // defaults, replacing what it held. Later calls save the array as it stands.
    if (!save.HasKey(SaveKeys::CarUpgrades)) carsUpgrades = carsMainUpgrades;
    save.Save(SaveKeys::CarUpgrades, carsUpgrades);
}

void VehicleList::SaveCurrentCar() { world().saveFile().Save(SaveKeys::CurrentCar, currentCar); }

// An unknown id also gives 0, so a caller cannot tell a miss from the first vehicle and must make
// sure the array is not empty before indexing with the result.
int VehicleList::SetNumberCarInArray(int id) const {
    for (size_t i = 0; i < carsUpgrades.size(); ++i)
        if (carsUpgrades[i].carID == id) return static_cast<int>(i);
    return 0;
}

const CarsScriptebleObject::Vehicles* VehicleList::shownCar() const {
    if (!carsSO || selectedCarID < 0 || static_cast<size_t>(selectedCarID) >= carsSO->cars.size()) return nullptr;
    return &carsSO->cars[static_cast<size_t>(selectedCarID)];
}

// The pointer leads into carsUpgrades, so writing through it changes the array itself; currentCar
// has to be updated separately.
CarsUpgrades* VehicleList::shownRecord() {
    if (selectedCarID < 0 || static_cast<size_t>(selectedCarID) >= carsUpgrades.size()) return nullptr;
    return &carsUpgrades[static_cast<size_t>(selectedCarID)];
}

// Compares ids because currentCar is a copy and does not know its position in the array.
bool VehicleList::isCurrent(int index) const {
    return index >= 0 && static_cast<size_t>(index) < carsUpgrades.size() &&
           carsUpgrades[static_cast<size_t>(index)].carID == currentCar.carID;
}

void VehicleList::InstantiateCar(int index) {
    if (!carsSO || index < 0 || static_cast<size_t>(index) >= carsSO->cars.size()) return;
    const CarsScriptebleObject::Vehicles& car = carsSO->cars[static_cast<size_t>(index)];
    // Set before the model has loaded, so the Refresh below already shows the new vehicle's
    // values.
    selectedCarID = index;
    Vector3 at = spawnPoint ? spawnPoint->position() : Vector3{};
    at.y += car.offsetOfSpawnPoint;
    const Quaternion turn = spawnPoint ? spawnPoint->rotation() : Quaternion::identity();
    // Blocks Browse until the callback runs, so that two loads started by browsing cannot overlap.
    // The callback lifts the block even when no model arrives, or browsing would stay locked.
    canSwitchCar = false;
    world().InstantiateAsync(
        car.car_Model,
        [this](SceneObject* model) {
            if (!model) {
                canSwitchCar = true;
                return;
            }
            if (spawnPoint) model->transform.SetParent(spawnPoint, true);
            cars.push_back(model);
            canSwitchCar = true;
            // A Refresh that ran during loading had no model to work on, so the wear is applied
            // once it is there.
            ShowWear();
        },
        at, turn);
    Refresh();
}

void VehicleList::DestroyLastCar() {
    for (SceneObject* model : cars) world().ReleaseInstance(model);
    // Drops the pointers along with the released models, as ShowWear would otherwise reach for one
    // of them.
    cars.clear();
}

void VehicleList::Browse(int step) {
    if (!canSwitchCar || carsUpgrades.empty()) return;
    const int n = static_cast<int>(carsUpgrades.size());
    DestroyLastCar();
    // The remainder of a negative number is negative in C++, hence the added n. With 4 vehicles,
    // going back from 0 gives -1, then 3; going on from 3 gives 4, then 0.
    InstantiateCar(((selectedCarID + step) % n + n) % n);
    // Browsing to an owned vehicle also puts it in use and saves that; one not owned is only
    // shown, and currentCar stays.
    if (const CarsUpgrades* shown = shownRecord(); shown && shown->byed) SelectCar();
}

void VehicleList::NextCar() { Browse(1); }
void VehicleList::PreviousCar() { Browse(-1); }

void VehicleList::SelectCar() {
    const CarsUpgrades* shown = shownRecord();
    if (!shown) return;
    currentCar = *shown;
    SaveCurrentCar();
    Refresh();
}

// Callers change carsUpgrades and currentCar first and restore both when this returns false. The
// state before is therefore read from the save file, since memory already holds the new one. A
// balance of 500 and a price of 200 are recorded as 500 and 300.
bool VehicleList::Commit(int price) {
    SaveFile& save = world().saveFile();
    PendingPurchase change;
    change.moneyBefore = PlayerPrefs::GetInt(SaveKeys::TotalMoney);
    change.moneyAfter = change.moneyBefore - price;
    save.Load(SaveKeys::CarUpgrades, change.carsBefore);
    change.hadCurrentBefore = save.Load(SaveKeys::CurrentCar, change.currentBefore);
    change.carsAfter = carsUpgrades;
    change.currentAfter = currentCar;
    const bool done = CommitPurchase(save, change);
    if (moneyManager) moneyManager->UpdateMoneyUI();
    return done;
}

void VehicleList::BuyCarButton() {
    const CarsScriptebleObject::Vehicles* car = shownCar();
    CarsUpgrades* record = shownRecord();
    if (!car || !record || record->byed) return;
    if (!car->car_For_Buy) {
        lastRefusal = GarageRefusal::NotForSale;
        return;
    }
    if (PlayerPrefs::GetInt(SaveKeys::TotalMoney) < car->car_Coast) {
        lastRefusal = GarageRefusal::NotEnoughMoney;
        Refresh();
        return;
    }
    // Copies are taken before the first edit, because record points into the very array that may
    // have to be restored.
    const std::vector<CarsUpgrades> before = carsUpgrades;
    const CarsUpgrades currentBefore = currentCar;
    record->byed = true;
    currentCar = *record;  // bought is selected
    if (!Commit(car->car_Coast)) {
        carsUpgrades = before;
        currentCar = currentBefore;
    }
    lastRefusal = GarageRefusal::None;
    Refresh();
}

bool VehicleList::UpgradeStep(UpgradeKind kind, bool forFree) {
    const CarsScriptebleObject::Vehicles* car = shownCar();
    CarsUpgrades* record = shownRecord();
    if (!car || !record) return false;
    // A reference into the record, so the increment below changes the array directly.
    int& level = record->Level(kind);
    // countOfUpgrades is the highest level, not one past it: with 3, level 2 may still rise and
    // level 3 is refused.
    if (level >= car->countOfUpgrades) {
        lastRefusal = GarageRefusal::AtMaximum;
        return false;
    }
    const size_t next = static_cast<size_t>(level) + 1;
    // The price is that of the level being reached: going from 0 to 1 costs entry 1 of the list.
    const int price = next < car->car_UpGrade_Costs.size() ? car->car_UpGrade_Costs[next] : 0;
    if (!forFree && PlayerPrefs::GetInt(SaveKeys::TotalMoney) < price) {
        lastRefusal = GarageRefusal::NotEnoughMoney;
        if (moneyManager) moneyManager->UpdateMoneyUI();
        return false;
    }
    const std::vector<CarsUpgrades> before = carsUpgrades;
    const CarsUpgrades currentBefore = currentCar;
    ++level;
    // Only the vehicle in use is copied; doing it for another would switch the current vehicle as
    // a side effect.
    if (isCurrent(selectedCarID)) currentCar = *record;
    // A free step uses the journal too, with the same balance before and after. By the journal's
    // rule an interrupted one is then finished, not undone.
    if (!Commit(forFree ? 0 : price)) {
        carsUpgrades = before;
        currentCar = currentBefore;
        return false;
    }
    lastRefusal = GarageRefusal::None;
    return true;
}

void VehicleList::UpGradeCarSettings(int kind) {
    // The number is checked before the cast, so UpgradeStep only receives kinds 0 to 3.
    if (kind < 0 || kind > 3) return;
    const CarsUpgrades* record = shownRecord();
    if (!record || !record->byed) {
        lastRefusal = GarageRefusal::NotOwned;
        return;
    }
    UpgradeStep(static_cast<UpgradeKind>(kind), false);
    Refresh();
}

// The level limit still holds here, as UpgradeStep checks it before it looks at the price.
void VehicleList::UpgradeCarSettingsForFree(int kind) {
    if (kind < 0 || kind > 3) return;
    UpgradeStep(static_cast<UpgradeKind>(kind), true);
    Refresh();
}

bool VehicleList::RepairPart(int part, int price) {
    CarsUpgrades* record = shownRecord();
    if (!record) return false;
    // Parts 1, 2 and 3 select engine, suspension and body; another number changes nothing and
    // leaves lastRefusal as it was.
    int* condition = part == 1   ? &record->crashEngine
                     : part == 2 ? &record->crashSuspension
                     : part == 3 ? &record->crashBody
                                 : nullptr;
    if (!condition) return false;
    // The caller sets the price, and a repair at 0 skips the balance check.
    if (price > 0 && PlayerPrefs::GetInt(SaveKeys::TotalMoney) < price) {
        lastRefusal = GarageRefusal::NotEnoughMoney;
        return false;
    }
    const std::vector<CarsUpgrades> before = carsUpgrades;
    const CarsUpgrades currentBefore = currentCar;
    *condition = 100;
    // Without this copy the saved current car would keep its old damage, and the next Start would
    // write that over the repaired record.
    if (isCurrent(selectedCarID)) currentCar = *record;
    if (!Commit(price)) {
        carsUpgrades = before;
        currentCar = currentBefore;
        return false;
    }
    lastRefusal = GarageRefusal::None;
    Refresh();
    return true;
}

void VehicleList::UnlockCars() {
    bool changed = false;
    for (CarsUpgrades& record : carsUpgrades)
        if ((record.carID == 5 || record.carID == 6 || record.carID == 7) && !record.byed) {
            record.byed = true;
            changed = true;
        }
    // Saves only when a record changed, so later starts write nothing here. No money moves, so the
    // journal is not needed.
    if (changed) SaveCarUpgrades();
}

// An id without a record unlocks nothing, though the array is still saved and the screen
// refreshed.
void VehicleList::UnlockPurchaseCar(int id) {
    for (CarsUpgrades& record : carsUpgrades)
        if (record.carID == id) record.byed = true;
    SaveCarUpgrades();
    Refresh();
}

// Does nothing while no model is present, as between DestroyLastCar and the end of the next load.
void VehicleList::ShowWear() {
    // The model on the turntable wears the shown record's body, as the car does in the city.
    if (cars.empty() || !cars.back()) return;
    if (Transform* body = cars.back()->transform.Find("Body"))
        if (auto* look = body->gameObject()->GetComponent<Renderer>())
            if (const CarsUpgrades* record = shownRecord()) look->wear = BodyWearLook(record->crashBody);
}

void VehicleList::Refresh() {
    ShowWear();
    if (garageUI) {
        garageUI->UpdateCarValues(selectedCarID);
        garageUI->UpdateAllGarageUi(selectedCarID);
    }
}
