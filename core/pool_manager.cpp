/*
 * Builds fixed rings of scene objects at Awake and lends them out by tag. Take walks a ring from
 * its front to find an object, and the two spawn methods activate and place what it returns;
 * ReturnToPool deactivates it where it stands in the ring. Hold marks an object that Take must
 * pass over, in a flag list that shares its indexes with the ring's objects. The remaining methods
 * mostly count or list, and DescribePools gathers the counts of the world's managers into one
 * report.
 */
#include "core/pool_manager.h"

#include <algorithm>

#include "platform/base/field_table.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/scene/world.h"

std::function<void(SceneObject*, bool)> PoolManager::kinematicHook;

namespace {
void LogMissingPool(std::string_view tag) { Log::Error("Pool with tag " + std::string(tag) + " doesn't exist!"); }

// One pool in the report, under its tag.
struct PoolCounts {
    int size = 0;
    int active = 0;
};
constexpr FieldRow<PoolCounts> kPoolCountFields[] = {
    Field<&PoolCounts::size>("size"),
    Field<&PoolCounts::active>("active"),
};
}  // namespace

// kinematicHook is static, so one hook serves every manager; with none set this does nothing.
void PoolManager::SetBodyKinematic(SceneObject* object, bool kinematic) {
    if (object && kinematicHook) kinematicHook(object, kinematic);
}

void PoolManager::Awake() {
    for (const Pool& pool : pools) {
        if (poolDictionary.contains(pool.tag)) {
            Log::Error("Pool with tag " + pool.tag + " is defined twice; the second one is left out");
            continue;
        }
        Ring ring;
        // The empty ring is still registered below, so HasPool is true for the tag and Take
        // returns null without an error line.
        if (pool.templates.empty() || pool.size < 1)
            Log::Warning("Pool with tag " + pool.tag + " has no templates or no size; it hands out nothing");
        else
            ring.objects.reserve(static_cast<std::size_t>(pool.size));
        Transform* parent = pool.spawnInParent ? &transform() : nullptr;
        for (int i = 0; i < pool.size && !pool.templates.empty(); ++i) {
            const int pick = Random::Range(0, static_cast<int>(pool.templates.size()));
            // An unknown template path has already logged its error; the pool is one object short.
            SceneObject* copy = world().Instantiate(pool.templates[static_cast<std::size_t>(pick)], {},
                                                    Quaternion::identity(), parent);
            if (!copy) continue;
            ++created_;
            copy->SetActive(false);
            ring.objects.push_back(copy);
        }
        // Sized by the copies really made, which can be fewer than pool.size, so both lists match
        // index for index.
        ring.held.assign(ring.objects.size(), false);
        poolDictionary.emplace(pool.tag, std::move(ring));
    }
}

// Finds the next object but does not activate it. With A in use, B free, C in use and the front at
// A, A is passed, B is returned and the queue becomes C, A, B. With all three in use the walk ends
// where it began and returns C, and a second call returns C again.
SceneObject* PoolManager::Take(std::string_view tag) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        LogMissingPool(tag);
        return nullptr;
    }
    Ring& ring = it->second;
    const std::size_t n = ring.objects.size();
    if (n == 0) return nullptr;

    // Each object in use goes to the back; the first free one is taken and goes to the back as well.
    // If all are in use, the front has come round to where it started and the back holds the object
    // handed out last: that one is pulled away from its current use.
    SceneObject* fallback = nullptr;
    for (std::size_t looked = 0; looked < n; ++looked) {
        SceneObject* candidate = ring.At(0);
        const bool held = ring.held[ring.front];
        ring.front = (ring.front + 1) % n;
        if (held || candidate->isDestroyed()) continue;  // destroyed by someone else: never handed out again
        if (!candidate->activeSelf()) return candidate;
        fallback = candidate;
    }
    if (!fallback) Log::Error("Pool with tag " + std::string(tag) + " has no object left");
    return fallback;
}

SceneObject* PoolManager::SpawnFromPool(std::string_view tag, const Vector3& position, const Quaternion& rotation) {
    SceneObject* object = Take(tag);
    if (!object) return nullptr;
    object->SetActive(true);
    SetBodyKinematic(object, false);
    object->transform.SetPositionAndRotation(position, rotation);
    return object;
}

SceneObject* PoolManager::SpawnFromPoolInParent(std::string_view tag, const Transform* parent) {
    // Checked before Take, which would otherwise move the ring on for nothing.
    if (!parent) {
        Log::Error("Spawn from pool " + std::string(tag) + " needs a parent");
        return nullptr;
    }
    SceneObject* object = Take(tag);
    if (!object) return nullptr;
    object->SetActive(true);
    SetBodyKinematic(object, false);
    // The object is not made a child of parent; the copied local values land it on parent's pose
    // only if both sit in the same parent space.
    object->transform.SetLocalPosition(parent->localPosition());
    object->transform.SetLocalRotation(parent->localRotation());
    return object;
}

