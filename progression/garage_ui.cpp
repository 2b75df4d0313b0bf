/*
 * Drives the garage screen: it switches panels, draws the prices, levels, condition and stat bars
 * of one vehicle, and passes repairs and free upgrades on to VehicleList or to a rewarded video.
 * Panel changes go through GoTo, and ApplyAction then carries out what the new state means, such
 * as loading the city. Drawing starts at UpdateAllGarageUi, whose one bounds check covers the
 * helpers it calls. The id given to the drawing methods is a position that serves both the
 * catalogue and the upgrade records, so the two must keep the same order.
 */
#include "progression/garage_ui.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/rewarded_videos.h"
#include "core/save_keys.h"
#include "core/scene_management.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/services/analytics_client.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/money_manager.h"
#include "progression/vehicle_list.h"

namespace {
const char* StateName(int state) {
    switch (state) {
        case 1: return "Rank";
        case 2: return "Garage";
        case 3: return "Play";
        case 4: return "Menu";
        default: return "None";
    }
}

// A float in its plain decimal form: 1.1 stays "1.1", 250 reads "250".
std::string Decimal(float v) {
    // The stream's default of six significant digits hides float noise, so a step of 0.10000002
    // reads "0.1". From a million up it would switch to exponent form.
    std::ostringstream out;
    out << v;
    return out.str();
}

// The numbers match UpgradeKind; 0 and any unknown kind give the coin table.
const std::vector<float>& ValuesOf(const CarsScriptebleObject::Vehicles& car, int kind) {
    switch (kind) {
        case 1: return car.car_Torque_Values;
        case 2: return car.car_MaxSpeed_Values;
        case 3: return car.car_HorsePower_Values;
        default: return car.car_CoinIncrease_Values;
    }
}

float ValueAt(const std::vector<float>& values, int level) {
    // Has to come before the clamp, whose upper bound would be -1 for an empty table. Otherwise a
    // level outside the table takes the nearest entry: level 7 in a table of five reads entry 4.
    if (values.empty()) return 0.0f;
    const size_t i = static_cast<size_t>(std::clamp(level, 0, static_cast<int>(values.size()) - 1));
    return values[i];
}

// Parts count from 1, unlike upgrade kinds: 1 engine, 2 suspension, 3 body. Any other number gives
// null.
int* ConditionOf(CarsUpgrades& record, int part) {
    return part == 1   ? &record.crashEngine
           : part == 2 ? &record.crashSuspension
           : part == 3 ? &record.crashBody
                       : nullptr;
}

void Show(Button* b, bool shown) {
    if (b) b->gameObject()->SetActive(shown);
}
}  // namespace

// The worst band is tested first, and both limits belong to their band. A result of 0 means the
// part needs no repair; PaidRepair and the repair buttons rely on that.
int GarageUI::RepairPrice(int condition) {
    if (condition <= kWornOut) return kDearRepair;
    if (condition <= kWorn) return kCheapRepair;
    return 0;
}

// All three parts must be strictly above the limit; one part exactly at it keeps the vehicle in
// the garage.
bool GarageUI::IsRoadworthy(const CarsUpgrades& r) {
    return r.crashBody > kRoadworthy && r.crashSuspension > kRoadworthy && r.crashEngine > kRoadworthy;
}

void GarageUI::Awake() {
    if (!sceneMNG) sceneMNG = world().FindObjectOfType<SceneManagement>(true);
    if (!moneyManager) moneyManager = world().FindObjectOfType<MoneyManager>(true);
    if (!vehicleList) vehicleList = world().FindObjectOfType<VehicleList>(true);
    GoTo(static_cast<int>(MenuState::Garage));
}

void GarageUI::Start() { GetPlayerSex(); }

void GarageUI::GetPlayerSex() {
    const std::string officer = PlayerPrefs::GetString(SaveKeys::PlayerOfficer);
    if (officer.empty()) {
        isWhite = isMale = true;
        return;
    }
    isWhite = officer.find("white") != std::string::npos;
    isMale = officer.find("female") == std::string::npos;
}

void GarageUI::ShowPanel(int state, bool shown) {
    if (state < 0 || static_cast<size_t>(state) >= menuPanels.size()) return;
    if (SceneObject* panel = menuPanels[static_cast<size_t>(state)].panel) panel->SetActive(shown);
}

// The action runs only if MoveToPanel reports true, whereas the overload taking a name runs it
// after every call.
void GarageUI::GoTo(int next) {
    if (MoveToPanel(next, currentState, previousState, [this](int state, bool shown) { ShowPanel(state, shown); }))
        ApplyAction();
}

