/*
 * Keeps walkers near the officer and recycles them through a shared pool. Once a second SpawnCheck
 * measures the officer's distance to each spawner and either fills it or empties it; hasSpawned
 * turns the repeated fill calls into no-ops until the spawner has been emptied. CullingCheck runs
 * at the same pace and switches animation and drawing by distance. An arrested walker is taken off
 * the spawners' lists and held in the pool until SpawnCheck finds its time is up.
 */
#include "city/pedestrian_spawner.h"

#include <algorithm>

#include "city/character_navigation_controller.h"
#include "city/waypoint.h"
#include "core/pool_manager.h"
#include "core/save_keys.h"
#include "core/settings_manager.h"
#include "platform/base/log.h"
#include "platform/kits/crowd_kit.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"

namespace {
constexpr float kDefaultSpawnDistance = 150.0f;
}

void PedestrianSpawner::Awake() {
    if (!GM) Log::Error("GameManager reference missing!");
    // A negative count reserves as zero; 20 walkers reserve 24 places, which leaves room for a few
    // queued ones before the vector grows.
    spawnedPedestrians.reserve(static_cast<size_t>(pedestriansToSpawn > 0 ? pedestriansToSpawn : 0) + 4);
}

void PedestrianSpawner::Start() {
    // Integer half, so 7 gives 3. With a full count of 0 the low-quality count keeps its current
    // value.
    if (pedestriansToSpawn != 0) lessPedestriansToSpawn = pedestriansToSpawn / 2;
    mainPlayer = world().FindWithTag("Player");
    pool = parentObj ? parentObj->GetComponent<PoolManager>() : nullptr;
    if (spawnDistance == 0.0f) spawnDistance = kDefaultSpawnDistance;
    if (!pool) Log::Error("Pool script missing!");
}

void PedestrianSpawner::OnEnable() { SettingsManager::OnSettingsChange.Add(this, &PedestrianSpawner::SetSpawnState); }
void PedestrianSpawner::OnDisable() {
    SettingsManager::OnSettingsChange.Remove(this, &PedestrianSpawner::SetSpawnState);
}

// A missing setting reads as 2 and so means the full count. Walkers already placed are untouched:
// the flag is read at the next actual spawn.
void PedestrianSpawner::SetSpawnState() { lessPedestrians = PlayerPrefs::GetInt(SaveKeys::QualityLevel, 2) == 0; }

void PedestrianSpawner::SpawnPedestrians() {
    // SpawnCheck calls this every second while the officer is near, so without the hasSpawned test
    // the area would fill up again on each pass.
    if (hasSpawned || !pool) return;
    // With 10 to spawn at full quality and 2 queued, this batch tries 12; the queue is then reset
    // so the extra walkers are not added to later batches.
    const int count = (lessPedestrians ? lessPedestriansToSpawn : pedestriansToSpawn) + queued_;
    queued_ = 0;
    const std::vector<Transform*>& points = transform().children();
    if (points.empty()) return;
    for (int i = 0; i < count; ++i) {
        // Each walker draws its own child point, so several may start at the same one.
        Transform* point = points[static_cast<size_t>(PeopleRandom(world()).Range(0, static_cast<int>(points.size())))];
        SceneObject* person = pool->SpawnFromPool(kPoolTag, point->position(), point->rotation());
        // A failed draw from the pool is not retried; the batch just ends up smaller.
        if (!person) continue;
        if (auto* navigator = person->GetComponent<WaypointNavigator>())
            navigator->currentWaypoint = point->gameObject()->GetComponent<Waypoint>();
        if (auto* controller = person->GetComponent<CharacterNavigationController>()) {
            controller->SetDestination(point->position());
            controller->MoveOn();
        }
        spawnedPedestrians.push_back(person);
    }
    hasSpawned = true;
}

// Once dropped from the list, the person is no longer touched by ReturnPedestriansToPool.
void PedestrianSpawner::Forget(const SceneObject* person) { std::erase(spawnedPedestrians, person); }

void PedestrianSpawner::ReturnPedestriansToPool() {
    if (pool)
        for (SceneObject* person : spawnedPedestrians) pool->ReturnToPool(kPoolTag, person);
    spawnedPedestrians.clear();
    // Lets the next SpawnPedestrians call place a new batch.
    hasSpawned = false;
}

Transform* PedestrianOptimization::Officer() {
    SceneObject* officer = world().FindWithTag("Player");
    return officer ? &officer->transform : nullptr;
}

