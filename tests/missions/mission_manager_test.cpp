/*
 * Exercises the mission flow from start text through counting to result, reward and failure, with
 * the map's mission draw and the follow check beside it. Missions builds a manager with a
 * generated catalogue, its texts and its hidden panels. A test runs a frame first, starts an entry
 * by index and calls the hooks that count its actions down. Rewards go through saved pending
 * amounts into saved totals, so the payment tests compare PlayerPrefs values. Game time stops
 * while a result or failure panel is up.
 */
#include "missions/mission_manager.h"

#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/save_keys.h"
#include "missions/main_map.h"
#include "missions/mission_helper.h"
#include "platform/scene/game_time.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/reward_credit.h"
#include "support/test_world.h"

namespace {
// A catalogue of `count` entries, each needing `actions` counts; the last one is the idle entry.
std::vector<Mission> Catalogue(int count, int actions = 3) {
    std::vector<Mission> list;
    for (int i = 0; i < count; ++i) list.push_back({"Mission " + std::to_string(i), "", actions, 0.0f, true, 100, 50});
    return list;
}

struct Missions {
    // The default of 27 entries makes index 26 the idle one, which several tests expect as the
    // current mission once another has ended.
    explicit Missions(TestWorld& w, int count = 27, int actions = 3) {
        World::BuildScope scope(w);
        SceneObject* core = w.CreateObject("GameCore");
        gm = core->AddComponent<GameManager>();
        m = core->AddComponent<MissionManager>();
        m->missionsList = Catalogue(count, actions);
        m->messageText = w.CreateObject("Message")->AddComponent<Text>();
        m->missionCompletePanel = w.CreateObject("Result");
        m->missionCompletePanel->SetActive(false);
        m->rewardReasonText = w.CreateObject("Reason", &m->missionCompletePanel->transform)->AddComponent<Text>();
        m->missionFailedPanel = w.CreateObject("Failed");
        m->missionFailedPanel->SetActive(false);
        m->failedMessage = w.CreateObject("FailedMessage", &m->missionFailedPanel->transform)->AddComponent<Text>();
        m->failedReasonText = w.CreateObject("FailedReason", &m->missionFailedPanel->transform)->AddComponent<Text>();
    }
    // StartMission takes no argument and works on currentMission, so the index has to be set
    // first.
    void Start(int index) {
        m->currentMission = index;
        m->StartMission();
    }
    // This is a reference to the live text, so a caller that wants to compare before and after
    // must copy it.
    const std::string& Objective() const { return m->messageText->text; }
    GameManager* gm = nullptr;
    MissionManager* m = nullptr;
};
}  // namespace

TEST(MissionManager, TheIdleEntryCountsItsHookDuringFreePatrol) {
    // With 26 entries the idle entry is 25, the parked-car entry: towing counts without a mission.
    TestWorld w;
    Missions s(w, 26, 2);
    w.Frame();
    // No mission was started: the first frame alone leaves the last entry current.
    ASSERT_EQ(s.m->currentMission, 25);
    s.m->CheckParkedCar();
    EXPECT_EQ(s.m->actionUses, 1);
    EXPECT_EQ(s.Objective(), "Catch 1 irregular parked cars");
    s.m->CheckParkedCar();
    EXPECT_TRUE(s.m->resultShown());
    EXPECT_EQ(s.Objective(), "Mission Done!");
}

TEST(MissionManager, AHookOfAnotherMissionCountsNothing) {
    struct Case {
        int current;
        void (MissionManager::*hook)();
    };
    // In each row the hook belongs to another entry than the current one, the idle entry 26
    // included. None of them may move the count, the progress or the text.
    for (Case c : {Case{3, &MissionManager::PoliceCarStolen}, Case{8, &MissionManager::PoliceCarStolen},
                   Case{11, &MissionManager::PullOver}, Case{26, &MissionManager::CheckParkedCar},
                   Case{0, &MissionManager::CheckDriverFirstTime}}) {
        TestWorld w;
        Missions s(w);
        w.Frame();
        s.Start(c.current);
        // This has to be a copy, since a reference to the live text would later be compared with
        // itself.
        const std::string before = s.Objective();
        (s.m->*c.hook)();
        // actionUses counts down from the entry's number of actions, so 3 means that nothing was
        // counted.
        EXPECT_EQ(s.m->actionUses, 3) << c.current;
        EXPECT_FLOAT_EQ(s.m->Current()->missionProgress, 0.0f) << c.current;
        EXPECT_EQ(s.Objective(), before) << c.current;
    }
}

