#pragma once
// The world's private state, shared by its world_*.cpp files. Not for use outside platform/scene.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/device.h"
#include "platform/services/ad_client.h"
#include "platform/services/analytics_client.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/save_file.h"

// Sums of frame steps drift by a few ulps; waits and calls that are due "now" must still fire.
inline constexpr double kTimeEpsilon = 1e-6;

struct SequenceRecord {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    std::coroutine_handle<Sequence::promise_type> handle;
    bool running = false;        // inside resume() right now
    bool stopRequested = false;  // stop once it suspends
    bool finished = false;
};

struct ScheduledCall {
    Component* owner = nullptr;
    std::string name;
    void (Component::*method)() = nullptr;
    double due = 0.0;
    float rate = -1.0f;  // < 0: once
    std::uint64_t order = 0;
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
    bool hookListsDirty = false;
    bool liveDirty = false;
    std::vector<Component*> pendingStarts;
    std::deque<std::vector<Transform*>> activationCopies;  // a deque: deeper levels never move shallower ones
    size_t activationDepth = 0;
    std::vector<Component*> pendingWake;
    int buildDepth = 0;

    std::vector<SceneObject*> destroyQueue;
    std::vector<Component*> destroyComponentQueue;
    std::vector<DelayedDestroy> delayedDestroys;

    std::vector<std::unique_ptr<SequenceRecord>> sequences;
    std::vector<std::unique_ptr<SequenceRecord>> spareRecords;  // of ended sequences, for the next ones
    std::uint64_t nextSequenceId = 1;
    bool sequencesDirty = false;

    std::vector<ScheduledCall> calls;
    std::vector<size_t> dueScratch;  // reused every frame so the scheduler never allocates when steady
    std::uint64_t nextCallOrder = 1;
    bool callsDirty = false;

    std::vector<SceneEntry> scenes;
    std::string pendingScene;
    bool loadPending = false;

    std::map<std::string, TemplateBuilder, std::less<>> templates;
    std::map<std::string, int, std::less<>> assetRefs;   // loaded asset -> live instances
    std::map<std::uint64_t, std::string> instanceAsset;  // object id -> asset it came from
    std::vector<AsyncRequest> asyncRequests;
    std::uint64_t nextAsyncId = 1;

    std::vector<EngineSystem*> systems;
    double physicsAccumulator = 0.0;

    std::unique_ptr<PreferenceStore> prefs;
    double nextPrefsRetry = 0.0;  // real time of the next retry of refused preference writes
    std::unique_ptr<SaveFile> saveFile;
    std::unique_ptr<Device> device;
    std::unique_ptr<AdClient> ads;
    std::unique_ptr<AnalyticsClient> analytics;
    std::unique_ptr<AttributionClient> attribution;
    std::string scratchFolder;  // the save file of a world without a data folder, removed with it

    SceneObject* ownerOf(std::uint64_t id) const {
        for (const auto& o : owned)
            if (o->id() == id) return o.get();
        return nullptr;
    }
};
