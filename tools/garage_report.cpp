/*
 * Builds two report objects, one for the garage and one for the vehicle in the city, from prefs,
 * the save file and live scene objects, and changes none of them. Each builder fills its object
 * from top to bottom and returns early with what it has once a scene object it depends on is
 * missing, so an absent key means its source was not there. Both turn a CarsUpgrades into report
 * fields through the same helper. The registration at the end hands the builders to StateReport as
 * functions, so no world is read until a builder is called.
 */
#include "tools/garage_report.h"

#include <cstdlib>

#include "core/game_manager.h"
#include "core/save_keys.h"
#include "platform/base/value.h"
#include "platform/kits/vehicle_drive.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"
#include "platform/ui/ui.h"
#include "progression/garage_ui.h"
#include "progression/money_manager.h"
#include "progression/vehicle_list.h"
#include "tools/state_report.h"
#include "traffic/car_instance.h"
#include "traffic/car_stats.h"
#include "ui/ui_manager.h"

namespace {
// Catalogue entries and the city car's "record" both come through here, so they carry the same
// field names. DescribeGarage adds further keys to the result.
Value Record(const CarsUpgrades& r) {
    Value v = WriteFields(r);
    return v;
}

// The switch has no default: None, and any value without a case of its own, ends up at the final
// return. A new enumerator is reported as "None" until it gets a case here.
const char* RefusalName(GarageRefusal r) {
    switch (r) {
        case GarageRefusal::NotEnoughMoney: return "NotEnoughMoney";
        case GarageRefusal::AtMaximum: return "AtMaximum";
        case GarageRefusal::NotOwned: return "NotOwned";
        case GarageRefusal::NotForSale: return "NotForSale";
        case GarageRefusal::Busy: return "Busy";
        case GarageRefusal::None: break;
    }
    return "None";
}

// A missing label gives an empty Value, which keeps it apart from a label that exists with no text
// in it.
Value Text_(const Text* t) { return t ? Value(t->text) : Value(); }
}  // namespace

Value DescribeGarage(World& w) {
    Value v = Value::MakeObject();
    // The stored balance needs no scene object, so it is reported even without a wallet and can be
    // compared with what the wallet label shows.
    v.Set("money", PlayerPrefs::GetInt(SaveKeys::TotalMoney));
    // What the screen's wallet shows, as a number (absent without a wallet).
    if (auto* wallet = w.FindObjectOfType<MoneyManager>(true); wallet && wallet->moneyText)
        v.Set("wallet", std::atoll(wallet->moneyText->text.c_str()));
    // With nothing saved under the key the count is an empty Value; 0 means a saved list that has
    // no entries.
    const Value* saved = w.saveFile().LoadValue(SaveKeys::CarUpgrades);
    v.Set("savedCars", saved ? Value(static_cast<long long>(saved->size())) : Value());
    v.Set("hasCurrentCar", w.saveFile().HasKey(SaveKeys::CurrentCar));
    auto* list = w.FindObjectOfType<VehicleList>(true);
    // Without a VehicleList the report ends here, so "screen" is left out too, even if a GarageUI
    // exists.
    if (!list) return v;
    v.Set("selectedCarID", list->selectedCarID);
    v.Set("canSwitchCar", list->canSwitchCar);
    v.Set("currentCarID", list->currentCar.carID);
    v.Set("lastRefusal", RefusalName(list->lastRefusal));
    v.Set("modelsShown", static_cast<long long>(list->cars.size()));
    Value cars = Value::MakeArray();
    for (size_t i = 0; i < list->carsUpgrades.size(); ++i) {
        const CarsUpgrades& r = list->carsUpgrades[i];
        Value car = Record(r);
        // Records and catalogue entries are paired by position, not by carID, so both lists must
        // keep the same order. With 5 records and 3 entries, records 3 and 4 get no name, price,
        // forSale or maxLevel.
        if (list->carsSO && i < list->carsSO->cars.size()) {
            const auto& entry = list->carsSO->cars[i];
            car.Set("name", entry.car_Name);
            car.Set("price", entry.car_Coast);
            car.Set("forSale", entry.car_For_Buy);
            car.Set("maxLevel", entry.countOfUpgrades);
        }
        // Compared with currentCar, not with selectedCarID, which is reported separately above.
        car.Set("selected", r.carID == list->currentCar.carID);
        car.Set("roadworthy", GarageUI::IsRoadworthy(r));
        cars.Append(std::move(car));
    }
    v.Set("cars", std::move(cars));
    if (auto* ui = w.FindObjectOfType<GarageUI>(true)) {
        Value screen = Value::MakeObject();
        screen.Set("state", ui->currentState);
        screen.Set("carName", Text_(ui->carNameText));
        screen.Set("buyText", Text_(ui->buyText));
        // The button's parents must be active as well, so all three flags are false while the
        // screen around them is hidden.
        screen.Set("buyShown", ui->buyButton && ui->buyButton->gameObject()->activeInHierarchy());
        screen.Set("selectShown", ui->selectButton && ui->selectButton->gameObject()->activeInHierarchy());
        screen.Set("selectedShown", ui->selectedCarButton && ui->selectedCarButton->gameObject()->activeInHierarchy());
        Value costs = Value::MakeArray();
        // A null label still appends an empty Value, so a position in the report is the same
        // position in costTexts.
        for (const Text* t : ui->costTexts) costs.Append(Text_(t));
        screen.Set("upgradeCosts", std::move(costs));
        Value repairs = Value::MakeArray();
        for (const Text* t : ui->repairCostTexts) repairs.Append(Text_(t));
        screen.Set("repairCosts", std::move(repairs));
        Value usable = Value::MakeArray();
        for (const Button* b : ui->repairButtons) usable.Append(b && b->IsInteractable());
        screen.Set("repairUsable", std::move(usable));
        // The text counts only while its object is active; a message left in a hidden label is not
        // reported as current.
        screen.Set("refusal", ui->refusalText && ui->refusalText->gameObject()->activeInHierarchy()
                                  ? Value(ui->refusalText->text)
                                  : Value(""));
        Value bars = Value::MakeObject();
        // The names follow the order of statValues, which must hold at least four numbers:
        // statValues[2] is reported as "handling".
        constexpr const char* kBars[4] = {"speed", "acceleration", "handling", "condition"};
        for (size_t i = 0; i < 4; ++i) bars.Set(kBars[i], ui->statValues[i]);
        screen.Set("bars", std::move(bars));
        screen.Set("needToRepairShown", ui->needToRepairCarPanel && ui->needToRepairCarPanel->activeInHierarchy());
        v.Set("screen", std::move(screen));
    }
    return v;
}