TEST(MissionManager, StartTextsNameTheCountStillToDo) {
    struct Case {
        int index;
        const char* text;
    };
    const Case cases[] = {
        {0, "Pull Over the car"},
        {1, "Check Driver Info"},
        {2, "Return to Traffic"},
        {3, "Pull over 4 cars"},
        {4, "Drive a civilian car"},
        {5, "Pull over and check info 4 drivers"},
        {8, "Check map, pull over and check info 4 reported cars"},
        {11, "Arrest 4 pedestrians"},
    };
    for (const Case& c : cases) {
        TestWorld w;
        // The count is 4 and not the default 3, so a 4 in a text must come from the catalogue.
        Missions s(w, 27, 4);
        w.Frame();
        s.Start(c.index);
        EXPECT_EQ(s.Objective(), c.text) << c.index;
    }
}

TEST(MissionManager, PullOverCountsDownToDoneOnTheLastCar) {
    TestWorld w;
    Missions s(w, 27, 6);  // sixths do not add up to 100 in floats; the count decides
    w.Frame();
    s.Start(3);
    // Six cars are needed, so the first call leaves 5 and the fifth leaves 1 with no result yet.
    // The sixth, after the loop, completes the mission.
    for (int left = 5; left >= 1; --left) {
        s.m->PullOver();
        EXPECT_EQ(s.Objective(), "Pull over " + std::to_string(left) + " cars");
        EXPECT_FALSE(s.m->resultShown());
    }
    s.m->PullOver();
    EXPECT_TRUE(s.m->resultShown());
    EXPECT_EQ(s.Objective(), "Mission Done!");
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Behind the panel the entry is still current, with its counters reset: nothing counts twice.
    s.m->PullOver();
    // The count was already back at 6 when the panel opened, and the extra call must not bring it
    // to 5.
    EXPECT_EQ(s.m->actionUses, 6);
}

TEST(MissionManager, TheRewardMultipliesBothBonusesAndDropsTheFraction) {
    struct Case {
        float moneyBonus, expBonus;
        int money, exp, paidMoney, paidExp;
    };
    // The products are cut, not rounded: 101 * 1.25 = 126.25 pays 126, 99 * 1.5 = 148.5 pays 148,
    // and 7 * 2.4 = 16.8 pays 16, where rounding would give 17.
    for (Case c :
         {Case{1.0f, 1.0f, 100, 50, 100, 50}, Case{1.25f, 2.0f, 101, 33, 126, 66}, Case{1.5f, 2.4f, 99, 7, 148, 16}}) {
        TestWorld w;
        // With one action per entry a single PullOver completes the mission.
        Missions s(w, 27, 1);
        w.Frame();
        s.m->missionsList[3].money = c.money;
        s.m->missionsList[3].exp = c.exp;
        // The bonuses are set after the first frame, because by its end expBonus has been filled
        // from the saved bonuses and an earlier value would be lost.
        s.m->moneyBonus = c.moneyBonus;
        s.m->expBonus = c.expBonus;
        // Totals that do not start at zero show that the reward is added to them and does not
        // replace them.
        PlayerPrefs::SetInt(SaveKeys::TotalMoney, 10);
        PlayerPrefs::SetInt(SaveKeys::TotalExperience, 20);
        s.Start(3);
        s.m->PullOver();
        ASSERT_TRUE(s.m->resultShown());
        EXPECT_NE(s.m->rewardReasonText->text.find("= $" + std::to_string(c.paidMoney)), std::string::npos)
            << s.m->rewardReasonText->text;
        s.m->BackToGame();
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 10 + c.paidMoney);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalExperience), 20 + c.paidExp);
        // Leaving the panel returns to the idle entry and lets time run again.
        EXPECT_EQ(s.m->currentMission, 26);
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