void PedestrianOptimization::Awake() { custody_.reserve(8); }

PedestrianOptimization* PedestrianOptimization::Of(SceneObject* person) {
    // Looks one level up only, so the person must be a direct child of the object that carries the
    // optimiser.
    Transform* parent = person ? person->transform.parent() : nullptr;
    return parent ? parent->gameObject()->GetComponent<PedestrianOptimization>() : nullptr;
}

bool PedestrianOptimization::InCustody(const SceneObject* person) const {
    for (const Custody& c : custody_)
        if (c.person == person) return true;
    return false;
}

void PedestrianOptimization::TakeIntoCustody(SceneObject* person) {
    // A second call for the same person changes nothing and does not extend its time.
    if (!person || InCustody(person)) return;
    // Spawners forget the person first; otherwise one that empties its area would return it to the
    // pool during custody.
    for (PedestrianSpawner* spawner : spawners)
        if (spawner) spawner->Forget(person);
    auto* pool = GetComponent<PoolManager>();
    if (pool) pool->Hold(PedestrianSpawner::kPoolTag, person, true);
    if (auto* controller = person->GetComponent<CharacterNavigationController>()) controller->MoveOff();
    person->SetActive(false);
    // Arrested at game time 100, the person is due at 130.
    custody_.push_back({person, world().time.time + kCustodySeconds});
}

void PedestrianOptimization::ReleaseCustody() {
    auto* pool = GetComponent<PoolManager>();
    const double now = world().time.time;
    std::erase_if(custody_, [&](const Custody& c) {
        // An entry due exactly now is released. The check runs once a second, so a release can
        // come somewhat after the due time.
        if (c.until > now) return false;
        if (pool) {
            // The person is returned while still held, and the hold is lifted afterwards.
            pool->ReturnToPool(PedestrianSpawner::kPoolTag, c.person);
            pool->Hold(PedestrianSpawner::kPoolTag, c.person, false);
        }
        if (auto* controller = c.person->GetComponent<CharacterNavigationController>()) controller->ResetPedestrian();
        return true;
    });
}

void PedestrianOptimization::Start() {
    mainPlayer = Officer();
    // Lists the children present at this moment.
    for (Transform* child : transform().children()) citizens.push_back(child->gameObject());
    InvokeRepeating("CullingCheck", &PedestrianOptimization::CullingCheck, 0.0f, 1.0f);
    InvokeRepeating("SpawnCheck", &PedestrianOptimization::SpawnCheck, 0.0f, 1.0f);
}

void PedestrianOptimization::CullingCheck() {
    // The cached officer is looked up again when it is missing or inactive; if none is found, this
    // pass leaves the walkers as they are.
    if (!mainPlayer || !mainPlayer->gameObject()->activeInHierarchy()) mainPlayer = Officer();
    if (!mainPlayer) return;
    const Vector3 at = mainPlayer->position();
    for (SceneObject* citizen : citizens) {
        childObj = citizen;
        // Exactly maxDist still counts as near.
        const bool near = Vector3::Distance(at, citizen->transform.position()) <= maxDist;
        if (auto* controller = citizen->GetComponent<CharacterNavigationController>()) controller->SetAnimation(near);
        const std::vector<Transform*>& parts = citizen->transform.children();
        // The renderer is looked for on the second child; a citizen with fewer children still has
        // its animation switched.
        if (parts.size() >= 2)
            if (auto* mesh = parts[1]->gameObject()->GetComponent<Renderer>()) mesh->SetEnabled(near);
    }
}

void PedestrianOptimization::SpawnCheck() {
    // Runs before the officer lookup, so custody ends on time even when no officer is found.
    if (!custody_.empty()) ReleaseCustody();
    if (!mainPlayer || !mainPlayer->gameObject()->activeInHierarchy()) mainPlayer = Officer();
    if (!mainPlayer) return;
    const Vector3 at = mainPlayer->position();
    for (PedestrianSpawner* spawner : spawners) {
        if (!spawner) continue;
        // Exactly spawnDistance counts as far, and a far spawner is emptied on each pass, which
        // does nothing new once its list is empty.
        if (Vector3::Distance(at, spawner->transform().position()) < spawner->spawnDistance)
            spawner->SpawnPedestrians();
        else
            spawner->ReturnPedestriansToPool();
    }
}
