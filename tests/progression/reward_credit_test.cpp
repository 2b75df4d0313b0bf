/*
 * Checks the rules for crediting rewards and losses through the stored integers alone, with no
 * panel involved. A case sets the starting totals, stores pending amounts, may change them the way
 * a panel button would, then credits or settles and compares totals and pending amounts with
 * worked numbers. Arrest rewards and losses share one pair of pending keys, while mission results
 * have a pair of their own, so both kinds can wait at the same time. Settling has to be
 * repeatable: once the pending amounts are zero, another call must change nothing.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/save_keys.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/preference_store.h"
#include "progression/reward_credit.h"
#include "support/test_world.h"

namespace {
struct Totals {
    int money, experience;
    bool operator==(const Totals&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so a
// mismatch reads as {money, experience} instead of raw bytes.
void PrintTo(const Totals& t, std::ostream* os) { *os << "{" << t.money << ", " << t.experience << "}"; }

Totals Now() { return {PlayerPrefs::GetInt(SaveKeys::TotalMoney), PlayerPrefs::GetInt(SaveKeys::TotalExperience)}; }
Totals Pending() { return {PlayerPrefs::GetInt(SaveKeys::TempReward), PlayerPrefs::GetInt(SaveKeys::TempExp)}; }
Totals MissionPending() {
    return {PlayerPrefs::GetInt(SaveKeys::TempMissionReward), PlayerPrefs::GetInt(SaveKeys::TempMissionExp)};
}
// Sets only the totals. Pending amounts come from the steps of each case, so this belongs before
// them.
void Start(Totals t) {
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, t.money);
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, t.experience);
}
}  // namespace

// Whatever way a panel is left, what it credited is no longer pending, so a later start adds nothing.
TEST(RewardCredit, EveryWayOfLeavingAPanelClearsWhatItCreditedSoASettleAddsNothing) {
    struct Case {
        const char* name;
        Totals start;
        std::function<void()> play;
        Totals end;
    };
    // Each end value is the start plus whole amounts. In the first case 22.5 experience is cut to
    // 22 when stored or credited, which gives 50 + 22 = 72.
    const std::vector<Case> cases = {
        {"continue",
         {100, 50},
         [] {
             StorePendingReward(15, 22.5f);
             CreditPendingReward(false);
         },
         {115, 72}},
        {"doubled at once",
         {100, 50},
         [] {
             StorePendingReward(15, 22);
             // Doubling in one step: 100 + 2 * 15 = 130 and 50 + 2 * 22 = 94.
             CreditPendingReward(true);
         },
         {130, 94}},
        {"money doubled, then continue",
         {100, 50},
         [] {
             StorePendingReward(15, 22);
             DoublePendingMoney();
             // The zero goes with the money, which was doubled beforehand, and the one with the
             // untouched experience. The end is 100 + 30 = 130 and 50 + 22 = 72, so the doubled
             // money is not added a second time.
             CreditPendingReward(0, 1);
         },
         {130, 72}},
        {"both doubled, then continue",
         {100, 50},
         [] {
             StorePendingReward(15, 22);
             DoublePendingExperience();
             DoublePendingMoney();
             // Both amounts were doubled beforehand, so both arguments are zero, and the totals
             // match those of doubling at once.
             CreditPendingReward(0, 0);
         },
         {130, 94}},
        {"loss",
         {10, 100},
         [] {
             // Losses are stored as negative amounts. The money would be 10 - 20 = -10 and stops
             // at 0, while the experience has enough to give 100 - 20 = 80.
             StorePendingLoss(-20, -20);
             ApplyPendingLoss();
         },
         {0, 80}},
        {"loss with the money saved",
         {10, 100},
         [] {
             StorePendingLoss(-20, -20);
             // Clearing only the pending money spares the balance of 10. The experience part of
             // the same loss still applies.
             PlayerPrefs::SetInt(SaveKeys::TempReward, 0);
             ApplyPendingLoss();
         },
         {10, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case starts with an empty store, so no totals or pending amounts
        // leak from the case before.
        TestWorld w;
        Start(c.start);
        c.play();
        EXPECT_EQ(Now(), c.end);
        // The parentheses around Totals{0, 0} are needed: without them the preprocessor takes the
        // comma inside the braces as a separator between macro arguments.
        EXPECT_EQ(Pending(), (Totals{0, 0}));
        SettlePendingReward();
        EXPECT_EQ(Now(), c.end);
    }
}

// The game was killed or the scene left with a panel open: the next start credits it once, by its rule.
TEST(RewardCredit, ASettleCreditsWhatAPanelLeftPendingOnceAndByItsRule) {
    struct Case {
        const char* name;
        Totals start;
        // Stops where the panel would still be open: nothing here credits the reward by the normal
        // way out, so the settle has to finish it.
        std::function<void()> open;
        Totals end;
    };
    const std::vector<Case> cases = {
        {"reward on screen", {100, 50}, [] { StorePendingReward(15, 22); }, {115, 72}},
        {"money already doubled",
         {100, 50},
         [] {
             StorePendingReward(15, 22);
             DoublePendingMoney();
         },
         {130, 72}},
        {"loss on screen", {10, 100}, [] { StorePendingLoss(-20, -20); }, {0, 80}},
        {"loss with the experience saved",
         {10, 100},
         [] {
             StorePendingLoss(-20, -20);
             PlayerPrefs::SetInt(SaveKeys::TempExp, 0);
         },
         {0, 100}},
        {"mission result on screen", {100, 50}, [] { StorePendingReward(60, 20.5f, kMissionPending); }, {160, 70}},
        {"mission result under an arrest panel",
         {100, 50},
         [] {
             // The mission amounts sit under their own keys, so the arrest reward stored next does
             // not overwrite them. Both are credited: 100 + 60 + 15 = 175 and 50 + 20 + 22 = 92.
             StorePendingReward(60, 20, kMissionPending);
             StorePendingReward(15, 22);
         },
         {175, 92}},
        {"mission result under a loss panel",
         {10, 100},
         [] {
             StorePendingReward(60, 20, kMissionPending);
             // The expected money fixes the order of settling. Taking the loss first gives 10 -
             // 20, held at 0, then + 60 = 60; crediting the mission first would give 70 - 20 = 50.
             // The experience is 90 in either order.
             StorePendingLoss(-20, -30);
         },
         {60, 90}},
        {"mission money doubled",
         {100, 50},
         [] {
             StorePendingReward(60, 20, kMissionPending);
             DoublePendingMoney(kMissionPending);
         },
         {220, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Start(c.start);
        c.open();
        int checks = 0;
        // Counts the notifications over both settles below. Even with a mission and an arrest
        // reward pending together, one is expected, and the second settle must stay silent.
        EventToken token = ExperienceCredited().Add([&] { ++checks; });
        SettlePendingReward();
        EXPECT_EQ(Now(), c.end);
        EXPECT_EQ(Pending(), (Totals{0, 0}));
        EXPECT_EQ(MissionPending(), (Totals{0, 0}));
        SettlePendingReward();
        // The callback holds a reference to the local counter, so it is removed before the counter
        // goes out of scope.
        ExperienceCredited().Remove(token);
        EXPECT_EQ(Now(), c.end);
        EXPECT_EQ(checks, 1);
    }
}

TEST(RewardCredit, ASettleWithNothingPendingWritesNothing) {
    TestWorld w;
    int checks = 0;
    EventToken token = ExperienceCredited().Add([&] { ++checks; });
    SettlePendingReward();
    ExperienceCredited().Remove(token);
    // Not even zeros may be written: the store must still have no keys at all.
    EXPECT_TRUE(w.prefs().Keys().empty());
    EXPECT_EQ(checks, 0);
}

// A disk that refuses writes loses nothing this run: the credited totals and the cleared amounts are read
// back from memory and reach the file together.
TEST(RewardCredit, CreditingWhileWritesAreRefusedKeepsTheWholeStepForTheRetry) {
    TestWorld w;
    Start({100, 50});
    StorePendingReward(15, 22);
    // Refusal starts only after the totals and the pending reward are stored, so the credit is the
    // step that fails to reach the store's file.
    w.prefs().SetRefuseWritesForTest(true);
    CreditPendingReward(false);
    EXPECT_TRUE(w.prefs().writesFailing());
    EXPECT_EQ(Now(), (Totals{115, 72}));
    EXPECT_EQ(Pending(), (Totals{0, 0}));
    w.prefs().SetRefuseWritesForTest(false);
    // The retry must report success and leave the values as they were. Crediting again here would
    // show up as 130 and 94.
    EXPECT_TRUE(w.prefs().RetryWrites());
    EXPECT_EQ(Now(), (Totals{115, 72}));
    EXPECT_EQ(Pending(), (Totals{0, 0}));
}
