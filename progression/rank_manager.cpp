/*
 * Finds the rank that the stored experience total reaches, fills whichever widgets are set,
 * unlocks the rank's uniform sets and stores its bonus in the preferences. Awake calls
 * CheckExperienceRank first, because the slider and the outline use the total and the two rank
 * pointers it sets. The bonus written by SetBonus is read back by ReadExperienceBonuses, which
 * limits it to what SetBonus could have stored.
 */
#include "progression/rank_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"

std::vector<RankManager::Rank> MakeRankSystem(const RankScriptebleObject& table) {
    std::vector<RankManager::Rank> ranks;
    ranks.reserve(table.ranks.size());
    for (const auto& r : table.ranks) {
        // The values are given by position, so their order must follow the members of
        // RankManager::Rank; the nullptr is the outline.
        ranks.push_back({r.rankName, r.rankExperience, r.rankIcon, nullptr, r.rankId, r.rankIncreaseEXP});
    }
    return ranks;
}

std::string FloatText(float value) {
    char buffer[32];
    // Without a format, to_chars writes the shortest text that reads back as the same float, in
    // any locale. It adds no terminator, so result.ptr marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

void RankManager::Awake() {
    CheckExperienceRank();
    SetSlider();
    const std::string total = std::to_string(totalExperience);
    if (experienceText) experienceText->text = total;
    if (currentExperience) currentExperience->text = total;
    if (currentRank && currentRank->outline) currentRank->outline->SetActive(true);
}

void RankManager::CheckExperienceRank() {
    totalExperience = PlayerPrefs::GetInt(SaveKeys::TotalExperience);
    currentRank = nullptr;
    nextRank = nullptr;
    // The whole list is walked: with an ascending list the last qualifying entry wins.
    for (size_t i = 0; i < rankSystem.size(); ++i) {
        // With thresholds 0, 100 and 300 and a total of 150, entries 0 and 1 qualify and entry 2
        // is skipped: current is 1, next is 2.
        if (rankSystem[i].rankExperience > totalExperience) continue;
        currentRank = &rankSystem[i];
        nextRank = i + 1 < rankSystem.size() ? &rankSystem[i + 1] : currentRank;
        if (experienceRequired) experienceRequired->text = " / " + std::to_string(nextRank->rankExperience);
    }
    // Nothing below runs without a rank, so the stored bonus stays as an earlier run left it.
    if (!currentRank) {
        Log::Warning("RankManager: no rank holds an experience total of " + std::to_string(totalExperience));
        return;
    }
    UpdateNewRank();
    UpdateNextRank();
    UpdateBonus();
    UnlcokSets();
    SetBonus();
}

void RankManager::SetSlider() {
    if (!sliderEXP || !currentRank || !nextRank) return;
    sliderEXP->SetMinValue(static_cast<float>(currentRank->rankExperience));
    // At the top rank nextRank is currentRank, so both ends of the bar are the same threshold.
    sliderEXP->SetMaxValue(static_cast<float>(nextRank->rankExperience));
    sliderEXP->SetValue(static_cast<float>(totalExperience));
}

void RankManager::UpdateNewRank() {
    if (!currentRank) return;
    if (rankImage) rankImage->sprite = currentRank->rankIcon;
    if (rankText) rankText->text = currentRank->rankName;
}

void RankManager::UpdateNextRank() {
    if (!currentRank || !nextRank) return;
    if (currentRankImage) currentRankImage->sprite = currentRank->rankIcon;
    if (currentRankText) currentRankText->text = currentRank->rankName;
    if (nextRankText) nextRankText->text = nextRank->rankName;
}

void RankManager::UpdateBonus() {
    if (!currentRank || !bonusText) return;
    bonusText->text = "Bonus EXP: <color=yellow>x" + FloatText(currentRank->rankIncreaseEXP) + "</color>";
}

void RankManager::UnlcokSets() {
    if (!currentRank || !customizeMNG) return;
    for (int set = 0; set < currentRank->rankId; ++set) customizeMNG(set);
}

void RankManager::SetBonus() {
    if (!currentRank) return;
    PlayerPrefs::SetFloat(SaveKeys::RankEXPBonus, StoredRankBonus(currentRank->rankIncreaseEXP));
}

float StoredRankBonus(float rankMultiplier) {
    // 1.5 is stored as 2.0, while 2.1 itself is not below the floor and is stored unchanged.
    return rankMultiplier < RankManager::kBonusFloor ? RankManager::kFlooredBonus : rankMultiplier;
}

namespace {
float ReadBonus(std::string_view key, float highest) {
    const float stored = PlayerPrefs::GetFloat(key);
    // Clamping a NaN would return the NaN, so finiteness is tested first; an infinity becomes 0
    // too, not the highest bonus.
    const float kept = std::isfinite(stored) ? std::clamp(stored, 0.0f, highest) : 0.0f;
    // Written as a negated equality so that a NaN, which equals nothing, also reaches the warning.
    if (!(kept == stored)) {
        Log::Warning("Stored " + std::string(key) + " " + FloatText(stored) + " is out of range: " + FloatText(kept) +
                     " is used");
    }
    return kept;
}
}  // namespace

ExperienceBonuses ReadExperienceBonuses(const RankScriptebleObject* ladder) {
    float highestRank = RankManager::kFlooredBonus;
    if (ladder) {
        // The limit is taken over the stored form, not the raw multiplier: a ladder of 1.2 and 1.5
        // allows 2.0, one of 1.5 and 2.2 allows 2.2.
        for (const auto& r : ladder->ranks) highestRank = std::max(highestRank, StoredRankBonus(r.rankIncreaseEXP));
    }
    return {ReadBonus(SaveKeys::RankEXPBonus, highestRank),
            ReadBonus(SaveKeys::SetEXPBonus, RankManager::kPremiumSetBonus)};
}
