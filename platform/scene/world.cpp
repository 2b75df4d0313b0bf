/*
 * Runs a world of objects and components frame by frame. Each frame advances the clocks, delivers
 * asynchronous requests, runs Start, physics steps, Update, systems, sequences, scheduled calls,
 * LateUpdate and OnGUI, and then carries out the queued destruction. Hooks can add or destroy
 * things while lists are being walked, so entries are nulled or flagged first and dirty flags ask
 * for compaction at a later point. A destroyed object keeps its memory until a scene load, so
 * queues and lists can still read its flags. A scene load requested inside a frame waits for the
 * end of that frame.
 */
#include "platform/scene/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <map>
#include <stdexcept>

#include <unistd.h>

#include <filesystem>

#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/save_file.h"

namespace {
// The world constructed last. Destroying an older world leaves this alone, and destroying the
// newest sets it to null without bringing the older one back.
World* g_current = nullptr;

// Sums of frame steps drift by a few ulps; waits and calls that are due "now" must still fire.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Owns the coroutine frame of one started sequence. Records are held by pointer, so they keep
// their address when a resumed sequence starts another and the list grows.
struct SequenceRecord {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    std::coroutine_handle<Sequence::promise_type> handle;
    bool running = false;        // inside resume() right now
    bool stopRequested = false;  // stop once it suspends
    // Set whenever the handle is destroyed and emptied, so a finished record has no frame left to
    // resume. The record itself stays listed until RunSequences compacts.
    bool finished = false;
};

struct ScheduledCall {
    Component* owner = nullptr;
    std::string name;
    void (Component::*method)() = nullptr;
    // Game time, so calls stand still while the time scale is 0.
    double due = 0.0;
    float rate = -1.0f;  // < 0: once
    // Breaks ties: of two calls due at the same time, the one scheduled first runs first.
    std::uint64_t order = 0;
    // Cancelled, or a single call already run. The entry stays in place because RunScheduledCalls
    // works with indexes into the list.
    bool dead = false;
};

struct SceneEntry {
    std::string name;
    int buildIndex = 0;
    SceneBuilder builder;
};

struct AsyncRequest {
    std::uint64_t id = 0;
    std::string path;
    std::function<void(SceneObject*)> done;
    Vector3 position;
    Quaternion rotation;
    std::int64_t readyFrame = 0;
};

// Holds an id and not a pointer, because the object may be destroyed by other means before the
// delay is over; the lookup by id then finds nothing.
struct DelayedDestroy {
    std::uint64_t objectId = 0;
    double at = 0.0;
};

struct World::Impl {
    std::vector<std::unique_ptr<SceneObject>> owned;  // live objects and the destroyed ones until a scene load
    std::uint64_t nextObjectId = 1;
    std::uint64_t nextComponentOrder = 1;

    // Per-frame hook lists; entries become null when a component leaves or never overrides the hook.
    std::vector<Component*> fixedList, updateList, lateList, guiList;
    // Asks CompactLists to clean the four hook lists and pendingStarts.
    bool hookListsDirty = false;
    bool liveDirty = false;
    // May hold a component twice, for example when it is disabled and enabled again before its
    // Start; started_ makes the second entry harmless.
    std::vector<Component*> pendingStarts;
    std::deque<std::vector<Transform*>> activationCopies;  // a deque: deeper levels never move shallower ones
    size_t activationDepth = 0;
    // Components added inside a BuildScope, waiting for the outermost scope to close.
    std::vector<Component*> pendingWake;
    int buildDepth = 0;

    std::vector<SceneObject*> destroyQueue;
    std::vector<Component*> destroyComponentQueue;
    std::vector<DelayedDestroy> delayedDestroys;

    std::vector<std::unique_ptr<SequenceRecord>> sequences;
    std::vector<std::unique_ptr<SequenceRecord>> spareRecords;  // of ended sequences, for the next ones
    // Starts at 1 because a SequenceHandle with id 0 means no sequence.
    std::uint64_t nextSequenceId = 1;
    bool sequencesDirty = false;

    std::vector<ScheduledCall> calls;
    std::vector<size_t> dueScratch;  // reused every frame so the scheduler never allocates when steady
    std::uint64_t nextCallOrder = 1;
    bool callsDirty = false;

    std::vector<SceneEntry> scenes;
    // One slot only: a later request in the same frame replaces an earlier one.
    std::string pendingScene;
    bool loadPending = false;

    std::map<std::string, TemplateBuilder, std::less<>> templates;
    // A count of 0 keeps its entry, and the asset counts as loaded, until UnloadUnusedAssets.
    std::map<std::string, int, std::less<>> assetRefs;       // loaded asset -> live instances
    std::map<std::uint64_t, std::string> instanceAsset;      // object id -> asset it came from
    std::vector<AsyncRequest> asyncRequests;
    std::uint64_t nextAsyncId = 1;

