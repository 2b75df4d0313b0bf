#pragma once
// The mission catalogue's hooks that patrol actions call. The catalogue itself is not in the game yet:
// until it lands these hooks count nothing.
#include <cstdint>

#include "platform/scene/scene.h"

class MissionManager : public Component {
public:
    static MissionManager* instance;

    // Multipliers of every reward; experience follows the better of the rank's and the uniform's bonus.
    float moneyBonus = 1.0f;
    float expBonus = 1.0f;
    std::int32_t currentMission = -1;  ///< the running mission's number; -1 while none runs

    // An AI traffic car was taken by the officer for the first time.
    void DriveCivilianCar() {}
    // Reads "rankEXPBonus" and "setEXPBonus" into expBonus.
    void SetBonus();

    // Enforcement notes.
    void PullOverFirstTime() {}
    void PullOver() {}
    void StopCriminalCar() {}
    void ReturnCarFirstTime() {}
    void CheckDriverFirstTime() {}
    void CheckDriverInfo() {}
    void ArrestPedestrian() {}
    void PoliceCarStolen() {}
    void CheckParkedCar() {}
    void UseRadar() {}

private:
    void Awake() override {
        instance = this;
        SetBonus();
    }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
