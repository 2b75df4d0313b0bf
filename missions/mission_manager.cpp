#include "missions/mission_manager.h"

#include "platform/storage/player_prefs.h"
#include "core/save_keys.h"

MissionManager* MissionManager::instance = nullptr;

void MissionManager::SetBonus() {
    const float rank = PlayerPrefs::GetFloat(SaveKeys::RankEXPBonus);
    const float set = PlayerPrefs::GetFloat(SaveKeys::SetEXPBonus);
    const float best = rank <= set ? set : rank;
    // Neither bonus written yet (a fresh save stores 0): rewards stay at their base amount.
    expBonus = best > 0.0f ? best : 1.0f;
}
