/*
 * Runs the uniform chooser: two look flags pick one of four lists, currentOfficerID is a position
 * in it, and the model, stats and button text follow from both. A change of uniform hides the old
 * entry and then shows the new one, both through UpdateNewOfficer. Awake restores the stored look
 * and position and applies the unlocks before it shows a model. Unlock flags sit in the lists and
 * are mirrored in preferences by asset name.
 */
#include "progression/customize_manager.h"

#include <algorithm>

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"
#include "progression/menu_manager.h"
#include "progression/money_manager.h"
#include "progression/rank_manager.h"

namespace {
void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// Fills the bar with value / maximum and writes the percentage cut to a whole number: 2 of 3 gives
// the text "66". A maximum of 0 or less reads as 0, which avoids the division. Nothing is clamped
// here, so 150 of 100 writes "150".
void Bar(Slider* bar, Text* text, float value, float maximum) {
    const float fraction = maximum > 0 ? value / maximum : 0.0f;
    if (bar) bar->SetValue(fraction);
    if (text) text->text = std::to_string(static_cast<int>(fraction * 100.0f));
}
}  // namespace

void CustomizeManager::Awake() {
    if (!menuMNG) menuMNG = world().FindObjectOfType<MenuManager>(true);
    if (!moneyMNG) moneyMNG = world().FindObjectOfType<MoneyManager>(true);
    if (!rankManager) rankManager = world().FindObjectOfType<RankManager>(true);
    ReadLookFrom(PlayerPrefs::GetString(SaveKeys::PlayerOfficer));
    currentOfficerID = PlayerPrefs::HasKey(SaveKeys::PlayerOfficerID) ? PlayerPrefs::GetInt(SaveKeys::PlayerOfficerID)
                                                                      : 0;
    CheckUnlockedSkins();
    UnlockUniformForAll(kGiftSetA);
    UnlockUniformForAll(kGiftSetB);
    LoadOfficers(0);
    SetBonus();
}

void CustomizeManager::ReadLookFrom(const std::string& stored) {
    // An absent choice reads as the light-skinned man.
    isWhite = stored.empty() || stored.find("white") != std::string::npos;
    // Looks for "female" because "male" is also part of that word.
    isMale = stored.find("female") == std::string::npos;
}

std::vector<CustomizeManager::Officer>& CustomizeManager::CheckOfficerSelection() {
    if (isWhite) return isMale ? whiteMaleOfficers : whiteFemaleOfficers;
    return isMale ? blackMaleOfficers : blackFemaleOfficers;
}

const std::vector<CustomizeManager::Officer>& CustomizeManager::CheckOfficerSelection() const {
    return const_cast<CustomizeManager*>(this)->CheckOfficerSelection();
}

CustomizeManager::Officer* CustomizeManager::Current() {
    auto& list = CheckOfficerSelection();
    if (currentOfficerID < 0 || currentOfficerID >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(currentOfficerID)];
}

const CustomizeManager::Officer* CustomizeManager::CurrentOfficer() const {
    return const_cast<CustomizeManager*>(this)->Current();
}

void CustomizeManager::CheckUnlockedSkins() {
    for (auto* list : {&whiteMaleOfficers, &whiteFemaleOfficers, &blackMaleOfficers, &blackFemaleOfficers}) {
        // Starts at 1, so the first entry of each list keeps the flag it was filled with.
        for (size_t i = 1; i < list->size(); ++i) {
            Officer& o = (*list)[i];
            o.unlocked = PlayerPrefs::GetInt(SaveKeys::SkinKey(o.assetName)) == 1 || o.setID == kFreeSet ||
                         o.forPurchase;
        }
    }
}

void CustomizeManager::UnlockUniformForAll(int set) {
    for (auto* list : {&whiteMaleOfficers, &whiteFemaleOfficers, &blackMaleOfficers, &blackFemaleOfficers}) {
        for (Officer& o : *list) {
            if (o.setID != set) continue;
            o.unlocked = true;
            // Stored too, because CheckUnlockedSkins rebuilds the flags from preferences and would
            // otherwise drop this unlock.
            PlayerPrefs::SetInt(SaveKeys::SkinKey(o.assetName), 1);
        }
    }
    UpdateSelectText();
}