    std::vector<EngineSystem*> systems;
    // Game time not yet consumed by physics steps.
    double physicsAccumulator = 0.0;

    std::unique_ptr<PreferenceStore> prefs;
    double nextPrefsRetry = 0.0;  // real time of the next retry of refused preference writes
    std::unique_ptr<SaveFile> saveFile;
    std::unique_ptr<Device> device;
    std::string scratchFolder;  // the save file of a world without a data folder, removed with it

    SceneObject* ownerOf(std::uint64_t id) const {
        for (const auto& o : owned)
            if (o->id() == id) return o.get();
        return nullptr;
    }
};

World::World(WorldOptions options) : impl_(std::make_unique<Impl>()), options_(std::move(options)) {
    random.Seed(options_.seed);
    g_current = this;
}

// The order matters: OnDisable and OnDestroy run while the systems, the save file and the
// preferences still exist, and g_current is cleared last so those hooks can still call Current().
World::~World() {
    // Wake nothing new while tearing down; destroy every object with its hooks.
    impl_->pendingWake.clear();
    // Collected before destroying, because a hook that creates an object may reallocate live_.
    // Children are left out, as DestroyNow reaches them through their parent.
    std::vector<SceneObject*> roots;
    for (SceneObject* o : live_)
        if (!o->transform.parent()) roots.push_back(o);
    for (SceneObject* o : roots) DestroyNow(o);
    for (auto& rec : impl_->sequences)
        if (rec->handle) rec->handle.destroy();
    impl_->sequences.clear();
    impl_->owned.clear();
    impl_->systems.clear();
    systemSlots_.clear();
    ownedSystems_.clear();
    impl_->saveFile.reset();
    impl_->prefs.reset();
    // Follows the release of the save file that lives in this folder. The error code overload
    // reports a file system failure instead of throwing out of the destructor.
    if (!impl_->scratchFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(impl_->scratchFolder, ec);
    }
    if (g_current == this) g_current = nullptr;
}

World& World::Current() {
    // Precondition: a world exists. The assert vanishes in builds with NDEBUG, so a caller that
    // may run without a world needs CurrentOrNull.
    assert(g_current && "no world exists");
    return *g_current;
}

World* World::CurrentOrNull() { return g_current; }

// ---------------------------------------------------------------- objects

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(*this, impl_->nextObjectId++, std::move(name));
    SceneObject* raw = obj.get();
    impl_->owned.push_back(std::move(obj));
    live_.push_back(raw);
    if (parent) raw->transform.SetParent(parent, false);
    return raw;
}

// Destroys nothing by itself: hooks run in EndOfFrame, so the object stays usable for the rest of
// the frame. With a delay of 2 at game time 10, the object goes at the end of the first frame
// whose time reaches 12. Outside a frame the request waits for the next one.
void World::Destroy(SceneObject* object, float delay) {
    if (!object || object->destroyed_) return;
    if (delay > 0.0f) {
        impl_->delayedDestroys.push_back({object->id(), time.time + delay});
        return;
    }
    // Keeps an object from being queued twice. A delayed request does not set the flag, so an
    // immediate Destroy can still overtake it.
    if (object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    impl_->destroyQueue.push_back(object);
}

// Has no pending flag; a component queued twice is ignored the second time by DestroyComponentNow.
void World::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    impl_->destroyComponentQueue.push_back(component);
}

void World::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    // Persistence belongs to the root, as in most engines.
    object->transform.root()->gameObject()->persistent_ = true;
}

// Holds back Awake while a builder works, so hooks first run when components, parents and
// positions are in place.
World::BuildScope::BuildScope(World& w) : world_(w) { ++world_.impl_->buildDepth; }

World::BuildScope::~BuildScope() {
    // Only the outermost scope wakes. An Instantiate inside a scene builder takes the depth from 1
    // to 2 and back to 1, so its components wait for the scene's own scope.
    if (--world_.impl_->buildDepth > 0) return;
    // Wake in creation order; components added while waking join the same pass.
    auto& pending = world_.impl_->pendingWake;
    // An Awake that instantiates closes a scope of its own here. That inner pass wakes everything
    // still pending and clears the list, so this loop then sees size 0 and ends. Hence the index
    // and the size read anew each time; an iterator would dangle.
    for (size_t i = 0; i < pending.size(); ++i) {
        Component* c = pending[i];
        // awoken_ is set before Awake runs, which keeps a nested pass from waking the same
        // component again.
        if (!c->destroyed_ && !c->awoken_ && c->object_->activeInHierarchy()) world_.Wake(c);
    }
    pending.clear();
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    // live_ keeps creation order, so the oldest active match wins; inactive objects are not found.
    for (SceneObject* o : live_)
        if (o->tag == tag && o->activeInHierarchy()) return o;
    return nullptr;
}

// Appends to out without clearing it, so a caller that reuses the vector must empty it first.
void World::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (SceneObject* o : live_)
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o);
}

