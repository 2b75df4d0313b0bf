/*
 * Builds the pedestrian part of the state report: one entry per active pooled person, plus totals
 * for crossings, spawners and the pool. PedestrianReportIndex keeps the results of the scene
 * searches, and Pedestrians refreshes it before reading it, then fills a Walker from each person's
 * components and lets the kWalkerFields table turn it into values. CarsDriveOverCrossing answers a
 * single question outside the report with its own search; both rely on MarkDrivenCrossings to
 * decide which crossings count.
 */
#include "tools/pedestrian_report.h"

#include <algorithm>
#include <iterator>

#include "city/character_navigation_controller.h"
#include "city/crosswalk.h"
#include "city/pedestrian_spawner.h"
#include "city/traffic_light_controller.h"
#include "city/traffic_light_view.h"
#include "city/waypoint.h"
#include "content/city_lights.h"
#include "core/pool_manager.h"
#include "platform/base/field_table.h"
#include "platform/kits/crowd_kit.h"
#include "platform/scene/world.h"
#include "tools/state_report.h"
#include "traffic/citizen_script.h"

namespace {
// Component pointers gathered for one person while the report is built; none is owned. Pedestrians
// lists a walker only with a controller, so the field rows use that pointer unchecked, while the
// other four may be null and need a test.
struct Walker {
    const CharacterNavigationController* controller = nullptr;
    const CitizenScript* record = nullptr;
    const CrowdWalker* agent = nullptr;
    const WaypointNavigator* navigator = nullptr;
    const SemaphoreMovementSide* waitingAt = nullptr;
};

std::string_view StateOf(const Walker& w) {
    // A stopped pedestrian that is alive stands talking to the officer; the record says why.
    if (w.record && w.record->isStopped && !w.controller->isDead) return "stopped";
    return w.controller->Activity();
}

Value RecordOf(const CitizenScript* r) {
    Value v = Value::MakeObject();
    if (!r) return v;
    v.Set("name", r->citizenName);
    v.Set("isCriminal", r->isCriminal);
    v.Set("lawViolations", r->lawViolations);
    v.Set("tickets", r->tickets);
    v.Set("isStopped", r->isStopped);
    v.Set("isChecked", r->isChecked);
    return v;
}

// A new row must cope with a null record, agent, navigator or waitingAt: the rows here fall back
// to an empty value, false or zero speed.
constexpr FieldRow<Walker> kWalkerFields[] = {
    Derived<Walker>("id",
                    [](const Walker& w) -> Value { return static_cast<long long>(w.controller->gameObject()->id()); }),
    Derived<Walker>("position", [](const Walker& w) -> Value { return w.controller->transform().position(); }),
    Derived<Walker>("state", [](const Walker& w) -> Value { return StateOf(w); }),
    Derived<Walker>(
        "controllerState",
        [](const Walker& w) -> Value { return CharacterNavigationController::StateName(w.controller->currentState); }),
    Derived<Walker>("waypoint",
                    [](const Walker& w) -> Value {
                        return w.navigator && w.navigator->currentWaypoint ? Value(w.navigator->currentWaypoint->name())
                                                                           : Value();
                    }),
    Derived<Walker>("speed", [](const Walker& w) -> Value { return w.agent ? w.agent->curMoveSpeed() : 0.0f; }),
    Derived<Walker>("onMesh", [](const Walker& w) -> Value { return w.agent && w.agent->onMesh(); }),
    Derived<Walker>("waitingAt",
                    [](const Walker& w) -> Value { return w.waitingAt ? Value(w.waitingAt->name()) : Value(); }),
    Derived<Walker>("onCrosswalk", [](const Walker& w) -> Value { return w.agent && w.agent->crossing() >= 0; }),
    Derived<Walker>("insideSemaphore", [](const Walker& w) -> Value { return w.agent && w.agent->insideSemaphore; }),
    Derived<Walker>("redSemaphore", [](const Walker& w) -> Value { return w.agent && w.agent->redSemaphore; }),
    Derived<Walker>("record", [](const Walker& w) -> Value { return RecordOf(w.record); }),
};

// The crossings that cars drive over, marked by crossing index (the T-junctions' ways left out).
void MarkDrivenCrossings(const std::vector<StopVolumes*>& ways, bool (&driven)[CrowdSystem::kCapacity]) {
    // Sets entries only to true, so the caller passes an array already cleared. Side slots may be
    // null and a crossing outside 0 to kCapacity - 1 has no entry, so both are passed over.
    for (const StopVolumes* way : ways) {
        if (way->GetComponentInParent<TSemaphoreSystem>()) continue;
        for (const SemaphoreMovementSide* side : way->sides)
            if (side && side->crossing() >= 0 && side->crossing() < CrowdSystem::kCapacity)
                driven[side->crossing()] = true;
    }
}
}  // namespace

// Searches the scene on each call instead of using the report's kept index, so a loop over many
// crossings pays for the search each time.
bool CarsDriveOverCrossing(World& w, int crossing) {
    if (crossing < 0 || crossing >= CrowdSystem::kCapacity) return false;
    std::vector<StopVolumes*> ways;
    w.FindObjectsOfType(ways);
    bool driven[CrowdSystem::kCapacity] = {};
    MarkDrivenCrossings(ways, driven);
    return driven[crossing];
}

