#include "missions/mission_manager.h"

#include "core/game_events.h"
#include "core/save_keys.h"
#include "platform/storage/player_prefs.h"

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
    const float rank = PlayerPrefs::GetFloat(SaveKeys::RankEXPBonus);
    const float set = PlayerPrefs::GetFloat(SaveKeys::SetEXPBonus);
    const float best = rank <= set ? set : rank;
    // Neither bonus written yet (a fresh save stores 0): rewards stay at their base amount.
    expBonus = best > 0.0f ? best : 1.0f;
}
