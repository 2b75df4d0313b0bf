// The world's life and its objects': creation, lookup, waking, activation and destruction.
#include "platform/scene/world.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <vector>

#include "platform/base/log.h"
#include "platform/scene/detail/world_impl.h"

namespace {
// The world that World::Current() returns, shared by the whole process. The constructor sets it;
// Frame and the destructor swap it for their duration.
World* g_current = nullptr;
}  // namespace

World::World(WorldOptions options) : impl_(std::make_unique<Impl>()), options_(std::move(options)) {
    random.Seed(options_.seed);
    g_current = this;
}

// Runs with this world as the current one, so OnDisable and OnDestroy hooks can still use
// World::Current(). Objects go first, then sequences, then the memory of both, then the systems
// and stores.
World::~World() {
    World* const before = SwapCurrent(this);
    // Wake nothing new while tearing down; destroy every object with its hooks.
    impl_->pendingWake.clear();
    // Roots are enough, since DestroyNow takes the children along. They are gathered first because
    // a hook may create objects and change live_ during the walk.
    std::vector<SceneObject*> roots;
    for (SceneObject* o : live_)
        if (!o->transform.parent()) roots.push_back(o);
    for (SceneObject* o : roots) DestroyNow(o);
    // Destroying a coroutine frame runs the destructors of its locals, so this happens while the
    // objects' memory still exists. Ended records hold an empty handle and are passed over.
    for (auto& rec : impl_->sequences)
        if (rec->handle) rec->handle.destroy();
    impl_->sequences.clear();
    // DestroyNow marks objects without freeing them; the memory goes here.
    impl_->owned.clear();
    impl_->systems.clear();
    systemSlots_.clear();
    ownedSystems_.clear();
    impl_->saveFile.reset();
    impl_->prefs.reset();
    // Set when saveFile() had to make a temporary folder, so a configured data folder is not
    // deleted. The error code keeps a failed removal from throwing out of the destructor.
    if (!impl_->scratchFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(impl_->scratchFolder, ec);
    }
    // If this world was the current one, none is current afterwards; otherwise the earlier one is
    // restored.
    g_current = before == this ? nullptr : before;
}

// Needs an existing world. The assert disappears in builds with NDEBUG, so code that may run
// without a world should call CurrentOrNull and test the result.
World& World::Current() {
    assert(g_current && "no world exists");
    return *g_current;
}

World* World::CurrentOrNull() { return g_current; }

// Returns the previous world so that the caller can put it back, which lets nested uses unwind in
// order.
World* World::SwapCurrent(World* world) {
    World* const before = g_current;
    g_current = world;
    return before;
}

// ---------------------------------------------------------------- objects

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(*this, impl_->nextObjectId++, std::move(name));
    SceneObject* raw = obj.get();
    // owned keeps the memory, while live_ is the list that lookups walk. An object leaves live_ at
    // the next compaction after its destruction but stays in owned until a scene load or the
    // world's end.
    impl_->owned.push_back(std::move(obj));
    live_.push_back(raw);
    if (parent) raw->transform.SetParent(parent, false);
    return raw;
}

// Destruction is queued, not done here: EndOfFrame carries it out, so the object stays usable for
// the rest of the frame. A delay counts game time: 2 seconds asked at time 10 fall due at 12, and
// not at all while timeScale is 0.
void World::Destroy(SceneObject* object, float delay) {
    if (!object || object->destroyed_) return;
    if (delay > 0.0f) {
        impl_->delayedDestroys.push_back({object->id(), time.time + delay});
        return;
    }
    // Keeps a second call from queueing the object twice.
    if (object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    impl_->destroyQueue.push_back(object);
}

// The same component may be queued twice; DestroyComponentNow ignores the second entry.
void World::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    impl_->destroyComponentQueue.push_back(component);
}

// PerformSceneLoad spares persistent roots, and with them everything below.
void World::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    // Persistence belongs to the root, as in most engines.
    object->transform.root()->gameObject()->persistent_ = true;
}

// While a scope is open, added components are queued instead of woken, so their Awake sees the
// finished hierarchy. Scopes nest by counting, and the outermost one does the waking.
World::BuildScope::BuildScope(World& w) : world_(w) { ++world_.impl_->buildDepth; }

World::BuildScope::~BuildScope() {
    if (--world_.impl_->buildDepth > 0) return;
    // Wake in creation order; components added while waking join the same pass.
    auto& pending = world_.impl_->pendingWake;
    // The size is read again each turn because Awake may open a scope of its own, as Instantiate
    // does. The end of that scope wakes whatever is still pending and clears the list, which ends
    // this loop too.
    for (size_t i = 0; i < pending.size(); ++i) {
        Component* c = pending[i];
        // Components on inactive objects are left out; ActivateHierarchy wakes them when their
        // object becomes active.
        if (!c->destroyed_ && !c->awoken_ && c->object_->activeInHierarchy()) world_.Wake(c);
    }
    pending.clear();
}

// Among several matches the earliest created wins, as live_ is in creation order. Inactive objects
// are not found.
SceneObject* World::FindWithTag(std::string_view tag) const {
    for (SceneObject* o : live_)
        if (o->tag == tag && o->activeInHierarchy()) return o;
    return nullptr;
}

