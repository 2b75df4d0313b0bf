// The pause screen with the rank, the rank-up pop-up, the vehicle health bar and the map panel.
#include <algorithm>
#include <string>

#include "core/game_manager.h"
#include "core/save_keys.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/rank_table.h"
#include "ui/ui_manager.h"

namespace {
// One rank: from is the least experience that earns it. GetCurrentRankID takes the first row that
// fits, so the rows must run from the highest threshold down. An experience of 5500 fails the rows
// down to 7000 and stops at 5000, which is id 4, Corporal.
struct RankRow {
    int from;
    int id;
    const char* title;
};
// Experience thresholds, rank ids and the titles the pause screen shows.
constexpr RankRow kRanks[] = {
    {14000, 8, "First Sergeant"}, {12000, 7, "Master Sergeant"}, {10000, 6, "Staff Sergeant"}, {7000, 5, "Sergeant"},
    {5000, 4, "Corporal"},        {3000, 3, "Specialist"},       {1000, 2, "Private"},         {0, 1, "Cadet"},
};

void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
}  // namespace

int UIManager::GetCurrentRankID() const {
    const int experience = PlayerPrefs::GetInt(SaveKeys::TotalExperience);
    for (const RankRow& r : kRanks)
        if (experience >= r.from) return r.id;
    // Reached only by a negative total, because the last row starts at 0. Callers see 0 as no
    // rank.
    return 0;
}

// Chooses a picture list from words found in the stored officer's name, then a picture by rank id.
// An empty string means there is no picture to show.
std::string UIManager::GetPlayerSprite(int id) const {
    if (!rankScriptebleObject) return {};
    const std::string officer = PlayerPrefs::GetString(SaveKeys::PlayerOfficer);
    // No stored officer reads as a light-skinned man.
    const bool white = officer.empty() || officer.find("white") != std::string::npos;
    // The test is for the longer word because "female" contains "male", so a search for "male"
    // would match both.
    const bool female = officer.find("female") != std::string::npos;
    const auto& pictures = white ? (female ? rankScriptebleObject->whiteWomanRenderSprite
                                           : rankScriptebleObject->whiteManRenderSprite)
                                 : (female ? rankScriptebleObject->blackWomanRenderSprite
                                           : rankScriptebleObject->blackManRenderSprite);
    // Must come before the index is worked out: with an empty list, size() - 1 would wrap round to
    // a huge unsigned number.
    if (pictures.empty()) return {};
    const size_t rankCount = rankScriptebleObject->ranks.size();
    // Ids count from 1 and the lists from 0, so the id itself is the index of the rank after the
    // current one: id 4 takes the fifth entry. An id beyond the table takes the last picture, and
    // the min below covers a list with fewer pictures than there are ranks.
    const size_t index = id >= 0 && static_cast<size_t>(id) < rankCount ? static_cast<size_t>(id) : pictures.size() - 1;
    return pictures[std::min(index, pictures.size() - 1)];
}

// Writes the experience against the next rank's threshold, which is entry id of the table because
// ids count from 1. If that entry holds 7000, an experience of 5500 reads as 5500 XP / 7000 XP.
// Without a table both numbers are the experience.
std::string UIManager::ProgressText(int id, int experience) const {
    // At the top rank there is no next entry: the bar shows the top rank's own threshold.
    int next = experience;
    if (rankScriptebleObject && !rankScriptebleObject->ranks.empty()) {
        const auto& ranks = rankScriptebleObject->ranks;
        next = ranks[static_cast<size_t>(std::clamp(id, 0, static_cast<int>(ranks.size()) - 1))].rankExperience;
    }
    return std::to_string(experience) + " XP <color=#407FDD>/ " + std::to_string(next) + " XP</color>";
}

namespace {
// Spans the bar from the current rank's threshold, entry id - 1, to the next one's, entry id, so
// it shows progress within the rank and not from zero. With thresholds 5000 and 7000, an
// experience of 5500 fills a quarter of it.
void FillSlider(Slider* slider, const RankScriptebleObject* table, int id, int experience) {
    if (!slider || !table || table->ranks.empty()) return;
    const auto& ranks = table->ranks;
    const int last = static_cast<int>(ranks.size()) - 1;
    const float low = static_cast<float>(ranks[static_cast<size_t>(std::clamp(id - 1, 0, last))].rankExperience);
    const float high = static_cast<float>(ranks[static_cast<size_t>(std::clamp(id, 0, last))].rankExperience);
    slider->SetMinValue(low);
    // When both indices clamp to the same entry, the two ends are equal. The max keeps the range
    // from turning inside out if a table entry is lower than the one before it.
    slider->SetMaxValue(std::max(high, low));
    slider->SetValueWithoutNotify(static_cast<float>(experience));
}
}  // namespace

