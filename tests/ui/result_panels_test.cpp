/*
 * Checks the arrest, loss and respawn panels from opening to the credited totals, and the mission
 * bonuses that scale the rewards. An arrest panel first parks its reward in the TempReward and
 * TempExp preferences; the player then doubles it or continues, and only then do TotalMoney and
 * TotalExperience change. Arrest and loss panels stop game time, so countdowns run on real time,
 * while the respawn panel leaves the game running. The doubling and saving offers depend on the
 * platform, which Screen sets before it builds anything.
 */
#include <gtest/gtest.h>

#include <functional>

#include "content/result_panels_content.h"
#include "core/save_keys.h"
#include "missions/mission_manager.h"
#include "platform/base/device.h"
#include "platform/scene/game_time.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/rank_table.h"
#include "progression/reward_credit.h"
#include "support/test_world.h"
#include "ui/ui_manager.h"

namespace {
// The play screen's panels on a UIManager next to the mission bonuses.
struct Screen {
    // The default platform is neither of the phones, so a test that doesn't name one gets doubling
    // without a video.
    explicit Screen(TestWorld& w, DevicePlatform platform = DevicePlatform::Other) {
        w.device().SetPlatform(platform);
        World::BuildScope scope(w);
        SceneObject* core = w.CreateObject("GameCore");
        missions = core->AddComponent<MissionManager>();
        ui = core->AddComponent<UIManager>();
        BuildResultPanels(w, ui, w.CreateObject("HUD"));
    }
    // Asks about the whole hierarchy, so a button that is active inside a hidden panel counts as
    // hidden. Null counts as hidden too.
    static bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
    static bool Shown(const Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    MissionManager* missions = nullptr;
    UIManager* ui = nullptr;
};

// Both read the stored totals and not the panel texts, so they show what was really credited.
int Money() { return PlayerPrefs::GetInt(SaveKeys::TotalMoney); }
int Exp() { return PlayerPrefs::GetInt(SaveKeys::TotalExperience); }
}  // namespace

TEST(ResultPanels, TheArrestPanelShowsBonusAmountsTruncatedAndStopsTheGame) {
    struct Case {
        float moneyBonus, expBonus;
        int money, exp;
    };
    // 15 times 1.5 is 22.5 and is stored as 22; 15 times 1.3 is 19.5 and becomes 19; 15 times 2.1
    // is 31.5 and becomes 31.
    for (Case c : {Case{1.0f, 1.0f, 15, 15}, Case{1.5f, 1.3f, 22, 19}, Case{1.0f, 2.1f, 15, 31}}) {
        TestWorld w;
        Screen s(w);
        s.missions->moneyBonus = c.moneyBonus;
        s.missions->expBonus = c.expBonus;
        s.ui->ShowArrestPanel(15, 15, "CITIZEN ARRESTED");
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TempReward), c.money);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TempExp), c.exp);
        EXPECT_EQ(s.ui->arrestText->text, "CITIZEN ARRESTED");
        // The doubled offer is computed from the truncated amount: with a bonus of 1.5 it is 2
        // times 22, or 44, and not 45.
        EXPECT_EQ(s.ui->arrestCashText->text, "$" + std::to_string(2 * c.money));
        EXPECT_EQ(s.ui->arrestExpText->text, std::to_string(2 * c.exp));
        EXPECT_EQ(s.ui->arrestCahDoubleValueOnButton->text, "GET $" + std::to_string(2 * c.money));
        EXPECT_EQ(s.ui->arrestExpDoubleValueOnButton->text, "GET " + std::to_string(2 * c.exp) + " EXP");
        EXPECT_EQ(s.ui->arrestTotalMoneyText->text, std::to_string(c.money));
        EXPECT_EQ(s.ui->arrestTotalExpText->text, std::to_string(c.exp));
        EXPECT_TRUE(Screen::Shown(s.ui->arrestPanel));
        EXPECT_TRUE(Screen::Shown(s.ui->firstDoubleMoneyButton));
        EXPECT_FALSE(Screen::Shown(s.ui->secondDoubleEperienceButton));
        EXPECT_TRUE(Screen::Shown(s.ui->continueAfterDoubleRewardButton));
        EXPECT_FALSE(Screen::Shown(s.ui->continueWithoutDoubleRewardButton));
        EXPECT_EQ(s.ui->controlPanel->alpha, 0.0f);
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_EQ(Money(), 0);  // nothing is credited while the panel is open
    }
}

TEST(ResultPanels, TheCountdownRunsOnRealTimeWhileTheGameIsStopped) {
    TestWorld w;
    Screen s(w);
    s.ui->ShowArrestPanel(15, 15, "DRIVER ARRESTED");
    w.Frame();
    EXPECT_EQ(s.ui->waitText->text, "Miss out in 3...");
    // Taken once the panel has stopped the game, so any later difference would mean that game time
    // had moved.
    const double gameTime = Time::time();
    // One frame more than a second at 60 frames a second. The extra frame puts this check and the
    // two after it just past a whole second, not on its edge.
    w.RunFrames(61);
    EXPECT_EQ(s.ui->waitText->text, "Miss out in 2...");
    w.RunFrames(60);
    EXPECT_EQ(s.ui->waitText->text, "Miss out in 1...");
    EXPECT_FALSE(Screen::Shown(s.ui->continueWithoutDoubleRewardButton));
    w.RunFrames(60);
    EXPECT_FALSE(Screen::Shown(s.ui->waitText));
    EXPECT_TRUE(Screen::Shown(s.ui->continueWithoutDoubleRewardButton));
    EXPECT_EQ(Time::time(), gameTime);
}