// However the result panel is left, each part is paid once or doubled, and what was paid is no longer
// pending; a game closed with the panel up is paid at the next start's settle, once, with what was
// already doubled kept.
TEST(MissionManager, TheResultPanelPaysThroughItsPendingAmountsSoAStartPaysWhatItLeft) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each gets the manager as its argument.
        void (*play)(MissionManager&);
        int paidMoney, paidExp;  ///< with the panel left, or after the next start's settle
    };
    const Case cases[] = {
        {"continue", [](MissionManager& m) { m.BackToGame(); }, 126, 66},
        {"money doubled, then continue",
         [](MissionManager& m) {
             // Doubling works on the amount still pending, so it comes before BackToGame: 126
             // becomes 252 while the experience stays at 66.
             m.DoubleMyRewardMoney();
             m.BackToGame();
         },
         252, 66},
        {"both doubled, then continue",
         [](MissionManager& m) {
             m.DoubleMyRewardMoney();
             m.DoubleMyRewardExpirience();
             m.BackToGame();
         },
         252, 132},
        {"closed with the panel up", [](MissionManager&) {}, 126, 66},
        {"closed after doubling the money", [](MissionManager& m) { m.DoubleMyRewardMoney(); }, 252, 66},
        // The last arrest of a mission opens the arrest panel over the result: each pays its own.
        {"an arrest panel opened over it, then continue",
         [](MissionManager& m) {
             // The arrest's 15 and 22 must add to what the mission left pending and not overwrite
             // it, for totals of 141 and 88.
             StorePendingReward(15, 22);
             m.BackToGame();
         },
         126 + 15, 66 + 22},
        {"an arrest panel opened over it, closed with both up", [](MissionManager&) { StorePendingReward(15, 22); },
         126 + 15, 66 + 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Missions s(w, 27, 1);
        w.Frame();
        s.m->missionsList[3].money = 101;
        s.m->missionsList[3].exp = 33;
        s.m->moneyBonus = 1.25f;
        s.m->expBonus = 2.0f;
        PlayerPrefs::SetInt(SaveKeys::TotalMoney, 10);
        PlayerPrefs::SetInt(SaveKeys::TotalExperience, 20);
        s.Start(3);
        s.m->PullOver();
        ASSERT_TRUE(s.m->resultShown());
        // The amounts are pending as soon as the panel opens, before any button is pressed. That
        // is what lets a game closed at this point still be paid.
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TempMissionReward), 126);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TempMissionExp), 66);
        c.play(*s.m);
        // This stands for the settle at the next start. After BackToGame it must find nothing more
        // to pay, and in the rows that close the game it makes the whole payment.
        SettlePendingReward();
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 10 + c.paidMoney);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalExperience), 20 + c.paidExp);
        // A second settle must leave both totals as they are, which shows that the first one
        // cleared the pending amounts.
        SettlePendingReward();
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), 10 + c.paidMoney);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalExperience), 20 + c.paidExp);
    }
}

TEST(MissionManager, TheExperienceBonusTakesTheBetterOfRankAndUniform) {
    TestWorld w;
    // Both bonuses are saved before the manager's first frame, which reads them. The larger one
    // counts alone: 2.4, not the sum of 4.4 or the product of 4.8.
    PlayerPrefs::SetFloat(SaveKeys::RankEXPBonus, 2.0f);
    PlayerPrefs::SetFloat(SaveKeys::SetEXPBonus, 2.4f);
    Missions s(w);
    w.Frame();
    EXPECT_FLOAT_EQ(s.m->expBonus, 2.4f);
}

// ---------------------------------------------------------------- the map's draw

TEST(MainMap, TheMotorcycleNeverDrawsTheStolenPoliceCarMissions) {
    TestWorld w;
    Missions s(w, 27);
    auto* map = s.m->gameObject()->AddComponent<MainMap>();
    map->missionMNG = s.m;
    map->GM = s.gm;
    for (int i = 0; i < 5; ++i) {
        auto* p = w.CreateObject("Point")->AddComponent<MissionMapPoint>();
        p->id = i;
        map->missionMapPoints.push_back(p);
    }
    PlayerPrefs::SetInt(SaveKeys::CurrentMission, 5);  // the tutorial is done
    // Every refill draws anew from the map's stream; duplicates force redraws, which obey the rule too.
    for (bool bike : {true, false}) {
        // The map holds this same GameManager, so changing the flag here changes what the next
        // draws allow.
        s.gm->inMotorcycle = bike;
        bool policeCarOffered = false;
        for (int refill = 0; refill < 200; ++refill) {
            map->SetRandomMissions();
            // An assertion that stops the test comes first, since the loops below depend on a full
            // set of five.
            ASSERT_EQ(map->missionsId.size(), 5u);
            for (size_t i = 0; i < map->missionsId.size(); ++i) {
                policeCarOffered |= MainMap::NeedsPoliceCar(map->missionsId[i]);
                if (bike) {
                    EXPECT_FALSE(MainMap::NeedsPoliceCar(map->missionsId[i])) << "refill " << refill;
                }
                // Each entry is compared with the earlier ones only, which covers every pair once.
                for (size_t j = 0; j < i; ++j) EXPECT_NE(map->missionsId[i], map->missionsId[j]) << "refill " << refill;
            }
        }
        // The run without the motorcycle is the control: if the draw never offered these missions
        // to anyone, the ban would seem to hold for no reason.
        EXPECT_EQ(policeCarOffered, !bike);
    }
}

TEST(MainMap, MorePointsThanMissionsLeavesTheRestEmptyInsteadOfDrawingForEver) {
    TestWorld w;
    Missions s(w, 26);
    auto* map = s.m->gameObject()->AddComponent<MainMap>();
    map->missionMNG = s.m;
    map->GM = s.gm;
    // Twenty-five points ask for more than the 23 different missions the draw can give on the
    // motorcycle, so two points stay without one.
    for (int i = 0; i < 25; ++i)
        map->missionMapPoints.push_back(w.CreateObject("Point")->AddComponent<MissionMapPoint>());
    s.gm->inMotorcycle = true;
    map->SetRandomMissions();
    EXPECT_EQ(map->missionsId.size(), 23u);
    // The shortage is logged once for the whole draw, not once for each empty point.
    EXPECT_EQ(w.log.Count(LogLevel::Error), 1);
}