void CustomizeManager::LockUniformForAll(int set) {
    for (auto* list : {&whiteMaleOfficers, &whiteFemaleOfficers, &blackMaleOfficers, &blackFemaleOfficers}) {
        for (Officer& o : *list) {
            if (o.setID != set) continue;
            o.unlocked = false;
            PlayerPrefs::SetInt(SaveKeys::SkinKey(o.assetName), 0);
        }
    }
    // The uniform on the stand may just have been locked, so the first of the current look
    // replaces it. SetBonus comes afterwards because it judges the uniform shown.
    LoadOficerWithPlace(0);
    PlayerPrefs::SetInt(SaveKeys::PlayerOfficerID, 0);
    SetBonus();
    UpdateSelectText();
}

// Wraps past either end: with 5 entries, -1 becomes 4 and 5 becomes 0. It is no modulo, so 7 also
// becomes 0. An empty list gives 0, which UpdateNewOfficer rejects as out of range.
int CustomizeManager::CheckID(int index) const {
    const int count = static_cast<int>(CheckOfficerSelection().size());
    if (count == 0) return 0;
    if (index < 0) return count - 1;
    if (index >= count) return 0;
    return index;
}

void CustomizeManager::LoadOfficers(int step) {
    UpdateNewOfficer(currentOfficerID, false);
    UpdateNewOfficer(CheckID(currentOfficerID + step), true);
}

void CustomizeManager::LoadOficerWithPlace(int index) {
    UpdateNewOfficer(currentOfficerID, false);
    UpdateNewOfficer(CheckID(index), true);
}

// Shows or hides one entry and makes it current in both cases; an index outside the list changes
// nothing. A model is created on its first display and then switched on and off, or, with
// useDestroy, destroyed on hiding and created anew next time.
void CustomizeManager::UpdateNewOfficer(int index, bool show) {
    auto& list = CheckOfficerSelection();
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    Officer& o = list[static_cast<size_t>(index)];
    o.asset = true;
    const std::string menuModel = "Officers Menu/" + o.assetName;
    if (o.gameObj) {
        if (!show && useDestroy) {
            world().Destroy(o.gameObj);
            o.gameObj = nullptr;
        } else {
            o.gameObj->SetActive(show);
        }
    } else if (show && world().HasTemplate(menuModel)) {
        const Vector3 at = spawnTransform ? spawnTransform->position() : Vector3{};
        const Quaternion turn = spawnTransform ? spawnTransform->rotation() : Quaternion::identity();
        o.gameObj = world().Instantiate(menuModel, at, turn);
    }
    if (o.gameObj) currentOfficerObj = o.gameObj;
    currentOfficerID = index;
    if (currentOfficerObj && spawnTransform) currentOfficerObj->transform.SetParent(spawnTransform, true);
    currentStats = loadStats ? loadStats("Officers Stats/" + o.assetName) : std::nullopt;
    if (currentStats) {
        UpdateCurrentStats();
        UpdateCustomizeStats();
    }
    if (show) UpdateSelectText();
}

void CustomizeManager::ChangeGender(bool male) {
    if (male == isMale) return;
    // Hidden while isMale still selects the old list; after the switch its index would point into
    // the other list and the old model would stay visible. ChangeSkinColor needs the same order.
    UpdateNewOfficer(currentOfficerID, false);
    isMale = male;
    UpdateNewOfficer(CheckID(currentOfficerID), true);
}

void CustomizeManager::ChangeSkinColor(bool white) {
    if (white == isWhite) return;
    UpdateNewOfficer(currentOfficerID, false);
    isWhite = white;
    UpdateNewOfficer(CheckID(currentOfficerID), true);
}

void CustomizeManager::UpdateSelectText() {
    const Officer* o = Current();
    if (!o) return;
    if (selectText) selectText->text = o->unlocked ? "Select" : "Buy " + std::to_string(o->price);
    if (selectImage) selectImage->color = colorSimple;
}

