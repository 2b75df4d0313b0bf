#include "content/city_scene.h"

#include <map>
#include <memory>

#include "platform/lane_network.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/navigation_system.h"
#include "platform/world.h"

namespace {
Quaternion Yaw(float degrees) { return Quaternion::Euler(0.0f, degrees, 0.0f); }

void AddLanes(World& w, Transform* parent, const CityLayout& city) {
    SceneObject* lanes = w.CreateObject("Lanes", parent);
    std::vector<WaypointContainer*> containers;
    containers.reserve(city.lanes.size());
    for (const Lane& lane : city.lanes) {
        SceneObject* o = w.CreateObject(lane.name, &lanes->transform);
        auto* c = o->AddComponent<WaypointContainer>();
        for (size_t i = 0; i < lane.points.size(); ++i) c->AddPoint(lane.points[i], Yaw(LaneYaw(lane, i)));
        containers.push_back(c);
    }
    for (size_t i = 0; i < city.lanes.size(); ++i)
        for (int s : city.lanes[i].successors) containers[i]->successors.push_back(containers[static_cast<size_t>(s)]);
}

void AddStation(World& w, Transform* parent, const CityLayout& city) {
    SceneObject* station = w.CreateObject("PoliceStation", parent);
    auto spot = [&](const char* name, const Spot& s) {
        SceneObject* o = w.CreateObject(name, &station->transform);
        o->transform.SetPositionAndRotation(s.position, Yaw(s.yaw));
    };
    spot("SpawnPoint0", city.station.spawn);
    spot("PlayerCarSpot", city.station.playerCarSpot);
    spot("IntroCarSpot", city.station.introCarSpot);
    spot("MotorcycleSpot", city.station.motorcycleSpot);
    spot("Helipad", city.station.helipad);
}

void StartNavigation(World& w, const CityLayout& city) {
    NavMeshSource source;
    if (!source.AddWalkable(city.nav.vertices, city.nav.triangles)) return;
    for (const Building& b : city.buildings)
        source.AddObstacleBox(b.centre + Vector3{0, b.size.y * 0.5f, 0}, b.size * 0.5f);
    // Built on a worker, so the first frame of the city does not wait for it.
    w.GetOrCreateSystem<NavigationSystem>().BuildInBackground(std::move(source));
}
}  // namespace

const CityLayout& CityLayoutFor(World& world) {
    // Generating is deterministic but not free; keep the layouts of the seeds seen in this process.
    static std::map<std::uint32_t, std::unique_ptr<CityLayout>> cache;
    auto& slot = cache[world.options().seed];
    if (!slot) slot = std::make_unique<CityLayout>(GenerateCity(world.options().seed));
    return *slot;
}

SceneObject* BuildCityWorld(World& w, const CityLayout& city) {
    SceneObject* root = w.CreateObject("City");
    AddLanes(w, &root->transform, city);
    AddStation(w, &root->transform, city);
    StartNavigation(w, city);
    return root;
}