SceneObject* World::Find(std::string_view name) const {
    for (SceneObject* o : live_)
        if (o->name == name && o->activeInHierarchy()) return o;
    return nullptr;
}

// Finds inactive objects too, unlike the searches by name and tag. The destroyed_ test is needed
// because dead objects stay in live_ until the next compaction.
SceneObject* World::FindById(std::uint64_t id) const {
    for (SceneObject* o : live_)
        if (o->id() == id && !o->destroyed_) return o;
    return nullptr;
}

// ---------------------------------------------------------------- component life

void World::OnComponentAdded(Component* c) {
    c->creationOrder_ = impl_->nextComponentOrder++;
    // Joins every hook list whether or not it overrides the hook; VisitHook drops it from a list
    // once skipHooks_ shows the hook is not needed.
    impl_->fixedList.push_back(c);
    impl_->updateList.push_back(c);
    impl_->lateList.push_back(c);
    impl_->guiList.push_back(c);
    if (impl_->buildDepth > 0) {
        impl_->pendingWake.push_back(c);
    } else if (c->object_->activeInHierarchy()) {
        Wake(c);
    }
}

// Awake, then OnEnable, then a place in the Start queue. awoken_ is set first, so an Awake that
// switches its own component on or off already goes through OnComponentEnabledChanged.
void World::Wake(Component* c) {
    c->awoken_ = true;
    c->Awake();
    if (c->destroyed_) return;
    // enabledCalled_ pairs each OnEnable with one OnDisable. It is tested after Awake because
    // Awake may already have caused OnEnable.
    if (c->enabled_ && c->object_->activeInHierarchy() && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
    // Queued even when disabled: RunPendingStarts skips it then, and enabling it queues it again.
    if (!c->started_) impl_->pendingStarts.push_back(c);
}

void World::OnComponentEnabledChanged(Component* c, bool enabled) {
    // Before Awake or on an inactive object no hook is due; Wake and ActivateHierarchy read
    // enabled_ when their turn comes.
    if (!c->awoken_ || !c->object_->activeInHierarchy()) return;
    if (enabled && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        if (!c->started_) impl_->pendingStarts.push_back(c);
    } else if (!enabled && c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
        // Disabling ends the sequences only. Scheduled calls go on and are cancelled when the
        // component is destroyed or by CancelCalls.
        StopSequencesOf(c);
    }
}

void World::OnObjectActiveChanged(SceneObject* object) { ActivateHierarchy(object, object->activeInHierarchy()); }

void World::ActivateHierarchy(SceneObject* object, bool active) {
    // Components added during these hooks are handled by their own AddComponent.
    const size_t count = object->components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = object->components_[i].get();
        if (c->destroyed_) continue;
        if (active) {
            if (!c->awoken_) {
                // During a build the waking is left to the closing BuildScope.
                if (impl_->buildDepth == 0) Wake(c);
                continue;
            }
            if (c->enabled_ && !c->enabledCalled_) {
                c->enabledCalled_ = true;
                c->OnEnable();
                if (!c->started_) impl_->pendingStarts.push_back(c);
            }
        } else if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
            StopSequencesOf(c);
        }
    }
    // A hook may have changed the hierarchy; walk a copy, kept per depth so it allocates only once.
    const size_t depth = impl_->activationDepth++;
    // An object at depth 0 walks copy 0 while its child's call fills copy 1. Adding that entry to
    // a deque leaves the reference to copy 0 valid; a vector could move it.
    if (impl_->activationCopies.size() <= depth) impl_->activationCopies.emplace_back();
    std::vector<Transform*>& children = impl_->activationCopies[depth];
    children = object->transform.children();
    for (size_t i = 0; i < children.size(); ++i) {
        SceneObject* co = children[i]->gameObject();
        // A child switched off by its own flag was inactive before and stays so, hence its whole
        // subtree gets no hooks.
        if (co->activeSelf_ && !co->destroyed_) ActivateHierarchy(co, active);
    }
    children.clear();
    --impl_->activationDepth;
}

// ---------------------------------------------------------------- the frame

void World::Frame() { Frame(options_.frameStep); }

