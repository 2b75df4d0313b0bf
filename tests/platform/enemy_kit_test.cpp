#include "platform/kits/enemy_kit.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace {
constexpr int kWalls = 3;
constexpr int kTargets = 4;

// An enemy at the origin facing +z, the target's body somewhere, and walls where told.
struct Yard {
    TestWorld w;
    EnemyGeneralStats general;
    EnemyController* enemy = nullptr;
    SceneObject* target = nullptr;
    Yard() {
        // The mask has one bit for each layer number, here bits 3 and 4. Sight needs both: the
        // target's layer to find it, and the walls' layer so that a wall can block the view.
        general.sightMask = (1u << kWalls) | (1u << kTargets);
        World::BuildScope scope(w);
        target = w.CreateObject("Target");
        target->layer = kTargets;
        auto* body = target->AddComponent<CapsuleCollider>();
        // Half of the height of 1.8, so the body stands on the object's position, reaching from y
        // 0 to 1.8, instead of being sunk halfway into the ground.
        body->center = {0, 0.9f, 0};
        body->height = 1.8f;
        enemy = w.CreateObject("Enemy")->AddComponent<EnemyController>();
        // The enemy holds plain pointers to this Yard's stats and to the target's transform, so a
        // Yard must not be copied or moved after it is built.
        enemy->generalStats = &general;
        enemy->aimTarget = &target->transform;
    }
    void Wall(Vector3 at, Vector3 size) {
        World::BuildScope scope(w);
        SceneObject* o = w.CreateObject("Wall");
        o->layer = kWalls;
        o->transform.SetPosition(at);
        o->AddComponent<BoxCollider>()->size = size;
    }
};
}  // namespace

TEST(EnemyKit, SightNeedsTheTargetInTheConeWithinRangeAndNoWallBetween) {
    struct Case {
        const char* name;
        Vector3 target;
        bool wall;
        bool seen;
    };
    // The side case at (8, 0, 8) is 45 degrees off the enemy's facing and about 11.3 away, so it
    // tests the angle and not the range. At 45 straight ahead the reverse holds, and just the
    // distance can rule it out.
    for (Case c : {Case{"ahead", {0, 0, 10}, false, true}, Case{"behind a wall", {0, 0, 10}, true, false},
                   Case{"behind the enemy", {0, 0, -10}, false, false}, Case{"too far", {0, 0, 45}, false, false},
                   Case{"to the side, inside the cone", {8, 0, 8}, false, true}}) {
        SCOPED_TRACE(c.name);
        // A new Yard for each case keeps a target seen in one from counting in the next.
        Yard y;
        y.target->transform.SetPosition(c.target);
        if (c.wall) y.Wall({0, 1.5f, 5}, {4, 3, 0.3f});
        y.w.RunFrames(1);
        SightDecision sight;
        EXPECT_EQ(sight.Decide(*y.enemy), c.seen);
        EXPECT_EQ(y.enemy->targetInSight, c.seen);
        if (c.seen) {
            EXPECT_NEAR(y.enemy->personalTarget.z, c.target.z, 1e-3f);
        }
    }
}

TEST(EnemyKit, AShotIsHeardOnlyWithinThePerceptionRadiusAlsoThroughWalls) {
    for (float distance : {15.0f, 25.0f}) {
        Yard y;
        y.Wall({0, 1.5f, 5}, {4, 3, 0.3f});
        y.w.RunFrames(1);
        y.enemy->gameObject()->SendMessage("AlertNearby", Vector3{0, 1, distance});
        HearingDecision hearing;
        // The expected answer comes from the enemy's own perceptionRadius, so the test follows a
        // changed default. The wall at z 5 stands between the enemy and both shots and must make
        // no difference.
        EXPECT_EQ(hearing.Decide(*y.enemy), distance <= y.enemy->perceptionRadius);
        if (distance <= y.enemy->perceptionRadius) {
            EXPECT_NEAR(y.enemy->personalTarget.z, distance, 1e-4f);
        }
    }
}

