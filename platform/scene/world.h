#pragma once
// The engine instance: owns the scene objects, runs the frame loop, keeps time, sequences, scheduled
// calls, scenes, templates, input, the random source and the device. The game has one world at a time;
// World::Current() reaches it from game code that has no object at hand. Where several exist (a benchmark's
// paired cities), the one running a frame or being torn down is the current one meanwhile.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/random.h"
#include "platform/input/input.h"
#include "platform/scene/game_time.h"
#include "platform/scene/scene.h"

class PreferenceStore;
class SaveFile;
class Device;
class AdClient;
class AnalyticsClient;
class AttributionClient;

struct WorldOptions {
    double frameStep = 1.0 / 60.0;  ///< seconds per headless frame (`--fixed-dt`)
    std::uint32_t seed = 1;         ///< the random source's seed (`--seed`)
    std::string dataFolder;         ///< where preferences, the save file and the log live; empty: in memory
};

// A service below the game logic that wants its share of each physics step or frame (physics, navigation).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // After the components' physics hooks: advance the simulation by dt and deliver its reports.
    virtual void PhysicsStep(float dt) {}
    // Once a frame, after the frame hooks.
    virtual void FrameStep(float dt) {}
    // The old scene's objects are gone; a new scene is about to be built.
    virtual void OnSceneUnload() {}
};

using SceneBuilder = std::function<void(World&)>;
using TemplateBuilder = std::function<SceneObject*(World&)>;

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();

    // ---- objects ----
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    void Destroy(SceneObject* object, float delay = 0.0f);
    void Destroy(Component* component);
    void DontDestroyOnLoad(SceneObject* object);
    // Creation of several objects whose fields are set before they wake: Awake and OnEnable of components
    // added inside the scope run when the outermost scope ends, in order of creation.
    class BuildScope {
    public:
        explicit BuildScope(World& w);
        ~BuildScope();

    private:
        World& world_;
    };

    // Active objects only, in creation order.
    SceneObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    SceneObject* Find(std::string_view name) const;
    SceneObject* FindById(std::uint64_t id) const;  // also inactive objects
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
    // Every live object, in creation order.
    const std::vector<SceneObject*>& objects() const { return live_; }

    // ---- templates and assets ----
    void RegisterTemplate(std::string path, TemplateBuilder builder);
    bool HasTemplate(std::string_view path) const;
    // A synchronous copy of the template; null and one error line when the path is unknown.
    SceneObject* Instantiate(std::string_view path, const Vector3& position = {},
                             const Quaternion& rotation = Quaternion::identity(), Transform* parent = nullptr);
    // Loadable assets: created on a later frame, the callback gets the object (null if unknown).
    std::uint64_t InstantiateAsync(std::string_view path, std::function<void(SceneObject*)> done,
                                   const Vector3& position = {}, const Quaternion& rotation = Quaternion::identity());
    // Destroys an instance made by InstantiateAsync and drops its reference on the asset.
    void ReleaseInstance(SceneObject* instance);
    // Frees loaded assets nothing references any more; returns how many were freed.
    int UnloadUnusedAssets();
    int loadedAssetCount() const;

    // ---- scenes ----
    void RegisterScene(std::string name, int buildIndex, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Loads at the end of the current frame (at once when called outside a frame). False when unknown.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    const std::string& activeSceneName() const { return activeScene_; }
    int activeSceneBuildIndex() const;
    int sceneLoadCount() const { return sceneLoads_; }

    // ---- the frame ----
    void Frame();                    // one frame of the headless step
    void Frame(double realSeconds);  // one frame of the given real length (the window presenter)
    void RunFrames(int count);
    void RunSeconds(double realSeconds);  // frames of the headless step covering these seconds
    void SetApplicationPaused(bool paused);
    bool inFrame() const { return inFrame_; }

    GameTime time;
    Input input;
    RandomSource random;
    const WorldOptions& options() const { return options_; }

    // ---- services ----
    PreferenceStore& prefs();
    SaveFile& saveFile();
    Device& device();
    // The outside services: the rewarded-video client (a local stand-in until one is set), the analytics
    // client (events to analytics.jsonl in the data folder, in memory without one) and attribution.
    AdClient& ads();
    void SetAdClient(std::unique_ptr<AdClient> client);
    AnalyticsClient& analytics();
    AttributionClient& attribution();
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // The world's one system of this kind, made (with the world as its argument) on first use.
    template <class T>
    T& GetOrCreateSystem();
    template <class T>
    T* FindSystem() const;

    // ---- sequences and scheduled calls (used through Component) ----
    SequenceHandle StartSequence(Component* owner, Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopSequencesOf(const Component* owner);
    bool IsSequenceRunning(SequenceHandle handle) const;
    int runningSequenceCount() const;

    void ScheduleCall(Component* owner, std::string_view name, void (Component::*method)(), float delay, float rate);
    void CancelCalls(const Component* owner, std::string_view name);  // empty name: all of the owner's
    bool IsScheduled(const Component* owner, std::string_view name) const;
    int scheduledCallCount() const;

    // Component life, called by SceneObject and Component.
    void OnComponentAdded(Component* c);
    void OnComponentEnabledChanged(Component* c, bool enabled);
    void OnObjectActiveChanged(SceneObject* object);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;  // destroyed after the objects
    // The owned system found for each system type asked for, by a number per type: per-step queries
    // reach their system without searching.
    mutable std::vector<EngineSystem*> systemSlots_;
    static std::size_t NextSystemSlot();
    template <class T>
    static std::size_t SystemSlot() {
        static const std::size_t slot = NextSystemSlot();
        return slot;
    }
    void RememberSystem(std::size_t slot, EngineSystem* system) const;
    static World* SwapCurrent(World* world);  // returns the one it replaces
    WorldOptions options_;
    std::vector<SceneObject*> live_;
    std::string activeScene_;
    int sceneLoads_ = 0;
    bool inFrame_ = false;

    template <class Fn>
    static void VisitHook(std::vector<Component*>& list, unsigned bit, bool& dirty, Fn&& call);
    void RunPhysicsSteps();
    void RunFrameHooks();
    void RunSequences(bool physicsOnly);
    void RunScheduledCalls();
    void RunLateHooks();
    void RunDrawingPass();
    void EndOfFrame();
    void RunPendingStarts();
    void PerformSceneLoad();
    void CompactLists();
    void Wake(Component* c);
    void ActivateHierarchy(SceneObject* object, bool active);
    void DestroyNow(SceneObject* object);
    void DestroyComponentNow(Component* component);
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (SceneObject* o : live_) {
        if (!includeInactive && !o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
            if (!c->isDestroyed() && (includeInactive || c->enabled()))
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
void World::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    for (SceneObject* o : live_) {
        if (!includeInactive && !o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
            if (!c->isDestroyed() && (includeInactive || c->enabled()))
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
}

template <class T>
T& World::GetOrCreateSystem() {
    if (T* existing = FindSystem<T>()) return *existing;
    auto made = std::make_unique<T>(*this);
    T& ref = *made;
    ownedSystems_.push_back(std::move(made));
    AddSystem(&ref);
    RememberSystem(SystemSlot<T>(), &ref);
    return ref;
}

template <class T>
T* World::FindSystem() const {
    const std::size_t slot = SystemSlot<T>();
    // Owned systems live as long as the world, so a remembered one stays right.
    if (slot < systemSlots_.size() && systemSlots_[slot]) return static_cast<T*>(systemSlots_[slot]);
    for (const auto& s : ownedSystems_)
        if (auto* t = dynamic_cast<T*>(s.get())) {
            RememberSystem(slot, t);
            return t;
        }
    return nullptr;
}