// Appends to out without clearing it.
void World::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (SceneObject* o : live_)
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o);
}

SceneObject* World::Find(std::string_view name) const {
    for (SceneObject* o : live_)
        if (o->name == name && o->activeInHierarchy()) return o;
    return nullptr;
}

SceneObject* World::FindById(std::uint64_t id) const {
    // Ids grow in creation order and live_ only appends and compacts in place, so it stays sorted by id.
    const auto it = std::lower_bound(live_.begin(), live_.end(), id,
                                     [](const SceneObject* o, std::uint64_t wanted) { return o->id() < wanted; });
    // A destroyed object stays in live_ until the next compaction, so the flag has to be tested as
    // well as the id.
    if (it == live_.end() || (*it)->id() != id || (*it)->destroyed_) return nullptr;
    return *it;
}

// ---------------------------------------------------------------- component life

void World::OnComponentAdded(Component* c) {
    c->creationOrder_ = impl_->nextComponentOrder++;
    // Each component joins all four hook lists; VisitHook drops it from those whose skip bit is
    // set.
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

// Runs Awake, then OnEnable, then queues Start. awoken_ is set first, so switching enabled on
// inside Awake runs OnEnable there and then, and enabledCalled_ prevents a second call below.
void World::Wake(Component* c) {
    c->awoken_ = true;
    c->Awake();
    if (c->destroyed_) return;
    if (c->enabled_ && c->object_->activeInHierarchy() && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
    // Queued even if disabled: RunPendingStarts drops such an entry, and enabling the component
    // queues it again.
    if (!c->started_) impl_->pendingStarts.push_back(c);
}

// enabledCalled_ pairs each OnDisable with an earlier OnEnable. Before Awake or on an inactive
// object nothing is called; Wake or ActivateHierarchy reads enabled_ later.
void World::OnComponentEnabledChanged(Component* c, bool enabled) {
    if (!c->awoken_ || !c->object_->activeInHierarchy()) return;
    if (enabled && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        if (!c->started_) impl_->pendingStarts.push_back(c);
    } else if (!enabled && c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
        StopSequencesOf(c);
    }
}

// Passes the effective state, so switching an object on under an inactive parent does not enable
// its components.
void World::OnObjectActiveChanged(SceneObject* object) { ActivateHierarchy(object, object->activeInHierarchy()); }

void World::ActivateHierarchy(SceneObject* object, bool active) {
    // Components added during these hooks are handled by their own AddComponent.
    const size_t count = object->components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = object->components_[i].get();
        if (c->destroyed_) continue;
        if (active) {
            if (!c->awoken_) {
                // During a build nothing wakes here; that is left to the end of the BuildScope.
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
            // Stopped for good: activating the object again does not resume them.
            StopSequencesOf(c);
        }
    }
    // A hook may have changed the hierarchy; walk a copy, kept per depth so it allocates only once.
    const size_t depth = impl_->activationDepth++;
    if (impl_->activationCopies.size() <= depth) impl_->activationCopies.emplace_back();
    std::vector<Transform*>& children = impl_->activationCopies[depth];
    children = object->transform.children();
    for (size_t i = 0; i < children.size(); ++i) {
        SceneObject* co = children[i]->gameObject();
        // A child switched off by itself was inactive before and stays so, hence its whole branch
        // is skipped.
        if (co->activeSelf_ && !co->destroyed_) ActivateHierarchy(co, active);
    }
    children.clear();
    --impl_->activationDepth;
}

// OnDisable goes to components that had OnEnable, and OnDestroy to those that had Awake, in that
// order. destroyed_ is set last, after the hooks have run.
void World::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    StopSequencesOf(c);
    CancelCalls(c, {});
    c->destroyed_ = true;
    // The hook and start lists skip destroyed components and drop them when they are next compacted.
    impl_->hookListsDirty = true;
}

// Destroys the object and everything below it at once but keeps the memory, so pointers held
// elsewhere can still read destroyed_ until a scene load frees it.
void World::DestroyNow(SceneObject* object) {
    if (object->destroyed_) return;
    object->pendingDestroy_ = true;
    // Children first, the last child first, as they were built.
    std::vector<Transform*> children = object->transform.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) DestroyNow((*it)->gameObject());
    for (size_t i = 0; i < object->components_.size(); ++i) DestroyComponentNow(object->components_[i].get());
    object->destroyed_ = true;
    if (Transform* p = object->transform.parent_) {
        std::erase(p->children_, &object->transform);
        object->transform.parent_ = nullptr;
    }
    impl_->liveDirty = true;  // compacted once the batch of destruction is over
    // An object made by Instantiate gives back its count. With two instances of a path, destroying
    // both takes the count from 2 to 0; the entry itself stays until UnloadUnusedAssets.
    auto inst = impl_->instanceAsset.find(object->id());
    if (inst != impl_->instanceAsset.end()) {
        auto ref = impl_->assetRefs.find(inst->second);
        if (ref != impl_->assetRefs.end() && ref->second > 0) --ref->second;
        impl_->instanceAsset.erase(inst);
    }
}
