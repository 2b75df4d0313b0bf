/*
 * Covers the defaults of the saved keys, the money wallet and the rounding and lower limit of
 * pending rewards. The wallets work on the stored total: changes go to the store and the label is
 * then compared with it, so two wallets in one world show the same balance once each has
 * refreshed. Every test makes its own world before it touches the preferences.
 */
#include <gtest/gtest.h>

#include "core/save_keys.h"
#include "platform/base/device.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/money_manager.h"
#include "progression/reward_credit.h"
#include "support/test_world.h"

namespace {
// The label is attached inside the spawn callback, because the tests expect it to show the balance
// as soon as the wallet is returned, without running a frame.
MoneyManager& MakeWallet(TestWorld& world) {
    return world.Spawn<MoneyManager>(
        [&](MoneyManager& m) { m.moneyText = world.CreateObject("MoneyText")->AddComponent<Text>(); });
}
}  // namespace

TEST(SaveKeys, AFreshInstallReadsEveryDefault) {
    TestWorld world;
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalExperience), 0);
    auto frameRate = SaveKeys::Find(SaveKeys::FrameRate);
    ASSERT_TRUE(frameRate);
    // An absent key has no stored value to return, so the default from the key table is passed in,
    // and 30 comes back.
    EXPECT_EQ(PlayerPrefs::GetInt(frameRate->name, frameRate->intDefault), 30);
    EXPECT_EQ(SaveKeys::Find(SaveKeys::Graphics)->stringDefault, "High");
    EXPECT_TRUE(SaveKeys::Find(SaveKeys::FirstTime)->absentByDefault);
    EXPECT_EQ(SaveKeys::Find(SaveKeys::SkinKey("white_male_uniform02"))->type, PrefType::Int);
    // A name that is not in the table gives an empty result, so callers have to test it before
    // reading its fields.
    EXPECT_FALSE(SaveKeys::Find("NoSuchKey"));
}

TEST(MoneyManager, ShowsAndChangesTheStoredBalance) {
    TestWorld world;
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, 120);
    auto& a = MakeWallet(world);
    auto& b = MakeWallet(world);
    EXPECT_EQ(a.moneyText->text, "120");

    a.AddCoins(30);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 150);
    EXPECT_EQ(a.moneyText->text, "150");
    // The change was made through the other wallet. Refreshing this one must pick up 150 from the
    // store, not the 120 it was created with.
    b.UpdateMoneyUI();
    EXPECT_EQ(b.moneyText->text, "150");

    b.BuyFunction(200);  // the caller checks the price; the wallet does not refuse
    // 150 - 200 = -50: a purchase has no lower limit at zero, unlike a pending loss.
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), -50);
    EXPECT_EQ(b.moneyText->text, "-50");
}

TEST(MoneyManager, FreeCoinsArePaidAtOnceAwayFromThePhones) {
    struct Case {
        DevicePlatform platform;
        int expected;
    };
    for (Case c :
         {Case{DevicePlatform::Other, 200}, Case{DevicePlatform::Android, 0}, Case{DevicePlatform::IPhonePlayer, 0}}) {
        TestWorld world;
        // The platform is set before the wallet exists, so the wallet sees the right one from its
        // creation onwards.
        world.device().SetPlatform(c.platform);
        auto& wallet = MakeWallet(world);
        wallet.GetFreeCoins();
        // On the two phone platforms the call itself must pay nothing, and the label stays at 0.
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), c.expected);
        EXPECT_EQ(wallet.moneyText->text, std::to_string(c.expected));
    }
}

TEST(RewardCredit, PendingAmountsAreTruncatedAndCreditedOnceOrTwice) {
    struct Case {
        float money, exp;
        bool doubled;
        int totalMoney, totalExp;
    };
    // Truncation comes before doubling: 22.5 becomes 22 and then 44, where doubling first would
    // give 45. Likewise 31.5 gives 62, not 63. An amount below one, such as 0.99, credits nothing.
    for (Case c : {Case{15.0f * 1.5f, 15.0f * 2.1f, false, 22, 31}, Case{22.5f, 31.5f, true, 44, 62},
                   Case{0.99f, 0.0f, false, 0, 0}}) {
        TestWorld world;
        StorePendingReward(c.money, c.exp);
        CreditPendingReward(c.doubled);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), c.totalMoney);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalExperience), c.totalExp);
    }
}

TEST(RewardCredit, ALossLargerThanTheBalanceLeavesExactlyZero) {
    TestWorld world;
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, 40);
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, 500);
    // Negative amounts given to the ordinary store call work as a loss too. Money is 40 - 100,
    // held at 0, and experience is 500 - 20 = 480; each total is limited separately.
    StorePendingReward(-100.0f, -20.0f);
    ApplyPendingLoss();
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalExperience), 480);
}
