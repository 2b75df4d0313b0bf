/*
 * Compares the rank the experience total reaches with the one last acknowledged, and opens the
 * rank-up panel when it is higher. Start takes the baseline and subscribes to ExperienceCredited,
 * which from then on drives DoCheckRank. The vehicle multiplier is independent of this and is read
 * from the save file at each call.
 */
#include "progression/stat_manager.h"

#include <string>

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"
#include "platform/ui/ui.h"
#include "progression/reward_credit.h"

// The event is a static object that outlives the component, so the handler must be gone before the
// component is.
StatManager::~StatManager() { ExperienceCredited().Remove(this, &StatManager::DoCheckRank); }

void StatManager::Start() {
    SetSex();
    SetCurrentRank();
    // Ranks reached before this start count as acknowledged, so the check below opens no panel for
    // them.
    currentRankID = rankID;
    // Every crediting of experience re-evaluates the rank, without the crediting code knowing the city.
    ExperienceCredited().Add(this, &StatManager::DoCheckRank);
    DoCheckRank();
}

void StatManager::OnDestroy() { ExperienceCredited().Remove(this, &StatManager::DoCheckRank); }

void StatManager::SetSex() {
    const std::string officer = PlayerPrefs::GetString(SaveKeys::PlayerOfficer);
    isWhite = officer.find("white") != std::string::npos;
    // The search is for "female" because "male" is also part of that word.
    isMale = officer.find("female") == std::string::npos;
}

void StatManager::SetCurrentRank() {
    if (!rankSO) return;
    const int total = PlayerPrefs::GetInt(SaveKeys::TotalExperience);
    // Walking down from the top makes the first match the highest: thresholds 0, 100, 300 and a
    // total of 150 give position 1.
    for (int p = static_cast<int>(rankSO->ranks.size()) - 1; p >= 0; --p) {
        if (total >= rankSO->ranks[static_cast<size_t>(p)].rankExperience) {
            rankID = p;
            return;
        }
    }
}

void StatManager::DoCheckRank() {
    SetCurrentRank();
    // A jump from position 1 to 3 opens the panel once, for 3. A falling total leaves
    // currentRankID alone, so regaining a rank does not announce it again.
    if (currentRankID >= rankID) return;
    RankUpPanelState(true);
    // Set before the event is raised, so a listener that triggers another check finds the rank
    // already acknowledged.
    currentRankID = rankID;
    rankUp.Raise(rankID);
}

void StatManager::RankUpPanelState(bool show) {
    SetCurrentRank();
    if (show && unlockedUniformSprite && rankSO) {
        unlockedUniformSprite->sprite = rankSO->RenderSprite(rankID, isWhite, isMale);
    }
    if (rankUpPanel) rankUpPanel->SetActive(show);
}

void StatManager::CloseRankUp() { RankUpPanelState(false); }

float StatManager::ReturnCarCoinIncrease() {
    world().saveFile().Load(SaveKeys::CurrentCar, currentCar);
    if (!carsSO || carsSO->cars.empty()) {
        Log::Warning("StatManager: no vehicle catalogue, rewards get no vehicle bonus");
        return 1.0f;
    }
    const auto& car = carsSO->cars[static_cast<size_t>(carsSO->IndexOfCar(currentCar.carID))];
    const int level = currentCar.car_Index_IncreaseCoins;
    // The level comes from the save file and indexes the catalogue's list, so it is checked first;
    // 1 leaves a reward unchanged.
    if (level < 0 || static_cast<size_t>(level) >= car.car_CoinIncrease_Values.size()) {
        Log::Warning("StatManager: " + car.car_Name + " has no coin level " + std::to_string(level) +
                     ", rewards get no vehicle bonus");
        return 1.0f;
    }
    return car.car_CoinIncrease_Values[static_cast<size_t>(level)];
}