void GarageUI::GoTo(const std::string& name) {
    MoveToNamedPanel(menuPanels, name, currentState, previousState,
                     [this](int state, bool shown) { ShowPanel(state, shown); });
    ApplyAction();
}

void GarageUI::ApplyAction() {
    switch (static_cast<MenuState>(currentState)) {
        case MenuState::Play:
            // Judges the vehicle in use, which need not be the one being looked at in the garage.
            if (vehicleList && IsRoadworthy(vehicleList->currentCar)) {
                world().analytics().SendProgressionEvent(ProgressionStatus::Start, "USER_FLOW", "ENTER_MAP", {},
                                                         world().time.realTime);
                if (sceneMNG) sceneMNG->LoadGame();
            } else {
                // This calls ApplyAction again from within, but the Garage state has no action
                // there, so the nesting ends at once. The vehicle in use is then put back on
                // display and the repair notice opened.
                GoTo(static_cast<int>(MenuState::Garage));
                if (vehicleList) {
                    vehicleList->DestroyLastCar();
                    vehicleList->InstantiateCar(vehicleList->SetNumberCarInArray(vehicleList->currentCar.carID));
                }
                if (needToRepairCarPanel) needToRepairCarPanel->SetActive(true);
            }
            break;
        case MenuState::Menu:
            if (sceneMNG) sceneMNG->GoMenu();
            break;
        default: break;
    }
}

// Steps back one level: Rank leads to Garage and Garage to Menu. Other states are logged and stay
// as they are.
void GarageUI::GoBack() {
    Log::Info(std::string("Garage UI : GO BACK FROM = ") + StateName(currentState));
    if (currentState == static_cast<int>(MenuState::Garage)) GoTo(static_cast<int>(MenuState::Menu));
    else if (currentState == static_cast<int>(MenuState::Rank))
        GoTo(static_cast<int>(MenuState::Garage));
}

// An empty reason hides the text, which is how UpdateAllGarageUi clears an earlier refusal.
void GarageUI::ShowRefusal(const std::string& why) {
    if (refusalText) {
        refusalText->text = why;
        refusalText->gameObject()->SetActive(!why.empty());
    }
}

// Lights as many boxes as the level: level 2 shows boxes 0 and 1. The free upgrade is offered for
// an owned vehicle whose property is still at level 0. UpdateAllGarageUi does not draw these, so a
// changed level needs both calls.
void GarageUI::UpdateCarValues(int id) {
    if (!vehicleList || id < 0 || static_cast<size_t>(id) >= vehicleList->carsUpgrades.size()) return;
    const CarsUpgrades& record = vehicleList->carsUpgrades[static_cast<size_t>(id)];
    for (int kind = 0; kind < 4; ++kind) {
        const int level = record.Level(static_cast<UpgradeKind>(kind));
        for (int box = 0; box < 4; ++box)
            if (Image* img = levelBoxes[static_cast<size_t>(kind)][static_cast<size_t>(box)])
                img->gameObject()->SetActive(box < level);
        Show(freeUpgradeButtons[static_cast<size_t>(kind)], level == 0 && record.byed);
    }
}

void GarageUI::UpdateAllGarageUi(int id) {
    Log::Info("UPDATE GARAGE ON : " + std::to_string(id));
    // The helpers below index both lists without checks of their own, so the id must fit the
    // catalogue as well as the records.
    if (!vehicleList || !vehicleList->carsSO || id < 0 || static_cast<size_t>(id) >= vehicleList->carsSO->cars.size() ||
        static_cast<size_t>(id) >= vehicleList->carsUpgrades.size())
        return;
    UpdateCost(id);
    UpdateCurrentValues(id);
    UpdateNextValues(id);
    if (carNameText) carNameText->text = vehicleList->carsSO->cars[static_cast<size_t>(id)].car_Name;
    UpdateButtons(id);
    UpdateRepairValues(id);
    UpdateStatBars(id);
    switch (vehicleList->lastRefusal) {
        case GarageRefusal::NotEnoughMoney: ShowRefusal("Not enough money"); break;
        case GarageRefusal::AtMaximum: ShowRefusal("Fully upgraded"); break;
        case GarageRefusal::NotOwned: ShowRefusal("Buy this vehicle first"); break;
        default: ShowRefusal(""); break;
    }
}

