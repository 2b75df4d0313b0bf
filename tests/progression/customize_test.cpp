/*
 * Drives the officer customization, the menu panels and the rating prompt as a player would, then
 * checks both the objects and the stored preferences. The managers read those preferences when
 * they wake, so a test writes its starting values before it spawns them. The setup callbacks
 * supply what a scene would otherwise provide: the catalogue, panels, label or store link. Rank
 * progress reaches the officers through a callback that unlocks one uniform set at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/menu_scene.h"
#include "content/officer_looks.h"
#include "core/save_keys.h"
#include "platform/base/device.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/customize_manager.h"
#include "progression/menu_manager.h"
#include "progression/rank_manager.h"
#include "support/test_world.h"

namespace {
// The shipped catalogue on a customization woken on the stored choice.
CustomizeManager& MakeCustomize(TestWorld& w) {
    // Stored money, unlocks and the chosen officer belong in PlayerPrefs before this call if
    // waking is to see them.
    return w.Spawn<CustomizeManager>([&](CustomizeManager& c) {
        FillOfficerCatalogue(c);
        c.loadStats = LoadOfficerStats;
        c.selectText = w.CreateObject("SelectText")->AddComponent<Text>();
    });
}

// Maps 0 to 3 onto the four looks so that a test can loop over them. The pointer refers to the
// manager's own list, and i is not range-checked.
std::vector<CustomizeManager::Officer>* ListsOf(CustomizeManager& c, size_t i) {
    std::vector<CustomizeManager::Officer>* lists[] = {&c.whiteMaleOfficers, &c.whiteFemaleOfficers,
                                                       &c.blackMaleOfficers, &c.blackFemaleOfficers};
    return lists[i];
}

// A menu with a panel per state, woken on the stored flags.
struct Menu {
    explicit Menu(TestWorld& w) {
        menu = &w.Spawn<MenuManager>([&](MenuManager& m) {
            // Panels are added in state order, so a state's number is also its index; Shown
            // depends on that.
            for (int state = 0; state <= 7; ++state) {
                SceneObject* panel = w.CreateObject("Panel" + std::to_string(state));
                m.menuPanels.push_back({"State" + std::to_string(state), panel, state});
            }
        });
    }
    bool Shown(int state) const { return menu->menuPanels[static_cast<size_t>(state)].panel->activeSelf(); }
    MenuManager* menu;
};
// The manager keeps its state as an int, so enum values are converted before they are passed or
// compared.
constexpr int S(MenuManager::MenuState s) { return static_cast<int>(s); }
}  // namespace

TEST(Customize, BuyingWithTooLittleMoneyChangesNothingAndEnoughBuysWithoutChoosing) {
    TestWorld w;
    PlayerPrefs::SetString(SaveKeys::PlayerOfficer, "white_male_uniform01");
    CustomizeManager& c = MakeCustomize(w);
    c.LoadOficerWithPlace(1);
    ASSERT_EQ(c.CurrentOfficer()->price, 500);
    ASSERT_FALSE(c.CurrentOfficer()->unlocked);
    // One short of the price of 500, the closest amount that must still be refused.
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, 499);
    c.BuyNewSkin();
    EXPECT_EQ(c.lastRefusal, CustomizeRefusal::NotEnoughMoney);
    EXPECT_FALSE(c.CurrentOfficer()->unlocked);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 499);
    // Tests for the key itself, because reading a missing key as an int could look the same as a
    // stored 0.
    EXPECT_FALSE(PlayerPrefs::HasKey(SaveKeys::SkinKey("white_male_uniform02")));
    EXPECT_EQ(c.selectText->text, "Buy 500");

    // Exactly the price is enough and leaves a balance of 0.
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, 500);
    c.BuyNewSkin();
    EXPECT_TRUE(c.CurrentOfficer()->unlocked);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::SkinKey("white_male_uniform02")), 1);
    EXPECT_EQ(PlayerPrefs::GetString(SaveKeys::PlayerOfficer), "white_male_uniform01") << "buying does not choose";
    EXPECT_EQ(c.selectText->text, "Select");
}

TEST(Customize, TheThirdRankUnlocksTheFirstThreeSetsInEveryLookAndNoMore) {
    TestWorld w;
    // The thresholds built below are 0, 1000, 3000 and 4000, so 3500 reaches the third rank but
    // not the fourth.
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, 3500);
    CustomizeManager& c = MakeCustomize(w);
    // Spawned after the customization, because its callback unlocks sets on that object.
    w.Spawn<RankManager>([&](RankManager& r) {
        for (int id = 1; id <= 4; ++id)
            r.rankSystem.push_back({"R", (id - 1) * 1000 + (id > 2 ? 1000 : 0), "", nullptr, id, 1});
        r.customizeMNG = [&c](int set) { c.UnlockUniformForAll(set); };
    });
    for (size_t look = 0; look < 4; ++look) {
        for (const CustomizeManager::Officer& o : *ListsOf(c, look)) {
            // Sets 0 to 2 match the three ranks reached. Sets 5, 8 and 9 are expected open as
            // well, but a stored unlock is demanded only for the first three.
            const bool open = o.setID <= 2 || o.setID == 5 || o.setID == 8 || o.setID == 9;
            EXPECT_EQ(o.unlocked, open) << o.assetName;
            if (o.setID <= 2) {
                EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::SkinKey(o.assetName)), 1) << o.assetName;
            }
        }
    }
    // The uniform after the three unlocked ones must leave no key behind, not even a 0.
    EXPECT_FALSE(PlayerPrefs::HasKey(SaveKeys::SkinKey("black_female_uniform04")));
}

TEST(Customize, StepsWrapAndTheLookKeepsTheIndex) {
    TestWorld w;
    CustomizeManager& c = MakeCustomize(w);
    EXPECT_EQ(c.CurrentOfficer()->assetName, "white_male_uniform01");
    // Stepping back from index 0 lands on the last officer, and the next step forward returns to
    // 0.
    c.SelectPreviousOfficer();
    EXPECT_EQ(c.currentOfficerID, static_cast<int>(c.whiteMaleOfficers.size()) - 1);
    c.SelectNextOfficer();
    EXPECT_EQ(c.currentOfficerID, 0);
    // Index 3 is uniform04. Changing gender and then skin colour switches lists but must stay on
    // that index, so the same uniform is shown each time.
    c.LoadOficerWithPlace(3);
    c.ChangeGender(false);
    EXPECT_EQ(c.CurrentOfficer()->assetName, "white_female_uniform04");
    c.ChangeSkinColor(false);
    EXPECT_EQ(c.CurrentOfficer()->assetName, "black_female_uniform04");
}

TEST(MenuPanels, MovesAndBacksFollowTheStates) {
    struct Case {
        std::vector<MenuManager::MenuState> path;  // from Start
        bool goBack;
        MenuManager::MenuState expected;
    };
    using M = MenuManager::MenuState;
    // Going back from Rank depends on where it was opened: from SelectOfficer it returns there,
    // from Start it returns to Start. Going back at Start stays put, and entering Rank twice is
    // the same as entering it once.
    for (const Case& k : {Case{{M::SelectOfficer}, true, M::Start}, Case{{M::Customize}, true, M::Start},
                          Case{{M::Customize, M::Upgrade}, true, M::Customize},
                          Case{{M::SelectOfficer, M::Rank}, true, M::SelectOfficer}, Case{{M::Rank}, true, M::Start},
                          Case{{M::Start}, true, M::Start}, Case{{M::Rank, M::Rank}, false, M::Rank}}) {
        TestWorld w;
        // Without this flag the menu would open on the officer selection, and the paths would not
        // begin at Start.
        PlayerPrefs::SetInt(SaveKeys::FirstTime, 1);
        Menu m(w);
        for (M s : k.path) m.menu->GoTo(S(s));
        if (k.goBack) m.menu->GoBack();
        EXPECT_EQ(m.menu->currentState, S(k.expected));
        // Checks all eight panels, so a panel left open by an earlier move fails as well.
        for (int state = 0; state <= 7; ++state) EXPECT_EQ(m.Shown(state), state == S(k.expected)) << state;
    }
}

TEST(MenuPanels, TheFirstVisitOpensTheOfficerSelectionOnceAndLeavesTheFlag) {
    TestWorld w;
    {
        // The braces end only the wrapper; its MenuManager stays in the world. The second menu
        // learns of the first visit from the stored flag.
        Menu first(w);
        EXPECT_EQ(first.menu->currentState, S(MenuManager::MenuState::SelectOfficer));
        EXPECT_TRUE(first.Shown(1));
        EXPECT_FALSE(first.Shown(0));
    }
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::FirstTime), 1);
    Menu later(w);
    EXPECT_EQ(later.menu->currentState, S(MenuManager::MenuState::Start));
}

TEST(RateUs, OnlyFourOrFiveStarsOnAndroidOpenTheStorePageAndOnlyAnHttpsOne) {
    struct Case {
        DevicePlatform platform;
        int stars;
        const char* link;
        const char* opened;
        int warnings;
    };
    const char* good = kStorePageAddress;
    // Three stars or another platform opens nothing and logs nothing. On Android with five stars,
    // a link that is not https, or one that starts with https but contains spaces and a semicolon,
    // is refused with one warning.
    for (const Case& k :
         {Case{DevicePlatform::Android, 5, good, good, 0}, Case{DevicePlatform::Android, 4, good, good, 0},
          Case{DevicePlatform::Android, 3, good, "", 0}, Case{DevicePlatform::Other, 5, good, "", 0},
          Case{DevicePlatform::Android, 5, "http://example.com/store", "", 1},
          Case{DevicePlatform::Android, 5, "https://x.test/; rm -rf ~", "", 1}}) {
        TestWorld w;
        w.device().SetPlatform(k.platform);
        // Reports success without opening anything, so the test can compare the address the device
        // recorded.
        w.device().SetURLOpener([](const std::string&, std::string&) { return true; });
        auto& rate = w.Spawn<RateUsMenu>([&](RateUsMenu& r) { r.googlePlayLink = k.link; });
        rate.Highlight(k.stars);
        rate.RateUsYes();
        EXPECT_EQ(w.device().lastOpenedURL(), k.opened) << k.link << " " << k.stars;
        EXPECT_EQ(w.log.Count(LogLevel::Warning), k.warnings) << k.link;
        // The answer is stored and the prompt closed in every case, even when no page was opened.
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::RateUs), 1);
        EXPECT_FALSE(rate.gameObject()->activeSelf());
    }
}

TEST(RateUs, ConfirmingWithoutStarsKeepsThePromptOpen) {
    TestWorld w;
    auto& rate = w.Spawn<RateUsMenu>([](RateUsMenu&) {});
    // No Highlight call came first, so there is no rating to confirm: the prompt stays and no
    // answer is stored.
    rate.RateUsYes();
    EXPECT_TRUE(rate.gameObject()->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::RateUs), 0);
}
