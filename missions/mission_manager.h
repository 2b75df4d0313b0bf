#pragma once
// The mission catalogue of the city and the progress of the one mission that runs at a time. The map
// makes an entry current; the patrol actions count through the progress hooks; the result panel pays,
// the failed panel goes back to patrol or restarts.
#include <cstdint>
#include <string>
#include <vector>

#include "city/character_navigation_controller.h"
#include "missions/mission_catalogue.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"
#include "traffic/mission_hooks.h"

struct RankScriptebleObject;
class AudioManager;
class CanvasGroup;
class GameManager;
class GameUI;
class MainMap;
class MissionHelper;
class StatManager;
class Text;
class Widget;

// The patrol actions arrive through MissionHooks (traffic/), the car entries through the game events.
class MissionManager : public Component, public MissionHooks, public PedestrianMissionHooks {
public:
    using Mission = ::Mission;
    static MissionManager* instance;

    // Slide targets of the two panels (anchored X) and the slide time.
    static constexpr float kScreenShown = 270.0f, kScreenHidden = -300.0f;
    static constexpr float kAnnounceShown = 350.0f, kAnnounceHidden = -200.0f;
    static constexpr float kSlideSeconds = 0.2f;
    const RankScriptebleObject* rankTable = nullptr;  ///< scene data: the ladder that bounds the rank bonus

    std::vector<Mission> missionsList;  ///< scene data; the last entry is the idle entry
    bool testMode = false;              ///< keeps the scene's currentMission and forces testMission on the map
    std::int32_t testMission = 0;
    std::int32_t actionUses = 0;  ///< actions still to count
    float expBonus = 1.0f, moneyBonus = 1.0f;
    bool missionAnounced = false;
    bool doubleMoneyRewardWatched = false, doubleExpirienceRewardWatched = false;

    // Widgets (scene data; each may be unset).
    Widget* missionScreen = nullptr;  ///< the HUD objective panel
    Text* messageText = nullptr;
    Widget* startMissionPanel = nullptr;  ///< the announcement panel
    SceneObject* missionCompletePanel = nullptr;
    Text* missionNameText = nullptr;
    Text* moneyText = nullptr;
    Text* doubleMoneyText = nullptr;
    Text* experienceText = nullptr;
    Text* doubleExperienceText = nullptr;
    Text* doubleFinalMoneyText = nullptr;
    Text* totalExperienceText = nullptr;
    Text* ExpirienceSecondDoubleRewardText = nullptr;
    Text* waitText = nullptr;
    Text* rewardReasonText = nullptr;  ///< one line saying how the amounts came about
    SceneObject* continueButton = nullptr;
    SceneObject* continueToWait = nullptr;
    SceneObject* doubleRewardButton = nullptr;
    SceneObject* doubleRewardSecondButton = nullptr;
    SceneObject* doubledMoneyObj = nullptr;
    SceneObject* doubledExperienceObj = nullptr;
    SceneObject* missionPanel = nullptr;
    Text* descriptionText = nullptr;
    Text* rewardText = nullptr;
    Text* rewardExpText = nullptr;
    SceneObject* missionFailedPanel = nullptr;
    Text* missionFiledNameText = nullptr;
    Text* failedMessage = nullptr;
    Text* failedReasonText = nullptr;  ///< one line saying which rule failed the mission
    CanvasGroup* controlPanel = nullptr;
    SceneObject* advertisingIsNotReady = nullptr;

    AudioManager* audioManager = nullptr;
    GameManager* GM = nullptr;
    MissionHelper* missionHelper = nullptr;
    GameUI* uiManager = nullptr;
    StatManager* statManager = nullptr;
    MainMap* mainMap = nullptr;  ///< scene data

    // The idle entry's index (free patrol).
    std::int32_t IdleMission() const { return static_cast<std::int32_t>(missionsList.size()) - 1; }
    Mission* Current();
    const Mission* Current() const;
    // Amounts of the current entry with the bonuses, truncated toward zero; doubled: twice the base.
    int RewardMoney(bool doubled = false) const;
    int RewardExp(bool doubled = false) const;

    // Progress hooks.
    void PullOverFirstTime() override;
    void CheckDriverFirstTime() override;
    void ReturnCarFirstTime() override;
    void PullOver() override;
    void DriveCivilianCar();
    void CheckDriverInfo() override;
    void FollowCarMission1();
    void FollowCarMission2();
    void FollowCarMission3();
    void PoliceCarStolen() override;
    void StopCriminalCar() override;
    void ArrestPedestrian() override;
    void HostageTaken();
    void VictimAssault();
    void MassShooting();
    void StolenBagMission() override;
    void HelicopterRings();
    void CheckParkedCar() override;
    void SelectRadar() {}
    void UseRadar() override {}
    void UpdateMessage() {}

    // Mission flow.
    void StartMission();
    void CheckMissionTextUI();
    void UpdateNewMission();
    void MissionDone();
    void ShowMissionInterstitial();
    void BackToGame();
    void BackToGameAfterReward();
    // why: one line under the message naming the rule that failed the mission.
    void ShowMissionFailedInterstitial(const std::string& failedMessage, const std::string& why = {});
    void BackToGameWithoutReward();
    void RestartMission();
    void StartNewMission();
    void CancelMission() override;
    void ShowCustomMissionText(const std::string& missionText);
    void ShowMissionDescription();
    void CloseMissionDescription();
    void SetBonus();
    void DoubleMyReward();
    void DoubleMyRewardMoney();
    void DoubleMyRewardExpirience();
    void UpdateDoubleMoneyText();
    void UpdateDoubleExxperienceText();
    void AdvertisingPanelDisable();

    // For inspection: the last progression event sent, the last failure's message and rule.
    const std::string& lastEvent() const { return lastEvent_; }
    bool resultShown() const;
    bool failedShown() const;

private:
    // The counting rule shared by every hook; the objective text is set through text().
    template <class TextFn>
    void Count(std::initializer_list<int> indices, TextFn text);
    void Slide(Widget* panel, float x);
    void Place(Widget* panel, float x);
    void Progression(const char* event);
    void PopUpCheck();
    void StopResultSounds();
    void DelayedUpdateNewMission() { UpdateNewMission(); }
    Sequence Wait3Sec();
    bool OnPhone() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    SequenceHandle wait_;
    std::string lastEvent_;
};
