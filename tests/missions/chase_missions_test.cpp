/*
 * Plays the stolen car, stolen bag and helicopter ring missions in a test world, first their
 * choice of points and then whole runs. Runner supplies the game core, and each mission is hooked
 * to its MissionHelper before MissionManager starts it by index: 7 for the car, 20 for the bag, 21
 * for the rings. Progress is read from actionUses, which counts down from the mission's number of
 * actions; the result shows once the last one is spent. Between steps the tests run frames,
 * because the missions and characters react in their updates.
 */
#include "missions/chase_missions.h"

#include <gtest/gtest.h>

#include "city/character_navigation_controller.h"
#include "core/game_manager.h"
#include "missions/mission_helper.h"
#include "missions/mission_manager.h"
#include "missions/ring_mission.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "traffic/car_stats.h"
#include "traffic/citizen_script.h"
#include "traffic/traffic_car.h"

namespace {
std::vector<Mission> Catalogue() {
    std::vector<Mission> list;
    // Every mission needs two actions except number 21, the ring course, which needs five, one per
    // ring.
    for (int i = 0; i < 27; ++i) list.push_back({"Mission " + std::to_string(i), "", i == 21 ? 5 : 2, 0.0f, true, 100, 50});
    return list;
}

// The smallest game core that can run a mission. The world owns all the objects, so the pointers
// here are valid only as long as that world.
struct Runner {
    explicit Runner(TestWorld& w) {
        // Holds the scope for the whole constructor, so the manager's references are filled in
        // while the core is still being built.
        World::BuildScope scope(w);
        SceneObject* core = w.CreateObject("GameCore");
        gm = core->AddComponent<GameManager>();
        m = core->AddComponent<MissionManager>();
        helper = core->AddComponent<MissionHelper>();
        m->missionHelper = helper;
        m->missionsList = Catalogue();
        m->messageText = w.CreateObject("Message")->AddComponent<Text>();
        m->missionCompletePanel = w.CreateObject("Result");
        m->missionCompletePanel->SetActive(false);
        m->missionFailedPanel = w.CreateObject("Failed");
        m->missionFailedPanel->SetActive(false);
    }
    const std::string& Objective() const { return m->messageText->text; }
    GameManager* gm = nullptr;
    MissionManager* m = nullptr;
    MissionHelper* helper = nullptr;
};

// Places the points on the x axis. Seen from the origin, where the officer stands unless moved, a
// point's x is also its distance.
std::vector<Transform*> PointsAt(TestWorld& w, std::initializer_list<float> metres) {
    std::vector<Transform*> points;
    for (float d : metres) {
        SceneObject* o = w.CreateObject("Point");
        o->transform.SetPosition({d, 0, 0});
        points.push_back(&o->transform);
    }
    return points;
}

// A missing point reads as -1, which no point in these tests has as its x.
float X(const Transform* t) { return t ? t->position().x : -1.0f; }
}  // namespace

TEST(CarStolenMission, TheStolenCarStandsAtThePointFarthestFromTheOfficer) {
    TestWorld w;
    struct Case {
        std::initializer_list<float> points;
        float expected;
    };
    // The farthest point comes in the middle, first and last in turn, so a search that merely
    // keeps the first or last entry would fail. A single point is its own answer.
    for (Case c : {Case{{80, 300, 120}, 300}, Case{{300, 80, 120}, 300}, Case{{120, 80, 300}, 300}, Case{{50}, 50}}) {
        const std::vector<Transform*> points = PointsAt(w, c.points);
        EXPECT_EQ(X(CarStolenMission::FarthestPoint(points, {}, points.front())), c.expected);
    }
}

TEST(BagStolenMission, TheBagPointIsTheNearestBeyondTheMinimumDistance) {
    TestWorld w;
    struct Case {
        std::initializer_list<float> points;
        float expected;  // -1: none, the earlier point stays
    };
    // The limit is strict: 51 fits, but in the last case a point at exactly 50 does not, and with
    // no earlier point the result is null.
    for (Case c : {Case{{30, 90, 60}, 60}, Case{{60, 90, 30}, 60}, Case{{90, 51, 200}, 51}, Case{{10, 50, 30}, -1}}) {
        const std::vector<Transform*> points = PointsAt(w, c.points);
        EXPECT_EQ(X(BagStolenMission::FitPoint(points, {}, 50.0f, nullptr)), c.expected);
    }
    const std::vector<Transform*> near = PointsAt(w, {10, 20});
    Transform* earlier = PointsAt(w, {70}).front();
    // With nothing beyond 50 m the earlier choice is handed back unchanged, so the mission does
    // not lose its point.
    EXPECT_EQ(BagStolenMission::FitPoint(near, {}, 50.0f, earlier), earlier);
}

