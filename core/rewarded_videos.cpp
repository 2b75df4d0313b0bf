#include "core/rewarded_videos.h"

RewardedVideos* RewardedVideos::instance = nullptr;

RewardedVideos& RewardedVideos::Get() {
    if (instance) return *instance;
    // Never attached to an object: it only answers "no video", and its flags are a harmless scratch pad.
    static RewardedVideos none;
    return none;
}
