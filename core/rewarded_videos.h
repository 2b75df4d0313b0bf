#pragma once
// The rewarded-video gateway as every requester sees it. AdsManager (services/) is the one gateway;
// this role lets the game core and the progression screens below it ask without including it.
#include <string_view>

#include "platform/scene/scene.h"

class RewardedVideos : public Component {
public:
    // The gateway that survives scene changes; null before the start-up scene made it (unit tests).
    static RewardedVideos* instance;
    // instance, or a gateway that never has a video, so requesters need no null checks.
    static RewardedVideos& Get();

    // Set by a requester before it asks, cleared by the grant. A video closed early leaves its flag set.
    bool freeCoins = false;
    bool doubleReward = false;
    bool arrestDouble = false;
    bool restartMission = false;
    bool doubleMoney = false;
    bool doubleExperience = false;
    bool repairCar = false;
    bool saveMoney = false;
    bool saveExp = false;
    int repairIndex = 0;    ///< the garage part a free repair fixes; 0 after the grant
    int upgradeIndex = -1;  ///< the upgrade a free upgrade applies; -1 after the grant

    virtual bool IsRewardedVideoAvailable() const { return false; }
    // Off the phones this does nothing at all; the requesters grant directly there.
    virtual void ShowRewardVideo(std::string_view placement) { (void)placement; }
};