// The clocks move first, so all hooks of a frame see its new time. With a step of 0.02 and a time
// scale of 0.5, game time and the physics accumulator gain 0.01 and real time gains 0.02.
void World::Frame(double realSeconds) {
    inFrame_ = true;
    const double scaled = realSeconds * static_cast<double>(time.timeScale);
    time.unscaledDeltaTime = static_cast<float>(realSeconds);
    time.deltaTime = static_cast<float>(scaled);
    time.time += scaled;
    time.timeSinceLevelLoad += scaled;
    impl_->physicsAccumulator += scaled;
    time.realTime += realSeconds;
    ++time.frameCount;

    input.BeginFrame();
    // Loadable assets requested on an earlier frame arrive now.
    if (!impl_->asyncRequests.empty()) {
        // Moved out of the list before anything is built, because a done callback may call
        // InstantiateAsync and grow it.
        std::vector<AsyncRequest> ready;
        std::erase_if(impl_->asyncRequests, [&](AsyncRequest& r) {
            // A request made in frame 7 has readyFrame 8, so it is passed over until frame 8.
            if (r.readyFrame > time.frameCount) return false;
            ready.push_back(std::move(r));
            return true;
        });
        for (AsyncRequest& r : ready) {
            SceneObject* obj = Instantiate(r.path, r.position, r.rotation);
            // Receives null when the path has no template or the builder returned nothing.
            if (r.done) r.done(obj);
        }
    }
    RunPendingStarts();
    RunPhysicsSteps();
    // Physics hooks may have added components; this second pass lets their Start run before the
    // first Update.
    RunPendingStarts();
    RunFrameHooks();
    for (EngineSystem* s : impl_->systems) s->FrameStep(time.deltaTime);
    RunSequences(false);
    RunScheduledCalls();
    RunLateHooks();
    RunDrawingPass();
    EndOfFrame();
    // Preference writes the disk refused are tried again once a second; nothing happens when none are kept.
    if (impl_->prefs && time.realTime >= impl_->nextPrefsRetry) {
        // The store is tested directly above, since prefs() would open it merely to find nothing
        // to retry.
        impl_->nextPrefsRetry = time.realTime + 1.0;
        impl_->prefs->RetryWrites();
    }
    inFrame_ = false;
}

void World::RunFrames(int count) {
    for (int i = 0; i < count; ++i) Frame();
}

// Rounds up to whole frames: with a step of 0.02, 0.05 seconds give 2.5 and so 3 frames. The small
// subtraction keeps a quotient such as 50.0000000001 from costing a 51st frame, and a negative
// time runs none.
void World::RunSeconds(double realSeconds) {
    const double step = options_.frameStep;
    int frames = static_cast<int>(std::ceil(realSeconds / step - 1e-9));
    RunFrames(std::max(frames, 0));
}

void World::RunPendingStarts() {
    // Start runs once, before the first physics or frame hook, for components that are active then.
    auto& pending = impl_->pendingStarts;
    if (pending.empty()) return;
    // Swapped out, so a Start that adds components fills the queue for the next call instead of
    // growing the vector being walked.
    std::vector<Component*> now;
    now.swap(pending);
    for (Component* c : now) {
        if (c->destroyed_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when it is enabled
        c->started_ = true;
        c->Start();
    }
}

// Calls one hook on each started, active component of a list. Calls may append to the list and
// reallocate it, so it goes by index, and unwanted entries are nulled, not erased, to keep the
// indexes steady.
template <class Fn>
void World::VisitHook(std::vector<Component*>& list, unsigned bit, bool& dirty, Fn&& call) {
    const size_t count = list.size();  // components added during the pass start next frame
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c) continue;
        if (!c->started_ || !c->isActiveAndEnabled()) continue;
        call(c);
        // Read after the call, so a component is called at least once before it leaves the list.
        if (c->skipHooks_ & bit) {
            list[i] = nullptr;
            dirty = true;
        }
    }
}

void World::RunPhysicsSteps() {
    const double step = GameTime::kPhysicsStep;
    int steps = 0;
    const float frameDelta = time.deltaTime;
    // The epsilon lets a step run when rounding left the sum just short of it. The step limit
    // keeps one long frame from causing ever more physics work.
    while (impl_->physicsAccumulator + kTimeEpsilon >= step && steps < GameTime::kMaxStepsPerFrame) {
        impl_->physicsAccumulator -= step;
        ++steps;
        time.inPhysicsStep = true;
        // Hooks and sequences in the step read the fixed step as deltaTime; the frame's own value
        // is put back after each step.
        time.deltaTime = GameTime::kPhysicsStep;
        VisitHook(impl_->fixedList, Component::kFixedUpdate, impl_->hookListsDirty,
                  [](Component* c) { c->FixedUpdate(); });
        for (EngineSystem* s : impl_->systems) s->PhysicsStep(GameTime::kPhysicsStep);
        // Counted before the sequences run, so a sequence that began WaitPhysicsStep in this
        // step's FixedUpdate resumes at the end of the same step.
        ++time.physicsStepCount;
        RunSequences(true);
        time.inPhysicsStep = false;
        time.deltaTime = frameDelta;
    }
    // A frame too long to catch up keeps less than one step of remainder.
    if (impl_->physicsAccumulator >= step) impl_->physicsAccumulator = std::fmod(impl_->physicsAccumulator, step);
    // A step admitted by the epsilon can leave a tiny negative remainder; it is dropped here.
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
    // A copy, because a hook may create objects; those are not told in this call.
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
        // The ids are gathered first and looked up afterwards; an object already gone yields null
        // and is skipped.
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
        // Each round works on swapped-out batches, so hooks append to the fresh queues. If the
        // OnDestroy of A destroys B, B goes in the next round of the same frame.
        std::vector<Component*> comps;
        comps.swap(impl_->destroyComponentQueue);
        for (Component* c : comps) DestroyComponentNow(c);
        std::vector<SceneObject*> objs;
        objs.swap(impl_->destroyQueue);
        for (SceneObject* o : objs) DestroyNow(o);
    }
    CompactLists();
    // Comes after the drain, so objects queued in this frame get their hooks before the new scene
    // is built.
    if (impl_->loadPending) PerformSceneLoad();
}

