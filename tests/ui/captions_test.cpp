/*
 * Checks that the caption lines appear and hide with the events and state that drive them. The
 * fixture sets the captions option, builds a small world, and the tests then step it frame by
 * frame and ask whether each line is visible. Radio text arrives through the static
 * AudioManager::OnCaption event, while the siren line follows UIManager::sirenActive.
 */
#include "ui/captions.h"

#include <gtest/gtest.h>

#include "core/audio_manager.h"
#include "core/player_options.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "ui/ui_manager.h"

namespace {
struct Fixture {
    TestWorld world;
    UIManager* ui = nullptr;
    Captions* captions = nullptr;

    explicit Fixture(bool on) {
        PlayerOptions::SetCaptions(on);
        World::BuildScope scope(world);
        world.CreateObject("Canvas")->AddComponent<Canvas>();
        SceneObject* core = world.CreateObject("Core");
        ui = core->AddComponent<UIManager>();
        captions = core->AddComponent<Captions>();
        // The callback keeps this, so a Fixture has to stay where it was constructed and must not
        // be copied or moved.
        captions->buildLines = [this](Captions& c) {
            c.radioLine = world.CreateObject("RadioCaption")->AddComponent<Text>();
            c.sirenLine = world.CreateObject("SirenCaption")->AddComponent<Text>();
        };
    }
    // A line that was never built is null and counts as hidden, so the run with captions off can
    // ask the same question.
    bool RadioShown() const { return captions->radioLine && captions->radioLine->gameObject()->activeSelf(); }
    bool SirenShown() const { return captions->sirenLine && captions->sirenLine->gameObject()->activeSelf(); }
};
}  // namespace

TEST(Captions, ARadioLineShowsForItsSecondsOfRealTimeEvenWithGameTimeStopped) {
    Fixture f(true);
    f.world.Frame();
    EXPECT_FALSE(f.RadioShown());
    f.world.time.timeScale = 0.0f;  // a result panel is open
    AudioManager::OnCaption.Raise("Radio: all units");
    EXPECT_TRUE(f.RadioShown());
    EXPECT_EQ(f.captions->radioLine->text, "Radio: all units");
    // At 60 frames a second this stops 10 frames short of the limit, and the 20 frames below end
    // 10 past it.
    f.world.RunFrames(static_cast<int>(Captions::kRadioSeconds * 60) - 10);
    EXPECT_TRUE(f.RadioShown());
    f.world.RunFrames(20);
    EXPECT_FALSE(f.RadioShown());
}

TEST(Captions, TheSirenLineFollowsTheSirenAndNothingIsMadeWithCaptionsOff) {
    for (bool on : {true, false}) {
        Fixture f(on);
        f.world.Frame();
        EXPECT_EQ(f.captions->sirenLine != nullptr, on);
        f.ui->sirenActive = true;
        f.world.Frame();
        EXPECT_EQ(f.SirenShown(), on);
        if (on) {
            EXPECT_EQ(f.captions->sirenLine->text, Captions::kSirenCaption);
        }
        f.ui->sirenActive = false;
        f.world.Frame();
        EXPECT_FALSE(f.SirenShown());
        AudioManager::OnCaption.Raise("Radio: all units");
        EXPECT_EQ(f.RadioShown(), on);
    }
}
