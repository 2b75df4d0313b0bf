// The window draws only widgets under a canvas: a text elsewhere is shown to the report but never seen.
#include <gtest/gtest.h>

#include <vector>

#include "content/content.h"
#include "core/timer_manager.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "tools/tools.h"

namespace {
bool UnderACanvas(const Transform& t) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p->gameObject()->GetComponent<Canvas>()) return true;
    return false;
}
}  // namespace

TEST(CityHud, EveryTextOfThePlayScreenLiesUnderACanvas) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("GameScene");
    world.RunSeconds(1);
    std::vector<Text*> texts;
    world.FindObjectsOfType(texts, true);
    ASSERT_FALSE(texts.empty());
    for (const Text* text : texts) EXPECT_TRUE(UnderACanvas(text->transform())) << text->gameObject()->name;
}

TEST(CityHud, TheCountdownShowsOnTheHud) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("GameScene");
    world.RunSeconds(1);
    auto* timer = world.FindObjectOfType<TimerManager>();
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(timer->timerText, nullptr);
    timer->StartTimer(1, 0);
    world.RunSeconds(1);
    EXPECT_TRUE(timer->timerText->isShown());
    EXPECT_TRUE(UnderACanvas(timer->timerText->transform()));
}