// Must not run while a hook list is being walked, since erasing shifts the indexes VisitHook
// relies on. PerformSceneLoad needs it before freeing objects, or the lists would keep pointers to
// freed components.
void World::CompactLists() {
    if (impl_->liveDirty) {
        std::erase_if(live_, [](const SceneObject* o) { return o->destroyed_; });
        impl_->liveDirty = false;
    }
    if (!impl_->hookListsDirty) return;
    auto gone = [](const Component* c) { return !c || c->destroyed_; };
    for (auto* list : {&impl_->fixedList, &impl_->updateList, &impl_->lateList, &impl_->guiList, &impl_->pendingStarts})
        std::erase_if(*list, gone);
    impl_->hookListsDirty = false;
}

void World::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    // A component that never woke gets no OnDestroy.
    if (c->awoken_) c->OnDestroy();
    // Follows the hooks, so sequences and calls that OnDisable or OnDestroy started end here as
    // well. The empty name cancels all calls of the component.
    StopSequencesOf(c);
    CancelCalls(c, {});
    c->destroyed_ = true;
    // The hook and start lists skip destroyed components and drop them when they are next compacted.
    impl_->hookListsDirty = true;
}

void World::DestroyNow(SceneObject* object) {
    if (object->destroyed_) return;
    // Keeps a hook that calls Destroy on this same object from queueing it again.
    object->pendingDestroy_ = true;
    // Children first, the last child first, as they were built.
    std::vector<Transform*> children = object->transform.children();
    // Walks a copy, because each child removes itself from the parent's child list as it is
    // destroyed.
    for (auto it = children.rbegin(); it != children.rend(); ++it) DestroyNow((*it)->gameObject());
    for (size_t i = 0; i < object->components_.size(); ++i) DestroyComponentNow(object->components_[i].get());
    object->destroyed_ = true;
    if (Transform* p = object->transform.parent_) {
        std::erase(p->children_, &object->transform);
        object->transform.parent_ = nullptr;
    }
    impl_->liveDirty = true;  // compacted once the batch of destruction is over
    auto inst = impl_->instanceAsset.find(object->id());
    if (inst != impl_->instanceAsset.end()) {
        auto ref = impl_->assetRefs.find(inst->second);
        // Only lowers the count; the entry goes in UnloadUnusedAssets.
        if (ref != impl_->assetRefs.end() && ref->second > 0) --ref->second;
        impl_->instanceAsset.erase(inst);
    }
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(std::string name, int buildIndex, SceneBuilder builder) {
    // Registering a known name replaces its index and builder and keeps its place in the list.
    for (SceneEntry& e : impl_->scenes) {
        if (e.name == name) { e.buildIndex = buildIndex; e.builder = std::move(builder); return; }
    }
    impl_->scenes.push_back({std::move(name), buildIndex, std::move(builder)});
}

bool World::HasScene(std::string_view name) const {
    return std::any_of(impl_->scenes.begin(), impl_->scenes.end(), [&](const SceneEntry& e) { return e.name == name; });
}

// Inside a frame this only records the request and EndOfFrame loads the scene; outside a frame the
// scene is built before the call returns. False means the name is unknown and nothing changes.
bool World::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("Scene '" + std::string(name) + "' is not registered");
        return false;
    }
    impl_->pendingScene = std::string(name);
    impl_->loadPending = true;
    if (!inFrame_) PerformSceneLoad();
    return true;
}

bool World::LoadScene(int buildIndex) {
    for (const SceneEntry& e : impl_->scenes)
        if (e.buildIndex == buildIndex) return LoadScene(e.name);
    Log::Error("No scene has build index " + std::to_string(buildIndex));
    return false;
}

int World::activeSceneBuildIndex() const {
    for (const SceneEntry& e : impl_->scenes)
        if (e.name == activeScene_) return e.buildIndex;
    // No registered scene is active, as before the first load.
    return -1;
}