TEST(BagStolenMission, TheThiefCountsTheMissionSixAndAHalfSecondsAfterHeFell) {
    TestWorld w;
    Runner r(w);
    w.Frame();
    r.m->currentMission = 20;
    r.m->StartMission();
    // Spends the first of the two actions, leaving the thief's fall to complete the mission.
    r.m->StolenBagMission();  // the runner's first count
    ASSERT_EQ(r.m->actionUses, 1);
    auto& thief = w.Spawn<CharacterNavigationController>([](CharacterNavigationController& c) { c.isThief = true; });
    w.RunFrames(2);
    thief.ChangeStateTo(CharacterNavigationController::State::DeadState);
    // Stops a tenth of a second short of the delay; the further 0.2 s below crosses it. Together
    // they pin the wait between 6.4 and 6.6 s.
    w.RunSeconds(6.4);
    EXPECT_EQ(r.m->actionUses, 1);
    EXPECT_FALSE(r.m->resultShown());
    w.RunSeconds(0.2);
    EXPECT_TRUE(r.m->resultShown());
}

TEST(BagStolenMission, TheVictimsDeathCancelsTheMissionAndTakesBothAway) {
    TestWorld w;
    w.RegisterTemplate("Thief", [](World& ww) {
        SceneObject* o = ww.CreateObject("Thief");
        o->AddComponent<CharacterNavigationController>()->isThief = true;
        return o;
    });
    w.RegisterTemplate("Victim", [](World& ww) {
        SceneObject* o = ww.CreateObject("Victim");
        auto* c = o->AddComponent<CharacterNavigationController>();
        c->isVictim = true;
        c->startState = CharacterNavigationController::State::TalkState;
        return o;
    });
    Runner r(w);
    SceneObject* officer = w.CreateObject("Officer");
    r.gm->playerObj = officer;
    auto& bag = w.Spawn<BagStolenMission>([&](BagStolenMission& b) {
        b.thiefTemplate = "Thief";
        b.victimTemplate = "Victim";
        b.triggerDistance = 20.0f;
        // The officer is at the origin, so the point at 30 is too near and the one at 90 is
        // expected as the start.
        for (Transform* p : PointsAt(w, {30, 90})) {
            auto* point = p->gameObject()->AddComponent<BagStoenPoint>();
            // Both characters use the point's own transform, so thief and victim appear at the
            // same spot.
            point->thiefTransform = p;
            point->victimTransform = p;
            b.points.push_back(p);
        }
    });
    // The manager knows the mission only through the helper, so this link has to exist before
    // StartMission.
    r.helper->bagStolenMission = &bag;
    w.Frame();
    r.m->currentMission = 20;
    r.m->StartMission();
    w.Frame();
    ASSERT_NE(bag.thiefObj, nullptr);
    EXPECT_EQ(X(bag.startPoint), 90.0f);
    EXPECT_TRUE(bag.missionStarted);
    SceneObject* victim = bag.victimObj;
    victim->GetComponent<CharacterNavigationController>()->ChangeStateTo(CharacterNavigationController::State::DeadState);
    // Gives the mission time to notice the death and the world time to take the characters out.
    w.RunFrames(3);
    EXPECT_EQ(r.m->currentMission, r.m->IdleMission());
    // Checks both sides: the mission must forget the characters, and the world must no longer
    // contain them. Clearing the pointers alone would leave two strays in the scene.
    EXPECT_EQ(bag.thiefObj, nullptr);
    EXPECT_EQ(bag.victimObj, nullptr);
    EXPECT_EQ(w.Find("Thief"), nullptr);
    EXPECT_EQ(w.Find("Victim"), nullptr);
}

namespace {
// Sets up a started ring course with its five rings laid out. Needs a Runner made on the same
// world, since it hooks the mission to that runner's helper.
struct Course {
    explicit Course(TestWorld& w, Runner& r) {
        w.RegisterTemplate("Ring", [](World& ww) {
            SceneObject* o = ww.CreateObject("Ring");
            o->AddComponent<RingForMission>();
            return o;
        });
        mission = &w.Spawn<HelicopterRingMission>([&](HelicopterRingMission& h) {
            h.ringTemplate = "Ring";
            h.points = PointsAt(w, {10, 20, 30, 40, 50});
        });
        r.helper->helicopterRingMission = mission;
        w.Frame();
        r.m->currentMission = 21;
        r.m->StartMission();
        // Lays the rings. It comes after StartMission, which makes the course the current mission.
        mission->RingMissionTrigger();
    }
    HelicopterRingMission* mission = nullptr;
};
}  // namespace

