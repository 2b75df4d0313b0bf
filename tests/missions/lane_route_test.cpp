#include "missions/lane_route.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/city_layout.h"
#include "platform/kits/lane_network.h"
#include "support/test_world.h"

namespace {
// The city's lanes as the scene holds them: one container per lane, points in driving order.
std::vector<WaypointContainer*> BuildLanes(TestWorld& w, const CityLayout& city) {
    World::BuildScope scope(w);
    std::vector<WaypointContainer*> lanes;
    for (const Lane& lane : city.lanes) {
        auto* c = w.CreateObject(lane.name)->AddComponent<WaypointContainer>();
        for (const Vector3& p : lane.points) c->AddPoint(p, Quaternion::identity());
        lanes.push_back(c);
    }
    for (size_t i = 0; i < city.lanes.size(); ++i)
        for (int s : city.lanes[i].successors) lanes[i]->successors.push_back(lanes[static_cast<size_t>(s)]);
    return lanes;
}

// Whether p lies on a strip grown by `grow` metres on every side.
bool InStrip(const Strip& s, Vector3 p, float grow) {
    Vector3 along = s.end - s.start;
    along.y = 0.0f;
    const float length = along.magnitude();
    if (length < 1e-3f) return false;
    const Vector3 dir = along / length;
    Vector3 d = p - s.start;
    d.y = 0.0f;
    const float t = Vector3::Dot(d, dir);
    const float off = std::fabs(dir.x * d.z - dir.z * d.x);
    return t >= -grow && t <= length + grow && off <= s.width * 0.5f + grow;
}

// On the carriageway: on a road surface, at least `margin` from every pavement (the kerbs, and the
// trees and posts on them) and clear of every building by the margin.
bool OnCarriageway(const CityLayout& city, Vector3 p, float margin) {
    for (const Strip& s : city.sidewalks)
        if (InStrip(s, p, margin)) return false;
    if (IsInsideBuilding(city, p, margin)) return false;
    for (const Strip& r : city.roads)
        if (InStrip(r, p, 0.0f)) return true;
    return false;
}

// A street lane, the street lane its `turn` leads into at the next junction.
std::pair<int, int> CornerOf(const CityLayout& city, Turn turn) {
    for (size_t i = 0; i < city.lanes.size(); ++i) {
        const Lane& in = city.lanes[i];
        if (in.kind != LaneKind::Street || in.length < 40.0f) continue;
        for (int c : in.successors) {
            const Lane& move = city.lanes[static_cast<size_t>(c)];
            if (move.turn != turn) continue;
            const int out = move.successors.front();
            if (city.lanes[static_cast<size_t>(out)].length >= 40.0f) return {static_cast<int>(i), out};
        }
    }
    return {-1, -1};
}

struct CornerCase {
    const char* name;
    Turn turn;
};

class LaneRouteCorner : public ::testing::TestWithParam<CornerCase> {};
}  // namespace

TEST_P(LaneRouteCorner, EveryPointRoundABlockCornerStaysOnTheCarriageway) {
    const CityLayout city = GenerateCity(1);
    TestWorld w;
    LaneRoute route;
    route.SetLanes(BuildLanes(w, city));
    const auto [in, out] = CornerOf(city, GetParam().turn);
    ASSERT_GE(in, 0);
    const Lane& from = city.lanes[static_cast<size_t>(in)];
    const Lane& to = city.lanes[static_cast<size_t>(out)];
    // The car 15 m before the stop line, the destination 20 m into the street round the corner.
    const Vector3 dirIn = (from.points.back() - from.points.front()).normalized();
    const Vector3 start = from.points.back() - dirIn * 15.0f;
    const Vector3 dirOut = (to.points[1] - to.points[0]).normalized();
    const Vector3 goal = to.points.front() + dirOut * 20.0f;

    std::vector<Vector3> points;
    ASSERT_TRUE(route.Plan(start, dirIn, goal, points));
    ASSERT_GE(points.size(), 3u);
    EXPECT_LT(Vector3::Distance(points.front(), start), 0.01f);
    EXPECT_LT(Vector3::Distance(points.back(), goal), 0.01f);
    // Round the corner, not round the blocks: little more than the two legs and the turn.
    float length = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) length += Vector3::Distance(points[i - 1], points[i]);
    EXPECT_LT(length, 15.0f + 20.0f + 40.0f);
    // The line between the corners too, sampled every half metre.
    for (size_t i = 1; i < points.size(); ++i) {
        const float segment = Vector3::Distance(points[i - 1], points[i]);
        const int steps = static_cast<int>(segment / 0.5f) + 1;
        for (int k = 0; k <= steps; ++k) {
            const Vector3 p = Vector3::Lerp(points[i - 1], points[i], static_cast<float>(k) / static_cast<float>(steps));
            EXPECT_TRUE(OnCarriageway(city, p, 1.5f)) << "off the carriageway at " << p.x << ", " << p.z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, LaneRouteCorner,
                         ::testing::Values(CornerCase{"Right", Turn::Right}, CornerCase{"Left", Turn::Left}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LaneRoute, ADestinationBehindTheCarLeadsRoundTheBlockInTheDrivingDirection) {
    const CityLayout city = GenerateCity(1);
    TestWorld w;
    LaneRoute route;
    route.SetLanes(BuildLanes(w, city));
    const auto [in, out] = CornerOf(city, Turn::Right);
    ASSERT_GE(in, 0);
    const Lane& lane = city.lanes[static_cast<size_t>(in)];
    const Vector3 dir = (lane.points.back() - lane.points.front()).normalized();
    const Vector3 start = lane.points.front() + dir * 30.0f;
    const Vector3 goal = lane.points.front() + dir * 10.0f;
    std::vector<Vector3> points;
    ASSERT_TRUE(route.Plan(start, dir, goal, points));
    // The second point lies ahead of the car: no turning on the spot across the centre line.
    ASSERT_GE(points.size(), 3u);
    EXPECT_GT(Vector3::Dot(points[2] - start, dir), 0.0f);
    float length = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) length += Vector3::Distance(points[i - 1], points[i]);
    EXPECT_GT(length, 100.0f);
    for (const Vector3& p : points) EXPECT_TRUE(OnCarriageway(city, p, 1.5f)) << p.x << ", " << p.z;
}

TEST(LaneRoute, NoLanesNoRoute) {
    LaneRoute route;
    route.SetLanes({});
    std::vector<Vector3> points{{1, 0, 1}};
    EXPECT_FALSE(route.Plan({0, 0, 0}, {0, 0, 1}, {50, 0, 50}, points));
    EXPECT_TRUE(points.empty());
}
