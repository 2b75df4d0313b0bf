#pragma once
// The mission catalogue's hooks that patrol actions call. The catalogue itself is not in the game yet:
// until it lands these hooks count nothing.
#include <cstdint>

#include "platform/scene/scene.h"
#include "traffic/mission_hooks.h"

struct RankScriptebleObject;

// The patrol actions arrive through MissionHooks (traffic/), the car and helicopter entries through the
// game events of the core.
class MissionManager : public Component, public MissionHooks {
public:
    static MissionManager* instance;

    // Multipliers of every reward; experience follows the better of the rank's and the uniform's bonus.
    float moneyBonus = 1.0f;
    float expBonus = 1.0f;
    const RankScriptebleObject* rankTable = nullptr;  ///< scene data: the ladder that bounds the rank bonus

    // An AI traffic car was taken by the officer for the first time.
    void DriveCivilianCar() {}
    // Reads "rankEXPBonus" and "setEXPBonus" into expBonus.
    void SetBonus();

    // Enforcement notes.
    void PullOverFirstTime() override {}
    void PullOver() override {}
    void StopCriminalCar() override {}
    void ReturnCarFirstTime() override {}
    void CheckDriverFirstTime() override {}
    void CheckDriverInfo() override {}
    void ArrestPedestrian() override {}
    void PoliceCarStolen() override {}
    void CheckParkedCar() override {}
    void UseRadar() override {}

private:
    void Awake() override;
    void OnDestroy() override;
};
