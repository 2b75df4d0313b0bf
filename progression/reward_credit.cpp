#include "progression/reward_credit.h"

#include <algorithm>
#include <limits>

#include "platform/storage/player_prefs.h"
#include "core/save_keys.h"

namespace {
int Truncate(float amount) {
    // Truncation toward zero, kept inside the 32-bit range of the store.
    constexpr float kMax = static_cast<float>(std::numeric_limits<int>::max());
    if (!(amount == amount)) return 0;
    if (amount >= kMax) return std::numeric_limits<int>::max();
    if (amount <= -kMax) return -std::numeric_limits<int>::max();
    return static_cast<int>(amount);
}

int SaturatingAdd(int a, long long b) {
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

Event<>& ExperienceCredited() {
    static Event<> event;
    return event;
}

void StorePendingReward(float money, float experience) {
    PlayerPrefs::SetInt(SaveKeys::TempReward, Truncate(money));
    PlayerPrefs::SetInt(SaveKeys::TempExp, Truncate(experience));
}

void CreditPendingReward(bool doubled) {
    const long long factor = doubled ? 2 : 1;
    const int money = PlayerPrefs::GetInt(SaveKeys::TempReward);
    const int exp = PlayerPrefs::GetInt(SaveKeys::TempExp);
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, SaturatingAdd(PlayerPrefs::GetInt(SaveKeys::TotalMoney), money * factor));
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, SaturatingAdd(PlayerPrefs::GetInt(SaveKeys::TotalExperience), exp * factor));
    ExperienceCredited().Raise();
}

void ApplyPendingLoss() {
    const int money = SaturatingAdd(PlayerPrefs::GetInt(SaveKeys::TotalMoney), PlayerPrefs::GetInt(SaveKeys::TempReward));
    const int exp = SaturatingAdd(PlayerPrefs::GetInt(SaveKeys::TotalExperience), PlayerPrefs::GetInt(SaveKeys::TempExp));
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, std::max(money, 0));
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, std::max(exp, 0));
    ExperienceCredited().Raise();
}