TEST(EnemyKit, CoverIsTheNearestSpotHiddenFromTheTargetThatNoOtherEnemyHolds) {
    Yard y;
    y.target->transform.SetPosition({0, 0, 20});
    y.Wall({-6, 1, 10}, {3, 2, 0.4f});  // hides (-6, 0, 8) from the target
    y.Wall({6, 1, 10}, {3, 2, 0.4f});   // hides (6, 0, 8)
    CoverLookup* lookup = nullptr;
    {
        World::BuildScope scope(y.w);
        lookup = y.w.CreateObject("Covers")->AddComponent<CoverLookup>();
        lookup->spots = {{0, 0, 4}, {6, 0, 8}, {-6, 0, 8}};  // the first one is in the open
    }
    // One step to the left breaks a tie: from x 0 both hidden spots would be 10 away. From here
    // (-6, 0, 8) is about 9.4 away and (6, 0, 8) about 10.6. The open spot is nearest at about
    // 4.1, so picking it would show that hiding was not checked.
    y.enemy->transform().SetPosition({-1, 0, 0});
    y.w.RunFrames(1);
    CoverLookup::Spot spot = lookup->BestSpot(*y.enemy);
    EXPECT_EQ(spot.position, (Vector3{-6, 0, 8}));
    EXPECT_EQ(spot.hash, CoverLookup::HashOf({-6, 0, 8}));

    // Another enemy holds it: the next hidden one.
    EnemyController* other = nullptr;
    {
        World::BuildScope scope(y.w);
        other = y.w.CreateObject("Other")->AddComponent<EnemyController>();
    }
    // Setting the spot is enough to hold it; the next lookup must respect it without a frame in
    // between.
    other->SetCoverSpot({-6, 0, 8});
    spot = lookup->BestSpot(*y.enemy);
    EXPECT_EQ(spot.position, (Vector3{6, 0, 8}));

    // Nothing hidden within reach: no cover.
    lookup->maxDistance = 5.0f;
    spot = lookup->BestSpot(*y.enemy);
    // An infinite position stands for "no cover", so callers have to test for it before walking
    // there. With a reach of 5 just the open spot is near enough, and it doesn't hide.
    EXPECT_TRUE(std::isinf(spot.position.x));
}

namespace {
// Counts how a state is entered and acted in.
struct Counting : EnemyAction {
    int entered = 0, acted = 0;
    void OnEnableAction(EnemyController&) override { ++entered; }
    void Act(EnemyController&) override { ++acted; }
};
struct Flag : EnemyDecision {
    bool value = false;
    int enabled = 0;
    void OnEnableDecision(EnemyController&) override { ++enabled; }
    bool Decide(EnemyController&) override { return value; }
};
}  // namespace

TEST(EnemyKit, AStateActsEveryFrameAndATransitionEntersTheNextStateAfresh) {
    Yard y;
    Counting patrolling, fighting;
    Flag seen;
    EnemyState patrol, fight;
    patrol.actions = {&patrolling};
    // A transition lists a decision, the state to enter when it is true and the one to enter when
    // it is false; null means stay. Patrol therefore leaves when the flag is set, and fight leaves
    // when it is cleared.
    patrol.transitions = {{&seen, &fight, nullptr}};
    fight.actions = {&fighting};
    fight.transitions = {{&seen, nullptr, &patrol}};
    y.enemy->startState = &patrol;
    y.w.RunFrames(3);
    EXPECT_EQ(y.enemy->currentState(), &patrol);
    EXPECT_EQ(patrolling.entered, 1);
    EXPECT_GE(patrolling.acted, 2);
    seen.value = true;
    y.w.RunFrames(2);
    EXPECT_EQ(y.enemy->currentState(), &fight);
    EXPECT_EQ(fighting.entered, 1);
    seen.value = false;
    y.w.RunFrames(1);
    EXPECT_EQ(y.enemy->currentState(), &patrol);
    EXPECT_EQ(patrolling.entered, 2);
    // Both states share this one flag, and entering a state enables its decisions again: patrol,
    // fight and patrol make three.
    EXPECT_EQ(seen.enabled, 3);
}