TEST(HelicopterRingMission, RingsCountInAnyOrderAndTheFifthCompletes) {
    for (std::vector<int> order : {std::vector<int>{0, 1, 2, 3, 4}, {4, 2, 0, 3, 1}, {3, 4, 1, 0, 2}}) {
        TestWorld w;
        Runner r(w);
        Course c(w, r);
        ASSERT_EQ(c.mission->rings.size(), 5u);
        // A copy, so the indices in order keep meaning the same rings whatever the mission does to
        // its own list as they are taken.
        std::vector<RingForMission*> rings = c.mission->rings;
        for (size_t i = 0; i < order.size(); ++i) {
            // Checked before each ring, so the result may not appear until the fifth has been
            // reached.
            EXPECT_FALSE(r.m->resultShown());
            rings[static_cast<size_t>(order[i])]->RingReached();
            if (i == 0) {
                EXPECT_EQ(r.Objective(), "4 rings left");
            }
            // i counts from 0, so after the first ring 4 are left and after the fifth none.
            EXPECT_EQ(c.mission->ringsLeft(), static_cast<int>(4 - i));
        }
        EXPECT_TRUE(r.m->resultShown());
    }
}

TEST(HelicopterRingMission, CancellingRemovesEveryRingTakenOrNot) {
    TestWorld w;
    Runner r(w);
    Course c(w, r);
    // One ring is taken first, so the cancel has to clear a mix of one taken and four open.
    c.mission->rings[2]->RingReached();
    r.m->CancelMission();
    EXPECT_TRUE(c.mission->rings.empty());
    EXPECT_FALSE(c.mission->missionStarted);
    // The mission's list is empty at once, but the scene is searched only after a frame has run.
    w.Frame();
    EXPECT_EQ(w.Find("Ring"), nullptr);
    // A later course is a fresh one of five.
    r.m->currentMission = 21;
    r.m->StartMission();
    c.mission->RingMissionTrigger();
    EXPECT_EQ(c.mission->ringsLeft(), 5);
}

TEST(CarStolenMission, TheThiefDrivesOffOnlyOnceTheOfficerIsWithinReachOfTheStartPoint) {
    TestWorld w;
    w.RegisterTemplate("Thief", [](World& ww) {
        SceneObject* o = ww.CreateObject("Thief");
        o->AddComponent<CitizenScript>();
        return o;
    });
    Runner r(w);
    SceneObject* officer = w.CreateObject("Officer");
    r.gm->playerObj = officer;
    SceneObject* car = nullptr;
    {
        World::BuildScope scope(w);
        car = w.CreateObject("PoliceCar");
        car->tag = "PoliceCar";
        auto* stats = car->AddComponent<CarStats>();
        stats->manPosition = &w.CreateObject("ManPosition", &car->transform)->transform;
        // Starts switched off so the car stays parked; the mission switching it on is how the test
        // sees the thief drive away.
        car->AddComponent<TrafficCar>()->SetEnabled(false);
    }
    r.gm->PoliceCar_ = &car->transform;
    auto& mission = w.Spawn<CarStolenMission>([&](CarStolenMission& m) {
        m.manTemplate = "Thief";
        m.triggerDistance = 30.0f;
        for (Transform* p : PointsAt(w, {80, 300, 120})) {
            p->gameObject()->AddComponent<CarStolenPoint>();
            m.points.push_back(p);
        }
    });
    r.helper->carStolenMission = &mission;
    w.Frame();
    r.m->currentMission = 7;
    // Overrides the catalogue's two actions. It must come before StartMission, which sets
    // actionUses from this number.
    r.m->missionsList[7].actions = 4;
    r.m->StartMission();
    ASSERT_EQ(r.m->actionUses, 4);
    ASSERT_EQ(r.Objective(), "Get a simple citizen car");
    mission.StartMission();  // as the runner does once a civilian car is taken, with its count
    r.m->PoliceCarStolen();
    EXPECT_EQ(r.Objective(), "Get to the indicated destination");
    // The car has been moved to the point farthest from the officer at the origin, 300 out of 80,
    // 300 and 120.
    EXPECT_FLOAT_EQ(car->transform.position().x, 300.0f);
    ASSERT_NE(mission.Thief(), nullptr);
    // The thief must be tied to this very car, although it is not yet moving.
    EXPECT_EQ(mission.Thief()->GetComponent<CitizenScript>()->drivenCar, car->GetComponent<TrafficCar>());
    EXPECT_TRUE(car->GetComponent<CarStats>()->missionStarted);

    officer->transform.SetPosition({260, 0, 0});  // 40 m short
    w.RunFrames(5);
    EXPECT_TRUE(mission.missionStarted);
    EXPECT_FALSE(car->GetComponent<TrafficCar>()->enabled());
    // Taking the civilian car has used one of the four; an officer 40 m off, outside the 30 m
    // trigger, uses no more.
    EXPECT_EQ(r.m->actionUses, 3);

    // Now 25 m from the car, inside the 30 m trigger, so the arrival counts and the chase begins.
    officer->transform.SetPosition({275, 0, 0});
    w.RunFrames(2);
    EXPECT_FALSE(mission.missionStarted);
    EXPECT_TRUE(car->GetComponent<TrafficCar>()->enabled());
    EXPECT_EQ(r.m->actionUses, 2);
    EXPECT_EQ(r.Objective(), "Smash the car until it stops");
    w.RunFrames(5);
    EXPECT_EQ(r.m->actionUses, 2);  // one count per arrival
}