void World::PerformSceneLoad() {
    // Cleared first, so a load requested in a frame by a hook or the builder below stays pending
    // for the next EndOfFrame.
    impl_->loadPending = false;
    const std::string name = impl_->pendingScene;
    // A copy of the builder, since RegisterScene called from inside it could replace or move the
    // stored one while it runs.
    SceneBuilder builder;
    for (const SceneEntry& e : impl_->scenes)
        if (e.name == name) builder = e.builder;

    std::vector<SceneObject*> roots;
    // Only roots are tested, so everything below a persistent root survives with it.
    for (SceneObject* o : live_)
        if (!o->transform.parent() && !o->persistent_) roots.push_back(o);
    for (SceneObject* o : roots) DestroyNow(o);
    // Systems are told after the objects' hooks have run but before the objects' memory is freed,
    // so they can still let go of pointers.
    for (EngineSystem* s : impl_->systems) s->OnSceneUnload();
    impl_->hookListsDirty = true;
    CompactLists();
    // Nothing of the old scene is reachable any more: free what was kept for stale pointers.
    std::erase_if(impl_->owned, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
    impl_->delayedDestroys.clear();

    activeScene_ = name;
    ++sceneLoads_;
    time.timeSinceLevelLoad = 0.0;
    if (builder) {
        // Components wake when this scope closes, after the builder has finished and with
        // activeScene_ already naming the new scene.
        BuildScope scope(*this);
        builder(*this);
    }
}

// ---------------------------------------------------------------- templates and assets

void World::RegisterTemplate(std::string path, TemplateBuilder builder) {
    impl_->templates[std::move(path)] = std::move(builder);
}

bool World::HasTemplate(std::string_view path) const { return impl_->templates.find(path) != impl_->templates.end(); }

SceneObject* World::Instantiate(std::string_view path, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    auto it = impl_->templates.find(path);
    if (it == impl_->templates.end()) {
        Log::Error("No template at '" + std::string(path) + "'");
        return nullptr;
    }
    SceneObject* obj = nullptr;
    {
        // Parent and position are set inside the scope, so Awake sees them. When an outer scope is
        // open, the returned object has not woken yet.
        BuildScope scope(*this);
        obj = it->second(*this);
        if (!obj) return nullptr;
        if (parent) obj->transform.SetParent(parent, false);
        obj->transform.SetPositionAndRotation(position, rotation);
        impl_->instanceAsset[obj->id()] = it->first;
        // A first instance creates the entry at 0 and raises it to 1; DestroyNow takes it back
        // down through instanceAsset.
        ++impl_->assetRefs[it->first];
    }
    return obj;
}

// Does not check the path; an unknown one is logged at delivery, when done receives null.
std::uint64_t World::InstantiateAsync(std::string_view path, std::function<void(SceneObject*)> done,
                                      const Vector3& position, const Quaternion& rotation) {
    AsyncRequest r;
    r.id = impl_->nextAsyncId++;
    r.path = std::string(path);
    r.done = std::move(done);
    r.position = position;
    r.rotation = rotation;
    r.readyFrame = time.frameCount + 1;
    impl_->asyncRequests.push_back(std::move(r));
    return impl_->nextAsyncId - 1;
}

// The asset count falls when the object is really destroyed at the end of a frame, so unloading
// directly after this call still finds the asset in use.
void World::ReleaseInstance(SceneObject* instance) { Destroy(instance); }

int World::UnloadUnusedAssets() {
    int freed = 0;
    // With counts of 2 and 0, the second entry goes and 1 is returned. erase yields the next
    // iterator, so only the other branch advances.
    for (auto it = impl_->assetRefs.begin(); it != impl_->assetRefs.end();) {
        if (it->second <= 0) { it = impl_->assetRefs.erase(it); ++freed; }
        else ++it;
    }
    return freed;
}

int World::loadedAssetCount() const { return static_cast<int>(impl_->assetRefs.size()); }

// ---------------------------------------------------------------- services

PreferenceStore& World::prefs() {
    // Opened at first use and kept until the world ends; without a data folder it lives in memory.
    if (!impl_->prefs) {
        impl_->prefs = options_.dataFolder.empty()
                           ? PreferenceStore::OpenInMemory()
                           : PreferenceStore::OpenFile(options_.dataFolder + "/preferences.db");
    }
    return *impl_->prefs;
}

SaveFile& World::saveFile() {
    if (!impl_->saveFile) {
        std::string folder = options_.dataFolder;
        if (folder.empty()) {
            // A world without a data folder (unit tests) saves into a folder of its own.
            std::error_code ec;
            auto base = std::filesystem::temp_directory_path(ec);
            if (ec) base = ".";
            // Together with the process id this keeps folders apart: in process 41 the second such
            // world gets a name ending in 41-2.
            static int counter = 0;
            folder = (base / ("police-patrol-world-" + std::to_string(::getpid()) + "-" + std::to_string(++counter))).string();
            std::filesystem::create_directories(folder, ec);
            impl_->scratchFolder = folder;
        }
        impl_->saveFile = std::make_unique<SaveFile>(folder + "/save.json");
    }
    return *impl_->saveFile;
}

Device& World::device() {
    if (!impl_->device) impl_->device = std::make_unique<Device>();
    return *impl_->device;
}

// ---------------------------------------------------------------- systems

void World::AddSystem(EngineSystem* system) {
    // Null and repeated systems are ignored. Systems step in the order they were added.
    if (system && std::find(impl_->systems.begin(), impl_->systems.end(), system) == impl_->systems.end())
        impl_->systems.push_back(system);
}

// One count for the whole process, so a slot number means the same in every world.
std::size_t World::NextSystemSlot() {
    static std::size_t next = 0;
    return next++;
}

void World::RememberSystem(std::size_t slot, EngineSystem* system) const {
    // Slots not filled yet read as null: remembering slot 3 in a table of size 1 also creates
    // empty slots 1 and 2.
    if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
    systemSlots_[slot] = system;
}

void World::RemoveSystem(EngineSystem* system) { std::erase(impl_->systems, system); }

// ---------------------------------------------------------------- sequences

SequenceHandle World::StartSequence(Component* owner, Sequence sequence) {
    // On these early returns the sequence still owns its coroutine, and its destructor frees the
    // frame.
    if (!owner || !sequence.valid()) return {};
    if (!owner->isActiveAndEnabled()) {
        Log::Warning("Sequence not started: '" + owner->name() + "' is inactive");
        return {};
    }
    std::unique_ptr<SequenceRecord> rec;
    if (impl_->spareRecords.empty()) {
        rec = std::make_unique<SequenceRecord>();
    } else {
        // The record is reused but its id is new, so a handle to the earlier sequence never
        // matches it.
        rec = std::move(impl_->spareRecords.back());
        impl_->spareRecords.pop_back();
        *rec = SequenceRecord{};
    }
    rec->id = impl_->nextSequenceId++;
    rec->owner = owner;
    rec->handle = sequence.Release();
    SequenceRecord* raw = rec.get();
    impl_->sequences.push_back(std::move(rec));
    // A sequence runs at once up to its first wait.
    raw->running = true;
    raw->handle.resume();
    raw->running = false;
    // A stop requested from inside the sequence could not destroy the frame it was running in, so
    // it is carried out here. The handle returned below may thus name a sequence that has already
    // ended.
    if (raw->handle.done() || raw->stopRequested) {
        raw->handle.destroy();
        raw->handle = {};
        raw->finished = true;
        impl_->sequencesDirty = true;
    }
    return {raw->id};
}

void World::StopSequence(SequenceHandle handle) {
    for (auto& rec : impl_->sequences) {
        if (rec->id != handle.id || rec->finished) continue;
        if (rec->running) { rec->stopRequested = true; return; }
        // Destroying the suspended frame also runs the destructors of the sequence's local
        // variables.
        rec->handle.destroy();
        rec->handle = {};
        rec->finished = true;
        impl_->sequencesDirty = true;
    }
}

void World::StopSequencesOf(const Component* owner) {
    for (auto& rec : impl_->sequences) {
        if (rec->owner != owner || rec->finished) continue;
        // An owner disabled by its own sequence lands here: that one ends at its next suspension,
        // the owner's others at once.
        if (rec->running) { rec->stopRequested = true; continue; }
        rec->handle.destroy();
        rec->handle = {};
        rec->finished = true;
        impl_->sequencesDirty = true;
    }
}

// Ids are not reused, so an id no longer in the list means the sequence ended.
bool World::IsSequenceRunning(SequenceHandle handle) const {
    for (const auto& rec : impl_->sequences)
        if (rec->id == handle.id) return !rec->finished && !rec->stopRequested;
    return false;
}

int World::runningSequenceCount() const {
    int n = 0;
    for (const auto& rec : impl_->sequences) n += rec->finished ? 0 : 1;
    return n;
}

// The physics pass resumes only sequences waiting for a physics step; the frame pass handles all
// other waits. Each physics step calls it with true and each frame once with false.
void World::RunSequences(bool physicsOnly) {
    auto& list = impl_->sequences;
    const size_t count = list.size();  // sequences started now wait for the next pass
    for (size_t i = 0; i < count; ++i) {
        SequenceRecord* rec = list[i].get();
        if (rec->finished || rec->running) continue;
        SequenceWait& w = rec->handle.promise().wait;
        bool ready = false;
        if (physicsOnly) {
            ready = w.kind == WaitKind::PhysicsStep && time.physicsStepCount > w.afterCount;
        } else {
            switch (w.kind) {
                case WaitKind::None: ready = true; break;
                // WaitSeconds(0.1f) from time 0 waits until about 0.1000000015, slightly beyond
                // five steps of 0.02. The epsilon lets the fifth frame count instead of a sixth.
                case WaitKind::GameSeconds: ready = time.time + kTimeEpsilon >= w.until; break;
                case WaitKind::RealSeconds: ready = time.realTime + kTimeEpsilon >= w.until; break;
                // A wait begun in the Update of frame 7 stores 7, so this pass of frame 7 leaves
                // it and frame 8 resumes it.
                case WaitKind::Frame: ready = time.frameCount > w.afterCount; break;
                case WaitKind::PhysicsStep: ready = false; break;
                // An empty predicate counts as true; calling it would throw.
                case WaitKind::Until: ready = !w.predicate || w.predicate(); break;
                // If the awaited sequence ended earlier in this pass, a later one goes on at once;
                // one placed before it waits for the next pass.
                case WaitKind::Sequence: ready = !IsSequenceRunning({w.sequence}); break;
            }
        }
        if (!ready || rec->finished) continue;  // a predicate may have stopped it
        // Cleared before resuming, because the next co_await writes its new wait here.
        w = SequenceWait{};
        rec->running = true;
        rec->handle.resume();
        rec->running = false;
        if (rec->handle.done() || rec->stopRequested) {
            rec->handle.destroy();
            rec->handle = {};
            rec->finished = true;
            impl_->sequencesDirty = true;
        }
    }
    if (impl_->sequencesDirty) {
        // The running ones keep their order; ended records become spares for the next sequences.
        size_t kept = 0;
        // From A, ended B and C, the list keeps A and C and B becomes a spare. Ended records are
        // skipped in the loop above, so compaction can wait until the walk is over.
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->finished)
                impl_->spareRecords.push_back(std::move(list[i]));
            else
                list[kept++] = std::move(list[i]);
        }
        list.resize(kept);
        impl_->sequencesDirty = false;
    }
}