TEST(ResultPanels, ContinuingCreditsTheBaseRewardOnceAndResumes) {
    TestWorld w;
    Screen s(w);
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, 100);
    int checks = 0;
    // Counts how often the credit is announced: money and experience are paid together, yet
    // listeners should hear of it once.
    EventToken token = ExperienceCredited().Add([&] { ++checks; });
    s.ui->ShowArrestPanel(20, 20, "CAR EVACUATED");
    // Half a second, so the countdown is still on its first number when the button stops it.
    w.RunFrames(30);
    s.ui->continueAfterDoubleRewardButton->GetComponent<Button>()->Click();
    // The handler refers to the local counter, so it has to be removed before the counter goes out
    // of scope.
    ExperienceCredited().Remove(token);
    EXPECT_EQ(Money(), 120);
    EXPECT_EQ(Exp(), 20);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(Screen::Shown(s.ui->arrestPanel));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(s.ui->controlPanel->alpha, 1.0f);
    // The stopped countdown never brings its text back.
    w.RunFrames(240);
    EXPECT_EQ(s.ui->waitText->text, "Miss out in 3...");
    EXPECT_EQ(Money(), 120);
}

TEST(ResultPanels, DoublingAwayFromThePhonesCreditsAtOnceAndNotAgainOnContinuing) {
    TestWorld w;
    Screen s(w);
    s.ui->ShowArrestPanel(15, 15, "CITIZEN ARRESTED");
    s.ui->firstDoubleMoneyButton->GetComponent<Button>()->Click();
    // Twice the base reward of 15 is paid on the click itself. Experience stays at 0 because it
    // has its own offer, which appears once the money offer is used.
    EXPECT_EQ(Money(), 30);
    EXPECT_EQ(Exp(), 0);
    EXPECT_EQ(s.ui->arrestTotalMoneyText->text, "$30");
    EXPECT_TRUE(Screen::Shown(s.ui->doubleMoneyDoubledImage));
    EXPECT_FALSE(Screen::Shown(s.ui->firstDoubleMoneyButton));
    EXPECT_TRUE(Screen::Shown(s.ui->secondDoubleEperienceButton));

    s.ui->secondDoubleEperienceButton->GetComponent<Button>()->Click();
    EXPECT_EQ(Exp(), 30);
    EXPECT_EQ(s.ui->arrestTotalExpText->text, "30");
    EXPECT_FALSE(Screen::Shown(s.ui->secondDoubleEperienceButton));
    EXPECT_FALSE(Screen::Shown(s.ui->firstDoubleMoneyButton));
    EXPECT_TRUE(Screen::Shown(s.ui->continueAfterDoubleRewardButton));

    // Both halves were paid by their own clicks, so going back adds nothing. It also clears the
    // watched flag, so that the next panel starts fresh.
    s.ui->BackToGame();
    EXPECT_EQ(Money(), 30);
    EXPECT_EQ(Exp(), 30);
    EXPECT_FALSE(s.ui->doubleMoneyWatched);
}

TEST(ResultPanels, OnThePhonesWithoutAVideoTheOffersShowTheNoVideoMessageAndChangeNothing) {
    for (DevicePlatform platform : {DevicePlatform::Android, DevicePlatform::IPhonePlayer}) {
        TestWorld w;
        Screen s(w, platform);
        s.ui->ShowArrestPanel(15, 15, "CITIZEN ARRESTED");
        s.ui->DoubleMyRewardMoney();
        EXPECT_TRUE(Screen::Shown(s.ui->advertisingPanel));
        EXPECT_FALSE(s.ui->doubleMoneyWatched);
        EXPECT_TRUE(Screen::Shown(s.ui->firstDoubleMoneyButton));
        s.ui->advertisingPanel->GetComponentInChildren<Button>()->Click();
        EXPECT_FALSE(Screen::Shown(s.ui->advertisingPanel));
        // The failed offer leaves the base reward pending, so going back pays the plain 15.
        s.ui->BackToGame();
        EXPECT_EQ(Money(), 15);

        s.ui->ShowEvacuatePanel(-20, -20);
        s.ui->SaveMoney();
        EXPECT_TRUE(Screen::Shown(s.ui->adsIsNotRdyInLose));
        // Closes the message before the next offer is tried; left open, it would satisfy the next
        // check by itself. The call before the respawn panel does the same.
        s.ui->AdsOffLose();
        s.ui->SaveExp();
        EXPECT_TRUE(Screen::Shown(s.ui->adsIsNotRdyInLose));
        // The pending loss is unchanged, so neither failed offer has forgiven any of it.
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TempReward), -20);
        s.ui->AdsOffLose();

        s.ui->ShowRespawnPanel();
        s.ui->RespawnWithSavedPos();
        EXPECT_TRUE(Screen::Shown(s.ui->adsIsNotRdyInLose));
        EXPECT_TRUE(Screen::Shown(s.ui->respawnPanel));
    }
}

