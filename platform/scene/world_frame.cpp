// One frame: time, physics steps, the hook passes and the end of the frame.
#include "platform/scene/world.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/log.h"
#include "platform/scene/detail/world_impl.h"

// ---------------------------------------------------------------- the frame

void World::Frame() { Frame(options_.frameStep); }

// Makes this world the current one for the whole frame and gives the old one back at the end, so
// hooks that call World::Current() reach the world that runs them. Two clocks advance: with
// timeScale 0.5 and realSeconds 0.02, deltaTime, time.time and the physics accumulator move by
// 0.01 while realTime moves by 0.02.
void World::Frame(double realSeconds) {
    World* const before = SwapCurrent(this);
    inFrame_ = true;
    const double scaled = realSeconds * static_cast<double>(time.timeScale);
    time.unscaledDeltaTime = static_cast<float>(realSeconds);
    time.frameSeconds = realSeconds;
    time.deltaTime = static_cast<float>(scaled);
    time.time += scaled;
    time.timeSinceLevelLoad += scaled;
    impl_->physicsAccumulator += scaled;
    time.realTime += realSeconds;
    ++time.frameCount;

    input.BeginFrame();
    // Loadable assets requested on an earlier frame arrive now.
    if (!impl_->asyncRequests.empty()) {
        // Due requests are moved out of the queue before anything is built, because Awake hooks
        // and done callbacks may call InstantiateAsync and grow asyncRequests. Such a request gets
        // readyFrame frameCount + 1 and waits for the next frame.
        std::vector<AsyncRequest> ready;
        std::erase_if(impl_->asyncRequests, [&](AsyncRequest& r) {
            if (r.readyFrame > time.frameCount) return false;
            ready.push_back(std::move(r));
            return true;
        });
        for (AsyncRequest& r : ready) {
            SceneObject* obj = Instantiate(r.path, r.position, r.rotation);
            // done receives null when the path has no template or its builder returned nothing.
            if (r.done) r.done(obj);
        }
    }
    RunPendingStarts();
    RunPhysicsSteps();
    // The second pass starts components that woke during the physics steps, so their Start still
    // comes before their first Update.
    RunPendingStarts();
    RunFrameHooks();
    for (EngineSystem* s : impl_->systems) s->FrameStep(time.deltaTime);
    // Sequences waiting for a physics step are not resumed here but inside RunPhysicsSteps.
    RunSequences(false);
    RunScheduledCalls();
    RunLateHooks();
    RunDrawingPass();
    EndOfFrame();
    // Preference writes the disk refused are tried again once a second; nothing happens when none are kept.
    if (impl_->prefs && time.realTime >= impl_->nextPrefsRetry) {
        // Measured on realTime, so retries go on while timeScale is 0.
        impl_->nextPrefsRetry = time.realTime + 1.0;
        impl_->prefs->RetryWrites();
    }
    // Cleared after EndOfFrame: until then LoadScene just records the scene, and EndOfFrame loads
    // it once no hook of the old scene is running.
    inFrame_ = false;
    SwapCurrent(before);
}

void World::RunFrames(int count) {
    for (int i = 0; i < count; ++i) Frame();
}

void World::RunSeconds(double realSeconds) {
    const double step = options_.frameStep;
    // Rounds up to whole frames: 0.05 s at a step of 0.02 gives 2.5, so 3 frames. The small
    // subtraction absorbs rounding noise, so a quotient of 3.0000000001 stays at 3. Negative
    // durations run no frame.
    int frames = static_cast<int>(std::ceil(realSeconds / step - 1e-9));
    RunFrames(std::max(frames, 0));
}

void World::RunPendingStarts() {
    // Start runs once, before the first physics or frame hook, for components that are active then.
    auto& pending = impl_->pendingStarts;
    if (pending.empty()) return;
    std::vector<Component*> now;
    // Start may wake more components, which append to pendingStarts; swapping keeps this loop's
    // list fixed and leaves the newcomers to the next call.
    now.swap(pending);
    for (Component* c : now) {
        // A component enabled, disabled and enabled again before its Start is queued twice;
        // started_ drops the second entry.
        if (c->destroyed_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when it is enabled
        // Set before the call so that toggling enabled inside Start does not queue it again.
        c->started_ = true;
        c->Start();
    }
}

// Calls one hook on each started, active component of the list. A component whose skipHooks_ holds
// this hook's bit after the call loses its place in that list. The slot is nulled, not erased, so
// the indices of the running pass stay valid; CompactLists removes it later. Access goes by index
// because the hook may add components and reallocate the list.
template <class Fn>
void World::VisitHook(std::vector<Component*>& list, unsigned bit, bool& dirty, Fn&& call) {
    const size_t count = list.size();  // components added during the pass start next frame
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c) continue;
        if (!c->started_ || !c->isActiveAndEnabled()) continue;
        call(c);
        if (c->skipHooks_ & bit) {
            list[i] = nullptr;
            dirty = true;
        }
    }
}

