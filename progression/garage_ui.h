#pragma once
// The garage screen: the panels by menu state, every text, bar and button about the vehicle on the
// turntable, the repairs at fixed prices, and the gate that lets only a roadworthy vehicle out on patrol.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/scene/scene.h"
#include "progression/cars_upgrades.h"
#include "progression/menu_panels.h"

class Button;
class Image;
class MoneyManager;
class SceneManagement;
class Slider;
class Text;
class VehicleList;

class GarageUI : public Component {
public:
    enum class MenuState { Rank = 1, Garage = 2, Play = 3, Menu = 4 };
    using MenuPanel = ::MenuPanel;

    static constexpr int kRoadworthy = 30;  ///< every condition must exceed this to go on patrol
    static constexpr int kWornOut = 30;     ///< at or below: the dear repair
    static constexpr int kWorn = 70;        ///< at or below: the cheap repair; above: nothing to repair
    static constexpr int kDearRepair = 400, kCheapRepair = 200;
    static constexpr Color kRed{0.85f, 0.15f, 0.15f, 1}, kYellow{0.95f, 0.8f, 0.15f, 1},
        kBlue{0.251f, 0.498f, 0.867f, 1};

    std::vector<MenuPanel> menuPanels;  ///< index = state value
    int currentState = static_cast<int>(MenuState::Garage);
    int previousState = 0;
    SceneManagement* sceneMNG = nullptr;
    MoneyManager* moneyManager = nullptr;
    VehicleList* vehicleList = nullptr;
    bool isWhite = true, isMale = true;

    Text* carNameText = nullptr;
    // Per property (coin multiplier, torque, maximum speed, horse power):
    std::array<std::array<Image*, 4>, 4> levelBoxes{};
    std::array<Text*, 4> costTexts{};
    std::array<Button*, 4> upgradeButtons{};
    std::array<Text*, 4> currentValueTexts{};
    std::array<Text*, 4> nextValueTexts{};
    std::array<Button*, 4> freeUpgradeButtons{};
    Button* selectButton = nullptr;
    Button* selectedCarButton = nullptr;
    Button* buyButton = nullptr;
    Text* buyText = nullptr;
    // Per condition (engine, suspension, body):
    std::array<Slider*, 3> conditionSliders{};
    std::array<Image*, 3> conditionFills{};
    std::array<Button*, 3> repairButtons{};
    std::array<Button*, 3> repairFreeButtons{};
    std::array<Text*, 3> repairCostTexts{};
    // The shown vehicle at a glance, each 0..1: speed, acceleration, handling, condition (the worst of the three).
    enum Bar { SpeedBar, AccelerationBar, HandlingBar, ConditionBar };
    std::array<Image*, 4> statFills{};
    std::array<float, 4> statValues{};
    // How a vehicle drives at its levels (speed, acceleration, handling, 0..1), from the tuning it would
    // drive with; content binds it. Unset: from the catalogue's values alone.
    std::function<std::array<float, 3>(int id, const CarsUpgrades& levels)> driveBarsOf;
    SceneObject* needToRepairCarPanel = nullptr;
    Text* refusalText = nullptr;  ///< says why the last tap did nothing ("Not enough money"); may be unset

    // Price of repairing a condition: 400 at or below 30, 200 up to 70, 0 (nothing to repair) above.
    static int RepairPrice(int condition);
    // All three conditions above 30.
    static bool IsRoadworthy(const CarsUpgrades& record);

    void GoTo(int next);
    void GoTo(const std::string& name);
    void GoBack();
    void GetPlayerSex();
    void UpdateCarValues(int id);
    void UpdateAllGarageUi(int id);
    void UpgradeCarForFree(int kind);
    void RepairEngineButton() { PaidRepair(1); }
    void RepairSuspensionButton() { PaidRepair(2); }
    void RepairBodyButton() { PaidRepair(3); }
    void RepairForFreeButton(int part);
    void RepairCarFunction(int part);
    void DeactivateNeedToRepairPanel();
    // Shows or clears the refusal line.
    void ShowRefusal(const std::string& why);

private:
    void Awake() override;
    void Start() override;
    void ApplyAction();
    void PaidRepair(int part);
    void UpdateCost(int id);
    void UpdateCurrentValues(int id);
    void UpdateNextValues(int id);
    void UpdateButtons(int id);
    void UpdateRepairValues(int id);
    void UpdateStatBars(int id);
    void ShowPanel(int state, bool shown);
};
