// The window draws only widgets under a canvas: a text elsewhere is shown to the report but never seen.
#include <gtest/gtest.h>

#include <vector>

#include "content/content.h"
#include "core/settings_manager.h"
#include "core/timer_manager.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "tools/tools.h"
#include "ui/ui_manager.h"

namespace {
// One separating axis is enough. Edges that merely touch count as apart: a box ending at x = 100
// and another starting at x = 100 do not overlap.
bool Apart(const Rect& a, const Rect& b) {
    return a.xMax() <= b.xMin() || b.xMax() <= a.xMin() || a.yMax() <= b.yMin() || b.yMax() <= a.yMin();
}

// The walk starts at the object itself, so a text on the same object as the Canvas passes too; it
// ends with false once the root has been passed.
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
    // An empty list would let the loop below pass without checking a single text.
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
    // Started by hand once the scene is up, so that the text is examined while a countdown is
    // running.
    timer->StartTimer(1, 0);
    world.RunSeconds(1);
    EXPECT_TRUE(timer->timerText->isShown());
    EXPECT_TRUE(UnderACanvas(timer->timerText->transform()));
}

// Buttons added to one panel by different screens once landed on top of each other, half of one hidden.
TEST(MenuLayout, TheSettingsPanelsButtonsDoNotOverlap) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("Menu");
    world.RunSeconds(1);
    auto* settings = world.FindObjectOfType<SettingsManager>();
    ASSERT_NE(settings, nullptr);
    // The panel has to be open first, because the filter below accepts only buttons whose graphic
    // is shown.
    settings->SettingsPanel(true);
    world.RunSeconds(1);
    std::vector<Button*> all;
    world.FindObjectsOfType(all, false);
    std::vector<const Button*> shown;
    for (const Button* b : all)
        if (b->targetGraphic && b->targetGraphic->isShown() && b->transform().parent() &&
            b->transform().parent()->gameObject()->name == "SettingsPanel")
            shown.push_back(b);
    // Guards the filter, which goes by the parent's name: if the panel were renamed, no button
    // would match and the pair loop would have nothing to compare.
    ASSERT_GE(shown.size(), 3u) << "the settings panel's buttons are found";
    // Starting j at i + 1 visits each pair once and never compares a button with itself; three
    // buttons give three pairs.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            // Both rectangles must be computed for the same screen size, or their coordinates
            // could not be compared.
            const Rect a = shown[i]->targetGraphic->ScreenRect(1280, 720);
            const Rect b = shown[j]->targetGraphic->ScreenRect(1280, 720);
            EXPECT_TRUE(Apart(a, b)) << shown[i]->gameObject()->name << " and " << shown[j]->gameObject()->name;
        }
}

// The driver's record came up under the Map button, and the name on it was half hidden.
TEST(CityHud, TheDriversRecordIsClearOfTheMapButtonAndTheWheelsSlot) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("GameScene");
    world.RunSeconds(1);
    auto* ui = world.FindObjectOfType<UIManager>();
    ASSERT_NE(ui, nullptr);
    SceneObject* info = ui->infoPanel;
    ASSERT_NE(info, nullptr);
    // Opened directly instead of through play, then given one frame before its rectangle is read.
    info->SetActive(true);
    world.Frame();
    const Rect record = info->GetComponent<Image>()->ScreenRect(1280, 720);
    std::vector<Button*> buttons;
    world.FindObjectsOfType(buttons, false);
    int checked = 0;
    for (const Button* b : buttons) {
        if (!b->targetGraphic || !b->targetGraphic->isShown()) continue;
        const std::string& name = b->gameObject()->name;
        const Transform* parent = b->transform().parent();
        // The slot's buttons are recognised by their direct parent, the Map button by its own
        // name; every other button may lie anywhere as far as this test is concerned.
        const bool wheelSlot = parent && parent->gameObject()->name == "InstrumentWheel";
        if (name != "MapButton" && !wheelSlot) continue;
        ++checked;
        EXPECT_TRUE(Apart(record, b->targetGraphic->ScreenRect(1280, 720))) << name;
    }
    // Counts the buttons really compared, so a renamed or hidden one cannot make the test pass by
    // being skipped.
    EXPECT_GE(checked, 2) << "the Map button and the wheel's slot are on the screen";
}