// ---------------------------------------------------------------- the follow check

TEST(MissionHelper, TheFollowBandFailsTooCloseAndTooFar) {
    TestWorld w;
    auto& h = w.Spawn<MissionHelper>([](MissionHelper& m) {
        m.minCarFollowDistance = 10.0f;
        m.maxCarFollowDistance = 80.0f;
        m.carFollowTolerance = 5.0f;
    });
    struct Case {
        float distance;
        const char* verdict;
    };
    // Both limits belong to the allowed band: 10.0 and 80.0 pass, while 9.9 and 80.1 fail. The
    // tolerance of 5 does not widen the band here, or 80.1 would pass as well.
    const Case cases[] = {
        {12.0f, ""}, {10.0f, ""}, {9.9f, "Mission Failed. You've got too close,and have been noticed by the criminal!"},
        {40.0f, ""}, {80.0f, ""}, {80.1f, "Mission Failed. You've got too far,and lost sight of the criminal!"},
    };
    for (const Case& c : cases) EXPECT_EQ(h.FollowVerdict(c.distance), c.verdict) << c.distance;
}

TEST(MissionHelper, LosingTheSuspectOpensTheFailedPanelWithTheRuleThatFired) {
    TestWorld w;
    Missions s(w);
    SceneObject* officer = w.CreateObject("Officer");
    SceneObject* suspect = w.CreateObject("Suspect");
    MissionHelper* h = nullptr;
    {
        World::BuildScope scope(w);
        h = s.m->gameObject()->AddComponent<MissionHelper>();
        h->minCarFollowDistance = 10.0f;
        h->maxCarFollowDistance = 80.0f;
        h->carFollowTolerance = 5.0f;
        // The officer is never moved from his starting position, so the suspect's z is the
        // distance between them.
        s.gm->playerObj = officer;
        s.m->missionHelper = h;
    }
    w.Frame();
    s.Start(6);
    h->followingCarTransform = &suspect->transform;
    // The check is switched on only after the mission has started and the followed car is set.
    h->checkCarDistance = true;
    suspect->transform.SetPosition({0, 0, 50});
    w.Frame();
    EXPECT_FALSE(s.m->failedShown());
    // 95 m is beyond the limit even with the tolerance added, 80 + 5 = 85, so the failure does not
    // hang on how the tolerance is applied.
    suspect->transform.SetPosition({0, 0, 95});
    w.Frame();
    ASSERT_TRUE(s.m->failedShown());
    EXPECT_EQ(s.m->failedMessage->text, "Mission Failed. You've got too far,and lost sight of the criminal!");
    EXPECT_NE(s.m->failedReasonText->text.find("95.0 m away, farther than the 80.0 m allowed"), std::string::npos)
        << s.m->failedReasonText->text;
    // The failure turns the check off, so later frames do not report the same loss again.
    EXPECT_FALSE(h->checkCarDistance);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(MissionManager, TheStolenBagWalkersReportToTheLiveCatalogue) {
    // The thief's death counts the stolen-bag mission once its bag is down; the victim's death cancels
    // whatever runs, back to free patrol.
    struct Case {
        bool thief;
        int actionsLeft;
        int missionAfter;
    };
    // The thief's death takes the count from 3 to 2 and mission 20 goes on. The victim's death
    // leaves the count at 3 and brings back the idle entry 26.
    for (Case c : {Case{true, 2, 20}, Case{false, 3, 26}}) {
        TestWorld w;
        Missions s(w);
        w.Frame();
        // The walkers report through a static pointer, which must name this world's manager by the
        // end of the first frame.
        ASSERT_EQ(PedestrianMissionHooks::listener, s.m);
        s.Start(20);
        SceneObject* person = w.CreateObject("Walker");
        auto* walker = person->AddComponent<CharacterNavigationController>();
        walker->isThief = c.thief;
        walker->isVictim = !c.thief;
        w.RunFrames(3);
        walker->ChangeStateTo(CharacterNavigationController::State::DeadState);
        w.RunSeconds(7.0);  // the thief drops the bag 6.5 s after it fell
        EXPECT_EQ(s.m->actionUses, c.actionsLeft) << c.thief;
        EXPECT_EQ(s.m->currentMission, c.missionAfter) << c.thief;
    }
    // Both worlds are gone here, and each manager must have cleared the static pointer on its way
    // out, or a later walker would call a destroyed object.
    EXPECT_EQ(PedestrianMissionHooks::listener, nullptr);
}
