#pragma once
// The one gateway to the rewarded-video service. It starts the service, asks it to play a video for a
// named placement, holds the game while the video plays, and grants the placement's reward when the
// service reports the video as watched. The grants land in screens above this layer, through
// AdRewardGrants, which the content binds.
#include <string>
#include <string_view>

#include "core/rewarded_videos.h"

class AdClient;
class Button;
class SceneObject;
class Text;

// What each watched placement grants, done by the components of the current scene.
class AdRewardGrants {
public:
    virtual ~AdRewardGrants() = default;
    virtual void FreeCoins() = 0;  ///< "TotalMoney" + 200 and the wallet redrawn
    // Both pending amounts credited twice: the mission result panel's, or the arrest panel's.
    virtual void DoubleReward(bool arrestPanel) = 0;
    virtual void RestartMission() = 0;  ///< the failed mission starts again
    // The pending money (experience) credited twice and its panel told: the mission result panel's when
    // the mission asked, else the arrest panel's.
    virtual void DoubleMoney(bool missionPanel) = 0;
    virtual void DoubleExperience(bool missionPanel) = 0;
    virtual void RepairCar(int part) = 0;
    virtual void SaveMoney() = 0;
    virtual void SaveExperience() = 0;
    virtual void Respawn() = 0;
    virtual void UpgradeCar(int kind) = 0;
    virtual void TeleportCar() = 0;
};

// The placement names the requesters ask for.
namespace Placements {
inline constexpr std::string_view FreeCoins = "FreeCoins_REWARDED";
inline constexpr std::string_view DoubleReward = "DoubleReward_REWARDED";
inline constexpr std::string_view ArrestDouble = "ArrestDouble_REWARDED";
inline constexpr std::string_view RestartMission = "RestartMission_REWARDED";
inline constexpr std::string_view DoubleMoney = "DoubleMoney_REWARDED";
inline constexpr std::string_view DoubleExperience = "DoubleExperience_REWARDED";
inline constexpr std::string_view RepairCar = "RepairCar_REWARDED";
inline constexpr std::string_view SaveMoney = "SaveMoney_REWARDED";
inline constexpr std::string_view SaveExperience = "SaveExperience_REWARDED";
inline constexpr std::string_view Respawn = "Respawn_REWARDED";
inline constexpr std::string_view UpgradeCar = "UpgradeCar_REWARDED";
inline constexpr std::string_view TeleportCar = "TeleportCar_REWARDED";
}  // namespace Placements

class AdsManager : public RewardedVideos {
public:
    static constexpr float kStartDelay = 1.5f;

    // The surviving gateway (see RewardedVideos::instance), or one that never has a video.
    static RewardedVideos& Instance() { return RewardedVideos::Get(); }

    // Set by the content before the service starts; the grants fall on the floor without them.
    AdRewardGrants* grants = nullptr;
    // The overlay a local video plays in (null: no overlay), its countdown line and its close button.
    SceneObject* overlay = nullptr;
    Text* overlayText = nullptr;
    Button* overlayClose = nullptr;

    bool IsRewardedVideoAvailable() const override;
    // Logs "Try Show Rewarded: ..."; off the phones that is all. No video ready: logs "Rewarded Ad Not
    // Loaded Yet!". Else logs "Show Rewarded: ..." and the service plays it.
    void ShowRewardVideo(std::string_view placement) override;

    // The grant for a watched video whose service reported this placement name (the order of the grants
    // is the flags' first, then the name alone; a name that matches nothing grants nothing).
    void OnRewarded(const std::string& placement);

    bool serviceStarted() const { return serviceStarted_; }
    bool playing() const;
    const std::string& lastRequested() const { return lastRequested_; }
    const std::string& lastGranted() const { return lastGranted_; }
    int grantCount() const { return grantCount_; }
    int failures() const { return failures_; }
    int closedEarly() const { return closedEarly_; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    void StartService();
    void ShowOverlay(bool shown);
    AdClient& client() const;
    bool OnPhone() const;

    bool serviceStarted_ = false;
    bool rewardedThisVideo_ = false;
    std::string lastRequested_;
    std::string lastGranted_;
    int grantCount_ = 0;
    int failures_ = 0;
    int closedEarly_ = 0;
    int shownSecond_ = -1;
};

// The application key of the platform the game runs on (a value of the build configuration; empty off
// the phones and when the build sets none).
std::string_view AdAppKey(bool android, bool ios);
std::string_view AttributionAppKey();
