#include "progression/reward_credit.h"

#include <algorithm>
#include <limits>

#include "core/save_keys.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"

namespace {
int Truncate(float amount) {
    // Truncation toward zero, kept inside the 32-bit range of the store.
    constexpr float kMax = static_cast<float>(std::numeric_limits<int>::max());
    if (!(amount == amount)) return 0;
    if (amount >= kMax) return std::numeric_limits<int>::max();
    if (amount <= -kMax) return -std::numeric_limits<int>::max();
    return static_cast<int>(amount);
}

int InRange(long long value) {
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

enum class Rule { Reward, Loss };

// Adds `times` × the pending amount of one part to its total and clears the pending amount, inside the
// caller's transaction. A loss never takes the total below 0; neither does a negative amount credited as
// a reward (a loss panel replaced by a reward panel before it was left).
void CreditPart(PreferenceStore::Transaction& t, std::string_view pendingKey, std::string_view totalKey, int times,
                Rule rule) {
    const int amount = t.GetInt(pendingKey);
    if (times != 0 && (amount != 0 || rule == Rule::Loss)) {
        long long total = static_cast<long long>(t.GetInt(totalKey)) + static_cast<long long>(amount) * times;
        if (rule == Rule::Loss || amount < 0) total = std::max(total, 0LL);
        t.SetInt(totalKey, InRange(total));
    }
    if (amount != 0) t.SetInt(pendingKey, 0);
}

void CreditSlot(PreferenceStore::Transaction& t, PendingSlot slot, int moneyTimes, int experienceTimes, Rule rule) {
    CreditPart(t, slot.money, SaveKeys::TotalMoney, moneyTimes, rule);
    CreditPart(t, slot.experience, SaveKeys::TotalExperience, experienceTimes, rule);
}

void Credit(PendingSlot slot, int moneyTimes, int experienceTimes, Rule rule) {
    PreferenceStore::Transaction t(World::Current().prefs());
    CreditSlot(t, slot, moneyTimes, experienceTimes, rule);
    t.Commit();
}

void StorePending(PendingSlot slot, int money, int experience) {
    PreferenceStore::Transaction t(World::Current().prefs());
    t.SetInt(slot.money, money);
    t.SetInt(slot.experience, experience);
    t.Commit();
}
}  // namespace

Event<>& ExperienceCredited() {
    static Event<> event;
    return event;
}

void StorePendingReward(float money, float experience, PendingSlot slot) {
    StorePending(slot, Truncate(money), Truncate(experience));
}

void StorePendingLoss(int money, int experience) { StorePending(kPanelPending, money, experience); }

void CreditPendingReward(bool doubled) { CreditPendingReward(doubled ? 2 : 1, doubled ? 2 : 1); }

void CreditPendingReward(int moneyTimes, int experienceTimes, PendingSlot slot) {
    Credit(slot, moneyTimes, experienceTimes, Rule::Reward);
    ExperienceCredited().Raise();
}

// The rank is checked when the panel closes, as for every other part of the reward.
void DoublePendingMoney(PendingSlot slot) {
    PreferenceStore::Transaction t(World::Current().prefs());
    CreditPart(t, slot.money, SaveKeys::TotalMoney, 2, Rule::Reward);
    t.Commit();
}

void DoublePendingExperience(PendingSlot slot) {
    PreferenceStore::Transaction t(World::Current().prefs());
    CreditPart(t, slot.experience, SaveKeys::TotalExperience, 2, Rule::Reward);
    t.Commit();
}

void ApplyPendingLoss() {
    Credit(kPanelPending, 1, 1, Rule::Loss);
    ExperienceCredited().Raise();
}

void SettlePendingReward() {
    PreferenceStore& prefs = World::Current().prefs();
    const int money = prefs.GetInt(SaveKeys::TempReward);
    const int experience = prefs.GetInt(SaveKeys::TempExp);
    const bool mission = prefs.GetInt(SaveKeys::TempMissionReward) != 0 || prefs.GetInt(SaveKeys::TempMissionExp) != 0;
    if (money == 0 && experience == 0 && !mission) return;
    PreferenceStore::Transaction t(prefs);
    // A panel holds either a reward (both amounts 0 or more) or a loss (below 0); the loss panel's saves
    // only zero an amount.
    CreditSlot(t, kPanelPending, 1, 1, money < 0 || experience < 0 ? Rule::Loss : Rule::Reward);
    CreditSlot(t, kMissionPending, 1, 1, Rule::Reward);
    t.Commit();
    ExperienceCredited().Raise();
}
