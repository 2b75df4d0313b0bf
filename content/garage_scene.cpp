/*
 * Builds the garage: a turntable under an orbiting camera, and a canvas with upgrade, repair and
 * stat panels. Button presses go to the vehicle list or to the garage UI, which point to each
 * other and share one wallet. The row helpers store the texts, bars and buttons they create in the
 * UI's arrays, by property or part index, so the UI can update them later. The drive bars come
 * from a function handed to the UI, which compares a car's tuning with the best in the catalogue.
 */
#include "content/garage_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "content/shapes.h"
#include "content/vehicle_tuning.h"
#include "content/widgets.h"
#include "core/scene_management.h"
#include "platform/kits/loading_screen.h"
#include "platform/scene/camera.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "progression/garage_ui.h"
#include "progression/money_manager.h"
#include "progression/orbit_cameras.h"
#include "progression/vehicle_list.h"

namespace {
// ColourButton with the garage's text size of 20 and blue unless a colour is given.
Button* Pressable(World& w, SceneObject* parent, const char* name, const char* label, Vector2 anchor, Vector2 position,
                  Vector2 size, Color color = {0.16f, 0.35f, 0.75f, 1}) {
    return ColourButton(w, parent, name, label, anchor, position, size, color, 20);
}

// The stats of the shown vehicle, one row per property: name, value now, the next step, four level
// boxes and the upgrade button with its price.
void AddStatRows(World& w, SceneObject* panel, GarageUI* ui, VehicleList* list) {
    // kNames is what the player reads, kKeys only builds object names. Both share the index 0 to 3
    // with the UI's arrays and with UpgradeKind, so the order must be the same everywhere.
    constexpr const char* kNames[4] = {"Coins", "Torque", "Top speed", "Horse power"};
    constexpr const char* kKeys[4] = {"Coins", "Torque", "MaxSpeed", "HorsePower"};
    for (int kind = 0; kind < 4; ++kind) {
        const size_t k = static_cast<size_t>(kind);
        // Measured down from the panel's top edge: rows at -70, -150, -230 and -310, inside a
        // panel 400 high.
        const float y = -70.0f - 80.0f * static_cast<float>(kind);
        Words(w, panel, (std::string(kKeys[k]) + "Name").c_str(), {0, 1}, {90, y}, {160, 30}, kNames[k]);
        ui->currentValueTexts[k] = Words(w, panel, (std::string(kKeys[k]) + "Value").c_str(), {0, 1}, {200, y},
                                         {90, 30}, "");
        ui->nextValueTexts[k] = Words(w, panel, (std::string(kKeys[k]) + "Next").c_str(), {0, 1}, {270, y}, {70, 30},
                                      "", 18);
        // Boxes 56 wide at a step of 62 leave gaps of 6: x is 40, 102, 164 and 226. The lit image
        // covers its track exactly, so hiding it leaves the dark track as an unreached level.
        for (int box = 0; box < 4; ++box) {
            auto* track = AddWidget<Image>(w, panel, "LevelTrack", {0, 1},
                                           {40.0f + 62.0f * static_cast<float>(box), y - 32}, {56, 12});
            track->color = {0.2f, 0.22f, 0.28f, 1};
            track->raycastTarget = false;
            auto* lit = AddWidget<Image>(w, &*track->gameObject(), "LevelBox", {0.5f, 0.5f}, {0, 0}, {56, 12});
            lit->color = {0.25f, 0.5f, 0.87f, 1};
            lit->raycastTarget = false;
            ui->levelBoxes[k][static_cast<size_t>(box)] = lit;
        }
        Button* up = Pressable(w, panel, (std::string("Upgrade") + kKeys[k] + "Button").c_str(), "UPGRADE", {0, 1},
                               {350, y - 14}, {110, 44});
        ui->upgradeButtons[k] = up;
        // The price text is the button's own label, so whatever the UI writes there replaces
        // "UPGRADE".
        ui->costTexts[k] = up->GetComponentInChildren<Text>();
        // A paid upgrade goes to the vehicle list, the free one below to the UI; both take the
        // row's index as the property.
        up->onClick.Add([list, kind] { list->UpGradeCarSettings(kind); });
        Button* free = Pressable(w, panel, (std::string("Free") + kKeys[k] + "Button").c_str(), "FREE", {0, 1},
                                 {440, y - 14}, {60, 44}, {0.2f, 0.6f, 0.3f, 1});
        ui->freeUpgradeButtons[k] = free;
        free->onClick.Add([ui, kind] { ui->UpgradeCarForFree(kind); });
    }
}

// Engine, suspension and body: a bar coloured by condition and the repair buttons with their prices.
void AddRepairRows(World& w, SceneObject* panel, GarageUI* ui) {
    constexpr const char* kNames[3] = {"Engine", "Suspension", "Body"};
    // Parts count from 1 in the repair calls but from 0 in the arrays. Part 2 is index 1:
    // "Suspension", at y = -150.
    for (int part = 1; part <= 3; ++part) {
        const size_t i = static_cast<size_t>(part - 1);
        const float y = -70.0f - 80.0f * static_cast<float>(i);
        Words(w, panel, (std::string(kNames[i]) + "Name").c_str(), {0, 1}, {80, y}, {140, 30}, kNames[i]);
        auto* track = AddWidget<Image>(w, panel, (std::string(kNames[i]) + "SliderHp").c_str(), {0, 1}, {110, y - 32},
                                       {200, 16});
        track->color = {0.2f, 0.22f, 0.28f, 1};
        auto* bar = track->gameObject()->AddComponent<Slider>();
        // The bar only shows the condition; a drag must not change it.
        bar->interactable = false;
        ui->conditionSliders[i] = bar;
        auto* fill = AddWidget<Image>(w, track->gameObject(), (std::string(kNames[i]) + "Fill").c_str(), {0.5f, 0.5f},
                                      {0, 0}, {200, 16});
        fill->raycastTarget = false;
        ui->conditionFills[i] = fill;
        Button* repair = Pressable(w, panel, (std::string("Repair") + kNames[i] + "Button").c_str(), "REPAIR", {0, 1},
                                   {270, y - 14}, {100, 56}, {0.7f, 0.3f, 0.1f, 1});
        ui->repairButtons[i] = repair;
        // As with the upgrades, the price takes the place of the button's label.
        ui->repairCostTexts[i] = repair->GetComponentInChildren<Text>();
        ui->repairCostTexts[i]->fontSize = 16;
        // Paid repairs have one method per part, so the number is turned into a call here; the
        // free repair takes the number itself, still counted from 1.
        repair->onClick.Add([ui, part] {
            if (part == 1) ui->RepairEngineButton();
            else if (part == 2)
                ui->RepairSuspensionButton();
            else
                ui->RepairBodyButton();
        });
        Button* free = Pressable(w, panel, (std::string("FreeRepair") + kNames[i] + "Button").c_str(), "FREE", {0, 1},
                                 {350, y - 14}, {56, 56}, {0.2f, 0.6f, 0.3f, 1});
        ui->repairFreeButtons[i] = free;
        free->onClick.Add([ui, part] { ui->RepairForFreeButton(part); });
    }
}
// Speed, acceleration, handling and condition of the shown vehicle as four bars.
void AddStatBars(World& w, SceneObject* panel, GarageUI* ui) {
    // The first three names follow the order in which DriveBars returns its values. Condition has
    // no value there and comes fourth, so changing this order means changing that one too.
    constexpr const char* kNames[4] = {"Speed", "Acceleration", "Handling", "Condition"};
    for (size_t i = 0; i < 4; ++i) {
        const float y = -28.0f - 36.0f * static_cast<float>(i);
        Words(w, panel, (std::string(kNames[i]) + "Label").c_str(), {0, 1}, {80, y}, {140, 30}, kNames[i], 20);
        auto* track = AddWidget<Image>(w, panel, (std::string(kNames[i]) + "Bar").c_str(), {0, 1}, {260, y}, {220, 14});
        track->color = {0.2f, 0.22f, 0.28f, 1};
        track->raycastTarget = false;
        auto* fill = AddWidget<Image>(w, track->gameObject(), (std::string(kNames[i]) + "BarFill").c_str(),
                                      {0.5f, 0.5f}, {0, 0}, {220, 14});
        fill->color = GarageUI::kBlue;
        fill->raycastTarget = false;
        ui->statFills[i] = fill;
    }
}

// The drive bars read the tuning the car would drive with, against the best of the catalogue at its last
// level, so an upgrade moves them as far as it changes the drive.
std::array<float, 3> DriveBars(const VehicleTuning& t) {
    // Speed, acceleration and handling, in that order. Mass counts fully against acceleration but
    // only by its root against handling: twice the mass leaves 0.5 of the one and about 0.71 of
    // the other.
    return {t.topSpeed, t.motorTorque / t.mass, t.steerLock / std::sqrt(t.mass)};
}

// Gives the three drive bars of a car as shares of the best value in the catalogue. The id is used
// unchecked as an index into the cars, so it must be from 0 to their count less one.
std::array<float, 3> DriveBarsOf(int id, const CarsUpgrades& levels) {
    const CarsScriptebleObject& catalogue = ContentCarsCatalogue();
    const VehicleTunings& tunings = ContentVehicleTunings();
    // The small positive start keeps the division at the end from dividing by zero, even when a
    // value is zero for every car.
    std::array<float, 3> best{1e-3f, 1e-3f, 1e-3f};
    for (const auto& car : catalogue.cars) {
        CarsUpgrades top;
        // Each car is measured at its own last level in all four properties, so cars with
        // different numbers of upgrades compare fairly.
        for (int kind = 0; kind < 4; ++kind) top.Level(static_cast<UpgradeKind>(kind)) = car.countOfUpgrades;
        const std::array<float, 3> bars = DriveBars(TuningOfCar(tunings, car, top));
        // The best is kept per bar, so the three maxima may come from three different cars.
        for (size_t i = 0; i < 3; ++i) best[i] = std::max(best[i], bars[i]);
    }
    std::array<float, 3> shown = DriveBars(TuningOfCar(tunings, catalogue.cars[static_cast<size_t>(id)], levels));
    // A top speed of 40 against a best of 50 gives 0.8. The best car reaches 1 only when fully
    // upgraded.
    for (size_t i = 0; i < 3; ++i) shown[i] /= best[i];
    return shown;
}
}  // namespace

