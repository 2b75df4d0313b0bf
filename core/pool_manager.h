#pragma once
// The city's fixed populations (traffic cars, parked cars, pedestrians): every object is made once when
// the manager is created and then handed out and taken back, never created or destroyed again.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/value.h"
#include "platform/scene/scene.h"

class PoolManager : public Component {
public:
    struct Pool {
        std::string tag;                     ///< unique within one manager
        bool spawnInParent = false;          ///< children of the manager, placed by local values
        std::vector<std::string> templates;  ///< registered template paths; each copy picks one at random
        int size = 1;                        ///< fixed for the life of the scene
    };

    std::vector<Pool> pools;  ///< scene data, read once when the manager is created

    // An inactive object of the pool, now active at this world pose; when all are in use, the most
    // recently handed-out one again. Null (and an error line) for a tag that names no pool.
    SceneObject* SpawnFromPool(std::string_view tag, const Vector3& position, const Quaternion& rotation);
    // As SpawnFromPool, but the object takes parent's local position and rotation as its own.
    SceneObject* SpawnFromPoolInParent(std::string_view tag, const Transform* parent);
    // Deactivates the object; it keeps its place in the queue.
    void ReturnToPool(std::string_view tag, SceneObject* object);

    // A held object is never handed out, not even when every other one is in use: someone owns it for
    // now (an arrested walker being led away). Releasing it makes it free again once it is inactive.
    void Hold(std::string_view tag, SceneObject* object, bool held);
    bool IsHeld(std::string_view tag, const SceneObject* object) const;
    int HeldCount(std::string_view tag) const;

    bool HasPool(std::string_view tag) const;
    // The pool's objects from the front of its queue to the back; empty for an unknown tag.
    std::vector<SceneObject*> Queue(std::string_view tag) const;
    int ActiveCount(std::string_view tag) const;
    // Objects of the pool not in use now; 0 for an unknown tag.
    int FreeCount(std::string_view tag) const;
    // Objects the pool holds, in use or not; 0 for an unknown tag.
    int Size(std::string_view tag) const;
    std::vector<std::string> Tags() const;
    // Objects this manager has instantiated. Only its creation makes any, so a rise later is a fault.
    int createdCount() const { return created_; }
    // Objects of its pools that someone destroyed; a pool only ever deactivates its own.
    int DestroyedCount() const;

    // Makes the object's rigid body kinematic or not, when it has one. Rigid bodies are not in the engine
    // yet: until they are, this only calls kinematicHook when one is set.
    static void SetBodyKinematic(SceneObject* object, bool kinematic);
    static std::function<void(SceneObject*, bool)> kinematicHook;

private:
    // A fixed ring over the pool's objects. Moving the front to the back is one step of `front`, so a
    // spawn never shifts or allocates.
    struct Ring {
        std::vector<SceneObject*> objects;
        std::vector<bool> held;  // by index in objects
        std::size_t front = 0;
        SceneObject* At(std::size_t i) const { return objects[(front + i) % objects.size()]; }
    };

    void Awake() override;
    SceneObject* Take(std::string_view tag);

    std::map<std::string, Ring, std::less<>> poolDictionary;
    int created_ = 0;
};

// The state report's view of every pool in the world: per tag, its size and how many are in use.
Value DescribePools(World& world);