// ---------------------------------------------------------------- scheduled calls

void World::ScheduleCall(Component* owner, std::string_view name, void (Component::*method)(), float delay, float rate) {
    if (!owner || owner->destroyed_ || !method) return;
    ScheduledCall c;
    c.owner = owner;
    c.name = std::string(name);
    c.method = method;
    // A negative delay counts as 0. A call scheduled with no delay from another scheduled call
    // still runs this frame, in the next pass.
    c.due = time.time + std::max(delay, 0.0f);
    c.rate = rate;
    c.order = impl_->nextCallOrder++;
    impl_->calls.push_back(std::move(c));
}

void World::CancelCalls(const Component* owner, std::string_view name) {
    // Only marks the entries, since this may run from within a scheduled call while
    // RunScheduledCalls holds indexes. An empty name matches all calls of the owner.
    for (ScheduledCall& c : impl_->calls) {
        if (c.dead || c.owner != owner) continue;
        if (name.empty() || c.name == name) { c.dead = true; impl_->callsDirty = true; }
    }
}

bool World::IsScheduled(const Component* owner, std::string_view name) const {
    for (const ScheduledCall& c : impl_->calls)
        if (!c.dead && c.owner == owner && (name.empty() || c.name == name)) return true;
    return false;
}

int World::scheduledCallCount() const {
    int n = 0;
    for (const ScheduledCall& c : impl_->calls) n += c.dead ? 0 : 1;
    return n;
}