void BuildGarageScene(World& w) {
    SceneObject* root = w.CreateObject("GarageUI");
    auto* scenes = root->AddComponent<SceneManagement>();
    SceneObject* loadingObject = w.CreateObject("LoadingScreen");
    auto* loading = loadingObject->AddComponent<LoadingScreen>();
    loading->panel = w.CreateObject("LoadingPanel", &loadingObject->transform);
    loading->panel->SetActive(false);
    scenes->screenManager = loading;

    // The turntable under a showcase camera; the shown model stands on it.
    SceneObject* turntable = w.CreateObject("Turntable");
    turntable->transform.SetRotation(Quaternion::Euler(0, 150, 0));  // the car's front three-quarters to the camera
    SceneObject* camera = Showcase(w, turntable, 7.0f, "GarageCamera", {0, 2.6f, -8.0f}, {0, 0.8f, 0});
    // Drag with the right button (or a finger) to orbit the car, wheel or pinch to zoom; the turntable
    // spins under a left-button drag off the panels.
    auto* orbit = camera->AddComponent<RotateAround>();
    // The camera circles an object of its own at the height the showcase camera looks at, so
    // turning the turntable does not move the centre of the orbit.
    orbit->target = &w.CreateObject("CamTarget")->transform;
    orbit->target->SetPosition({0, 0.8f, 0});
    // The camera starts 1.8 above and 8 in front of the target, about 8.2 away and 13 degrees up,
    // so it begins inside these limits and those on the angle below.
    orbit->minDistance = 4.0f;
    orbit->maxDistance = 14.0f;
    orbit->yMinLimit = 2;
    orbit->yMaxLimit = 60;
    turntable->AddComponent<GarageRotation>();

    World::BuildScope scope(w);
    auto* list = root->AddComponent<VehicleList>();
    // The same catalogue DriveBarsOf reads, so a car's index means the same car in the list and in
    // the bars.
    list->carsSO = &ContentCarsCatalogue();
    list->spawnPoint = &turntable->transform;
    auto* ui = root->AddComponent<GarageUI>();
    ui->vehicleList = list;
    ui->sceneMNG = scenes;
    list->garageUI = ui;

    SceneObject* canvasObject = w.CreateObject("GarageCanvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    // The positions and sizes below are in units of this 1280 by 720 screen; the 0.5 weighs width
    // and height equally when the canvas is scaled to another shape.
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 0.5f;
    w.CreateObject("EventSystem")->AddComponent<UIEventSystem>();

    auto* wallet = canvasObject->AddComponent<MoneyManager>();
    wallet->moneyText = Words(w, canvasObject, "MoneyText", {1, 1}, {-120, -36}, {220, 40}, "0", 28);
    // Beside the wallet, clear of the stats panel below it: 200 coins, by video on the phones.
    Pressable(w, canvasObject, "FreeCoinsButton", "+200 FREE", {1, 1}, {-300, -36}, {150, 40}, {0.2f, 0.6f, 0.3f, 1})
        ->onClick.Add(wallet, &MoneyManager::GetFreeCoins);
    // The list and the UI must share this one wallet, or purchases and repairs would draw on
    // different balances.
    list->moneyManager = wallet;
    ui->moneyManager = wallet;

    // The garage panel (state 2) holds the vehicle and repair panels; the other states have no panel.
    auto* garagePanel = AddWidget<Widget>(w, canvasObject, "GaragePanel", {0.5f, 0.5f}, {0, 0}, {1280, 720});
    // Anchors in opposite corners with no extra size stretch the panel over the whole canvas.
    // sizeDelta has to be cleared: with stretched anchors the 1280 by 720 given above would be
    // added to the canvas size.
    garagePanel->anchorMin = {0, 0};
    garagePanel->anchorMax = {1, 1};
    garagePanel->sizeDelta = {0, 0};
    SceneObject* panel = garagePanel->gameObject();
    // Name, panel and state number. The numbers must agree with GarageUI::MenuState, whose values
    // the play button passes to GoTo.
    ui->menuPanels = {
        {"None", nullptr, 0}, {"Rank", nullptr, 1}, {"Garage", panel, 2}, {"Play", nullptr, 3}, {"Menu", nullptr, 4}};
    Words(w, panel, "Title", {0.5f, 1}, {0, -36}, {400, 50}, "Garage", 40);
    ui->carNameText = Words(w, panel, "CarNameText", {0.5f, 1}, {0, -90}, {500, 40}, "", 30);
    Pressable(w, panel, "PreviousCarButton", "<", {0.5f, 0}, {-190, 150}, {60, 60})->onClick.Add([list] {
        list->PreviousCar();
    });
    Pressable(w, panel, "NextCarButton", ">", {0.5f, 0}, {190, 150}, {60, 60})->onClick.Add([list] {
        list->NextCar();
    });

    auto* stats = AddWidget<Image>(w, panel, "VehiclePanel", {0, 0.5f}, {270, 20}, {500, 400});
    stats->color = {0.05f, 0.07f, 0.12f, 0.85f};
    AddStatRows(w, stats->gameObject(), ui, list);
    auto* repairs = AddWidget<Image>(w, panel, "RepairPanel", {1, 0.5f}, {-220, -40}, {400, 300});
    repairs->color = {0.05f, 0.07f, 0.12f, 0.85f};
    AddRepairRows(w, repairs->gameObject(), ui);
    // Ends 223 below the top edge on the reference screen, while the repair panel starts at 250,
    // so the two do not overlap; a taller panel here needs the other moved.
    auto* bars = AddWidget<Image>(w, panel, "StatsPanel", {1, 1}, {-220, -148}, {400, 150});
    bars->color = {0.05f, 0.07f, 0.12f, 0.85f};
    AddStatBars(w, bars->gameObject(), ui);
    // Set as a function, so the UI gets finished shares and needs no knowledge of tunings.
    ui->driveBarsOf = DriveBarsOf;

    // The buy, select and selected buttons have the same place and size, so just one of them may
    // be visible at a time; the UI keeps a pointer to each for that.
    Button* buy = Pressable(w, panel, "BuyButton", "BUY", {0.5f, 0}, {0, 150}, {260, 60}, {0.85f, 0.6f, 0.1f, 1});
    buy->onClick.Add([list] { list->BuyCarButton(); });
    ui->buyButton = buy;
    ui->buyText = buy->GetComponentInChildren<Text>();
    Button* select = Pressable(w, panel, "SelectButton", "SELECT", {0.5f, 0}, {0, 150}, {260, 60});
    select->onClick.Add([list] { list->SelectCar(); });
    ui->selectButton = select;
    Button* selected = Pressable(w, panel, "SelectedCarButton", "SELECTED", {0.5f, 0}, {0, 150}, {260, 60},
                                 {0.3f, 0.3f, 0.35f, 1});
    // A label in the shape of a button: the car is already chosen, so there is nothing to press.
    selected->interactable = false;
    ui->selectedCarButton = selected;
    ui->refusalText = Words(w, panel, "RefusalText", {0.5f, 0}, {0, 210}, {500, 36}, "", 24);
    ui->refusalText->color = {1, 0.35f, 0.3f, 1};
    ui->refusalText->gameObject()->SetActive(false);

    Button* play = Pressable(w, panel, "PlayButton", "Start Patrol", {1, 0}, {-170, 60}, {280, 72});
    play->primaryAction = true;
    // Play is asked for as a menu state, so the start of a patrol passes through the UI instead of
    // loading a scene from the button.
    play->onClick.Add([ui] { ui->GoTo(static_cast<int>(GarageUI::MenuState::Play)); });
    Pressable(w, panel, "BackButton", "Back", {0, 0}, {100, 60}, {140, 56}, {0.3f, 0.3f, 0.35f, 1})->onClick.Add([ui] {
        ui->GoBack();
    });

    // A child of the canvas and not of the garage panel, so hiding that panel does not hide the
    // warning with it.
    auto* warning = AddWidget<Image>(w, canvasObject, "NeedToRepairCarPanel", {0.5f, 0.5f}, {0, 0}, {560, 220});
    warning->color = {0.1f, 0.05f, 0.05f, 0.95f};
    // The limit of 30 is written out in this text, so a change of the limit has to be made here as
    // well.
    Words(w, warning->gameObject(), "Text", {0.5f, 0.5f}, {0, 40}, {520, 80},
          "Repair your vehicle before the patrol:\nevery condition must be above 30", 22);
    Pressable(w, warning->gameObject(), "RepairWarningOkButton", "OK", {0.5f, 0.5f}, {0, -60}, {140, 52})
        ->onClick.Add([ui] { ui->DeactivateNeedToRepairPanel(); });
    ui->needToRepairCarPanel = warning->gameObject();
    // Hidden only after its children are built and the UI holds the pointer by which it can find
    // the panel again.
    warning->gameObject()->SetActive(false);
}