// An unlocked uniform is stored as the choice and the menu returns to Start. A locked one is paid
// for and unlocked but not chosen, so wearing it takes a second press. A balance equal to the
// price is enough and leaves 0.
void CustomizeManager::BuyNewSkin() {
    Officer* o = Current();
    if (!o) return;
    lastRefusal = CustomizeRefusal::None;
    if (o->unlocked) {
        SaveCurrentOfficer();
        if (menuMNG) menuMNG->GoTo(static_cast<int>(MenuManager::MenuState::Start));
    } else {
        const int balance = PlayerPrefs::GetInt(SaveKeys::TotalMoney);
        if (balance < o->price) {
            lastRefusal = CustomizeRefusal::NotEnoughMoney;
        } else {
            // The money and the uniform change in one commit: a run killed here keeps both or neither.
            PreferenceStore::Transaction t(world().prefs());
            t.SetInt(SaveKeys::TotalMoney, balance - o->price);
            t.SetInt(SaveKeys::SkinKey(o->assetName), 1);
            t.Commit();
            o->unlocked = true;
            UpdateSelectText();
            if (moneyMNG) moneyMNG->UpdateMoneyUI();
        }
    }
    SetBonus();
}

// Name and position are stored together because Awake needs both: the name tells the look, and so
// the list, and the number tells the place in it.
void CustomizeManager::SaveCurrentOfficer() {
    const Officer* o = Current();
    if (!o) return;
    PlayerPrefs::SetInt(SaveKeys::CharSelected, 1);
    PlayerPrefs::SetString(SaveKeys::PlayerOfficer, o->assetName);
    PlayerPrefs::SetInt(SaveKeys::PlayerOfficerID, currentOfficerID);
}

void CustomizeManager::UpdateCustomizeButtons() {
    // A stored name or number counts as a choice already made, even if CharSelected was not set.
    if (PlayerPrefs::HasKey(SaveKeys::PlayerOfficer) || PlayerPrefs::HasKey(SaveKeys::PlayerOfficerID))
        PlayerPrefs::SetInt(SaveKeys::CharSelected, 1);
    const bool chosen = PlayerPrefs::GetInt(SaveKeys::CharSelected) == 1;
    Show(customSet, !chosen);
    Show(officerStatsPanel, chosen);
    Show(backButton, chosen);
}

void CustomizeManager::LoadOldOfficer() {
    const std::string stored = PlayerPrefs::GetString(SaveKeys::PlayerOfficer);
    const Officer* shown = Current();
    if (shown && !stored.empty() && shown->assetName.find(stored) != std::string::npos) return;
    // Must come before ReadLookFrom, which may switch to another list.
    UpdateNewOfficer(currentOfficerID, false);
    ReadLookFrom(stored);
    UpdateNewOfficer(CheckID(PlayerPrefs::GetInt(SaveKeys::PlayerOfficerID)), true);
}

void CustomizeManager::SetBonus() {
    const Officer* o = Current();
    // The bonus follows the uniform on the stand, not the stored one; an empty list gives 1.
    PlayerPrefs::SetFloat(SaveKeys::SetEXPBonus, o && o->forPurchase && o->unlocked ? kPremiumBonus : 1.0f);
}

void CustomizeManager::UpdateCurrentStats() {
    if (!currentStats) return;
    Bar(healthBar, healtText, currentStats->HP, maxHealth);
    Bar(armorBar, armorText, currentStats->armor, maxArmor);
    Bar(agilityBar, agilityText, currentStats->agility, maxAgility);
    const Officer* o = Current();
    const bool premium = o && o->forPurchase;
    Show(bonusInfoPanel, premium);
    // The factor is written out here, so a change of kPremiumBonus needs a change of this text.
    if (premium && bonusEXPText) bonusEXPText->text = "Bonus EXP: <color=yellow>x2.4</color>";
}

void CustomizeManager::UpdateCustomizeStats() {
    if (!currentStats) return;
    Bar(healthBarStats, healtTextStats, currentStats->HP, maxHealth);
    Bar(armorBarStats, armorTextStats, currentStats->armor, maxArmor);
    Bar(agilityBarStats, agilityTextStats, currentStats->agility, maxAgility);
}
