/*
 * Runs a menu screen as a small state machine and, beside it, a star rating prompt. A move goes
 * through the shared panel helpers, which swap the visible panels and update the current and
 * previous state; ApplyAction then does the work that belongs to the state entered. Officer
 * choices are passed to the customization object, whose look flags in turn decide which pictures
 * are shown. The prompt keeps the rating and its answered mark in PlayerPrefs, where ShowRateUs
 * looks before offering it again.
 */
#include "progression/menu_manager.h"

#include "core/save_keys.h"
#include "core/scene_management.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/customize_manager.h"
#include "progression/rank_manager.h"

namespace {
void Show(Image* image, bool shown) {
    if (image) image->gameObject()->SetActive(shown);
}
}  // namespace

void MenuManager::Awake() {
    if (!sceneMNG) sceneMNG = world().FindObjectOfType<SceneManagement>(true);
    if (!customizeMNG) customizeMNG = world().FindObjectOfType<CustomizeManager>(true);
    if (!rankManager) rankManager = world().FindObjectOfType<RankManager>(true);
    // Sets the visibility of the whole list once, because later moves touch only the panels being
    // left and entered; another panel active in the scene would otherwise stay on screen.
    for (const MenuPanel& p : menuPanels)
        if (p.panel) p.panel->SetActive(p.state == currentState);
    // Without the FirstTime key the menu opens on the officer selection, and writing the key sends
    // later openings to the branch below.
    if (!PlayerPrefs::HasKey(SaveKeys::FirstTime)) {
        GoTo(static_cast<int>(MenuState::SelectOfficer));
        PlayerPrefs::SetInt(SaveKeys::FirstTime, 1);
        return;
    }
    // With currentState still at its default, this only shows the panel again: MoveToPanel returns
    // false and ApplyAction does not run.
    GoTo(static_cast<int>(MenuState::Start));
    // The limit itself does not count: a stored mission of 2 schedules nothing, 3 does.
    if (PlayerPrefs::GetInt(SaveKeys::CurrentMission) > kRateUsAfterMission)
        Invoke("ShowRateUs", &MenuManager::ShowRateUs, kRateUsDelay);
}

void MenuManager::Start() {
    if (!customizeMNG) return;
    UpdateGenderUI(customizeMNG->isMale);
    UpdateSkinColorUI(customizeMNG->isWhite);
}

std::string MenuManager::StateName(int state) const {
    for (const MenuPanel& p : menuPanels)
        if (p.state == state) return p.name;
    return "None";
}

// Matches on the state field, so the order of the list does not matter here; a state without a
// panel is passed over silently.
void MenuManager::ShowPanel(int state, bool shown) {
    for (const MenuPanel& p : menuPanels)
        if (p.state == state && p.panel) p.panel->SetActive(shown);
}

void MenuManager::GoTo(int next) {
    // The action follows a real move only, so asking for Play while Play is current does not call
    // StartPatrol again.
    if (MoveToPanel(next, currentState, previousState, [this](int state, bool shown) { ShowPanel(state, shown); }))
        ApplyAction();
}

void MenuManager::GoTo(const std::string& name) {
    // The void helper does not report whether it moved, so the action of whatever state is current
    // afterwards runs on each call by name.
    MoveToNamedPanel(menuPanels, name, currentState, previousState,
                     [this](int state, bool shown) { ShowPanel(state, shown); });
    ApplyAction();
}

void MenuManager::ApplyAction() {
    switch (static_cast<MenuState>(currentState)) {
        case MenuState::SelectOfficer:
            if (customizeMNG) customizeMNG->UpdateCustomizeButtons();
            break;
        case MenuState::Play:
            // A store without a chosen vehicle is sent to the garage first; the city's way in sends the
            // progression event.
            if (sceneMNG) sceneMNG->StartPatrol();
            break;
        case MenuState::Customize: UpdateOfficerImage(); break;
        case MenuState::Rank: ChangeOfficerImageInRank(); break;
        case MenuState::Garage:
            if (sceneMNG) sceneMNG->LoadGarage();
            break;
        default: break;
    }
}

void MenuManager::RestoreOfficer() {
    GoTo(static_cast<int>(MenuState::Start));
    if (customizeMNG) customizeMNG->LoadOldOfficer();
}

void MenuManager::GoBack() {
    switch (static_cast<MenuState>(currentState)) {
        case MenuState::Upgrade:
            GoTo(static_cast<int>(MenuState::Customize));
            if (customizeMNG) customizeMNG->UpdateCustomizeButtons();
            break;
        case MenuState::Rank:
            // GoTo takes its argument by value, so previousState can be passed although the move
            // overwrites it. Entered from Customize (4), Rank (6) returns to 4 and previousState
            // becomes 6.
            if (previousState != static_cast<int>(MenuState::Start)) {
                GoTo(previousState);
                if (customizeMNG) customizeMNG->UpdateCustomizeButtons();
            } else {
                RestoreOfficer();
            }
            break;
        case MenuState::SelectOfficer:
        case MenuState::Customize: RestoreOfficer(); break;
        default: break;
    }
}

