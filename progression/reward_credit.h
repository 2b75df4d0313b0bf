#pragma once
// The crediting rules shared by every reward and loss panel. Amounts are already multiplied by their
// bonus; money has no fraction, so a float amount is truncated toward zero before it is stored.
#include "platform/base/event.h"

// Writes the pending amounts when a panel opens ("TempReward", "TempExp").
void StorePendingReward(float money, float experience);
// Closing a reward panel: adds the pending amounts once, or twice for the doubling reward.
void CreditPendingReward(bool doubled);
// Leaving the loss panel: adds the (negative) pending amounts; the totals never go below 0.
void ApplyPendingLoss();

// Raised at the end of both crediting paths, once the totals are stored, so whoever tracks the rank
// (the city's StatManager) can look at the new experience total.
Event<>& ExperienceCredited();
