#pragma once
// The crediting rules shared by every reward and loss panel. Amounts are already multiplied by their
// bonus; money has no fraction, so a float amount is truncated toward zero before it is stored.
//
// Every step is one transaction of the preference store: the money, the experience and the pending
// amounts ("TempReward", "TempExp") change together or not at all, and whatever is credited is cleared
// from the pending amounts in the same commit. So a reward is never half credited, a game killed while
// a panel is open leaves its amounts pending, and SettlePendingReward credits them at the next start,
// once. A negative amount (a loss) never takes a total below 0.
#include <string_view>

#include "core/save_keys.h"
#include "platform/base/event.h"
#include "platform/scene/scene.h"

// Where a panel keeps its pending amounts. The mission result panel can be on screen together with the
// arrest panel (the last arrest of a mission opens both), so it keeps its own pair: one panel opening
// must not overwrite what the other has yet to credit.
struct PendingSlot {
    std::string_view money, experience;
};
inline constexpr PendingSlot kPanelPending{SaveKeys::TempReward, SaveKeys::TempExp};
inline constexpr PendingSlot kMissionPending{SaveKeys::TempMissionReward, SaveKeys::TempMissionExp};

// Writes the pending amounts when a reward panel opens ("TempReward", "TempExp").
void StorePendingReward(float money, float experience, PendingSlot slot = kPanelPending);
// The same for the loss panel, whose amounts are negative.
void StorePendingLoss(int money, int experience);
// Closing a reward panel: adds the pending amounts once, or twice for the doubling reward, and clears them.
void CreditPendingReward(bool doubled);
// The same, each part its own number of times; 0 clears a part that a doubling already credited.
void CreditPendingReward(int moneyTimes, int experienceTimes, PendingSlot slot = kPanelPending);
// A doubling while the panel stays open: adds twice the pending money (experience) and clears it, so
// neither closing the panel nor the next start credits that part again.
void DoublePendingMoney(PendingSlot slot = kPanelPending);
void DoublePendingExperience(PendingSlot slot = kPanelPending);
// Leaving the loss panel: adds the (negative) pending amounts, the totals never below 0, and clears them.
void ApplyPendingLoss();
// At a scene start: amounts still pending belong to a panel that is no longer on screen (the game was
// closed or killed with it open, or its scene was left); they are credited once, a loss by its rule,
// both slots in one commit. Writes nothing when nothing is pending.
void SettlePendingReward();

// Raised when a panel's amounts are credited on closing it and when a settle credited something, once
// the totals are stored, so whoever tracks the rank (the city's StatManager) can look at the new
// experience total. A doubling does not raise it: the rank is checked when its panel closes.
Event<>& ExperienceCredited();

// Placed first in every scene: settles what an earlier run or scene left pending before anything can
// open a panel or show a total.
class PendingRewardCheck : public Component {
private:
    void Awake() override { SettlePendingReward(); }
};