TEST(ResultPanels, TheLossNeverTakesTotalsBelowZero) {
    struct Case {
        int money, exp;
        bool saveMoney;
        int endMoney, endExp;
    };
    // A loss of 20 from 10 money stops at 0, while 100 experience drops to 80. With the money
    // saved, 100 stays whole and 30 experience still falls to 10; in the last case 5 experience
    // stops at 0.
    for (Case c : {Case{10, 100, false, 0, 80}, Case{100, 30, true, 100, 10}, Case{50, 5, true, 50, 0}}) {
        TestWorld w;
        Screen s(w);
        PlayerPrefs::SetInt(SaveKeys::TotalMoney, c.money);
        PlayerPrefs::SetInt(SaveKeys::TotalExperience, c.exp);
        s.ui->ShowEvacuatePanel(-20, -20);
        EXPECT_EQ(s.ui->moneyToLose->text, "-20$");
        EXPECT_EQ(s.ui->expToLose->text, "-20EXP");
        EXPECT_EQ(Time::timeScale(), 0.0f);
        if (c.saveMoney) {
            s.ui->AfterSaveMoney();  // what the video's reward does
            EXPECT_EQ(s.ui->moneyToLose->text, "0$");
            EXPECT_FALSE(Screen::Shown(s.ui->saveMoneyButton));
            // Saving the money uses up its own offer and leaves the one for experience open.
            EXPECT_TRUE(Screen::Shown(s.ui->saveExpButton));
            EXPECT_TRUE(Screen::Shown(s.ui->savedMoneyBox));
        }
        s.ui->continueAfterDoubleSaved->GetComponent<Button>()->Click();
        EXPECT_EQ(Money(), c.endMoney);
        EXPECT_EQ(Exp(), c.endExp);
        EXPECT_FALSE(Screen::Shown(s.ui->loseMoneyPanel));
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST(ResultPanels, TheRespawnPanelRevealsItsButtonAfterThreeSecondsWithTheGameRunning) {
    TestWorld w;
    Screen s(w);
    s.ui->ShowRespawnPanel();
    w.Frame();
    EXPECT_TRUE(Screen::Shown(s.ui->respawnPanel));
    EXPECT_FALSE(Screen::Shown(s.ui->continueButton_Respawn));
    EXPECT_EQ(s.ui->waitText_Respawn->text, "Miss out in 3...");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // Together with the frame above this makes 186 frames, a little over three seconds at 60
    // frames a second.
    w.RunFrames(185);
    EXPECT_TRUE(Screen::Shown(s.ui->continueButton_Respawn));
    EXPECT_FALSE(Screen::Shown(s.ui->waitText_Respawn));
}

TEST(MissionManager, AnAbsurdStoredRankBonusPaysNoMoreThanTheTopRank) {
    // Declared before the world, so it is destroyed after it; the manager holds a plain pointer to
    // this table.
    RankScriptebleObject ladder;
    ladder.ranks = {{"Cadet", 0, "", "", 1, 1.0f}, {"Chief", 100, "", "", 2, 2.5f}};
    TestWorld w;
    // Stored before the manager is spawned, because the bonus is checked straight after Spawn
    // without running a frame.
    PlayerPrefs::SetFloat(SaveKeys::RankEXPBonus, 1e30f);
    auto& m = w.Spawn<MissionManager>([&](MissionManager& mm) { mm.rankTable = &ladder; });
    // The highest bonus in this table is 2.5, so that becomes the ceiling for the stored 1e30.
    EXPECT_FLOAT_EQ(m.expBonus, 2.5f);
    EXPECT_TRUE(w.log.Contains("Stored rankEXPBonus 1e+30 is out of range: 2.5 is used", LogLevel::Warning));
}

TEST(MissionManager, TheExperienceBonusIsTheLargerOfRankAndUniform) {
    struct Case {
        float rank, set, expected;
    };
    // The two bonuses are neither added nor multiplied: 1.2 and 1.5 give 1.5. With both at 0 the
    // result is 1.0, so a reward is paid in full and not wiped out.
    for (Case c : {Case{1.2f, 1.5f, 1.5f}, Case{1.8f, 1.5f, 1.8f}, Case{1.3f, 1.3f, 1.3f}, Case{0.0f, 0.0f, 1.0f}}) {
        TestWorld w;
        PlayerPrefs::SetFloat(SaveKeys::RankEXPBonus, c.rank);
        PlayerPrefs::SetFloat(SaveKeys::SetEXPBonus, c.set);
        auto& m = w.Spawn<MissionManager>();
        EXPECT_FLOAT_EQ(m.expBonus, c.expected);
        // The experience preferences leave the money bonus at its neutral value.
        EXPECT_FLOAT_EQ(m.moneyBonus, 1.0f);
    }
}
