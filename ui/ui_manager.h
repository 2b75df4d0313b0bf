#pragma once
// The in-play interface of the city: control scheme, vehicle buttons, mode panels, teleport button.
// Widgets are scene data; this component only shows, hides and fills them.
#include <functional>
#include <string>
#include <vector>

#include "core/game_ui.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"
#include "platform/ui/ui.h"

class Button;
class Slider;
struct RankScriptebleObject;
class GameManager;
class InteractionManager;
class PoliceCar;
class SirenUIScript;
class CarManagerOptimized;
class SceneManagement;
class TouchControlSwitch;
class PlayFeedback;

// The fields and calls the game core uses (isMobile, the mode panels, the siren and horn buttons, the
// info panel) are GameUI's.
class UIManager : public GameUI {
public:
    SceneObject* playerPanel = nullptr;
    SceneObject* moveJoystick = nullptr;
    Text* tipText = nullptr;
    Image* dotImage = nullptr;
    SceneObject* vehicleButtons = nullptr;
    Button* enterCarButton = nullptr;
    Button* exitCarButton = nullptr;
    Image* sirenIMG = nullptr;
    SirenUIScript* sirenBlink = nullptr;  ///< on the siren image: blinks while the siren sounds
    Button* teleportCarButton = nullptr;
    bool sirenActive = false;

    GameManager* GM = nullptr;
    PoliceCar* policeCar = nullptr;
    CarManagerOptimized* carMNG = nullptr;
    SceneManagement* sceneManagement = nullptr;
    TouchControlSwitch* controlSwitch = nullptr;
    PlayFeedback* feedback = nullptr;  ///< told of each option pressed, for its hint line

    static constexpr Color kSirenOn{0.9f, 0.1f, 0.1f, 1.0f};
    static constexpr Color kSirenOff{0.6f, 0.6f, 0.6f, 1.0f};
    static constexpr Color kHornOn{0.95f, 0.75f, 0.1f, 1.0f};

    void ChangeController();
    void UpdateController();
    void EnableSiren();
    void EnableHorn(bool state);
    void EnterVehicle(bool state);
    void InCarUI(bool state, bool policeCar) override;
    void SeteleportButton(bool state) override;
    void SetEnterExitButtons(Color color, bool interactable) override;
    void ShowEnterButton(bool shown) override;

    // --- Looked-up records and the enforcement panels ---
    Text* infoNameText = nullptr;
    Text* infoLawText = nullptr;
    Text* infoTicketText = nullptr;
    InteractionManager* interactionMNG = nullptr;

    void UpdateDriverInfoUI(const std::string& name, int lawViolations, int tickets) override;
    void UpdateCitizenInfoUI(const std::string& name, int lawViolations, int tickets) override;
    void CloseInfoPanel();
    // The option button with this id was pressed.
    void OptionsButton(int buttonID);
    void CloseOptions();
    // Shows or hides the radar panel.
    void EnableRadar(bool state);

    // ---- Result, loss and respawn panels (ui/result_panels.cpp) ----
    // Reward panel: an arrest or a towed illegally parked car; offers to double money and experience.
    SceneObject* arrestPanel = nullptr;
    Text* arrestText = nullptr;
    Text* arrestCashText = nullptr;
    Text* arrestExpText = nullptr;
    Text* arrestTotalExpText = nullptr;
    Text* arrestTotalMoneyText = nullptr;
    Text* waitText = nullptr;
    SceneObject* firstDoubleMoneyButton = nullptr;
    SceneObject* secondDoubleEperienceButton = nullptr;
    SceneObject* continueAfterDoubleRewardButton = nullptr;
    SceneObject* continueWithoutDoubleRewardButton = nullptr;
    SceneObject* doubleMoneyDoubledImage = nullptr;
    SceneObject* doubleExperienceDoubledImage = nullptr;
    SceneObject* advertisingPanel = nullptr;  ///< "no video ready"
    CanvasGroup* controlPanel = nullptr;      ///< play controls, faded out while a reward panel is open
    Text* arrestCahDoubleValueOnButton = nullptr;
    Text* arrestExpDoubleValueOnButton = nullptr;
    bool doubleMoneyWatched = false;
    bool doubleExperienceWatched = false;
    // Loss panel: a legally parked car was towed.
    SceneObject* loseMoneyPanel = nullptr;
    Text* moneyToLose = nullptr;
    Text* expToLose = nullptr;
    SceneObject* saveMoneyButton = nullptr;
    SceneObject* saveExpButton = nullptr;
    Text* waitText_ToLose = nullptr;
    SceneObject* savedMoneyBox = nullptr;
    SceneObject* savedExpBox = nullptr;
    SceneObject* continueAfterDoubleSaved = nullptr;
    SceneObject* continueWithLose = nullptr;
    SceneObject* adsIsNotRdyInLose = nullptr;  ///< "no video ready", shared with the respawn panel
    // Respawn panel: after the officer's death.
    SceneObject* respawnPanel = nullptr;
    Text* waitText_Respawn = nullptr;
    SceneObject* continueButton_Respawn = nullptr;
    bool haveSavedMoney = false;
    bool haveSavedExp = false;

