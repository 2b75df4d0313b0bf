// Templates, instances and the loadable assets they count.
#include "platform/scene/world.h"

#include <string>

#include "platform/base/log.h"
#include "platform/scene/detail/world_impl.h"

// ---------------------------------------------------------------- templates and assets

void World::RegisterTemplate(std::string path, TemplateBuilder builder) {
    // Registering a path again replaces its builder.
    impl_->templates[std::move(path)] = std::move(builder);
}

bool World::HasTemplate(std::string_view path) const { return impl_->templates.find(path) != impl_->templates.end(); }

// Builds an object from its template, or returns null if the path is unknown or the builder yields
// nothing.
SceneObject* World::Instantiate(std::string_view path, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    auto it = impl_->templates.find(path);
    if (it == impl_->templates.end()) {
        Log::Error("No template at '" + std::string(path) + "'");
        return nullptr;
    }
    SceneObject* obj = nullptr;
    {
        // The inner block closes the scope before the return, so Awake runs after parent, position
        // and asset count are set, but before the caller gets the object. Inside an outer build,
        // waking waits for that one.
        BuildScope scope(*this);
        obj = it->second(*this);
        if (!obj) return nullptr;
        if (parent) obj->transform.SetParent(parent, false);
        obj->transform.SetPositionAndRotation(position, rotation);
        impl_->instanceAsset[obj->id()] = it->first;
        ++impl_->assetRefs[it->first];
    }
    return obj;
}

std::uint64_t World::InstantiateAsync(std::string_view path, std::function<void(SceneObject*)> done,
                                      const Vector3& position, const Quaternion& rotation) {
    AsyncRequest r;
    r.id = impl_->nextAsyncId++;
    r.path = std::string(path);
    r.done = std::move(done);
    r.position = position;
    r.rotation = rotation;
    // A request made in frame 10 is served near the start of frame 11, before that frame's hooks.
    r.readyFrame = time.frameCount + 1;
    impl_->asyncRequests.push_back(std::move(r));
    return impl_->nextAsyncId - 1;
}

// The asset count falls when the object is really destroyed at the end of the frame, so an
// UnloadUnusedAssets call right after this still sees it in use.
void World::ReleaseInstance(SceneObject* instance) { Destroy(instance); }

// Drops entries with no instance left and returns how many. The templates stay registered, so
// Instantiate works afterwards and counts from 1 again.
int World::UnloadUnusedAssets() {
    int freed = 0;
    for (auto it = impl_->assetRefs.begin(); it != impl_->assetRefs.end();) {
        if (it->second <= 0) {
            it = impl_->assetRefs.erase(it);
            ++freed;
        } else
            ++it;
    }
    return freed;
}

// Includes assets whose count is 0 until UnloadUnusedAssets drops them.
int World::loadedAssetCount() const { return static_cast<int>(impl_->assetRefs.size()); }
