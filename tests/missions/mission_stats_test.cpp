/*
 * Checks the mission counters kept on one shared component: a report method raises its own counter
 * alone, the first component spawned holds the static instance pointer, and loading a city scene
 * starts the counts again at zero. One table pairs report methods with counters and names, and
 * drives both the counting test and the check of the described report. A small waiting component
 * plays the part of a mission step and compares the count with the one at its own start. The
 * instance has to be null again once its holder is destroyed.
 */
#include "missions/mission_stats.h"

#include <gtest/gtest.h>

#include "platform/scene/world.h"
#include "support/test_world.h"

namespace {
using Counter = std::int32_t MissionStats::*;
using Report = void (MissionStats::*)();

// Member pointers let one loop call a report and read any counter. The name doubles as the key in
// the described report, so it must match that key exactly.
struct CounterCase {
    const char* name;
    Report report;
    Counter counter;
};
// The last test compares the report's size with this table's, so a counter added to the report
// needs a row here too.
const CounterCase kCounters[] = {
    {"scannedCarsCount", &MissionStats::CarScanned, &MissionStats::scannedCarsCount},
    {"stoppedCarsCount", &MissionStats::CarStopped, &MissionStats::stoppedCarsCount},
    {"arrestedCarsCount", &MissionStats::CarArrested, &MissionStats::arrestedCarsCount},
    {"checkedInfoCount", &MissionStats::InfoChecked, &MissionStats::checkedInfoCount},
    {"enteredCarsCount", &MissionStats::CarEntered, &MissionStats::enteredCarsCount},
    {"enterHelicopterCount", &MissionStats::HelicopterEntered, &MissionStats::enterHelicopterCount},
};

// Waits, as a mission step does, for one car entry more than the count at its start.
class EntryWaiter : public Component {
public:
    bool done = false;
    void Begin() {
        // The component is passed as an argument, not captured: a coroutine copies its parameters
        // into its own frame, while the captures of this temporary lambda would be gone after the
        // first suspension.
        StartSequence([](EntryWaiter* self) -> Sequence {
            const std::int32_t atStart = MissionStats::instance->enteredCarsCount;
            co_await WaitUntil([atStart] { return MissionStats::instance->enteredCarsCount == atStart + 1; });
            self->done = true;
        }(this));
    }
};

void BuildCity(World& w) { w.CreateObject("MissionStats")->AddComponent<MissionStats>(); }
}  // namespace

TEST(MissionStats, EachReportAddsOneToItsOwnCounterOnly) {
    TestWorld world;
    auto& stats = world.Spawn<MissionStats>();
    for (const CounterCase& c : kCounters) {
        (stats.*c.report)();
        (stats.*c.report)();
        // Rows up to the current one have been reported twice and later rows not at all, so their
        // order in the array gives the expected value. In the third round the first three counters
        // read 2 and the rest 0.
        for (const CounterCase& other : kCounters)
            EXPECT_EQ(stats.*other.counter, &other <= &c ? 2 : 0) << c.name << " then " << other.name;
    }
}

TEST(MissionStats, TheFirstBoardIsTheInstanceAndASecondRemovesItself) {
    TestWorld world;
    ASSERT_EQ(MissionStats::instance, nullptr);
    auto& first = world.Spawn<MissionStats>();
    auto& second = world.Spawn<MissionStats>("Another");
    EXPECT_EQ(MissionStats::instance, &first);
    SceneObject* secondObject = second.gameObject();
    world.Frame();
    EXPECT_TRUE(secondObject->isDestroyed());
    EXPECT_EQ(MissionStats::instance, &first);

    world.Destroy(first.gameObject());
    world.Frame();
    EXPECT_EQ(MissionStats::instance, nullptr);
}

TEST(MissionStats, CountersStartAtZeroInEveryCityScene) {
    TestWorld world;
    world.RegisterScene("GameScene", 1, BuildCity);
    world.LoadScene("GameScene");
    ASSERT_NE(MissionStats::instance, nullptr);
    MissionStats::instance->CarEntered();
    MissionStats::instance->HelicopterEntered();
    MissionStats* before = MissionStats::instance;

    world.LoadScene("GameScene");
    ASSERT_NE(MissionStats::instance, nullptr);
    EXPECT_NE(MissionStats::instance, before);
    EXPECT_EQ(MissionStats::instance->enteredCarsCount, 0);
    EXPECT_EQ(MissionStats::instance->enterHelicopterCount, 0);
}

TEST(MissionStats, AStepStartedAfterEarlierEntriesWaitsForOneEntryMore) {
    TestWorld world;
    auto& stats = world.Spawn<MissionStats>();
    // Two entries before the step begins make its starting count 2, so it must end at 3 and not on
    // the entries already made.
    stats.CarEntered();
    stats.CarEntered();
    auto& waiter = world.Spawn<EntryWaiter>();
    waiter.Begin();
    world.RunFrames(5);
    EXPECT_FALSE(waiter.done);
    stats.HelicopterEntered();
    world.RunFrames(5);
    EXPECT_FALSE(waiter.done) << "another counter does not count";
    stats.CarEntered();
    world.RunFrames(2);
    EXPECT_TRUE(waiter.done);
}

TEST(MissionStats, DescribesTheLiveCountersOrNothing) {
    TestWorld world;
    EXPECT_TRUE(DescribeMissionStats().isNull());
    auto& stats = world.Spawn<MissionStats>();
    stats.CarEntered();
    stats.InfoChecked();
    stats.InfoChecked();
    const Value report = DescribeMissionStats();
    // The fallback of -1 keeps an absent key from passing for a counter that stands at zero.
    for (const CounterCase& c : kCounters) EXPECT_EQ(report[c.name].AsInt(-1), stats.*c.counter) << c.name;
    EXPECT_EQ(report["checkedInfoCount"].AsInt(), 2);
    EXPECT_EQ(report.size(), std::size(kCounters));
}