void World::RunScheduledCalls() {
    auto& calls = impl_->calls;
    auto& due = impl_->dueScratch;
    const double now = time.time + kTimeEpsilon;
    // Every call that is due runs, earliest first; a call whose rate is shorter than the frame runs again
    // in a further pass, as often as game time allows.
    for (int pass = 0; pass < 1000; ++pass) {
        due.clear();
        for (size_t i = 0; i < calls.size(); ++i)
            if (!calls[i].dead && calls[i].due <= now) due.push_back(i);
        // The usual way out; the pass limit ends the loop when calls keep scheduling more calls
        // that are already due.
        if (due.empty()) break;
        std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
            return calls[a].due != calls[b].due ? calls[a].due < calls[b].due : calls[a].order < calls[b].order;
        });
        for (size_t index : due) {
            // A call run earlier in this pass may have cancelled this one; new calls only append.
            ScheduledCall& c = calls[index];
            if (c.dead) continue;
            // Copied out because the method may schedule a call and reallocate the list, after
            // which c would dangle. The entry is also updated before the call, so a method can
            // cancel its own repetition.
            Component* owner = c.owner;
            auto method = c.method;
            if (c.rate > 0.0f) {
                // Counts from the time it was due, not from now, so repeats do not drift. With a
                // rate of 0.25 first due at 0.25, a frame reaching time 1.0 runs it four times,
                // once per pass.
                c.due += c.rate;
            } else if (c.rate < 0.0f) {
                c.dead = true;
                impl_->callsDirty = true;
            } else {
                // Lies above now, which is one epsilon past the game time, so it is not due again
                // this frame, nor while game time stands still.
                c.due = time.time + 2 * kTimeEpsilon;  // a zero rate runs once a frame
            }
            (owner->*method)();
        }
    }
    // Erased only after the last pass, when no indexes into the list are in use.
    if (impl_->callsDirty) {
        std::erase_if(calls, [](const ScheduledCall& c) { return c.dead; });
        impl_->callsDirty = false;
    }
}
