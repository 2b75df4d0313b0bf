/*
 * Imitates rewarded videos with a countdown and reports their course through the notify_
 * callbacks. Initialize has to come first; ShowRewardedVideo then starts the countdown, Update
 * runs it down in real time, and Finish sends the closing callbacks. The mode decides whether a
 * video is available, fails or ends without a reward.
 */
#include "platform/services/ad_client.h"

#include <algorithm>

#include "platform/base/log.h"

// Returns a reference, so the empty string has to outlive the call.
const std::string& AdClient::placement() const {
    static const std::string none;
    return none;
}

// On an unknown word out keeps its value.
bool ParseLocalAdMode(std::string_view text, LocalAdMode& out) {
    if (text == "ready") out = LocalAdMode::Ready;
    else if (text == "not-ready")
        out = LocalAdMode::NotReady;
    else if (text == "fail")
        out = LocalAdMode::Fail;
    else if (text == "close-early")
        out = LocalAdMode::CloseEarly;
    else
        return false;
    return true;
}

const char* LocalAdModeName(LocalAdMode mode) {
    switch (mode) {
        case LocalAdMode::Ready: return "ready";
        case LocalAdMode::NotReady: return "not-ready";
        case LocalAdMode::Fail: return "fail";
        case LocalAdMode::CloseEarly: return "close-early";
    }
    // Reached just for a value outside the enum.
    return "ready";
}

LocalAdClient::LocalAdClient(LocalAdMode mode, float videoSeconds)
    : mode_(mode), videoSeconds_(std::max(videoSeconds, 0.1f)) {}

void LocalAdClient::Initialize(std::string_view appKey) {
    initialized_ = true;
    Log::Info("Ad client started (local stand-in, key " + std::string(appKey.empty() ? "none" : "set") + ")");
    if (notify_.availabilityChanged) notify_.availabilityChanged(IsRewardedVideoAvailable());
}

// False while a video plays, so a second ShowRewardedVideo is ignored.
bool LocalAdClient::IsRewardedVideoAvailable() const {
    return initialized_ && !playing_ && mode_ != LocalAdMode::NotReady;
}

void LocalAdClient::ShowRewardedVideo(std::string_view placement) {
    if (!IsRewardedVideoAvailable()) return;
    placement_ = std::string(placement);
    if (mode_ == LocalAdMode::Fail) {
        if (notify_.failedToShow) notify_.failedToShow("the local video failed to show");
        // playing_ was not set, so another attempt is possible at once and closed is not sent.
        return;
    }
    playing_ = true;
    // Closed early means closed a second in, whatever the video's length.
    left_ = mode_ == LocalAdMode::CloseEarly ? std::min(1.0f, videoSeconds_) : videoSeconds_;
    if (notify_.opened) notify_.opened();
    if (notify_.started) notify_.started();
}

void LocalAdClient::Update(float realSeconds) {
    if (!playing_ || paused_) return;
    // Negative time counts as zero, so the countdown cannot grow.
    left_ -= std::max(realSeconds, 0.0f);
    if (left_ <= 0.0f) Finish(mode_ != LocalAdMode::CloseEarly);
}

void LocalAdClient::CloseEarly() {
    if (playing_) Finish(false);
}

void LocalAdClient::Finish(bool watched) {
    // Cleared before the callbacks, so they no longer see a video as playing.
    playing_ = false;
    left_ = 0.0f;
    if (watched) {
        if (notify_.ended) notify_.ended();
        // The game expects the reward before the closing (see AdsManager).
        if (notify_.rewarded) notify_.rewarded(placement_);
    }
    if (notify_.closed) notify_.closed();
}