    void ShowArrestPanel(int cash, int exp, std::string arrestWho) override;
    void DoubleMyRewardMoney();
    void DoubleMyRewardExpirience();
    void WatchArrestAd();
    void BackToGame();
    void CloseArrestPanel();
    void AdvertisingPanelOff();
    void ShowEvacuatePanel(int cash, int exp) override;
    void SaveMoney();
    void SaveExp();
    void AfterSaveMoney();
    void AfterSaveExp();
    void ExitEvacuatePanel();
    void AdsOffLose();
    void ShowRespawnPanel() override;
    void RespawnWithSavedPos();
    void AfterRespawnWithSavedPos();
    void RespawnStandardPos();

    // ---- Pause screen, rank-up pop-up, vehicle health bar, map (ui/hud_panels.cpp) ----
    SceneObject* pausePanel = nullptr;
    Text* pauseCashtext = nullptr;
    Text* pauseExpText = nullptr;
    Image* pauseRankImage = nullptr;
    Text* pauseRankText = nullptr;
    std::vector<std::string> rankSprites;  ///< eight rank badges, index 0 to 7
    Slider* sliderExpOnPause = nullptr;
    Text* expOnPauseText = nullptr;
    SceneObject* suitOnNextRankPanel = nullptr;
    Image* policemanNextSuitImage = nullptr;
    Text* expOnSuit = nullptr;
    Text* currentRangText = nullptr;
    Text* expNeedToRankUpSuit = nullptr;
    Slider* sliderExpOnSuit = nullptr;
    SceneObject* mapPanel = nullptr;
    Slider* hpSlider = nullptr;
    Text* carConditionText = nullptr;  ///< "Condition 87%" while driving; made on first use
    // Scene data: makes the condition line. Called once the player's cars stand in the city: a traffic car
    // breaks ties by object id, so an object made before the player's car would change how the city drives.
    std::function<Text*()> makeCarConditionText;
    const RankScriptebleObject* rankScriptebleObject = nullptr;  ///< scene data: the rank ladder

    // Rank id 1..8 from the stored experience (0 for a negative total), as the pause screen reads it.
    int GetCurrentRankID() const;
    std::string GetPlayerSprite(int id) const;
    void UpdatePauseStats(bool state);
    void CongratulationPanelActivate(bool state) override;
    void UpdateSuitPopUp();
    void SetHpSlider(float maxHp);
    void UpdateHpSlider(float currentHp);
    void ActivateDiactivateHpSlider(bool state);
    void ShowCarCondition(int condition) override;
    void ActivateDeactivateMap(bool state) override;
    // The map key and the HUD's map button: opens the map, or closes it when it is open.
    void ToggleMap();

private:
    // The siren image: red and blinking while the siren sounds, grey and still otherwise.
    void ShowSiren(bool on);
    std::string ProgressText(int id, int experience) const;
    Sequence WaitToContinue(Text* text, SceneObject* button, SceneObject* hidden);
    void ReopenArrestOffers();
    void ResetArrestPanel();
    void StopCountdowns();
    void DoCheckLosePanel();
    bool OnPhone() const;

    void AwakeInteraction();
    void UpdateInteractionKeys();
    void Awake() override;
    void Start() override;
    void Update() override;
    bool hornHeld_ = false;
    SequenceHandle arrestWait_, loseWait_, respawnWait_;
};
