/*
 * Checks the rank lookup, the pause panel, the health bar and the map panel of a UIManager spawned
 * alone in a test world. Experience and money are written straight to PlayerPrefs, and the methods
 * under test read them from there. Only the widgets a test needs are created, inside the Spawn
 * callback.
 */
#include <gtest/gtest.h>

#include "core/save_keys.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "ui/ui_manager.h"

TEST(UIManager, TheRankIdFollowsTheExperienceTable) {
    struct Case {
        int experience, id;
    };
    TestWorld world;
    auto& ui = world.Spawn<UIManager>();
    // The cases sit on both sides of several thresholds: 999 still gives 1 and 1000 gives 2. A
    // negative total gives 0, and totals from 14000 up stay at 8.
    for (Case c : {Case{-5, 0}, Case{0, 1}, Case{999, 1}, Case{1000, 2}, Case{2999, 2}, Case{3000, 3}, Case{5000, 4},
                   Case{7000, 5}, Case{10000, 6}, Case{12000, 7}, Case{13999, 7}, Case{14000, 8}, Case{99999, 8}}) {
        PlayerPrefs::SetInt(SaveKeys::TotalExperience, c.experience);
        EXPECT_EQ(ui.GetCurrentRankID(), c.id) << c.experience;
    }
}

TEST(UIManager, APausedNegativeTotalKeepsTheTitleAndTheGameStops) {
    TestWorld world;
    auto& ui = world.Spawn<UIManager>([&](UIManager& u) {
        u.pausePanel = world.CreateObject("PausePanel");
        u.pauseRankText = world.CreateObject("RankText")->AddComponent<Text>();
        u.pauseCashtext = world.CreateObject("CashText")->AddComponent<Text>();
    });
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, 5200);
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, 42);
    ui.UpdatePauseStats(true);
    EXPECT_EQ(ui.pauseRankText->text, "Corporal");
    EXPECT_EQ(ui.pauseCashtext->text, "$42");
    EXPECT_TRUE(ui.pausePanel->activeSelf());
    ui.UpdatePauseStats(false);
    // 5200 lies between 5000 and 7000, so it has id 4 and the title Corporal. A total of -1 has id
    // 0, and the text already on the panel is left as it was.
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, -1);
    ui.UpdatePauseStats(true);
    EXPECT_EQ(ui.pauseRankText->text, "Corporal");
}

TEST(UIManager, TheHealthBarAndTheMapShowAndHide) {
    TestWorld world;
    auto& ui = world.Spawn<UIManager>([&](UIManager& u) {
        u.hpSlider = world.CreateObject("Hp")->AddComponent<Slider>();
        u.mapPanel = world.CreateObject("Map");
        // Hidden first, so that the later check for a visible map proves the call did something.
        u.mapPanel->SetActive(false);
    });
    ui.SetHpSlider(80.0f);
    ui.UpdateHpSlider(35.0f);
    EXPECT_FLOAT_EQ(ui.hpSlider->maxValue(), 80.0f);
    EXPECT_FLOAT_EQ(ui.hpSlider->value(), 35.0f);
    ui.ActivateDiactivateHpSlider(false);
    EXPECT_FALSE(ui.hpSlider->gameObject()->activeSelf());
    ui.ActivateDeactivateMap(true);
    EXPECT_TRUE(ui.mapPanel->activeSelf());
    ui.ActivateDeactivateMap(false);
    EXPECT_FALSE(ui.mapPanel->activeSelf());
}