void PoolManager::ReturnToPool(std::string_view tag, SceneObject* object) {
    if (!object) return;
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        LogMissingPool(tag);
        return;
    }
    const auto& objects = it->second.objects;
    if (std::find(objects.begin(), objects.end(), object) == objects.end()) {
        Log::Warning("Object " + object->name + " is not of pool " + std::string(tag) + "; it is left as it is");
        return;
    }
    // The held flag is untouched, so a held object put away here stays out of circulation until
    // Hold releases it.
    object->SetActive(false);
    SetBodyKinematic(object, true);
}

void PoolManager::Hold(std::string_view tag, SceneObject* object, bool held) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        LogMissingPool(tag);
        return;
    }
    const auto& objects = it->second.objects;
    const auto at = std::find(objects.begin(), objects.end(), object);
    if (at == objects.end()) return;
    // Only the flag changes; the object is neither activated nor put away.
    it->second.held[static_cast<std::size_t>(at - objects.begin())] = held;
}

bool PoolManager::IsHeld(std::string_view tag, const SceneObject* object) const {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) return false;
    const auto& objects = it->second.objects;
    const auto at = std::find(objects.begin(), objects.end(), object);
    return at != objects.end() && it->second.held[static_cast<std::size_t>(at - objects.begin())];
}

int PoolManager::HeldCount(std::string_view tag) const {
    auto it = poolDictionary.find(tag);
    return it == poolDictionary.end()
               ? 0
               : static_cast<int>(std::count(it->second.held.begin(), it->second.held.end(), true));
}

bool PoolManager::HasPool(std::string_view tag) const { return poolDictionary.find(tag) != poolDictionary.end(); }

std::vector<SceneObject*> PoolManager::Queue(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) return out;
    // Counted from the front: with four objects and the front at index 2, the order is 2, 3, 0, 1.
    // An empty ring never reaches the modulo in At.
    for (std::size_t i = 0; i < it->second.objects.size(); ++i) out.push_back(it->second.At(i));
    return out;
}

int PoolManager::ActiveCount(std::string_view tag) const {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) return 0;
    return static_cast<int>(std::count_if(it->second.objects.begin(), it->second.objects.end(),
                                          [](SceneObject* o) { return !o->isDestroyed() && o->activeSelf(); }));
}

int PoolManager::FreeCount(std::string_view tag) const {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) return 0;
    int held = 0;  // held and put away: not in use, and not free either
    for (std::size_t i = 0; i < it->second.objects.size(); ++i)
        if (it->second.held[i] && !it->second.objects[i]->activeSelf()) ++held;
    // Ten objects with four active and one held while inactive leave five. A held object that is
    // active is taken off once, through ActiveCount.
    return static_cast<int>(it->second.objects.size()) - ActiveCount(tag) - held;
}

Value DescribePools(World& world) {
    Value report = Value::MakeObject();
    std::vector<PoolManager*> managers;
    world.FindObjectsOfType(managers, true);
    for (PoolManager* manager : managers) {
        for (const PoolManager::Pool& pool : manager->pools) {
            // A tag used by several managers is reported once, from the first manager found. A
            // manager whose Awake has not run has no rings yet, so its pools are skipped.
            if (!manager->HasPool(pool.tag) || report.Has(pool.tag)) continue;
            const PoolCounts counts{static_cast<int>(manager->Queue(pool.tag).size()), manager->ActiveCount(pool.tag)};
            report.Set(pool.tag, WriteFields(counts, kPoolCountFields));
        }
    }
    return report;
}

int PoolManager::Size(std::string_view tag) const {
    auto it = poolDictionary.find(tag);
    return it == poolDictionary.end() ? 0 : static_cast<int>(it->second.objects.size());
}

std::vector<std::string> PoolManager::Tags() const {
    std::vector<std::string> tags;
    // The map keeps its keys sorted, so the tags come in that order and not in the order of pools.
    for (const auto& [tag, ring] : poolDictionary) tags.push_back(tag);
    return tags;
}

int PoolManager::DestroyedCount() const {
    int destroyed = 0;
    // Destroyed objects keep their slot in the ring, so they can still be counted here.
    for (const auto& [tag, ring] : poolDictionary)
        for (const SceneObject* o : ring.objects)
            if (o->isDestroyed()) ++destroyed;
    return destroyed;
}
