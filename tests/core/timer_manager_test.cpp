/*
 * Checks the mission countdown against game time: what it shows, when it ends and what stops it.
 * StartTimer shows the panel, the first frame writes the text, and after that each game second
 * takes one off. The end event is static, so tests remove their listener before its captured
 * counter goes away. A pause, a second start and a stop must not raise that event.
 */
#include "core/timer_manager.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {
TimerManager& MakeTimer(TestWorld& world) {
    return world.Spawn<TimerManager>([&](TimerManager& t) {
        t.timerUI = world.CreateObject("TimerUI");
        t.timerText = world.CreateObject("TimerText", &t.timerUI->transform)->AddComponent<Text>();
        // The panel starts hidden, so that finding it active later proves StartTimer showed it.
        t.timerUI->SetActive(false);
    });
}
}  // namespace

TEST(TimerManager, CountsDownInGameTimeAndEndsOneSecondAfterZeroWasShown) {
    struct Case {
        int minutes, seconds;
        double endsAfter;
        const char* firstText;
    };
    // 1:30 is 90 seconds. 00:00 appears after 90 and stays for one more second, so the end comes
    // at 91; a start at 0:00 likewise ends after 1.
    for (const Case& c : {Case{0, 0, 1.0, "Time left 00:00"}, Case{1, 30, 91.0, "Time left 01:30"}}) {
        TestWorld world;
        auto& timer = MakeTimer(world);
        int ended = 0;
        EventToken token = TimerManager::onTimerEnd.Add([&] { ++ended; });

        timer.StartTimer(c.minutes, c.seconds);
        EXPECT_TRUE(timer.timerUI->activeSelf());
        world.Frame();
        EXPECT_EQ(timer.timerText->text, c.firstText);
        // Stops 0.05 seconds short of the end and then steps 0.05 past it, which pins the moment
        // to a tenth of a second.
        world.AdvanceGameSeconds(c.endsAfter - 0.05);
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(timer.timerText->text, "Time left 00:00");
        world.AdvanceGameSeconds(0.1);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(timer.timerOn);
        EXPECT_FALSE(timer.timerUI->activeSelf());
        TimerManager::onTimerEnd.Remove(token);
    }
}

TEST(TimerManager, IgnoresAStartWhileRunningAndStopsSilently) {
    TestWorld world;
    auto& timer = MakeTimer(world);
    int ended = 0;
    EventToken token = TimerManager::onTimerEnd.Add([&] { ++ended; });
    timer.StartTimer(1, 0);
    world.Frame();
    world.AdvanceGameSeconds(2.0);
    timer.StartTimer(0, 30);  // ignored
    world.AdvanceGameSeconds(1.0);
    // Three seconds after 01:00 the text reads 00:57, so the start at 0:30 did not replace the
    // running countdown.
    EXPECT_EQ(timer.timerText->text, "Time left 00:57");

    timer.StopTimer();
    EXPECT_EQ(timer.currentTime, 0);
    EXPECT_FALSE(timer.timerUI->activeSelf());
    timer.StartTimer(0, 5);  // a fresh countdown
    world.Frame();
    EXPECT_EQ(timer.timerText->text, "Time left 00:05");
    // Five seconds and the extra one for 00:00 make six; the half second more leaves room for the
    // frame steps.
    world.AdvanceGameSeconds(6.5);
    EXPECT_EQ(ended, 1);  // only the second countdown ended
    TimerManager::onTimerEnd.Remove(token);
}

TEST(TimerManager, DoesNotAdvanceWhileTheGameIsPaused) {
    TestWorld world;
    auto& timer = MakeTimer(world);
    timer.StartTimer(1, 30);
    world.Frame();
    world.time.timeScale = 0.0f;
    world.RunSeconds(5.0);
    EXPECT_EQ(timer.timerText->text, "Time left 01:30");
    // The counter is already one ahead of the text: 90 is shown first and then lowered to 89,
    // where the pause holds it.
    EXPECT_EQ(timer.currentTime, 89);
}
