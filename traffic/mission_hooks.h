#pragma once
// What the mission catalogue hears of the officer's patrol actions. missions/ implements it (the live
// MissionManager registers itself); traffic/ only calls it, without including missions/.
#include <cstdint>

class MissionHooks {
public:
    static MissionHooks* listener;  ///< the live one; null while the scene has no mission catalogue

    std::int32_t currentMission = -1;  ///< the running mission's number; -1 while none runs

    virtual ~MissionHooks() = default;
    virtual void PullOverFirstTime() = 0;
    virtual void PullOver() = 0;
    virtual void StopCriminalCar() = 0;
    virtual void ReturnCarFirstTime() = 0;
    virtual void CheckDriverFirstTime() = 0;
    virtual void CheckDriverInfo() = 0;
    virtual void ArrestPedestrian() = 0;
    virtual void PoliceCarStolen() = 0;
    virtual void CheckParkedCar() = 0;
    virtual void UseRadar() = 0;
};