void GarageUI::UpdateCost(int id) {
    const auto& car = vehicleList->carsSO->cars[static_cast<size_t>(id)];
    const CarsUpgrades& record = vehicleList->carsUpgrades[static_cast<size_t>(id)];
    for (size_t kind = 0; kind < 4; ++kind) {
        Text* text = costTexts[kind];
        Button* button = upgradeButtons[kind];
        const int level = record.Level(static_cast<UpgradeKind>(kind));
        std::string shown = "UPGRADE";
        bool usable = false;
        if (record.byed) {
            // The price of the next level is entry level + 1: at level 1 of 4 the button shows
            // entry 2, and at level 4 it reads "MAX". The size test gives "MAX" as well when the
            // cost table ends early.
            if (level < car.countOfUpgrades && static_cast<size_t>(level) + 1 < car.car_UpGrade_Costs.size()) {
                shown = std::to_string(car.car_UpGrade_Costs[static_cast<size_t>(level) + 1]);
                usable = true;
            } else {
                shown = "MAX";
            }
        }
        if (text) text->text = shown;
        if (button) button->interactable = usable;
    }
}

void GarageUI::UpdateCurrentValues(int id) {
    const auto& car = vehicleList->carsSO->cars[static_cast<size_t>(id)];
    const CarsUpgrades& record = vehicleList->carsUpgrades[static_cast<size_t>(id)];
    for (int kind = 0; kind < 4; ++kind)
        if (Text* t = currentValueTexts[static_cast<size_t>(kind)])
            t->text = Decimal(ValueAt(ValuesOf(car, kind), record.Level(static_cast<UpgradeKind>(kind))));
}

void GarageUI::UpdateNextValues(int id) {
    const auto& car = vehicleList->carsSO->cars[static_cast<size_t>(id)];
    const CarsUpgrades& record = vehicleList->carsUpgrades[static_cast<size_t>(id)];
    for (int kind = 0; kind < 4; ++kind) {
        Text* t = nextValueTexts[static_cast<size_t>(kind)];
        if (!t) continue;
        const int level = record.Level(static_cast<UpgradeKind>(kind));
        if (level >= car.countOfUpgrades) {
            t->text = "";
            continue;
        }
        const auto& values = ValuesOf(car, kind);
        float step = ValueAt(values, level + 1) - ValueAt(values, level);
        // Coin multipliers are shown to one decimal: from 1 to 1.25 the step 0.25 becomes 2.5,
        // then 2, and reads "+0.2".
        if (kind == 0) step = std::nearbyint(step * 10.0f) / 10.0f;  // ties to even
        t->text = "+" + Decimal(step);
    }
}

// At most one of the three buttons shows: in use, owned but not in use, or for sale. A vehicle
// neither owned nor for sale for game money shows none.
void GarageUI::UpdateButtons(int id) {
    const auto& car = vehicleList->carsSO->cars[static_cast<size_t>(id)];
    const CarsUpgrades& record = vehicleList->carsUpgrades[static_cast<size_t>(id)];
    const bool inUse = record.carID == vehicleList->currentCar.carID;
    Show(selectedCarButton, inUse);
    Show(selectButton, !inUse && record.byed);
    const bool forSale = !inUse && !record.byed && car.car_For_Buy;
    Show(buyButton, forSale);
    if (buyText) buyText->text = "BUY " + std::to_string(car.car_Coast) + " $";
}

void GarageUI::UpdateRepairValues(int id) {
    // A copy, because ConditionOf takes a record it may change and this one is const; nothing is
    // written back.
    CarsUpgrades record = vehicleList->carsUpgrades[static_cast<size_t>(id)];
    for (int part = 1; part <= 3; ++part) {
        const size_t i = static_cast<size_t>(part - 1);
        const int c = *ConditionOf(record, part);
        if (Slider* bar = conditionSliders[i]) {
            bar->SetMinValue(-1);
            bar->SetMaxValue(100);
            bar->SetValueWithoutNotify(static_cast<float>(c));
        }
        const int price = RepairPrice(c);
        if (Image* fill = conditionFills[i]) {
            fill->color = c <= kWornOut ? kRed : c <= kWorn ? kYellow : kBlue;
            // Starting at -1 leaves a sliver at condition 0, which fills 1/101 of the bar, while
            // 100 fills it completely.
            fill->fillAmount = static_cast<float>(c + 1) / 101.0f;  // the bar runs from -1 to 100
        }
        // The amounts are written out rather than taken from RepairPrice, so a change of the price
        // constants needs a change here. An intact part also reads "200$", but its button is
        // disabled.
        if (Text* t = repairCostTexts[i]) t->text = std::string("REPAIR\n") + (c <= kWornOut ? "400$" : "200$");
        if (repairButtons[i]) repairButtons[i]->interactable = price > 0;
        if (repairFreeButtons[i]) repairFreeButtons[i]->interactable = price > 0;
    }
}