// Opening reads every figure again from the preferences before the panel appears. Closing only
// hides the panel and lifts the pause.
void UIManager::UpdatePauseStats(bool state) {
    if (state) {
        const int experience = PlayerPrefs::GetInt(SaveKeys::TotalExperience);
        if (pauseCashtext) pauseCashtext->text = "$" + std::to_string(PlayerPrefs::GetInt(SaveKeys::TotalMoney));
        if (pauseExpText) pauseExpText->text = std::to_string(experience);
        const int id = GetCurrentRankID();
        // A negative total leaves the title and the badge as they were.
        if (id > 0) {
            for (const RankRow& r : kRanks)
                if (r.id == id && pauseRankText) pauseRankText->text = r.title;
            // Badges count from 0 and ids from 1, so id 1 uses the first sprite. With no sprite
            // for the rank, the old badge stays.
            const size_t badge = static_cast<size_t>(id - 1);
            if (pauseRankImage && badge < rankSprites.size()) pauseRankImage->sprite = rankSprites[badge];
        }
        if (expOnPauseText) expOnPauseText->text = ProgressText(id, experience);
        FillSlider(sliderExpOnPause, rankScriptebleObject, id, experience);
    }
    Show(pausePanel, state);
    if (GM) GM->SetPause(state);
}

// Game time stops while the pop-up is open. Closing sets the scale to 1, not to the value it had
// before.
void UIManager::CongratulationPanelActivate(bool state) {
    world().time.timeScale = state ? 0.0f : 1.0f;
    UpdateSuitPopUp();
    Show(suitOnNextRankPanel, state);
}

// The title names the current rank, entry id - 1, while the picture, the progress text and the
// experience still needed look ahead to entry id.
void UIManager::UpdateSuitPopUp() {
    const int id = GetCurrentRankID();
    const int experience = PlayerPrefs::GetInt(SaveKeys::TotalExperience);
    if (policemanNextSuitImage) policemanNextSuitImage->sprite = GetPlayerSprite(id);
    FillSlider(sliderExpOnSuit, rankScriptebleObject, id, experience);
    if (expOnSuit) expOnSuit->text = ProgressText(id, experience);
    if (rankScriptebleObject && !rankScriptebleObject->ranks.empty()) {
        const auto& ranks = rankScriptebleObject->ranks;
        const int last = static_cast<int>(ranks.size()) - 1;
        if (currentRangText) currentRangText->text = ranks[static_cast<size_t>(std::clamp(id - 1, 0, last))].rankName;
        // With 7000 ahead and 5500 earned this is 1500. Past the last threshold it turns negative,
        // and the text shows 0.
        const int need = ranks[static_cast<size_t>(std::clamp(id, 0, last))].rankExperience - experience;
        if (expNeedToRankUpSuit)
            expNeedToRankUpSuit->text = "You need : <color=#407FDD>" + std::to_string(std::max(need, 0)) +
                                        "</color> to rank up!";
    }
}

// Starts the bar full. Later calls to UpdateHpSlider are measured against the maximum set here.
void UIManager::SetHpSlider(float maxHp) {
    if (!hpSlider) return;
    hpSlider->SetMaxValue(maxHp);
    hpSlider->SetValueWithoutNotify(maxHp);
}

void UIManager::UpdateHpSlider(float currentHp) {
    if (hpSlider) hpSlider->SetValueWithoutNotify(currentHp);
}

void UIManager::ShowCarCondition(int condition) {
    // The text is made on first use and kept, so the factory is not called again once it has
    // returned one.
    if (!carConditionText && makeCarConditionText) carConditionText = makeCarConditionText();
    if (!carConditionText) return;
    carConditionText->text = "Condition " + std::to_string(condition) + "%";
    // The garage's colours: red when it would not be let out on patrol, yellow when a repair is due.
    carConditionText->color = condition <= 30   ? Color{1, 0.3f, 0.25f, 1}
                              : condition <= 70 ? Color{1, 0.85f, 0.2f, 1}
                                                : Color{1, 1, 1, 1};
}

void UIManager::ActivateDiactivateHpSlider(bool state) {
    if (hpSlider) hpSlider->gameObject()->SetActive(state);
}

void UIManager::ToggleMap() {
    if (mapPanel) ActivateDeactivateMap(!mapPanel->activeSelf());
}

void UIManager::ActivateDeactivateMap(bool state) {
    Show(mapPanel, state);
    if (!state || !mapPanel) return;
    // Over every other piece of the play screen while open: the mission notice once hid the first point.
    if (const Transform* parent = mapPanel->transform.parent()) mapPanel->transform.SetSiblingIndex(parent->childCount());
    // The map's opening animation is a slide of the panel; shown again it starts from the beginning.
    if (auto* widget = mapPanel->GetComponent<Widget>()) widget->anchoredPosition.x = 0.0f;
}