Value DescribePlayerCar(World& w) {
    Value v = Value::MakeObject();
    auto* instance = w.FindObjectOfType<CarInstance>(true);
    if (!instance) return v;
    v.Set("carID", instance->currentCar.carID);
    v.Set("isBike", instance->isBike);
    auto* gm = w.FindObjectOfType<GameManager>(true);
    // Null when there is no manager or it holds no car; "spawned" then says false and the fields
    // that need the car are skipped.
    SceneObject* car = gm && gm->PoliceCar_ ? gm->PoliceCar_->gameObject() : nullptr;
    v.Set("spawned", car != nullptr);
    v.Set("introductoryCar", gm && gm->introductoryCar ? Value(gm->introductoryCar->gameObject()->name) : Value());
    if (!car) return v;
    v.Set("name", car->name);
    const Vector3 at = car->transform.position();
    Value position = Value::MakeArray();
    for (float c : {at.x, at.y, at.z}) position.Append(static_cast<double>(c));
    v.Set("position", std::move(position));
    if (auto* stats = car->GetComponent<CarStats>()) {
        v.Set("engine", stats->carEngineHp);
        v.Set("suspension", stats->carSuspensionHp);
        v.Set("body", stats->carBodyHp);
        v.Set("owned", stats->carBuyed);
        v.Set("missionStarted", stats->missionStarted);
        v.Set("carHP", stats->carHP);
        v.Set("carIsDead", stats->carIsDead);
        // Taken from the car's CarStats, while "carID" above comes from the CarInstance, so a
        // disagreement between the two is visible.
        v.Set("record", Record(stats->currentCar));
        // What the player sees of the condition: the body's wear, the smoke, the HUD line while driving.
        v.Set("wear", stats->bodyLook ? Value(stats->bodyLook->wear) : Value());
        v.Set("smoking", stats->smoke && stats->smoke->isPlaying());
    }
    // Three outcomes: no key without a UIManager or its label, an empty Value while the label is
    // hidden, and the text while it shows.
    if (auto* ui = w.FindObjectOfType<UIManager>(true); ui && ui->carConditionText)
        v.Set("hudCondition", ui->carConditionText->gameObject()->activeInHierarchy() ? Value(ui->carConditionText->text)
                                                                                        : Value());
    // Read from the component on the car itself, so these are the numbers it holds now, not
    // catalogue values.
    if (auto* drive = car->GetComponent<VehicleDrive>()) {
        Value tuning = Value::MakeObject();
        tuning.Set("name", drive->tuning.name);
        tuning.Set("motorTorque", drive->tuning.motorTorque);
        tuning.Set("topSpeed", drive->tuning.topSpeed);
        tuning.Set("brakeTorque", drive->tuning.brakeTorque);
        v.Set("tuning", std::move(tuning));
        v.Set("speed", drive->speed);
    }
    return v;
}

void RegisterGarageReportSections() {
    StateReport::AddSection("garage", DescribeGarage);
    StateReport::AddSection("playerCar", DescribePlayerCar);
}
