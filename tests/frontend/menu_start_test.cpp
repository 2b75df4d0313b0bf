#include "frontend/menu_start.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {
struct Menu : TestWorld {
    Menu() { RegisterScene("GameScene", 3, [this](World&) { ++cityBuilds; }); }
    Button& AddButton(const char* name) { return Spawn<Button>([](Button&) {}, name); }
    int cityBuilds = 0;
};
}  // namespace

TEST(MenuStart, ClicksTheMenusOwnPlayButtonInsteadOfLoadingTheCityItself) {
    Menu menu;
    int clicks = 0, others = 0;
    menu.AddButton("SettingsButton").onClick.Add([&] { ++others; });
    Button& hidden = menu.AddButton("StartHidden");
    hidden.onClick.Add([&] { ++others; });
    hidden.gameObject()->SetActive(false);
    menu.AddButton("PlayButton").onClick.Add([&] { ++clicks; });
    EXPECT_TRUE(StartCityFromMenu(menu));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(menu.cityBuilds, 0);
}

TEST(MenuStart, WithoutAPlayButtonTheCityLoads) {
    Menu menu;
    menu.AddButton("PlayButton").interactable = false;
    EXPECT_TRUE(StartCityFromMenu(menu));
    menu.Frame();
    EXPECT_EQ(menu.cityBuilds, 1);
    EXPECT_EQ(menu.activeSceneName(), "GameScene");
}

TEST(MenuStart, WithNeitherNothingHappensAndItSaysSo) {
    TestWorld world;
    EXPECT_FALSE(StartCityFromMenu(world));
    EXPECT_EQ(world.activeSceneName(), "");
    EXPECT_TRUE(world.log.Contains("Menu: no play button and no city scene to start", LogLevel::Warning));
    EXPECT_EQ(world.log.Count(LogLevel::Error), 0);
}
