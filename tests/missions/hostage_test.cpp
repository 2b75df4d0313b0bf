/*
 * Checks when an abductor kills his hostage, when the hostage goes free, and that a death is
 * reported once. Group builds the officer, the victim and the abductor and counts the hub's victim
 * deaths. Start must come before the checks, as it runs the first frame and then gives the
 * controller its officer. The tests pass time, raise the timer's end or deal damage, and then read
 * the controller's flags and the count.
 */
#include "missions/hostage_controller.h"

#include <gtest/gtest.h>

#include "core/game_events.h"
#include "core/timer_manager.h"
#include "missions/enemy_combat.h"
#include "platform/scene/animator.h"
#include "support/test_world.h"

namespace {
// A group at the origin, the officer somewhere, the hub counting victims' deaths.
struct Group {
    TestWorld w;
    HostageController* group = nullptr;
    SceneObject* officer = nullptr;
    int victimDeaths = 0;
    void CountDeath() { ++victimDeaths; }
    explicit Group(Vector3 officerAt) {
        World::BuildScope scope(w);
        auto* hub = w.CreateObject("Core")->AddComponent<GameEvents>();
        // The listener captures this, so a Group must not be copied or moved while its hub is
        // alive.
        hub->onVictimDeath.Add([this] { CountDeath(); });
        officer = w.CreateObject("Officer");
        officer->transform.SetPosition(officerAt);
        SceneObject* g = w.CreateObject("Group");
        SceneObject* victim = w.CreateObject("Victim", &g->transform);
        victim->AddComponent<Animator>();
        victim->AddComponent<VictimHealth>();
        SceneObject* abductor = w.CreateObject("Abductor", &g->transform);
        abductor->AddComponent<Animator>();
        abductor->AddComponent<EnemyHealth>();
        group = g->AddComponent<HostageController>();
        group->hostage = &victim->transform;
        group->criminal = &abductor->transform;
        group->warningRadius = 10;
        group->killRadius = 5;
    }
    void Start() {
        w.RunFrames(1);
        // The officer is assigned after the first frame, so nothing that frame does to the field
        // can replace it.
        group->player = &officer->transform;
    }
};
}  // namespace

TEST(HostageController, TheAbductorShootsOnlyWhenTheOfficerIsInsideTheSmallerRadius) {
    struct Case {
        float distance;
        bool shoots;
    };
    // Only 4 m is inside the kill radius of 5. At 6 m the officer is inside the warning radius of
    // 10 alone, and at 12 m outside both.
    for (Case c : {Case{4, true}, Case{6, false}, Case{12, false}}) {
        Group g({c.distance, 0, 0});
        g.Start();
        EXPECT_TRUE(g.group->isHolding);
        g.w.AdvanceGameSeconds(0.3);
        EXPECT_EQ(g.group->victimDead, c.shoots);
        EXPECT_EQ(g.victimDeaths, c.shoots ? 1 : 0);
        EXPECT_EQ(g.group->isHolding, !c.shoots);
        g.w.AdvanceGameSeconds(0.5);  // the check stops after the death: no second report
        EXPECT_EQ(g.victimDeaths, c.shoots ? 1 : 0);
    }
}

TEST(HostageController, ASecondTakeChangesNothingAndTheAbductorsDeathReleasesTheVictim) {
    Group g({20, 0, 0});
    g.Start();
    g.w.AdvanceGameSeconds(2.1);
    const Vector3 fixed = g.group->hostage->localPosition();
    g.group->TakeHostage();
    EXPECT_EQ(g.group->hostage->localPosition(), fixed);
    EXPECT_TRUE(g.group->isHolding);
    // One blow of 100 kills the abductor outright. The officer stands 20 m away, beyond both
    // radii, so his distance plays no part.
    g.group->criminal->gameObject()->GetComponent<EnemyHealth>()->TakeDamage({}, {}, 100, nullptr, nullptr);
    EXPECT_TRUE(g.group->criminalDead);
    EXPECT_FALSE(g.group->isHolding);
    EXPECT_FALSE(g.group->victimDead);
}

TEST(HostageController, ACountdownRunningOutKillsTheVictimOnceAndTheOfficersBulletsToo) {
    {
        Group g({20, 0, 0});
        g.Start();
        // The event is static and raised twice, so the second raise reaches a controller whose
        // victim is already dead and must add no death.
        TimerManager::onTimerEnd.Raise();
        TimerManager::onTimerEnd.Raise();
        EXPECT_TRUE(g.group->victimDead);
        EXPECT_EQ(g.victimDeaths, 1);
    }
    {
        Group g({20, 0, 0});
        g.Start();
        auto* victim = g.group->hostage->gameObject()->GetComponent<VictimHealth>();
        // Three hits of 10 are enough to kill the victim, and the death is still reported once.
        for (int i = 0; i < 3; ++i) victim->HitCallback({{}, {}, 10.0f, nullptr, nullptr});
        EXPECT_TRUE(g.group->victimDead);
        EXPECT_EQ(g.victimDeaths, 1);
    }
    TimerManager::onTimerEnd.Raise();  // the groups are gone: nothing listens any more
}
