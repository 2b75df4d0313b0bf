#include "missions/mission_manager.h"

#include "core/game_events.h"
#include "core/save_keys.h"
#include "platform/storage/player_prefs.h"
#include "progression/rank_manager.h"

MissionManager* MissionManager::instance = nullptr;

void MissionManager::Awake() {
    instance = this;
    listener = this;
    GameEvents::onCivilianCarTaken.Add(this, &MissionManager::DriveCivilianCar);
    SetBonus();
}

void MissionManager::OnDestroy() {
    GameEvents::onCivilianCarTaken.Remove(this, &MissionManager::DriveCivilianCar);
    if (instance == this) instance = nullptr;
    if (listener == this) listener = nullptr;
}

void MissionManager::SetBonus() {
    // Kept within what the menus store: a typed-in 1e300 must not pay absurd rewards.
    const ExperienceBonuses stored = ReadExperienceBonuses(rankTable);
    const float rank = stored.rank;
    const float set = stored.set;
    const float best = rank <= set ? set : rank;
    // Neither bonus written yet (a fresh save stores 0): rewards stay at their base amount.
    expBonus = best > 0.0f ? best : 1.0f;
}
