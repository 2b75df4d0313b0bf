// What one headless frame of the engine core costs: idle components, frame hooks, sequences and
// scheduled calls. Every benchmark builds its world outside the timed loop, runs warm-up frames so
// hook lists are settled, then times one World::Frame() per iteration. Compare against
// BM_FrameEmptyWorld from the same run rather than against absolute numbers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "alloc_counter.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace {

// Enough frames for every list of a hook nobody overrides to be pruned, and for the staggered
// waits and calls below to have started.
constexpr int kWarmUpFrames = 30;

// Cycle length of the timed waits and repeating calls, in game seconds.
constexpr float kPeriod = 0.1f;

// Overrides no hook at all.
class IdleComponent : public Component {};

class UpdatingComponent : public Component {
public:
    std::int64_t* tally = nullptr;

protected:
    void Update() override { ++*tally; }
};

class FrameWaiter : public Component {
public:
    std::int64_t* tally = nullptr;

    Sequence Loop() {
        for (;;) {
            co_await WaitFrame();
            ++*tally;
        }
    }
};

class SecondsWaiter : public Component {
public:
    std::int64_t* tally = nullptr;

    // The offset spreads the waiters over the period, as objects spawned at different times would be.
    Sequence Loop(float offset) {
        co_await WaitSeconds(offset);
        for (;;) {
            co_await WaitSeconds(kPeriod);
            ++*tally;
        }
    }
};

class RepeatingCaller : public Component {
public:
    std::int64_t* tally = nullptr;

    void Tick() { ++*tally; }
};

// Offset of component i of count inside one period, so each frame sees a similar share.
float Stagger(int i, int count) { return kPeriod * static_cast<float>(i) / static_cast<float>(count); }

template <class T>
T* AddObject(World& world, int i, std::int64_t* tally = nullptr) {
    T* c = world.CreateObject("Bench " + std::to_string(i))->AddComponent<T>();
    if constexpr (!std::is_same_v<T, IdleComponent>) c->tally = tally;
    return c;
}

// Times one frame per iteration. Allocations are counted around Frame() only, so the benchmark
// library's own bookkeeping never shows up in allocs_per_frame. `work` is what the components did
// (hook calls, sequence resumes, scheduled calls); it proves the frame really ran them.
void MeasureFrames(benchmark::State& state, World& world, std::int64_t componentsPerFrame,
                   const std::int64_t* work = nullptr, const char* workCounter = nullptr) {
    world.RunFrames(kWarmUpFrames);
    const std::int64_t workBefore = work ? *work : 0;
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = AllocationCount();
        world.Frame();
        allocations += AllocationCount() - before;
    }
    if (componentsPerFrame > 0) state.SetItemsProcessed(state.iterations() * componentsPerFrame);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations),
                                                            benchmark::Counter::kAvgIterations);
    if (work) {
        const std::int64_t done = *work - workBefore;
        state.counters[workCounter] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kAvgIterations);
        if (done == 0) state.SkipWithError("the components did no work in the measured frames");
    }
}

// The floor every other frame is compared with: no objects at all.
void BM_FrameEmptyWorld(benchmark::State& state) {
    World world(WorldOptions{});
    MeasureFrames(state, world, 0);
}
BENCHMARK(BM_FrameEmptyWorld)->Unit(benchmark::kMicrosecond);

// Components that override nothing must cost next to nothing once the frame has seen them.
void BM_FrameIdleComponents(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(WorldOptions{});
    for (int i = 0; i < count; ++i) AddObject<IdleComponent>(world, i);
    MeasureFrames(state, world, count);
}
BENCHMARK(BM_FrameIdleComponents)->ArgName("components")->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The same number of components, each with a trivial Update: the cost of visiting a hook.
void BM_FrameUpdatingComponents(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(WorldOptions{});
    std::int64_t updates = 0;
    for (int i = 0; i < count; ++i) AddObject<UpdatingComponent>(world, i, &updates);
    MeasureFrames(state, world, count, &updates, "updates_per_frame");
}
BENCHMARK(BM_FrameUpdatingComponents)->ArgName("components")->Arg(10'000)->Unit(benchmark::kMicrosecond);

enum class SequenceWaitKind { Frame, Seconds };

// One endless sequence per component, waiting a frame or kPeriod game seconds per turn.
void BM_FrameSequences(benchmark::State& state, SequenceWaitKind kind) {
    const int count = static_cast<int>(state.range(0));
    World world(WorldOptions{});
    std::int64_t resumes = 0;
    for (int i = 0; i < count; ++i) {
        if (kind == SequenceWaitKind::Frame) {
            auto* c = AddObject<FrameWaiter>(world, i, &resumes);
            c->StartSequence(c->Loop());
        } else {
            auto* c = AddObject<SecondsWaiter>(world, i, &resumes);
            c->StartSequence(c->Loop(Stagger(i, count)));
        }
    }
    if (world.runningSequenceCount() != count) {
        state.SkipWithError("not every sequence started");
        return;
    }
    MeasureFrames(state, world, count, &resumes, "resumes_per_frame");
}
BENCHMARK_CAPTURE(BM_FrameSequences, WaitFrame, SequenceWaitKind::Frame)
    ->ArgName("components")
    ->Arg(1'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameSequences, WaitSeconds, SequenceWaitKind::Seconds)
    ->ArgName("components")
    ->Arg(1'000)
    ->Unit(benchmark::kMicrosecond);

// One InvokeRepeating every kPeriod per component. The larger counts show how the cost grows
// with the number of scheduled calls, not only what 1,000 cost.
void BM_FrameScheduledCalls(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(WorldOptions{});
    std::int64_t calls = 0;
    for (int i = 0; i < count; ++i) {
        auto* c = AddObject<RepeatingCaller>(world, i, &calls);
        c->InvokeRepeating("Tick", &RepeatingCaller::Tick, Stagger(i, count), kPeriod);
    }
    if (world.scheduledCallCount() != count) {
        state.SkipWithError("not every call was scheduled");
        return;
    }
    MeasureFrames(state, world, count, &calls, "calls_per_frame");
}
BENCHMARK(BM_FrameScheduledCalls)->ArgName("components")->Arg(1'000)->Arg(4'000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