namespace {
// What the section finds by searching every object, kept while the scene and its number of objects stay
// the same: scripts wait on the section every frame, and the searches were most of a script's time.
class PedestrianReportIndex : public EngineSystem {
public:
    explicit PedestrianReportIndex(World& w) : world_(w) {}
    PedestrianOptimization* optimizer = nullptr;
    std::vector<SemaphoreMovementSide*> sides;
    std::vector<StopVolumes*> ways;
    // Indexed by crossing number, null where no side has that number; when two sides share one,
    // the later in search order stays.
    const SemaphoreMovementSide* byCrossing[CrowdSystem::kCapacity] = {};
    bool driven[CrowdSystem::kCapacity] = {};

    // Searches again when the scene load count or the number of objects differs from last time, or
    // after an unload. With 500 objects before and after and no load between, it returns at once
    // and the kept pointers stand.
    void Refresh() {
        const std::size_t objects = world_.objects().size();
        if (fresh_ && scene_ == world_.sceneLoadCount() && objects_ == objects) return;
        fresh_ = true;
        scene_ = world_.sceneLoadCount();
        objects_ = objects;
        optimizer = world_.FindObjectOfType<PedestrianOptimization>(true);
        sides.clear();
        ways.clear();
        world_.FindObjectsOfType(sides);
        world_.FindObjectsOfType(ways);
        // Both arrays are cleared first because the loops below only fill the entries they find; a
        // crossing from the former scene would otherwise stay marked.
        std::fill(std::begin(byCrossing), std::end(byCrossing), nullptr);
        std::fill(std::begin(driven), std::end(driven), false);
        for (SemaphoreMovementSide* s : sides)
            if (s->crossing() >= 0 && s->crossing() < CrowdSystem::kCapacity) byCrossing[s->crossing()] = s;
        MarkDrivenCrossings(ways, driven);
    }
    // Makes the next Refresh search whatever the counts say, since the pointers belong to the
    // scene being unloaded.
    void OnSceneUnload() override { fresh_ = false; }

private:
    World& world_;
    bool fresh_ = false;
    int scene_ = 0;
    std::size_t objects_ = 0;
};

Value Pedestrians(World& w) {
    Value v = Value::MakeObject();
    PedestrianReportIndex& index = w.GetOrCreateSystem<PedestrianReportIndex>();
    index.Refresh();
    PedestrianOptimization* optimizer = index.optimizer;
    // Refresh keeps its pointers while the object count is unchanged, so the optimizer may have
    // been destroyed since; the section is then an empty object with no totals.
    if (!optimizer || optimizer->isDestroyed()) return v;
    const auto& byCrossing = index.byCrossing;
    const auto& driven = index.driven;
    int active = 0, waiting = 0, onCrosswalks = 0, onDriven = 0, stopped = 0, spawned = 0;
    Value list = Value::MakeArray();
    for (const SceneObject* person : optimizer->citizens) {
        if (!person->activeInHierarchy()) continue;
        Walker walker;
        walker.controller = person->GetComponent<CharacterNavigationController>();
        if (!walker.controller) continue;
        walker.record = person->GetComponent<CitizenScript>();
        walker.agent = person->GetComponent<CrowdWalker>();
        walker.navigator = person->GetComponent<WaypointNavigator>();
        // The agent gives a crossing number and the index turns it into the side whose name the
        // report shows; a number outside the array leaves waitingAt null.
        if (walker.agent && walker.agent->waitingAt() >= 0 && walker.agent->waitingAt() < CrowdSystem::kCapacity)
            walker.waitingAt = byCrossing[walker.agent->waitingAt()];
        ++active;
        if (walker.agent && walker.agent->waitingAtRed()) ++waiting;
        if (walker.agent && walker.agent->crossing() >= 0) {
            ++onCrosswalks;
            // A crossing at or above kCapacity still counts as on a crosswalk but has no driven
            // entry, so onDriven never exceeds onCrosswalks.
            if (walker.agent->crossing() < CrowdSystem::kCapacity && driven[walker.agent->crossing()]) ++onDriven;
        }
        // Counts by the record alone, dead or not, whereas StateOf lets the record say "stopped"
        // only for the living.
        if (walker.record && walker.record->isStopped) ++stopped;
        list.Append(WriteFields(walker, kWalkerFields));
    }
    // Null slots are skipped here, yet the "spawners" total below is the size of the whole list,
    // nulls included.
    for (const PedestrianSpawner* s : optimizer->spawners)
        if (s && s->hasSpawned) ++spawned;
    // Car ways whose light is green but whose cars wait for walkers still on a crosswalk.
    int held = 0;
    for (const StopVolumes* s : index.ways)
        if (!s->isDestroyed() && s->waiting() && s->walkersCrossing() && s->signal && s->signal->isGreenLit()) ++held;
    const CrowdSystem* crowd = w.FindSystem<CrowdSystem>();
    const PoolManager* pool = optimizer->GetComponent<PoolManager>();
    v.Set("poolSize", pool ? pool->Size(PedestrianSpawner::kPoolTag) : 0);
    v.Set("active", active);
    v.Set("waitingAtRed", waiting);
    v.Set("onCrosswalks", onCrosswalks);
    v.Set("onDrivenCrosswalks", onDriven);
    v.Set("stopped", stopped);
    v.Set("enteredAtRed", crowd ? crowd->enteredClosed() : 0);
    v.Set("carsHeldForWalkers", held);
    v.Set("inCustody", optimizer->custodyCount());
    v.Set("poolHeld", pool ? pool->HeldCount(PedestrianSpawner::kPoolTag) : 0);
    v.Set("spawners", static_cast<int>(optimizer->spawners.size()));
    v.Set("spawnersFilled", spawned);
    v.Set("walkers", std::move(list));
    return v;
}
}  // namespace

void RegisterPedestrianSection() { StateReport::AddSection("pedestrians", Pedestrians); }