void World::RunPhysicsSteps() {
    const double step = GameTime::kPhysicsStep;
    int steps = 0;
    // Hooks in a step read the fixed step from time.deltaTime; the frame's own value is put back
    // after each step.
    const float frameDelta = time.deltaTime;
    while (impl_->physicsAccumulator + kTimeEpsilon >= step && steps < GameTime::kMaxStepsPerFrame) {
        impl_->physicsAccumulator -= step;
        ++steps;
        time.inPhysicsStep = true;
        time.deltaTime = GameTime::kPhysicsStep;
        VisitHook(impl_->fixedList, Component::kFixedUpdate, impl_->hookListsDirty,
                  [](Component* c) { c->FixedUpdate(); });
        for (EngineSystem* s : impl_->systems) s->PhysicsStep(GameTime::kPhysicsStep);
        // Counted before the sequences run, so a sequence that began waiting in this step's
        // FixedUpdate resumes in the same step.
        ++time.physicsStepCount;
        RunSequences(true);
        time.inPhysicsStep = false;
        time.deltaTime = frameDelta;
    }
    // A frame too long to catch up keeps less than one step of remainder.
    if (impl_->physicsAccumulator >= step) impl_->physicsAccumulator = std::fmod(impl_->physicsAccumulator, step);
    // The epsilon lets a step run when the accumulator is a hair short of it, which leaves a tiny
    // negative rest.
    if (impl_->physicsAccumulator < 0.0) impl_->physicsAccumulator = 0.0;
}

void World::RunFrameHooks() {
    VisitHook(impl_->updateList, Component::kUpdate, impl_->hookListsDirty, [](Component* c) { c->Update(); });
}

void World::RunLateHooks() {
    VisitHook(impl_->lateList, Component::kLateUpdate, impl_->hookListsDirty, [](Component* c) { c->LateUpdate(); });
}

void World::RunDrawingPass() {
    VisitHook(impl_->guiList, Component::kOnGUI, impl_->hookListsDirty, [](Component* c) { c->OnGUI(); });
}

void World::SetApplicationPaused(bool paused) {
    // A copy, because the hook may create objects and so grow live_; objects created meanwhile are
    // not told.
    std::vector<SceneObject*> objects = live_;
    for (SceneObject* o : objects) {
        if (!o->activeInHierarchy()) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->isActiveAndEnabled()) c->OnApplicationPause(paused);
        }
    }
}

void World::EndOfFrame() {
    // Delayed destroys that came due.
    if (!impl_->delayedDestroys.empty()) {
        // Due ids are collected first and looked up afterwards; one whose object was already
        // destroyed finds nothing and is skipped.
        std::vector<std::uint64_t> due;
        std::erase_if(impl_->delayedDestroys, [&](const DelayedDestroy& d) {
            if (d.at > time.time + kTimeEpsilon) return false;
            due.push_back(d.objectId);
            return true;
        });
        for (std::uint64_t id : due)
            if (SceneObject* o = FindById(id)) Destroy(o);
    }
    // Destruction may queue more destruction (OnDestroy destroying others): drain until empty.
    while (!impl_->destroyQueue.empty() || !impl_->destroyComponentQueue.empty()) {
        // Both queues are swapped out before they are walked, since OnDestroy may push to them;
        // what it adds is handled in the next round of the loop.
        std::vector<Component*> comps;
        comps.swap(impl_->destroyComponentQueue);
        for (Component* c : comps) DestroyComponentNow(c);
        std::vector<SceneObject*> objs;
        objs.swap(impl_->destroyQueue);
        for (SceneObject* o : objs) DestroyNow(o);
    }
    CompactLists();
    // Comes last, so the old scene has finished its hooks and pending destruction before it is
    // torn down.
    if (impl_->loadPending) PerformSceneLoad();
}

// Must not run while VisitHook walks a list, because erasing shifts the indices it relies on.
void World::CompactLists() {
    if (impl_->liveDirty) {
        std::erase_if(live_, [](const SceneObject* o) { return o->destroyed_; });
        impl_->liveDirty = false;
    }
    if (!impl_->hookListsDirty) return;
    // Null entries are the slots VisitHook gave up.
    auto gone = [](const Component* c) { return !c || c->destroyed_; };
    for (auto* list : {&impl_->fixedList, &impl_->updateList, &impl_->lateList, &impl_->guiList, &impl_->pendingStarts})
        std::erase_if(*list, gone);
    impl_->hookListsDirty = false;
}