// Puts four values into statValues, each held within 0..1: three driving values and the condition.
// A bound driveBarsOf supplies the first three; otherwise they are measured against the catalogue.
// The values are kept even where no image is bound.
void GarageUI::UpdateStatBars(int id) {
    const auto& car = vehicleList->carsSO->cars[static_cast<size_t>(id)];
    const CarsUpgrades& record = vehicleList->carsUpgrades[static_cast<size_t>(id)];
    std::array<float, 3> drive{};
    if (driveBarsOf) {
        drive = driveBarsOf(id, record);
    } else {
        // Against the best the catalogue offers at its last level.
        float topSpeed = 1.0f, topPower = 1.0f;
        // Both maxima start at 1, so the divisions below cannot meet a zero. Power is torque times
        // horsepower: 200 x 150 = 30000 against a best of 60000 fills half the bar.
        for (const auto& other : vehicleList->carsSO->cars) {
            topSpeed = std::max(topSpeed, ValueAt(other.car_MaxSpeed_Values, other.countOfUpgrades));
            topPower = std::max(topPower, ValueAt(other.car_Torque_Values, other.countOfUpgrades) *
                                              ValueAt(other.car_HorsePower_Values, other.countOfUpgrades));
        }
        drive[0] = ValueAt(car.car_MaxSpeed_Values, record.Level(UpgradeKind::MaxSpeed)) / topSpeed;
        drive[1] = ValueAt(car.car_Torque_Values, record.Level(UpgradeKind::Torque)) *
                   ValueAt(car.car_HorsePower_Values, record.Level(UpgradeKind::HorsePower)) / topPower;
        drive[2] = 0.5f;
    }
    // The weakest part decides, not the average: conditions of 90, 40 and 70 fill the bar to 0.4.
    const int worst = std::min({record.crashEngine, record.crashSuspension, record.crashBody});
    statValues = {std::clamp(drive[0], 0.0f, 1.0f), std::clamp(drive[1], 0.0f, 1.0f), std::clamp(drive[2], 0.0f, 1.0f),
                  std::clamp(static_cast<float>(worst) / 100.0f, 0.0f, 1.0f)};
    for (size_t i = 0; i < statFills.size(); ++i) {
        Image* fill = statFills[i];
        if (!fill) continue;
        fill->fillAmount = statValues[i];
        if (i == ConditionBar) fill->color = worst <= kWornOut ? kRed : worst <= kWorn ? kYellow : kBlue;
    }
}

// Expects a part from 1 to 3, since the condition is read through ConditionOf's pointer without a
// check. An intact part ends the call before any money is involved. After a failed repair the
// screen is redrawn, which brings up the refusal.
void GarageUI::PaidRepair(int part) {
    if (!vehicleList) return;
    CarsUpgrades* record = vehicleList->shownRecord();
    if (!record) return;
    const int price = RepairPrice(*ConditionOf(*record, part));
    if (price == 0) return;
    if (!vehicleList->RepairPart(part, price)) UpdateAllGarageUi(vehicleList->selectedCarID);
}

void GarageUI::RepairForFreeButton(int part) {
    if (world().device().platform() != DevicePlatform::Other) {
        // On the phones the video's grant repairs the part.
        RewardedVideos& ads = RewardedVideos::Get();
        // Set before the video starts, because ShowRewardVideo receives just a name and the grant
        // has to know the part.
        ads.repairCar = true;
        ads.repairIndex = part;
        ads.ShowRewardVideo("RepairCar_REWARDED");
        return;
    }
    // Away from the phones every rewarded action is granted at once.
    RepairCarFunction(part);
    if (vehicleList) UpdateAllGarageUi(vehicleList->selectedCarID);
}

void GarageUI::RepairCarFunction(int part) {
    // The range is checked here because the free path passes the button's number on unchecked. A
    // price of 0 makes the repair free.
    if (!vehicleList || part < 1 || part > 3) return;
    vehicleList->RepairPart(part, 0);
}

void GarageUI::UpgradeCarForFree(int kind) {
    if (!vehicleList) return;
    if (world().device().platform() != DevicePlatform::Other) {
        RewardedVideos& ads = RewardedVideos::Get();
        // The kind is left with the video service before it starts, as in RepairForFreeButton; on
        // other platforms the upgrade is applied directly.
        ads.upgradeIndex = kind;
        ads.ShowRewardVideo("UpgradeCar_REWARDED");
        return;
    }
    vehicleList->UpgradeCarSettingsForFree(kind);
}

// Closes the notice ApplyAction opens when Play is refused. The state is already back at Garage by
// then, so no GoTo is needed.
void GarageUI::DeactivateNeedToRepairPanel() {
    if (needToRepairCarPanel) needToRepairCarPanel->SetActive(false);
}
