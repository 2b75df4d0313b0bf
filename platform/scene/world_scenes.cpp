// Registered scenes and loading one at the end of a frame.
#include "platform/scene/world.h"

#include <algorithm>
#include <string>

#include "platform/base/log.h"
#include "platform/scene/detail/world_impl.h"

// ---------------------------------------------------------------- scenes

void World::RegisterScene(std::string name, int buildIndex, SceneBuilder builder) {
    for (SceneEntry& e : impl_->scenes) {
        if (e.name == name) {
            e.buildIndex = buildIndex;
            e.builder = std::move(builder);
            return;
        }
    }
    impl_->scenes.push_back({std::move(name), buildIndex, std::move(builder)});
}

bool World::HasScene(std::string_view name) const {
    return std::any_of(impl_->scenes.begin(), impl_->scenes.end(), [&](const SceneEntry& e) { return e.name == name; });
}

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
    return -1;
}

void World::PerformSceneLoad() {
    impl_->loadPending = false;
    const std::string name = impl_->pendingScene;
    SceneBuilder builder;
    for (const SceneEntry& e : impl_->scenes)
        if (e.name == name) builder = e.builder;

    std::vector<SceneObject*> roots;
    for (SceneObject* o : live_)
        if (!o->transform.parent() && !o->persistent_) roots.push_back(o);
    for (SceneObject* o : roots) DestroyNow(o);
    for (EngineSystem* s : impl_->systems) s->OnSceneUnload();
    impl_->hookListsDirty = true;
    CompactLists();
    // A destroy asked for during the old scene (an object removing itself as it woke) would otherwise
    // reach an object freed just below.
    std::erase_if(impl_->destroyQueue, [](const SceneObject* o) { return o->destroyed_; });
    std::erase_if(impl_->destroyComponentQueue, [](const Component* c) { return c->destroyed_; });
    // Nothing of the old scene is reachable any more: free what was kept for stale pointers.
    std::erase_if(impl_->owned, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
    impl_->delayedDestroys.clear();

    activeScene_ = name;
    ++sceneLoads_;
    time.timeSinceLevelLoad = 0.0;
    if (builder) {
        BuildScope scope(*this);
        builder(*this);
    }
}