void MenuManager::SelectNext() {
    if (customizeMNG) customizeMNG->SelectNextOfficer();
}

void MenuManager::SelectPrevious() {
    if (customizeMNG) customizeMNG->SelectPreviousOfficer();
}

// Saves before leaving, in contrast to RestoreOfficer, which leaves the same screen by loading the
// old officer.
void MenuManager::SelectCurrent() {
    if (customizeMNG) customizeMNG->SaveCurrentOfficer();
    GoTo(static_cast<int>(MenuState::Start));
}

void MenuManager::SelectGender(bool isMale) {
    if (customizeMNG) customizeMNG->ChangeGender(isMale);
    UpdateGenderUI(isMale);
}

void MenuManager::SelectSkinColor(bool isWhite) {
    if (customizeMNG) customizeMNG->ChangeSkinColor(isWhite);
    UpdateSkinColorUI(isWhite);
}

// The chosen side shows its frame and small rectangle, the other side its big rectangle, so each
// call sets both sides and needs no knowledge of the earlier choice.
void MenuManager::UpdateGenderUI(bool isMale) {
    Show(genderM_frame, isMale);
    Show(genderM_smallRect, isMale);
    Show(genderM_bigRect, !isMale);
    Show(genderF_frame, !isMale);
    Show(genderF_smallRect, !isMale);
    Show(genderF_bigRect, isMale);
}

void MenuManager::UpdateSkinColorUI(bool isWhite) {
    Show(skinW_frame, isWhite);
    Show(skinW_smallRect, isWhite);
    Show(skinW_bigRect, !isWhite);
    Show(skinB_frame, !isWhite);
    Show(skinB_smallRect, !isWhite);
    Show(skinB_bigRect, isWhite);
}

void MenuManager::UpdateOfficerImage() {
    if (!customizeMNG || !officerInCustomize) return;
    const CustomizeManager::Officer* shown = customizeMNG->CurrentOfficer();
    if (!shown) return;
    const auto& pictures = customizeMNG->isWhite
                               ? (customizeMNG->isMale ? whiteManRenderSprite : whiteWomanRenderSprite)
                               : (customizeMNG->isMale ? blackManRenderSprite : blackWomanRenderSprite);
    // The picture is found by name: an asset called "a" needs "a_sprite" in the list for the
    // current look. Without a match the image keeps the sprite it had.
    const std::string wanted = shown->assetName + "_sprite";
    for (const std::string& picture : pictures)
        if (picture == wanted) officerInCustomize->sprite = picture;
}

void MenuManager::ChangeOfficerImageInRank() {
    if (!customizeMNG) return;
    const auto& pictures = customizeMNG->isWhite ? (customizeMNG->isMale ? whiteManRankSprite : whiteWomanRankSprite)
                                                 : (customizeMNG->isMale ? blackManRankSprite : blackWomanRankSprite);
    // Pairs images and pictures by index and stops at the shorter list, so surplus images keep
    // their sprites.
    for (size_t i = 0; i < officersInRankMenu.size() && i < pictures.size(); ++i)
        if (officersInRankMenu[i]) officersInRankMenu[i]->sprite = pictures[i];
}

void MenuManager::ShowRateUs() {
    // The answered mark is read when the delay ends, and Close sets it for yes and no alike, so
    // one answer ends the offers.
    if (rateUsPanel && PlayerPrefs::GetInt(SaveKeys::RateUs) == 0) rateUsPanel->SetActive(true);
}

// ---------------------------------------------------------------- the rating prompt

void RateUsMenu::OnEnable() {
    for (Button* star : stars)
        if (star) star->interactable = true;
}

void RateUsMenu::OnDisable() {
    for (Button* star : stars)
        if (star) star->interactable = false;
    // This also stores a rating of 0, so the next opening needs a new choice of stars before yes
    // has an effect.
    Highlight(0);
}

// Stores the count and draws it in one step, so the picture and the stored rating agree. A count
// of 3 fills indices 0 to 2 and empties the rest.
void RateUsMenu::Highlight(int count) {
    PlayerPrefs::SetInt(SaveKeys::UserRatedUs, count);
    for (size_t i = 0; i < stars.size(); ++i) {
        if (!stars[i]) continue;
        if (auto* picture = stars[i]->GetComponent<Image>())
            picture->sprite = static_cast<int>(i) < count ? star_full : star_null;
    }
}

void RateUsMenu::RateUsYes() {
    // Read before Close, because deactivating the prompt leads to OnDisable, which resets the
    // stored rating.
    const int rated = PlayerPrefs::GetInt(SaveKeys::UserRatedUs);
    // With no star chosen the prompt stays open and is not marked as answered.
    if (rated == 0) return;
    if (rated >= kStarsForStore && world().device().platform() == DevicePlatform::Android)
        world().device().OpenURL(googlePlayLink);
    Close();
}

void RateUsMenu::RateUsNo() { Close(); }

void RateUsMenu::Close() {
    PlayerPrefs::SetInt(SaveKeys::RateUs, 1);
    world().time.timeScale = 1.0f;
    gameObject()->SetActive(false);
}
