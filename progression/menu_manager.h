#pragma once
// The main menu: its panels by menu state, the officer-selection buttons forwarded to the customization,
// the rank list's pictures for the chosen look, patrol and garage, and the rating prompt offered once
// after the third completed mission.
#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "progression/menu_panels.h"

class Button;
class CustomizeManager;
class Image;
class RankManager;
class SceneManagement;

class MenuManager : public Component {
public:
    enum class MenuState { Start = 0, SelectOfficer = 1, Play = 2, Customize = 4, Upgrade = 5, Rank = 6, Garage = 7 };
    using MenuPanel = ::MenuPanel;
    // The menu offers the rating prompt once "CurrentMission" passes this, kRateUsDelay seconds after it opens.
    static constexpr int kRateUsAfterMission = 2;
    static constexpr float kRateUsDelay = 2.0f;

    std::vector<MenuPanel> menuPanels;  ///< index = state value
    int currentState = static_cast<int>(MenuState::Start);
    int previousState = 0;
    SceneManagement* sceneMNG = nullptr;
    CustomizeManager* customizeMNG = nullptr;
    RankManager* rankManager = nullptr;

    Image *genderM_frame = nullptr, *genderM_bigRect = nullptr, *genderM_smallRect = nullptr;
    Image *genderF_frame = nullptr, *genderF_bigRect = nullptr, *genderF_smallRect = nullptr;
    Image *skinW_frame = nullptr, *skinW_bigRect = nullptr, *skinW_smallRect = nullptr;
    Image *skinB_frame = nullptr, *skinB_bigRect = nullptr, *skinB_smallRect = nullptr;

    Image* officerInCustomize = nullptr;
    // Full-body pictures per look, by name ("<uniform>_sprite").
    std::vector<std::string> whiteManRenderSprite, blackManRenderSprite, whiteWomanRenderSprite, blackWomanRenderSprite;
    std::vector<Image*> officersInRankMenu;
    // The rank list's pictures per look, one per rank.
    std::vector<std::string> whiteManRankSprite, blackManRankSprite, whiteWomanRankSprite, blackWomanRankSprite;
    SceneObject* rateUsPanel = nullptr;

    void GoTo(int next);
    void GoTo(const std::string& name);
    void GoBack();
    void SelectNext();
    void SelectPrevious();
    void SelectCurrent();
    void SelectGender(bool isMale);
    void SelectSkinColor(bool isWhite);
    void UpdateGenderUI(bool isMale);
    void UpdateSkinColorUI(bool isWhite);
    void UpdateOfficerImage();
    void ChangeOfficerImageInRank();
    void ShowRateUs();
    // The panel's name for a state, "None" for a state without one.
    std::string StateName(int state) const;

private:
    void Awake() override;
    void Start() override;
    void ApplyAction();
    void ShowPanel(int state, bool shown);
    void RestoreOfficer();
};

// The rating prompt: stars, then yes or no. Four or five stars open the store page on Android.
class RateUsMenu : public Component {
public:
    static constexpr int kStarsForStore = 4;

    std::string googlePlayLink;  ///< the store page; a build setting
    Button* yesButton = nullptr;
    Button* noButton = nullptr;
    std::vector<Button*> stars;  ///< left to right
    std::string star_full = "star_full", star_null = "star_null";

    void Highlight(int count);
    void RateUsYes();
    void RateUsNo();

private:
    void OnEnable() override;
    void OnDisable() override;
    void Close();
};
