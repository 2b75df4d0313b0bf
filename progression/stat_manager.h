#pragma once
// The city's rank watcher: notices a rank-up after a reward was credited and opens the rank-up panel
// with the uniform the new rank unlocked. It also tells the rewards the money multiplier of the vehicle
// in use. The rank acknowledged when the city started is the baseline; it never goes down.
#include "platform/base/event.h"
#include "platform/scene/scene.h"
#include "progression/cars_upgrades.h"
#include "progression/rank_table.h"

class Image;

class StatManager : public Component {
public:
    const RankScriptebleObject* rankSO = nullptr;  ///< scene data, the shared rank ladder
    const CarsScriptebleObject* carsSO = nullptr;  ///< scene data, the vehicle catalogue
    bool isWhite = true;
    bool isMale = true;
    int rankID = 0;                          ///< the rank position the total holds now
    int currentRankID = 0;                   ///< the rank position last acknowledged
    CarsUpgrades currentCar;                 ///< the record last loaded from "currentCar"
    SceneObject* uiManager = nullptr;        ///< scene data, not used here
    SceneObject* rankUpPanel = nullptr;      ///< shown on a rank-up; may be unset
    Image* unlockedUniformSprite = nullptr;  ///< the full-body picture on that panel; may be unset

    // Raised with the new rank position each time the rank-up panel opens, for the interface.
    Event<int> rankUp;

    // Reads "PlayerOfficer": white when the name contains "white", male unless it contains "female".
    void SetSex();
    // rankID <- the highest position whose threshold the total reaches; unchanged when none does.
    void SetCurrentRank();
    // Called after every reward crediting: opens the panel once per rank-up, for the highest new rank.
    void DoCheckRank();
    void RankUpPanelState(bool show);
    void CloseRankUp();
    // The reward money multiplier of the vehicle in use, at its coin-upgrade level.
    float ReturnCarCoinIncrease();
    void SetCar() {}

    ~StatManager() override;

private:
    void Start() override;
    void OnDestroy() override;
};
