/*
 * Drives coroutine sequences and named timed calls through a TestWorld whose frames and clock the
 * test moves by hand. Runner supplies the coroutines and writes a word to its journal after a wait
 * ends, so the joined journal shows both what ran and in which order. Starting a sequence runs it
 * up to its first wait, and later steps come from advancing the world. The last two sequence tests
 * look beneath this at the pooled coroutine frames, whose counts belong to the Sequence class and
 * not to a world, so they are compared with values read earlier.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/test_world.h"

namespace {

// The coroutines are members, so they write to the same journal and counters as long as the
// component lives. An empty journal after enough time has passed proves that a wait never ended.
class Runner : public Component {
public:
    Journal journal;
    int ticks = 0;

    Sequence GameWait(float s) {
        co_await WaitSeconds(s);
        journal.Add("game");
    }
    Sequence RealWait(float s) {
        co_await WaitRealSeconds(s);
        journal.Add("real");
    }
    Sequence Steps() {
        journal.Add("1");
        co_await WaitFrame();
        journal.Add("2");
        co_await WaitSeconds(1.0f);
        journal.Add("3");
    }
    // The frame keeps only the address of the flag, so the bool must outlive the sequence. The
    // caller changes it from outside between frames.
    Sequence Until(const bool* flag) {
        co_await WaitUntil([flag] { return *flag; });
        journal.Add("until");
    }
    // The inner sequence arrives created but not started. It is moved into StartSequence, which
    // runs it up to its own first wait before this one begins to wait on the handle.
    Sequence Outer(Sequence inner) {
        SequenceHandle h = StartSequence(std::move(inner));
        co_await h;
        journal.Add("outer");
    }
    // Holds a pattern of its own in its frame across waits; frames of ended sequences are reused.
    template <size_t N>
    Sequence Pattern(int seed, int frames) {
        // The array is used again after co_await, so it has to live in the coroutine frame. N
        // therefore sets the size of the frame and with it the pool class.
        int values[N];
        // With seed 3 the element at index 5 holds 3005. No N used here is above 300, so two seeds
        // share no value and a frame given to two sequences at once shows up as a mismatch.
        for (size_t i = 0; i < N; ++i) values[i] = seed * 1000 + static_cast<int>(i);
        for (int f = 0; f < frames; ++f) {
            co_await WaitFrame();
            // Checked after each resume, since another sequence may have written to the memory
            // during the wait. The counter rises per wrong element, not per sequence.
            for (size_t i = 0; i < N; ++i)
                if (values[i] != seed * 1000 + static_cast<int>(i)) ++corrupted;
        }
        ++finished;
    }
    int corrupted = 0;
    int finished = 0;
    void Tick() { ++ticks; }
    void Other() { journal.Add("other"); }
};

}  // namespace

TEST(Sequence, RunsAtOnceUpToItsFirstWaitThenStepByStep) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    r.StartSequence(r.Steps());
    EXPECT_EQ(r.journal.Joined(), "1");
    world.Frame();
    EXPECT_EQ(r.journal.Joined(), "1 2");
    // The one-second wait began in the frame that wrote "2". 0.95 seconds stays short of it and
    // the next 0.1 passes it, leaving a margin for frame steps on both sides.
    world.AdvanceGameSeconds(0.95);
    EXPECT_EQ(r.journal.Joined(), "1 2");
    world.AdvanceGameSeconds(0.1);
    EXPECT_EQ(r.journal.Joined(), "1 2 3");
    EXPECT_EQ(world.runningSequenceCount(), 0);
}

TEST(Sequence, UnderTimeScaleZeroGameWaitsStopAndRealWaitsGoOn) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    r.StartSequence(r.GameWait(1.0f));
    r.StartSequence(r.RealWait(1.0f));
    world.time.timeScale = 0.0f;
    // Three real seconds are well past the one-second real wait, while the game wait has used up
    // nothing. It still needs its whole second afterwards, hence the 1.05 below.
    world.RunSeconds(3.0);
    EXPECT_EQ(r.journal.Joined(), "real");
    world.time.timeScale = 1.0f;
    world.RunSeconds(1.05);
    EXPECT_EQ(r.journal.Joined(), "real game");
}

TEST(Sequence, EndsWhenItsComponentIsDisabledOrDestroyed) {
    struct Case {
        const char* how;
    };
    // Each way of stopping gets a fresh world, so the running count of zero concerns this one
    // sequence only.
    for (Case c : {Case{"disable"}, Case{"deactivate"}, Case{"destroy"}}) {
        TestWorld world;
        auto& r = world.Spawn<Runner>();
        SequenceHandle h = r.StartSequence(r.GameWait(0.5f));
        EXPECT_TRUE(r.IsRunning(h));
        std::string how = c.how;
        if (how == "disable") r.SetEnabled(false);
        if (how == "deactivate") r.gameObject()->SetActive(false);
        if (how == "destroy") world.Destroy(r.gameObject());
        world.RunSeconds(1.0);
        EXPECT_TRUE(r.journal.entries.empty()) << how;
        EXPECT_EQ(world.runningSequenceCount(), 0) << how;
        EXPECT_FALSE(world.IsSequenceRunning(h)) << how;
        // Both switches are turned on whichever one was off, and a further second would be enough
        // for the half-second wait if it had survived.
        if (how != "destroy") {
            // Enabling again does not bring a stopped sequence back.
            r.SetEnabled(true);
            r.gameObject()->SetActive(true);
            world.RunSeconds(1.0);
            EXPECT_TRUE(r.journal.entries.empty()) << how;
        }
    }
}

TEST(Sequence, CanWaitForAnotherSequenceAndForACondition) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    bool flag = false;
    // GameWait only creates the inner sequence here; Outer starts it. At 0.6 seconds the inner
    // wait is over and its waiter has gone on, while Until is still held by the false flag.
    r.StartSequence(r.Outer(r.GameWait(0.5f)));
    r.StartSequence(r.Until(&flag));
    world.AdvanceGameSeconds(0.6);
    EXPECT_EQ(r.journal.Joined(), "game outer");
    flag = true;
    world.Frame();
    EXPECT_EQ(r.journal.Joined(), "game outer until");
}

TEST(Sequence, AStoppedSequenceReleasesItsWaiter) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    SequenceHandle inner = r.StartSequence(r.GameWait(10.0f));
    // The waiter sits on another object, so stopping the sequence on r cannot end the waiter
    // itself. It can only go on because the handle it waits for is no longer running.
    struct Waiter : Component {
        bool done = false;
        Sequence Wait(SequenceHandle h) {
            co_await h;
            done = true;
        }
    };
    auto& w = world.Spawn<Waiter>("waiter");
    w.StartSequence(w.Wait(inner));
    world.Frame();
    EXPECT_FALSE(w.done);
    r.StopSequence(inner);
    world.Frame();
    EXPECT_TRUE(w.done);
}

TEST(Sequence, IsNotStartedOnAnInactiveComponent) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    r.gameObject()->SetActive(false);
    // A refused start gives back a handle that tests as false.
    EXPECT_FALSE(r.StartSequence(r.GameWait(0.1f)));
    EXPECT_EQ(world.runningSequenceCount(), 0);
}

TEST(ScheduledCalls, RepeatOnGameTimeAndCancelByName) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    r.InvokeRepeating("Tick", &Runner::Tick, 0.0f, 1.0f);
    r.Invoke("Other", &Runner::Other, 2.5f);
    EXPECT_TRUE(r.IsInvoking("Tick"));
    EXPECT_TRUE(r.IsInvoking("Other"));
    EXPECT_FALSE(r.IsInvoking("Nothing"));

    world.Frame();
    EXPECT_EQ(r.ticks, 1);  // a zero delay runs in the first frame
    // The calls fall at about 0, 1 and 2 seconds, which makes three. The single call at 2.5 is
    // still to come when the repeating one is cancelled.
    world.AdvanceGameSeconds(2.0);
    EXPECT_EQ(r.ticks, 3);

    r.CancelInvoke("Tick");
    EXPECT_FALSE(r.IsInvoking("Tick"));
    EXPECT_TRUE(r.IsInvoking("Other"));
    world.AdvanceGameSeconds(1.0);
    EXPECT_EQ(r.ticks, 3);
    EXPECT_EQ(r.journal.Joined(), "other");
    // Without a name this asks about any call at all: the repeating one was cancelled and the
    // single one has run.
    EXPECT_FALSE(r.IsInvoking());
}

TEST(ScheduledCalls, StopUnderTimeScaleZeroAndDieWithTheirComponent) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    r.InvokeRepeating("Tick", &Runner::Tick, 1.0f, 1.0f);
    world.time.timeScale = 0.0f;
    world.RunSeconds(5.0);
    EXPECT_EQ(r.ticks, 0);
    world.time.timeScale = 1.0f;
    // Nothing counted down during the five frozen seconds, so the first call needs its full second
    // of delay now.
    world.AdvanceGameSeconds(1.01);
    EXPECT_EQ(r.ticks, 1);
    world.Destroy(r.gameObject());
    world.Frame();
    EXPECT_EQ(world.scheduledCallCount(), 0);
}

TEST(Sequence, ManySequencesOfMixedSizesOverlapAndEachKeepsItsOwnState) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    int started = 0;
    // The running number doubles as the seed, so all 160 sequences carry different patterns.
    for (int round = 0; round < 40; ++round) {
        // Short and long lives of frames of neighbouring sizes (16 ints apart) and a large one, so ended
        // frames are taken again while older sequences still run.
        r.StartSequence(r.Pattern<2>(started++, 1 + round % 3));
        r.StartSequence(r.Pattern<18>(started++, 2 + round % 5));
        r.StartSequence(r.Pattern<34>(started++, 1 + round % 2));
        r.StartSequence(r.Pattern<300>(started++, 1 + round % 4));
        world.Frame();
    }
    // The longest pattern waits 2 + 4 = 6 frames, so ten more frames finish even those started in
    // the last round.
    world.RunFrames(10);
    EXPECT_EQ(r.corrupted, 0);
    EXPECT_EQ(r.finished, started);
    EXPECT_EQ(world.runningSequenceCount(), 0);
}

namespace {
// The size class a started sequence took its frame from: the one whose frames in use went up.
std::size_t ClassTakenBy(const std::vector<SequenceFramePool>& before) {
    // Index k stands for the class of k * 64 bytes, so entry 0 is unused. Frames in use are made
    // minus free: going from 4 made and 2 free to 4 made and 1 free raises them from 2 to 3,
    // although no frame was made.
    for (std::size_t k = 1; k < before.size(); ++k) {
        const SequenceFramePool now = Sequence::FramePool(k * 64);
        if (now.made - now.free > before[k].made - before[k].free) return k * 64;
    }
    // Zero means no class in the covered range grew, which the caller must check before using it
    // as a size.
    return 0;
}
}  // namespace

TEST(Sequence, AFramePoolGrowsAheadOfANewPeakAndRunningUpToItAgainMakesNoFrame) {
    TestWorld world;
    auto& r = world.Spawn<Runner>();
    std::vector<SequenceFramePool> before(32);
    // Earlier tests in the same process may have filled the pools already, so the counts are read
    // before the first start and only the differences matter.
    for (std::size_t k = 1; k < before.size(); ++k) before[k] = Sequence::FramePool(k * 64);
    int started = 0;
    r.StartSequence(r.Pattern<40>(started++, 3));
    const std::size_t bytes = ClassTakenBy(before);
    ASSERT_GT(bytes, 0u);

    // One past every frame the class has: the pool grows once, by at least what it had.
    const SequenceFramePool full = Sequence::FramePool(bytes);
    // With 4 frames made, the peak is 5: the sequence already started counts as the first, four
    // more follow, and the fifth frame forces the pool to grow to at least 8.
    const std::size_t peak = full.made + 1;
    while (static_cast<std::size_t>(started) < peak) r.StartSequence(r.Pattern<40>(started++, 3));
    const SequenceFramePool grown = Sequence::FramePool(bytes);
    EXPECT_GE(grown.made, 2 * full.made);
    EXPECT_EQ(grown.made - grown.free, peak);

    world.RunFrames(5);
    // Ended sequences hand their frames back to the pool, which keeps them, so all made frames are
    // free again and the second climb to the peak can be served from them.
    EXPECT_EQ(Sequence::FramePool(bytes).free, grown.made);
    for (std::size_t i = 0; i < peak; ++i) r.StartSequence(r.Pattern<40>(started++, 3));
    EXPECT_EQ(Sequence::FramePool(bytes).made, grown.made);
    world.RunFrames(5);
    EXPECT_EQ(r.corrupted, 0);
    EXPECT_EQ(r.finished, started);
}
