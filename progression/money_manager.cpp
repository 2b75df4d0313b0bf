/*
 * Keeps the coin balance in PlayerPrefs and mirrors it in a cached total and a text; each change
 * rereads the store, alters it, writes it back and redraws.
 */
#include "progression/money_manager.h"

#include <string>

#include "core/rewarded_videos.h"
#include "core/save_keys.h"
#include "platform/base/device.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"

void MoneyManager::UpdateMoneyUI() {
    totalMoney = PlayerPrefs::GetInt(SaveKeys::TotalMoney);
    Show();
}

void MoneyManager::AddCoins(int amount) {
    // Starts from the stored balance, since a purchase commit writes the store without updating
    // this cache. A stored 500 plus 200 gives 700 whatever totalMoney held.
    totalMoney = PlayerPrefs::GetInt(SaveKeys::TotalMoney) + amount;
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, totalMoney);
    Show();
}

void MoneyManager::BuyFunction(int coast) {
    totalMoney = PlayerPrefs::GetInt(SaveKeys::TotalMoney) - coast;
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, totalMoney);
    Show();
}

void MoneyManager::GetFreeCoins() {
    const DevicePlatform platform = world().device().platform();
    if (platform == DevicePlatform::Android || platform == DevicePlatform::IPhonePlayer) {
        // Phones earn the coins by watching a rewarded video; its grant credits the store when it ends.
        RewardedVideos& ads = RewardedVideos::Get();
        // Set before the video is requested, so the flag is already in place when the request is
        // handled.
        ads.freeCoins = true;
        ads.ShowRewardVideo("FreeCoins_REWARDED");
        Show();
        return;
    }
    AddCoins(200);
}

void MoneyManager::Show() {
    if (moneyText) moneyText->text = std::to_string(totalMoney);
}
