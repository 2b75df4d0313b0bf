#include "content/city_scene.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "content/city_lights.h"
#include "content/city_parking.h"
#include "content/city_props.h"
#include "content/content.h"
#include "content/officer_and_core.h"
#include "core/game_manager.h"
#include "platform/base/log.h"
#include "platform/kits/lane_network.h"
#include "platform/navigation/navigation.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

namespace {
// Grass around the streets on every side, walkable like the rest of the ground.
constexpr float kGrassMargin = 100.0f;
// Below this depth the fall rescue lifts bodies back up; above this height nothing flies over the city.
constexpr float kLowestPoint = -10.0f;
constexpr float kHighestPoint = 1000.0f;
Quaternion Yaw(float degrees) { return Quaternion::Euler(0.0f, degrees, 0.0f); }

// Two cars on paths closer than this (centre to centre) would touch.
constexpr float kFoeGap = 2.6f;

float SegmentDistance(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1) {
    // Sampled rather than solved: the junction moves are short and this runs once per scene.
    constexpr int kSamples = 16;
    auto closest = [](const Vector3& p, const Vector3& s0, const Vector3& s1) {
        const Vector3 d = s1 - s0;
        const float len2 = Vector3::Dot(d, d);
        const float t = len2 > 0.0f ? Mathf::Clamp01(Vector3::Dot(p - s0, d) / len2) : 0.0f;
        return Vector3::Distance(p, s0 + d * t);
    };
    float best = closest(a0, b0, b1);
    for (int i = 1; i <= kSamples; ++i)
        best = std::min(best, closest(Vector3::Lerp(a0, a1, static_cast<float>(i) / kSamples), b0, b1));
    return best;
}

// Moves of one junction from different stop lines whose paths come within kFoeGap of each other.
bool AreFoes(const Lane& a, const Lane& b) {
    if (a.fromJunction != b.fromJunction || Vector3::Distance(a.points.front(), b.points.front()) < 1.0f) return false;
    for (size_t i = 0; i + 1 < a.points.size(); ++i)
        for (size_t j = 0; j + 1 < b.points.size(); ++j)
            if (SegmentDistance(a.points[i], a.points[i + 1], b.points[j], b.points[j + 1]) < kFoeGap) return true;
    return false;
}

void AddLanes(World& w, Transform* parent, const CityLayout& city) {
    SceneObject* lanes = w.CreateObject("Lanes", parent);
    // Street lanes come first in the scene's order: the traffic spawns on the first free container it
    // finds, and the moves through a junction all start on the same stop line.
    std::vector<WaypointContainer*> containers(city.lanes.size(), nullptr);
    for (LaneKind kind : {LaneKind::Street, LaneKind::Connector}) {
        for (size_t l = 0; l < city.lanes.size(); ++l) {
            const Lane& lane = city.lanes[l];
            if (lane.kind != kind) continue;
            SceneObject* o = w.CreateObject(lane.name, &lanes->transform);
            auto* c = o->AddComponent<WaypointContainer>();
            for (size_t i = 0; i < lane.points.size(); ++i) c->AddPoint(lane.points[i], Yaw(LaneYaw(lane, i)));
            containers[l] = c;
        }
    }
    for (size_t i = 0; i < city.lanes.size(); ++i)
        for (int s : city.lanes[i].successors) containers[i]->successors.push_back(containers[static_cast<size_t>(s)]);
    std::vector<std::vector<size_t>> movesOf(city.junctions.size());
    for (size_t i = 0; i < city.lanes.size(); ++i)
        if (city.lanes[i].kind == LaneKind::Connector && city.lanes[i].fromJunction >= 0)
            movesOf[static_cast<size_t>(city.lanes[i].fromJunction)].push_back(i);
    for (const std::vector<size_t>& moves : movesOf)
        for (size_t a : moves) {
            containers[a]->boxMove = true;
            for (size_t b : moves)
                if (a != b && AreFoes(city.lanes[a], city.lanes[b])) containers[a]->foes.push_back(containers[b]);
        }
}

// A flat piece of the city: a renderer for the presenter, no collider of its own.
void AddSurface(World& w, Transform* parent, const char* name, LookKind look, const Strip& strip, float height,
                Color color) {
    Vector3 along = strip.end - strip.start;
    const float length = along.magnitude();
    if (length < 0.01f) return;
    SceneObject* o = w.CreateObject(name, parent);
    o->transform.SetPositionAndRotation((strip.start + strip.end) * 0.5f + Vector3{0, height * 0.5f, 0},
                                        Quaternion::LookRotation(along / length));
    auto* r = o->AddComponent<Renderer>();
    r->look = look;
    r->size = {strip.width, height, length};
    r->material().color = color;
}

void AddGroundAndBuildings(World& w, Transform* parent, const CityLayout& city) {
    SceneObject* ground = w.CreateObject("Ground", parent);
    ground->layer = CityLayers::Ground;
    ground->transform.SetPosition(city.groundCentre + Vector3{0, -0.5f, 0});
    auto* floor = ground->AddComponent<BoxCollider>();
    floor->size = {city.groundSize.x + 2.0f * kGrassMargin, 1.0f, city.groundSize.z + 2.0f * kGrassMargin};
    auto* grass = ground->AddComponent<Renderer>();
    grass->size = floor->size;
    grass->material().color = {0.32f, 0.45f, 0.28f, 1};

    SceneObject* roads = w.CreateObject("Roads", parent);
    for (const Strip& road : city.roads)
        AddSurface(w, &roads->transform, "Road", LookKind::Street, road, 0.02f, {0.22f, 0.22f, 0.24f, 1});
    SceneObject* walks = w.CreateObject("Sidewalks", parent);
    for (Strip walk : city.sidewalks) {
        // The walk's look puts its kerb and furniture on its +x side: turn it so that side faces the street.
        const Vector3 along = (walk.end - walk.start).normalized();
        const Vector3 right{along.z, 0, -along.x};
        const Vector3 kerb = (walk.start + walk.end) * 0.5f + right * (walk.width * 0.5f + 1.0f);
        const bool streetOnRight = std::any_of(city.roads.begin(), city.roads.end(), [&](const Strip& road) {
            const Vector3 d = road.end - road.start;
            const float length = d.magnitude();
            if (length < 0.01f) return false;
            const Vector3 dir = d / length, rel = kerb - road.start;
            const float t = Vector3::Dot(rel, dir);
            return t >= 0.0f && t <= length && std::fabs(rel.x * dir.z - rel.z * dir.x) <= road.width * 0.5f;
        });
        if (!streetOnRight) std::swap(walk.start, walk.end);
        AddSurface(w, &walks->transform, "Sidewalk", LookKind::Sidewalk, walk, 0.15f, {0.62f, 0.62f, 0.6f, 1});
    }
    for (const Crosswalk& c : city.crosswalks)
        AddSurface(w, &walks->transform, "Crosswalk", LookKind::Crosswalk, Strip{c.start, c.end, c.width}, 0.03f,
                   {0.9f, 0.9f, 0.9f, 1});

    SceneObject* buildings = w.CreateObject("Buildings", parent);
    int index = 0;
    for (const Building& b : city.buildings) {
        SceneObject* o = w.CreateObject("Building" + std::to_string(index), &buildings->transform);
        o->layer = CityLayers::Buildings;
        o->transform.SetPosition(b.centre + Vector3{0, b.size.y * 0.5f, 0});
        o->AddComponent<BoxCollider>()->size = b.size;
        auto* r = o->AddComponent<Renderer>();
        r->look = index == city.station.building ? LookKind::Station : LookKind::Building;
        r->size = b.size;
        // Facades vary by a little so the blocks read apart; the seed decides.
        // Brick, sandstone, plaster and concrete, each a little lighter or darker.
        static constexpr Color kFacades[] = {{0.62f, 0.33f, 0.26f, 1}, {0.78f, 0.68f, 0.52f, 1}, {0.86f, 0.82f, 0.74f, 1},
                                             {0.58f, 0.6f, 0.62f, 1},  {0.72f, 0.5f, 0.38f, 1},  {0.66f, 0.72f, 0.74f, 1},
                                             {0.82f, 0.74f, 0.6f, 1},  {0.5f, 0.46f, 0.44f, 1}};
        const unsigned hash = static_cast<unsigned>(index) * 2654435761u;
        const float shade = 0.85f + 0.3f * static_cast<float>(hash % 1000u) / 1000.0f;
        const Color base = kFacades[(hash >> 12) % std::size(kFacades)];
        r->material().color = index == city.station.building
                                  ? Color{0.85f, 0.87f, 0.92f, 1}
                                  : Color{std::min(1.0f, base.r * shade), std::min(1.0f, base.g * shade),
                                          std::min(1.0f, base.b * shade), 1};
        ++index;
    }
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

CityBounds OfficerBoundsOf(const CityLayout& city) {
    const Vector3 half{city.groundSize.x * 0.5f + kGrassMargin, 0, city.groundSize.z * 0.5f + kGrassMargin};
    CityBounds bounds;
    bounds.min = {city.groundCentre.x - half.x, city.groundCentre.y + kLowestPoint, city.groundCentre.z - half.z};
    bounds.max = {city.groundCentre.x + half.x, city.groundCentre.y + kHighestPoint, city.groundCentre.z + half.z};
    bounds.set = true;
    return bounds;
}

const CityLayout& CityLayoutFor(World& world) {
    // Generating is deterministic but not free; keep the layouts of the seeds seen in this process.
    static std::map<std::pair<std::uint32_t, int>, std::unique_ptr<CityLayout>> cache;
    const int blocks = GetTrafficOptions().cityBlocks;
    auto& slot = cache[{world.options().seed, blocks}];
    if (!slot) {
        CityOptions options;
        options.blocksX = options.blocksZ = blocks;
        slot = std::make_unique<CityLayout>(GenerateCity(world.options().seed, options));
    }
    return *slot;
}

SceneObject* BuildCityWorld(World& w, const CityLayout& city) {
    SceneObject* root = w.CreateObject("City");
    AddGroundAndBuildings(w, &root->transform, city);
    AddLanes(w, &root->transform, city);
    AddStation(w, &root->transform, city);
    BuildCityLights(w, &root->transform, city);
    BuildCityParking(w, &root->transform, city);
    BuildCityProps(w, &root->transform, city);
    StartNavigation(w, city);
    return root;
}
