/*
 * Follows the experience ladder from its data file to the screens that use it. The table is loaded
 * and checked, the rank screen turns it and the stored total into texts, outlines and a stored
 * bonus, and the stat manager watches credited experience for newly reached ranks. PlayerPrefs
 * carries the total and the bonuses between these parts, so each test writes them before spawning
 * the component that reads them. Ranks are counted from 0 in lists, picture lookups and unlock
 * calls, but rankId counts from 1.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "content/data_files.h"
#include "core/save_keys.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/rank_manager.h"
#include "progression/rank_table.h"
#include "progression/reward_credit.h"
#include "progression/stat_manager.h"
#include "support/test_world.h"

namespace {
RankScriptebleObject LoadShippedRanks() {
    RankScriptebleObject table;
    // An ASSERT cannot be used here because the function returns a value. A failed load is
    // recorded and the test goes on with whatever the table holds.
    EXPECT_TRUE(LoadRankTable(LoadDataFile, table));
    return table;
}

// Returns a reference into root, so a Set on it edits the document in place. There are no checks:
// "ranks" must exist and i must lie inside the list.
Value& RankAt(Value& root, size_t i) { return root.Find("ranks")->items()[i]; }

// Gives the document as read, before any validation, so a test can spoil one field of an otherwise
// good ladder.
Value ShippedRanksValue() {
    Value root;
    EXPECT_TRUE(LoadDataFile(kRankTableFile, root));
    return root;
}

struct RankScreen {
    RankManager* manager = nullptr;
    std::vector<int> unlocked;
};

// A rank screen with every widget present, woken on the stored total.
RankManager& MakeRankScreen(TestWorld& world, std::vector<RankManager::Rank> ranks,
                            std::vector<int>* unlocked = nullptr) {
    // The callback wires every widget before the manager wakes. Waking does the whole job, so
    // tests store TotalExperience before calling this and can check the screen without running a
    // frame.
    return world.Spawn<RankManager>([&](RankManager& m) {
        m.rankSystem = std::move(ranks);
        for (auto& rank : m.rankSystem) {
            // Replaces any outline the rank brought with an inactive one, so an active outline
            // afterwards was switched on by the manager.
            rank.outline = world.CreateObject("Outline " + rank.rankName);
            rank.outline->SetActive(false);
        }
        auto text = [&](const char* name) { return world.CreateObject(name)->AddComponent<Text>(); };
        m.experienceText = text("ExperienceText");
        m.currentExperience = text("CurrentExperience");
        m.experienceRequired = text("ExperienceRequired");
        m.rankText = text("RankText");
        m.currentRankText = text("CurrentRankText");
        m.nextRankText = text("NextRankText");
        m.bonusText = text("BonusText");
        m.rankImage = world.CreateObject("RankImage")->AddComponent<Image>();
        m.currentRankImage = world.CreateObject("CurrentRankImage")->AddComponent<Image>();
        m.sliderEXP = world.CreateObject("SliderEXP")->AddComponent<Slider>();
        // Without a list the callback stays unset, which the manager must tolerate. With one, the
        // vector is captured by pointer and has to outlive the calls.
        if (unlocked) m.customizeMNG = [unlocked](int set) { unlocked->push_back(set); };
    });
}

StatManager& MakeStatManager(TestWorld& world, const RankScriptebleObject& ranks) {
    return world.Spawn<StatManager>([&](StatManager& s) {
        // Only the address is kept, so the table must be a named object that stays in place while
        // the manager uses it, not a temporary.
        s.rankSO = &ranks;
        s.rankUpPanel = world.CreateObject("RankUpPanel");
        // Starts closed, so an active panel later means that the manager opened it.
        s.rankUpPanel->SetActive(false);
        s.unlockedUniformSprite = world.CreateObject("UnlockedUniform")->AddComponent<Image>();
    });
}
}  // namespace

TEST(RankTable, TheShippedLadderHoldsEightAscendingRanksEachWithAUniformSet) {
    TestWorld world;
    const RankScriptebleObject table = LoadShippedRanks();
    const std::vector<std::pair<std::string, int>> expected = {
        {"Cadet", 0},       {"Private", 1000},         {"Specialist", 3000},       {"Corporal", 5000},
        {"Sergeant", 7000}, {"Staff Sergeant", 10000}, {"Master Sergeant", 12000}, {"First Sergeant", 14000}};
    // Stops the test on a wrong count, because the loop below indexes both lists.
    ASSERT_EQ(table.ranks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.ranks[i].rankName, expected[i].first);
        EXPECT_EQ(table.ranks[i].rankExperience, expected[i].second);
        EXPECT_EQ(table.ranks[i].rankId, static_cast<int>(i) + 1);
        EXPECT_GE(table.ranks[i].rankIncreaseEXP, 1.0f);
        if (i > 0) {
            EXPECT_GE(table.ranks[i].rankIncreaseEXP, table.ranks[i - 1].rankIncreaseEXP);
        }
    }
    // Each look needs exactly one picture per rank, since the rank's index is also the index into
    // these lists.
    for (const auto* looks : {&table.whiteManRenderSprite, &table.blackManRenderSprite, &table.whiteWomanRenderSprite,
                              &table.blackWomanRenderSprite}) {
        ASSERT_EQ(looks->size(), expected.size());
        for (const auto& picture : *looks) EXPECT_FALSE(picture.empty());
    }
    // The arguments are the rank index, white and male. Index 8 is one past the last of eight
    // ranks and must give an empty string without logging an error.
    EXPECT_NE(table.RenderSprite(3, true, true), table.RenderSprite(3, false, false));
    EXPECT_EQ(table.RenderSprite(8, true, true), "");
    EXPECT_EQ(world.log.Count(LogLevel::Error), 0);
}

// An error in the ladder's structure rejects the whole table, unlike a bad single field, which the
// next test covers. For example, 500 at index 2 lies below the 1000 of the rank before it.
TEST(RankTable, ABrokenLadderIsRefusedAndTheOldOneKept) {
    TestWorld world;
    struct Case {
        const char* what;
        void (*spoil)(Value&);
    };
    const Case cases[] = {
        {"descending experience", [](Value& r) { RankAt(r, 2).Set("rankExperience", 500); }},
        {"first rank above 0", [](Value& r) { RankAt(r, 0).Set("rankExperience", 10); }},
        {"experience unreadable, so not above the previous rank's",
         [](Value& r) { RankAt(r, 3).Set("rankExperience", "a lot"); }},
        {"no list", [](Value& r) { r = Value::MakeObject(); }},
    };
    const Value shipped = ShippedRanksValue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils its own copy, so the damage does not carry over to the next one.
        Value root = shipped;
        c.spoil(root);
        RankScriptebleObject table;
        // This entry is a marker: a refused read must leave the output as it was, so it has to be
        // there afterwards, alone.
        table.ranks.push_back({"Kept", 0, "icon", "outline", 1, 1.0f});
        std::string error;
        EXPECT_FALSE(ReadRankTable(root, table, error));
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(table.ranks.size(), 1u);
        EXPECT_EQ(table.ranks[0].rankName, "Kept");
    }
    RankScriptebleObject untouched;
    // The loader reports success but delivers an object without "ranks". ReadRankTable hands its
    // message back to the caller, while LoadRankTable has to log it.
    EXPECT_FALSE(LoadRankTable(
        [](std::string_view, Value& out) {
            out = Value::MakeObject();
            return true;
        },
        untouched));
    EXPECT_TRUE(world.log.Contains("The rank table ranks.json is wrong: \"ranks\" must be a list of at least one rank",
                                   LogLevel::Error));
}

// Each case damages one field and expects true from the reader, one error line and a usable table.
// An id of 9 at index 4 becomes 5, and a multiplier of 0 becomes 1. The line for the unreadable
// name shows only the index, as there is no name to quote.
TEST(RankTable, AMalformedFieldKeepsItsDefaultWithOneLineAndTheLadderLoads) {
    struct Case {
        const char* what;
        void (*spoil)(Value&);
        const char* line;
        void (*check)(const RankScriptebleObject&);
    };
    const Case cases[] = {
        {"rankId not position + 1", [](Value& r) { RankAt(r, 4).Set("rankId", 9); },
         R"(ranks.json: ranks[4] ("Sergeant"): field "rankId": must be the position plus one (5), got 9)",
         [](const RankScriptebleObject& t) { EXPECT_EQ(t.ranks[4].rankId, 5); }},
        {"multiplier of 0", [](Value& r) { RankAt(r, 1).Set("rankIncreaseEXP", 0); },
         R"(ranks.json: ranks[1] ("Private"): field "rankIncreaseEXP": must be above 0, got 0)",
         [](const RankScriptebleObject& t) { EXPECT_FLOAT_EQ(t.ranks[1].rankIncreaseEXP, 1.0f); }},
        {"missing picture", [](Value& r) { RankAt(r, 5).Find("uniformSet")->Set("blackWoman", ""); },
         R"(ranks.json: ranks[5] ("Staff Sergeant"): field "uniformSet.blackWoman": must not be empty)",
         [](const RankScriptebleObject& t) {
             EXPECT_EQ(t.RenderSprite(5, false, false), "");
             // Only the damaged look is lost; the other pictures of the same uniform set are still
             // read.
             EXPECT_EQ(t.RenderSprite(5, true, false), "white_female_uniform06_render");
         }},
        {"name as number", [](Value& r) { RankAt(r, 6).Set("rankName", 3); },
         R"(ranks.json: ranks[6]: field "rankName": expected a string, got a whole number)",
         [](const RankScriptebleObject& t) {
             EXPECT_EQ(t.ranks[6].rankName, "");
             EXPECT_EQ(t.ranks[6].rankExperience, 12000);
         }},
    };
    const Value shipped = ShippedRanksValue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case starts a fresh log, so the error count of 1 belongs to this
        // case alone.
        TestWorld world;
        Value root = shipped;
        c.spoil(root);
        RankScriptebleObject table;
        std::string error;
        ASSERT_TRUE(ReadRankTable(root, table, error));
        EXPECT_EQ(world.log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(world.log.Contains(c.line, LogLevel::Error)) << c.line;
        ASSERT_EQ(table.ranks.size(), 8u);
        // The last rank comes after every spoiled one, so finding it shows that reading went on
        // past the bad field.
        EXPECT_EQ(table.ranks[7].rankName, "First Sergeant");
        c.check(table);
    }
}

TEST(RankManager, ShowsTheRankTheTotalHoldsAndTheOneAfterIt) {
    struct Case {
        int total;
        const char* rank;
        const char* next;
        // The slider's ends: the experience of the current rank and that of the next.
        int min, max;
    };
    // 999 and 1000 sit on both sides of a threshold, which belongs to the higher rank. At the top
    // there is no later rank, so the next one is the current one and both slider ends are 14000.
    for (Case c : {Case{0, "Cadet", "Private", 0, 1000}, Case{999, "Cadet", "Private", 0, 1000},
                   Case{1000, "Private", "Specialist", 1000, 3000}, Case{5200, "Corporal", "Sergeant", 5000, 7000},
                   Case{14000, "First Sergeant", "First Sergeant", 14000, 14000},
                   Case{99999, "First Sergeant", "First Sergeant", 14000, 14000}}) {
        SCOPED_TRACE(c.total);
        TestWorld world;
        PlayerPrefs::SetInt(SaveKeys::TotalExperience, c.total);
        const RankScriptebleObject table = LoadShippedRanks();
        RankManager& m = MakeRankScreen(world, MakeRankSystem(table));
        ASSERT_TRUE(m.currentRank && m.nextRank);
        EXPECT_EQ(m.totalExperience, c.total);
        EXPECT_EQ(m.currentRank->rankName, c.rank);
        EXPECT_EQ(m.nextRank->rankName, c.next);
        EXPECT_EQ(m.rankText->text, c.rank);
        EXPECT_EQ(m.currentRankText->text, c.rank);
        EXPECT_EQ(m.nextRankText->text, c.next);
        EXPECT_EQ(m.rankImage->sprite, m.currentRank->rankIcon);
        EXPECT_EQ(m.currentRankImage->sprite, m.currentRank->rankIcon);
        EXPECT_EQ(m.experienceText->text, std::to_string(c.total));
        EXPECT_EQ(m.currentExperience->text, std::to_string(c.total));
        EXPECT_EQ(m.experienceRequired->text, " / " + std::to_string(c.max));
        EXPECT_EQ(m.sliderEXP->minValue(), static_cast<float>(c.min));
        EXPECT_EQ(m.sliderEXP->maxValue(), static_cast<float>(c.max));
        // The slider stops at its upper end while the texts show the full total: 99999 puts it at
        // 14000.
        EXPECT_EQ(m.sliderEXP->value(), static_cast<float>(std::min(c.total, c.max)));
        for (const auto& rank : m.rankSystem) {
            // Compares addresses, because currentRank points into rankSystem itself. Exactly one
            // outline may be lit, and changing the vector's size would invalidate that pointer.
            EXPECT_EQ(rank.outline->activeSelf(), &rank == m.currentRank) << rank.rankName;
        }
    }
}

TEST(RankManager, StoresAFlooredBonusButShowsTheRanksOwnMultiplier) {
    struct Case {
        float multiplier;
        float stored;
        const char* shown;
    };
    // The floor is not a plain maximum with 2: 2.09 is stored as 2, while 2.1 is stored unchanged.
    // The label ignores the floor and prints the multiplier without trailing zeros, so 1.0 reads
    // x1.
    for (Case c : {Case{1.5f, 2.0f, "x1.5"}, Case{1.0f, 2.0f, "x1"}, Case{2.0f, 2.0f, "x2"}, Case{2.09f, 2.0f, "x2.09"},
                   Case{2.1f, 2.1f, "x2.1"}, Case{2.5f, 2.5f, "x2.5"}}) {
        SCOPED_TRACE(c.multiplier);
        TestWorld world;
        RankManager& m = MakeRankScreen(world, {{"Cadet", 0, "icon", nullptr, 1, c.multiplier}});
        EXPECT_EQ(PlayerPrefs::GetFloat(SaveKeys::RankEXPBonus), c.stored);
        EXPECT_EQ(m.bonusText->text, std::string("Bonus EXP: <color=yellow>") + c.shown + "</color>");
    }
}

TEST(RankManager, UnlocksEveryUniformSetUpToTheRankInAscendingOrder) {
    TestWorld world;
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, 5200);
    const RankScriptebleObject table = LoadShippedRanks();
    std::vector<int> unlocked;
    MakeRankScreen(world, MakeRankSystem(table), &unlocked);
    // 5200 is past Corporal's 5000 at index 3 but short of 7000 at index 4, so sets 0 to 3 are
    // announced, lowest first.
    EXPECT_EQ(unlocked, (std::vector<int>{0, 1, 2, 3}));
    // The garage has no officer catalogue: the screen still comes up.
    RankManager& garage = MakeRankScreen(world, MakeRankSystem(table));
    // The same rank as index 3 above, since rankId counts from 1.
    EXPECT_EQ(garage.currentRank->rankId, 4);
}

TEST(RankManager, AnEmptyRankListLeavesTheScreenAndTheBonusAlone) {
    TestWorld world;
    PlayerPrefs::SetFloat(SaveKeys::RankEXPBonus, 2.5f);
    RankManager& m = MakeRankScreen(world, {});
    EXPECT_EQ(m.currentRank, nullptr);
    EXPECT_EQ(m.rankText->text, "");
    // With no rank there is no multiplier to store, so the earlier bonus must survive instead of
    // being reset.
    EXPECT_EQ(PlayerPrefs::GetFloat(SaveKeys::RankEXPBonus), 2.5f);
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 1);
}

// The shipped ladder stores at most 2.5 (its top rank) and the premium uniform 2.4: nothing beyond what the
// menus write reaches the rewards, and each value out of range says so once.
TEST(ExperienceBonuses, StoredBonusesAreKeptWithinWhatTheGameStores) {
    struct Case {
        const char* name;
        float rank, set;
        bool ladder;
        float keptRank, keptSet;
        int warnings;
    };
    // Values above the limit come down to it and negative ones become 0, with one warning for each
    // value changed. A rank bonus of 1.2 passes untouched because the floor applies when storing,
    // not when reading. Without a ladder the rank limit is 2.0, so a stored 2.5 is read as 2.
    const Case cases[] = {
        {"never written", 0, 0, true, 0, 0, 0},
        {"the most the game stores", 2.5f, 2.4f, true, 2.5f, 2.4f, 0},
        {"below the floor but harmless", 1.2f, 1.0f, true, 1.2f, 1.0f, 0},
        {"an absurd rank bonus", 1e30f, 1.0f, true, 2.5f, 1.0f, 1},
        {"the largest float", std::numeric_limits<float>::max(), 2.4f, true, 2.5f, 2.4f, 1},
        {"a negative rank bonus", -3.0f, 1.0f, true, 0, 1.0f, 1},
        {"an absurd uniform bonus", 2.0f, 50.0f, true, 2.0f, 2.4f, 1},
        {"both absurd", 1e30f, 1e30f, true, 2.5f, 2.4f, 2},
        {"no ladder: the floored bonus is the most", 2.5f, 2.4f, false, 2.0f, 2.4f, 1},
    };
    const RankScriptebleObject table = LoadShippedRanks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        PlayerPrefs::SetFloat(SaveKeys::RankEXPBonus, c.rank);
        PlayerPrefs::SetFloat(SaveKeys::SetEXPBonus, c.set);
        const ExperienceBonuses read = ReadExperienceBonuses(c.ladder ? &table : nullptr);
        EXPECT_FLOAT_EQ(read.rank, c.keptRank);
        EXPECT_FLOAT_EQ(read.set, c.keptSet);
        EXPECT_EQ(world.log.Count(LogLevel::Warning), c.warnings);
        // Only the reading is bounded: the store keeps what was written until the menus write again.
        EXPECT_EQ(PlayerPrefs::GetFloat(SaveKeys::RankEXPBonus), c.rank);
    }
}

TEST(StatManager, ReadsTheOfficerLookFromItsName) {
    struct Case {
        const char* officer;
        bool white, male;
    };
    // "female" contains "male", so the female rows would fail if the name were merely searched for
    // "male".
    for (Case c : {Case{"white_male_uniform01", true, true}, Case{"black_male_uniform03", false, true},
                   Case{"white_female_uniform02", true, false}, Case{"black_female_uniform01", false, false}}) {
        SCOPED_TRACE(c.officer);
        TestWorld world;
        PlayerPrefs::SetString(SaveKeys::PlayerOfficer, c.officer);
        const RankScriptebleObject table = LoadShippedRanks();
        StatManager& s = MakeStatManager(world, table);
        s.SetSex();
        EXPECT_EQ(s.isWhite, c.white);
        EXPECT_EQ(s.isMale, c.male);
    }
}

TEST(StatManager, TheRankHeldWhenTheCityStartsOpensNoPanel) {
    TestWorld world;
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, 14000);
    const RankScriptebleObject table = LoadShippedRanks();
    StatManager& s = MakeStatManager(world, table);
    // The first frame takes the rank of the stored total as already acknowledged. 14000 is the
    // threshold at index 7, and reaching it before the city started is no promotion.
    world.Frame();
    EXPECT_EQ(s.rankID, 7);
    EXPECT_EQ(s.currentRankID, 7);
    EXPECT_FALSE(s.rankUpPanel->activeSelf());
}

// 900 + 4300 = 5200 crosses 1000, 3000 and 5000 in one credit. The watcher must report only the
// final rank, index 3, and not one event for each threshold.
TEST(StatManager, ARewardAcrossSeveralThresholdsOpensThePanelOnceWithTheHighestUniform) {
    TestWorld world;
    PlayerPrefs::SetInt(SaveKeys::TotalExperience, 900);
    PlayerPrefs::SetString(SaveKeys::PlayerOfficer, "black_female_uniform01");
    const RankScriptebleObject table = LoadShippedRanks();
    StatManager& s = MakeStatManager(world, table);
    std::vector<int> rankUps;
    s.rankUp.Add([&](int rank) { rankUps.push_back(rank); });
    // This frame has to come before the reward: it fixes the starting rank at 0, against which the
    // credit is compared.
    world.Frame();
    EXPECT_EQ(s.currentRankID, 0);

    StorePendingReward(0.0f, 4300.0f);
    CreditPendingReward(false);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalExperience), 5200);
    EXPECT_TRUE(s.rankUpPanel->activeSelf());
    EXPECT_EQ(s.unlockedUniformSprite->sprite, table.RenderSprite(3, false, false));
    // The picture's file name counts uniforms from 1, so rank index 3 shows uniform04.
    EXPECT_EQ(s.unlockedUniformSprite->sprite, "black_female_uniform04_render");
    EXPECT_EQ(rankUps, (std::vector<int>{3}));

    s.CloseRankUp();
    EXPECT_FALSE(s.rankUpPanel->activeSelf());
    // 5200 + 100 = 5300 is still below the 7000 of the next rank, so the closed panel stays
    // closed.
    StorePendingReward(0.0f, 100.0f);
    CreditPendingReward(false);
    EXPECT_FALSE(s.rankUpPanel->activeSelf());

    // A loss below the threshold never lowers the acknowledged rank, so regaining it opens nothing.
    StorePendingReward(0.0f, -3000.0f);
    // 5300 - 3000 = 2300 drops rankID to 1 at once, while currentRankID keeps the highest rank
    // already announced. Adding 3000 again returns to index 3, which is not above it.
    ApplyPendingLoss();
    EXPECT_EQ(s.rankID, 1);
    EXPECT_EQ(s.currentRankID, 3);
    StorePendingReward(0.0f, 3000.0f);
    CreditPendingReward(false);
    EXPECT_FALSE(s.rankUpPanel->activeSelf());
    EXPECT_EQ(rankUps, (std::vector<int>{3}));
}

TEST(StatManager, ADestroyedWatcherNoLongerHearsTheRewards) {
    TestWorld world;
    const RankScriptebleObject table = LoadShippedRanks();
    StatManager& s = MakeStatManager(world, table);
    world.Frame();
    // The panel is an object of its own, so it is fetched now: after the Destroy below, s must not
    // be used any more.
    SceneObject* panel = s.rankUpPanel;
    world.Destroy(s.gameObject());
    // Lets the destruction run its course before the reward is credited.
    world.Frame();
    // 20000 alone lies past the top threshold of 14000, so a watcher still subscribed would open
    // the panel.
    StorePendingReward(0.0f, 20000.0f);
    CreditPendingReward(false);
    EXPECT_FALSE(panel->activeSelf());
    // The subscriber list is reached without going through the world, so a destroyed watcher has
    // to remove its own entry or the next credit would call into a dead object.
    EXPECT_TRUE(ExperienceCredited().empty());
}
