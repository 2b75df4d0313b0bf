/*
 * Presses a screen's primary button, directly through PressPrimaryAction or with the Return key
 * through the event system, and counts what was clicked. The Menu fixture is itself the world
 * handed to the code under test, with a City scene whose builds it counts.
 */
#include "frontend/menu_start.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {
struct Menu : TestWorld {
    Menu() {
        // The builder captures this, so a Menu must stay where it was constructed.
        RegisterScene("City", 3, [this](World&) { ++cityBuilds; });
    }
    Button& AddButton(const char* name, bool primary) {
        return Spawn<Button>([primary](Button& b) { b.primaryAction = primary; }, name);
    }
    int cityBuilds = 0;
};
}  // namespace

TEST(MenuStart, PressesTheScreensPrimaryActionAndNothingElse) {
    Menu menu;
    int clicks = 0, others = 0;
    menu.AddButton("PlayButton", false).onClick.Add([&] { ++others; });  // named like one, not marked
    Button& hidden = menu.AddButton("Hidden", true);
    hidden.onClick.Add([&] { ++others; });
    // Marked primary and added first, but inactive, so the press has to pass over it.
    hidden.gameObject()->SetActive(false);
    menu.AddButton("Go", true).onClick.Add([&] { ++clicks; });
    EXPECT_TRUE(PressPrimaryAction(menu));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(menu.cityBuilds, 0) << "what the action does is the content's business";
}

TEST(MenuStart, EnterPressesThePrimaryActionAsTheScreenshotRunDoes) {
    Menu menu;
    menu.Spawn<UIEventSystem>("EventSystem");
    menu.AddButton("Go", true).onClick.Add([&] { menu.LoadScene("City"); });
    menu.input.PressKey(Key::Return);
    // The second frame leaves room for the scene requested by the click to be built before the
    // count is read.
    menu.Frame();
    menu.Frame();
    EXPECT_EQ(menu.cityBuilds, 1);
    EXPECT_EQ(menu.activeSceneName(), "City");
}

TEST(MenuStart, WithoutAnUsablePrimaryActionNothingHappensAndItSaysSo) {
    Menu menu;
    menu.AddButton("Go", true).interactable = false;
    menu.AddButton("Other", false);
    EXPECT_FALSE(PressPrimaryAction(menu));
    menu.Frame();
    EXPECT_EQ(menu.cityBuilds, 0);
    EXPECT_TRUE(menu.log.Contains("Screen: no primary action to press", LogLevel::Warning));
    EXPECT_EQ(menu.log.Count(LogLevel::Error), 0);
}
