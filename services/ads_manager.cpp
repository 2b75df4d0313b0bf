/*
 * Runs rewarded videos from request to grant. Awake keeps one gateway alive across scenes and
 * schedules StartService, which installs the notification handlers and initializes the client.
 * ShowRewardVideo then asks for a video, Update drives the client and the countdown, and the
 * rewarded notification leads to OnRewarded, which picks one grant. The handlers share the time
 * scale, the overlay and rewardedThisVideo_ with these methods.
 */
#include "services/ads_manager.h"

#include <cmath>
#include <string>

#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "platform/services/ad_client.h"
#include "platform/ui/ui.h"

bool AdsManager::OnPhone() const { return world().device().platform() != DevicePlatform::Other; }

AdClient& AdsManager::client() const { return world().ads(); }

void AdsManager::Awake() {
    // A second gateway removes itself before it schedules a start, so its serviceStarted_ stays
    // false and its OnDestroy leaves the survivor's notifications alone.
    if (instance && instance != this) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(gameObject());
    ShowOverlay(false);
    Invoke("StartService", &AdsManager::StartService, kStartDelay);
}

void AdsManager::OnDestroy() {
    if (instance == this) instance = nullptr;
    // The client outlives this component: nothing may call back into it.
    if (serviceStarted_) client().SetNotifications({});
}

void AdsManager::StartService() {
    // A repeated call must not install the handlers or initialize the client twice.
    if (serviceStarted_) return;
    const DevicePlatform platform = world().device().platform();
    // Off the phones no video is ever shown, so the service is never started.
    if (platform == DevicePlatform::Other) return;
    AdNotifications n;
    // Opened and started hold the game; closing or a failure gives it back.
    n.opened = [] { Time::SetTimeScale(0.0f); };
    n.started = [] { Time::SetTimeScale(0.0f); };
    n.ended = [] { Log::Info("Rewarded video ended"); };
    n.closed = [this] {
        // A close counts as early unless a reward was reported since the video was requested. The
        // flag is then cleared for the next video.
        if (!rewardedThisVideo_) ++closedEarly_;
        rewardedThisVideo_ = false;
        Time::SetTimeScale(1.0f);
        ShowOverlay(false);
    };
    n.failedToShow = [this](const std::string& error) {
        ++failures_;
        Time::SetTimeScale(1.0f);
        ShowOverlay(false);
        Log::Warning("Rewarded video failed to show: " + error);
    };
    n.availabilityChanged = [](bool available) {
        Log::Info(std::string("Rewarded video available: ") + (available ? "yes" : "no"));
    };
    n.rewarded = [this](const std::string& placement) {
        // Set before the grant, so that the close that follows is not counted as early.
        rewardedThisVideo_ = true;
        OnRewarded(placement);
    };
    // The handlers are in place before the service can report anything.
    client().SetNotifications(std::move(n));
    client().Initialize(AdAppKey(platform == DevicePlatform::Android, platform == DevicePlatform::IPhonePlayer));
    serviceStarted_ = true;
}

bool AdsManager::IsRewardedVideoAvailable() const {
    return serviceStarted_ && OnPhone() && client().IsRewardedVideoAvailable();
}

void AdsManager::ShowRewardVideo(std::string_view placement) {
    Log::Info("Try Show Rewarded: " + std::string(placement));
    if (!OnPhone()) return;
    if (!IsRewardedVideoAvailable()) {
        Log::Info("Rewarded Ad Not Loaded Yet!");
        return;
    }
    Log::Info("Show Rewarded: " + std::string(placement));
    lastRequested_ = std::string(placement);
    rewardedThisVideo_ = false;
    // No countdown shows -1, so the first update of the new video always writes its line, even if
    // the last video stopped on the same second.
    shownSecond_ = -1;
    client().ShowRewardedVideo(placement);
    // The overlay appears only if the client reports a video playing right after the request.
    if (client().playing()) ShowOverlay(true);
}

bool AdsManager::playing() const { return serviceStarted_ && client().playing(); }

