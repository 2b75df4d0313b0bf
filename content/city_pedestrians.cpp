/*
 * Builds the sidewalk network that pedestrians walk and the pool they come from.
 * BuildCityWaypoints turns the layout's chains into linked waypoints and puts a spawner on the
 * area of each block ring. AddPedestrians takes those spawners afterwards, creates the shared pool
 * and completes them with their parent object and game manager, so the two must be called in that
 * order.
 */
#include "content/city_pedestrians.h"

#include <string>

#include "city/pedestrian_spawner.h"
#include "city/waypoint.h"
#include "core/pool_manager.h"
#include "platform/scene/world.h"

namespace {
// Faces along the chain, so a waypoint's band (its right axis) lies across the sidewalk.
Quaternion AlongChain(const SidewalkChain& chain, size_t i) {
    // The heading runs from the previous point to the next, which halves the turn at a corner:
    // between (0, 0) and (10, 10) in x and z, the point (10, 0) faces 45 degrees. A closed chain
    // wraps round at its ends; an open one uses the end point itself and so follows its only
    // segment.
    const size_t n = chain.points.size();
    const Vector3 prev = i > 0 ? chain.points[i - 1] : (chain.closed ? chain.points[n - 1] : chain.points[i]);
    const Vector3 next = i + 1 < n ? chain.points[i + 1] : (chain.closed ? chain.points[0] : chain.points[i]);
    Vector3 along = next - prev;
    along.y = 0;
    // Points that coincide give no direction, so they keep the identity rotation instead of
    // normalising a zero vector.
    return along.sqrMagnitude() > 1e-6f ? Quaternion::LookRotation(along.normalized()) : Quaternion::identity();
}
}  // namespace

std::vector<PedestrianSpawner*> BuildCityWaypoints(World& w, Transform* parent, const CityLayout& city,
                                                   const PedestrianOptions& options) {
    World::BuildScope scope(w);
    SceneObject* root = w.CreateObject("Waypoints", parent);
    root->AddComponent<ActivateWaypoints>();
    SceneObject* loose = w.CreateObject("Chains", &root->transform);
    std::vector<PedestrianSpawner*> spawners;
    // Indexed exactly like the layout's chains and their points, because the links refer to both
    // by index.
    std::vector<std::vector<Waypoint*>> points(city.chains.size());
    for (size_t c = 0; c < city.chains.size(); ++c) {
        const SidewalkChain& chain = city.chains[c];
        // Rings of a block hang under that block's spawner; the outer ring and the crosswalks have
        // no block and stay under "Chains".
        Transform* holder = &loose->transform;
        if (chain.block >= 0) {
            const Block& block = city.blocks[static_cast<size_t>(chain.block)];
            SceneObject* area = w.CreateObject("PedestrianSpawner" + std::to_string(chain.block), &root->transform);
            area->transform.SetPosition(block.centre);
            auto* spawner = area->AddComponent<PedestrianSpawner>();
            spawner->pedestriansToSpawn = options.perBlock;
            spawner->spawnDistance = options.spawnDistance;
            spawners.push_back(spawner);
            holder = &area->transform;
        }
        const std::string prefix = "Waypoint" + std::to_string(c) + "_";
        for (size_t i = 0; i < chain.points.size(); ++i) {
            SceneObject* o = w.CreateObject(prefix + std::to_string(i), holder);
            o->transform.SetPositionAndRotation(chain.points[i], AlongChain(chain, i));
            auto* p = o->AddComponent<Waypoint>();
            p->width = chain.width;
            p->branchRatio = chain.branchRatio;
            points[c].push_back(p);
        }
        std::vector<Waypoint*>& list = points[c];
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0) list[i]->previousWaypoint = list[i - 1];
            if (i + 1 < list.size()) list[i]->nextWaypoint = list[i + 1];
        }
        // A chain of two points is never closed, since its ends would become both the previous and
        // the next waypoint of each other.
        if (chain.closed && list.size() > 2) {
            list.front()->previousWaypoint = list.back();
            list.back()->nextWaypoint = list.front();
        }
    }
    // Branches need a second pass because a link may lead to a chain whose waypoints come later in
    // the first one.
    for (size_t c = 0; c < city.chains.size(); ++c)
        for (const ChainLink& link : city.chains[c].neighbours) {
            if (link.chain < 0) continue;
            const auto& to = points[static_cast<size_t>(link.chain)];
            // A link to a point that does not exist is dropped. A negative index becomes a huge
            // unsigned number in the cast and fails the same test.
            if (static_cast<size_t>(link.toPoint) < to.size() && static_cast<size_t>(link.point) < points[c].size())
                points[c][static_cast<size_t>(link.point)]->branches.push_back(to[static_cast<size_t>(link.toPoint)]);
        }
    return spawners;
}

SceneObject* AddPedestrians(World& w, const std::vector<PedestrianSpawner*>& spawners, GameManager* gm,
                            const PedestrianOptions& options) {
    World::BuildScope scope(w);
    SceneObject* object = w.CreateObject("Pedestrians");
    auto* pool = object->AddComponent<PoolManager>();
    // The walkers are the object's children: the optimiser culls its own children.
    pool->pools = {{PedestrianSpawner::kPoolTag, true, {"People/Pedestrian"}, options.poolSize}};
    auto* optimizer = object->AddComponent<PedestrianOptimization>();
    optimizer->maxDist = options.maxDist;
    optimizer->spawners = spawners;
    // BuildCityWaypoints leaves these two fields unset, as this object does not exist at that
    // time.
    for (PedestrianSpawner* s : spawners) {
        s->parentObj = object;
        s->GM = gm;
    }
    return object;
}
