#include "services/ads_manager.h"

#include <string>

#include "platform/base/log.h"

AdsManager& AdsManager::Instance() {
    static AdsManager ads;
    return ads;
}

void AdsManager::ShowRewardVideo(std::string_view placement) {
    Log::Info("Try Show Rewarded: " + std::string(placement));
    if (!IsRewardedVideoAvailable()) Log::Info("Rewarded Ad Not Loaded Yet!");
}