// Exactly one branch runs at most. The first four match by name or by a pending flag, so a flag
// beats any name tested after it: with freeCoins set, a report of "RepairCar_REWARDED" grants free
// coins and leaves repairCar as it was. The remaining branches go by name alone.
void AdsManager::OnRewarded(const std::string& placement) {
    namespace P = Placements;
    auto is = [&placement](std::string_view name) { return placement == name; };
    std::string granted;
    if (is(P::FreeCoins) || freeCoins) {
        freeCoins = false;
        if (grants) grants->FreeCoins();
        granted = P::FreeCoins;
    } else if (is(P::DoubleReward) || doubleReward) {
        doubleReward = false;
        if (grants) grants->DoubleReward(false);
        granted = P::DoubleReward;
    } else if (is(P::ArrestDouble) || arrestDouble) {
        arrestDouble = false;
        if (grants) grants->DoubleReward(true);
        granted = P::ArrestDouble;
    } else if (is(P::RestartMission) || restartMission) {
        restartMission = false;
        if (grants) grants->RestartMission();
        granted = P::RestartMission;
    } else if (is(P::DoubleMoney)) {
        // Copied before it is cleared, because the flag chooses the panel: true for the mission
        // result, false for the arrest.
        const bool mission = doubleMoney;
        doubleMoney = false;
        if (grants) grants->DoubleMoney(mission);
        // Keeps the game held once the grant has run; the closed notification sets the scale back
        // to 1.
        Time::SetTimeScale(0.0f);
        granted = P::DoubleMoney;
    } else if (is(P::DoubleExperience)) {
        const bool mission = doubleExperience;
        doubleExperience = false;
        if (grants) grants->DoubleExperience(mission);
        Time::SetTimeScale(0.0f);
        granted = P::DoubleExperience;
    } else if (is(P::RepairCar)) {
        repairCar = false;
        if (grants) grants->RepairCar(repairIndex);
        // Reset only after the grant has used it, so that a later repair does not inherit this
        // part.
        repairIndex = 0;
        Time::SetTimeScale(0.0f);
        granted = P::RepairCar;
    } else if (is(P::SaveMoney)) {
        saveMoney = false;
        if (grants) grants->SaveMoney();
        Time::SetTimeScale(0.0f);
        granted = P::SaveMoney;
    } else if (is(P::SaveExperience)) {
        saveExp = false;
        if (grants) grants->SaveExperience();
        Time::SetTimeScale(0.0f);
        granted = P::SaveExperience;
    } else if (is(P::Respawn)) {
        if (grants) grants->Respawn();
        Time::SetTimeScale(0.0f);
        granted = P::Respawn;
    } else if (is(P::UpgradeCar)) {
        if (grants) grants->UpgradeCar(upgradeIndex);
        // Back to -1, which stands for no pending upgrade, since 0 could be a kind.
        upgradeIndex = -1;
        Time::SetTimeScale(0.0f);
        granted = P::UpgradeCar;
    } else if (is(P::TeleportCar)) {
        if (grants) grants->TeleportCar();
        granted = P::TeleportCar;
    }
    // An unknown name leaves the last grant and the count untouched.
    if (!granted.empty()) {
        lastGranted_ = granted;
        ++grantCount_;
    }
    Log::Info("Reward Placement: " + placement);
}

void AdsManager::Update() {
    if (!serviceStarted_) return;
    // Unscaled time is needed here: the video holds the time scale at 0, so the scaled delta would
    // be 0 and the countdown would stand still.
    client().Update(Time::unscaledDeltaTime());
    if (!overlayText || !client().playing()) return;
    // Rounded up, so 4.2 seconds left reads as 5 and 0 appears only when no time is left. The text
    // is rebuilt only when this number changes.
    const int second = static_cast<int>(std::ceil(client().secondsLeft()));
    if (second == shownSecond_) return;
    shownSecond_ = second;
    overlayText->text = "Rewarded video: " + std::to_string(second) + " s";
}

void AdsManager::OnApplicationPause(bool paused) {
    if (serviceStarted_) client().OnApplicationPause(paused);
}

void AdsManager::ShowOverlay(bool shown) {
    if (overlay) overlay->SetActive(shown);
}
