#pragma once
// Rewarded videos. The game ships without a video service: none is ever ready, and a request only logs.
// Requesters that show their own "no video" message ask IsRewardedVideoAvailable first.
#include <string_view>

class AdsManager {
public:
    // The one the whole game talks to.
    static AdsManager& Instance();

    // Which reward the next video grants, set by the requester before it asks.
    bool arrestDouble = false;
    bool saveMoney = false;
    bool saveExp = false;
    bool restartMission = false;
    bool doubleReward = false;
    bool doubleMoney = false;
    bool doubleExperience = false;

    bool IsRewardedVideoAvailable() const { return false; }
    // Logs the request; with no service nothing plays (and off the phones nothing is tried at all).
    void ShowRewardVideo(std::string_view placement);
};
