/*
 * Generates cities from seeds and options, then checks the geometry and the links between lanes,
 * sidewalks, parking, station and walkable ground. The CityInvariants checks run once for each row
 * of kCases and read a city that is built on first use and then shared, along with a LaneGrid over
 * its lanes, so a check must not depend on another having run. The CityLayout tests further down
 * pin exact results for chosen seeds and options. The distance and containment helpers work in x
 * and z and ignore height. Several checks index lanes, blocks and chains straight from stored
 * indices, so index checks come first where a test makes them.
 */
#include "content/city_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "platform/base/random.h"

namespace {

float FlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Projects p onto a-b and clamps the projection to the ends, so a point past an end is measured to
// that end. With a = (0,0,0), b = (10,0,0) and p = (13,0,4), t is 130/100 clamped to 1 and the
// result is hypot(3, 4) = 5. A segment of zero length takes t = 0 instead of dividing by zero.
float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 ab = b - a;
    float len2 = ab.x * ab.x + ab.z * ab.z;
    float t = len2 > 0.0f ? Mathf::Clamp01(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / len2) : 0.0f;
    return FlatDistance(p, a + ab * t);
}

// Scans the whole lane with no upper limit, unlike LaneGrid::Distance, so it can measure to one
// known lane exactly. A lane with fewer than two points has no segment and gives the largest
// float.
float DistanceToLane(const Lane& lane, const Vector3& p) {
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 1; i < lane.points.size(); ++i) {
        best = std::min(best, DistanceToSegment(p, lane.points[i - 1], lane.points[i]));
    }
    return best;
}

// Lane segments bucketed on a coarse grid, so nearness checks need not scan the whole city.
class LaneGrid {
public:
    static constexpr float kReach = 10.0f;  // distances beyond this read as kReach

    // Files each segment under every cell touched by its bounding box widened by kReach on all
    // sides. Any point within kReach of a segment therefore finds it in the point's own cell, and
    // a query need not look at neighbouring cells. A segment from x = 0 to x = 20 is widened to
    // -10..30 and fills columns -1 to 1.
    explicit LaneGrid(const CityLayout& city) : city_(city) {
        for (int l = 0; l < static_cast<int>(city.lanes.size()); ++l) {
            const Lane& lane = city.lanes[static_cast<std::size_t>(l)];
            for (std::size_t i = 1; i < lane.points.size(); ++i) {
                const Vector3 &a = lane.points[i - 1], &b = lane.points[i];
                for (int cx = Cell(std::min(a.x, b.x) - kReach); cx <= Cell(std::max(a.x, b.x) + kReach); ++cx) {
                    for (int cz = Cell(std::min(a.z, b.z) - kReach); cz <= Cell(std::max(a.z, b.z) + kReach); ++cz) {
                        // The pair holds the lane index and the index of the segment's end point.
                        // That index starts at 1, so Distance can subtract one to get the start
                        // point.
                        cells_[{cx, cz}].push_back({l, static_cast<int>(i)});
                    }
                }
            }
        }
    }

    // Starts from kReach and only lowers it, so 10 means "10 or farther" and an empty cell gives
    // 10 as well. A check that demands more than 10 from this could never pass; raise kReach
    // before raising such a threshold.
    float Distance(const Vector3& p) const {
        float best = kReach;
        auto it = cells_.find({Cell(p.x), Cell(p.z)});
        if (it == cells_.end()) return best;
        for (auto [l, i] : it->second) {
            const Lane& lane = city_.lanes[static_cast<std::size_t>(l)];
            best = std::min(best, DistanceToSegment(p, lane.points[static_cast<std::size_t>(i) - 1],
                                                    lane.points[static_cast<std::size_t>(i)]));
        }
        return best;
    }

private:
    // Rounds down, not towards zero, so cells stay 16 wide on both sides of the origin: -10 falls
    // in cell -1 and 10 in cell 0.
    static int Cell(float v) { return static_cast<int>(std::floor(v / 16.0f)); }
    // Held by reference because cells_ stores only indices. The city must outlive the grid, and
    // its lanes must not change after construction.
    const CityLayout& city_;
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> cells_;
};

// Splits p into a distance along the strip and one across it, so the strip may point in any
// direction. For a strip from (0,0,0) to (10,0,0) of width 8, p = (4,0,3) gives along 4 and across
// -3, which is inside the half width of 4. The margin widens the ends as well as the sides. Start
// and end must differ in x or z, since the axis is divided by its length.
bool InsideStrip(const Strip& s, const Vector3& p, float margin = 0.0f) {
    Vector3 axis = s.end - s.start;
    float length = FlatDistance(s.start, s.end);
    Vector3 dir = axis / length;
    Vector3 rel = p - s.start;
    float along = rel.x * dir.x + rel.z * dir.z;
    float across = rel.x * dir.z - rel.z * dir.x;
    return along >= -margin && along <= length + margin && std::fabs(across) <= s.width * 0.5f + margin;
}

// One strip containing the point is enough. The centimetre of margin keeps points that lie exactly
// on a road's edge from failing through float rounding.
bool OnRoad(const CityLayout& city, const Vector3& p) {
    for (const Strip& road : city.roads) {
        if (InsideStrip(road, p, 0.01f)) return true;
    }
    return false;
}

// The box is aligned with the axes and size is its full extent, hence the halving. Points exactly
// on the border count as inside.
bool InsideBox(const Vector3& centre, const Vector3& size, const Vector3& p) {
    return std::fabs(p.x - centre.x) <= size.x * 0.5f && std::fabs(p.z - centre.z) <= size.z * 0.5f;
}

// Yaw is in degrees, clockwise seen from above, with 0 facing +z. At yaw 0 right is +x; at yaw 90
// forward is +x and right is -z. ForwardOfYaw has to keep the same convention, as the parking
// check combines both into a car's corners.
Vector3 RightOfYaw(float yaw) {
    float r = yaw * Mathf::Deg2Rad;
    return {std::cos(r), 0.0f, -std::sin(r)};
}
Vector3 ForwardOfYaw(float yaw) {
    float r = yaw * Mathf::Deg2Rad;
    return {std::sin(r), 0.0f, std::cos(r)};
}

// Lanes reachable from lane 0, following successors forwards or backwards.
std::vector<bool> Reachable(const CityLayout& city, bool backwards) {
    // Backwards turns every link round, so the same walk then finds the lanes that can reach lane
    // 0 instead of those lane 0 can reach. Successors index this list directly and must be valid
    // lane indices, and there must be at least one lane.
    std::vector<std::vector<int>> next(city.lanes.size());
    for (std::size_t i = 0; i < city.lanes.size(); ++i) {
        for (int s : city.lanes[i].successors) {
            if (backwards) {
                next[static_cast<std::size_t>(s)].push_back(static_cast<int>(i));
            } else {
                next[i].push_back(s);
            }
        }
    }
    std::vector<bool> seen(city.lanes.size(), false);
    std::vector<int> open = {0};
    seen[0] = true;
    while (!open.empty()) {
        int lane = open.back();
        open.pop_back();
        for (int s : next[static_cast<std::size_t>(lane)]) {
            // Lanes are marked when pushed, not when popped, so each enters the list at most once
            // and the walk ends even though the lanes form loops.
            if (!seen[static_cast<std::size_t>(s)]) {
                seen[static_cast<std::size_t>(s)] = true;
                open.push_back(s);
            }
        }
    }
    return seen;
}

// The name is both the key of the fixture cache and the suffix of the test name. It must be unique
// among the rows, or two rows would share one city, and may hold only letters, digits and
// underscores, as GoogleTest requires.
struct CityCase {
    const char* name;
    std::uint32_t seed;
    CityOptions options;
};

CityOptions Small() {
    CityOptions o;
    o.blocksX = 2;
    o.blocksZ = 2;
    return o;
}
CityOptions LongAndWide() {
    CityOptions o;
    o.blocksX = 3;
    o.blocksZ = 8;
    o.blockSizeMin = 120.0f;
    o.blockSizeMax = 180.0f;
    o.maxPointSpacing = 30.0f;
    o.removedStreets = 0;
    o.midBlockCrossings = 8;
    return o;
}
// Equal smallest and largest block sizes leave no room for variation, and shares of 1 ask for
// signals wherever the generator can place them.
CityOptions Cramped() {
    CityOptions o;
    o.blockSizeMin = 55.0f;
    o.blockSizeMax = 55.0f;
    o.laneWidth = 3.0f;
    o.sidewalkWidth = 2.0f;
    o.crosswalkWidth = 3.0f;
    o.removedStreets = 8;
    o.signalledShare = 1.0f;
    o.signalledTeeShare = 1.0f;
    return o;
}
// Mixes negative, zero, oversized, infinite and NaN values. The resulting city must still pass
// every invariant, which is why the checks read their limits from city.options, the values
// actually used, and not from the row.
CityOptions OutOfRange() {
    CityOptions o;
    o.blocksX = -3;
    o.blocksZ = 3;
    o.blockSizeMin = -10.0f;
    o.blockSizeMax = std::numeric_limits<float>::quiet_NaN();
    o.laneWidth = std::numeric_limits<float>::infinity();
    o.sidewalkWidth = 100.0f;
    o.removedStreets = 100;
    o.midBlockCrossings = -5;
    o.parkingSpacing = 0.0f;
    o.parkingDensity = 7.0f;
    return o;
}

const CityCase kCases[] = {
    {"Default", 1, {}},        {"OtherSeed", 987654321u, {}},
    {"Small", 3, Small()},     {"LongAndWide", 11, LongAndWide()},
    {"Cramped", 5, Cramped()}, {"OutOfRange", 2, OutOfRange()},
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// CityCase. Failure messages then show the row's name in place of raw bytes.
void PrintTo(const CityCase& c, std::ostream* os) { *os << c.name; }

// The city must be declared before the grid: members are built in declaration order, and the grid
// reads the city while it is being built. The grid also keeps a reference to this very city, so a
// copied or moved fixture would leave its grid pointing at the old one.
struct CityFixture {
    explicit CityFixture(const CityCase& c) : city(GenerateCity(c.seed, c.options)), lanes(city) {}
    CityLayout city;
    LaneGrid lanes;
};

// The helpers look up the fixture through GetParam, so they work only while one of the suite's
// parameterised tests is running.
class CityInvariants : public ::testing::TestWithParam<CityCase> {
protected:
    // Each city is built once and shared by every check on it.
    static const CityFixture& Fixture() {
        // Lives until the program ends. Fixtures sit behind pointers, so references handed out
        // earlier stay valid when another row is added.
        static std::map<std::string, std::unique_ptr<CityFixture>> cache;
        auto& slot = cache[GetParam().name];
        if (!slot) slot = std::make_unique<CityFixture>(GetParam());
        return *slot;
    }
    static const CityLayout& City() { return Fixture().city; }
    static float DistanceToAnyLane(const Vector3& p) { return Fixture().lanes.Distance(p); }
};

TEST_P(CityInvariants, EveryLaneHasPointsNamesAndValidSuccessors) {
    const CityLayout& city = City();
    ASSERT_FALSE(city.lanes.empty());
    for (std::size_t i = 0; i < city.lanes.size(); ++i) {
        const Lane& lane = city.lanes[i];
        std::string number = std::to_string(i + 1);
        // Names count from 1 and are padded to two digits: index 0 is TS-01, index 9 is TS-10 and
        // index 99 is TS-100.
        EXPECT_EQ(lane.name, "TS-" + std::string(number.size() < 2 ? "0" : "") + number);
        // The size checks assert instead of expecting, because the lines below and other tests
        // index into these lists and would read past the end.
        ASSERT_GE(lane.points.size(), 2u) << lane.name;
        ASSERT_GE(lane.successors.size(), 1u) << lane.name;
        for (int s : lane.successors) {
            EXPECT_GE(s, 0) << lane.name;
            EXPECT_LT(s, static_cast<int>(city.lanes.size())) << lane.name;
        }
        ASSERT_EQ(lane.segmentLengths.size(), lane.points.size() - 1) << lane.name;
        float sum = 0.0f;
        for (std::size_t p = 0; p < lane.points.size(); ++p) {
            EXPECT_EQ(lane.points[p].y, 0.0f) << lane.name;
            if (p > 0) {
                EXPECT_NEAR(lane.segmentLengths[p - 1], Vector3::Distance(lane.points[p - 1], lane.points[p]), 1e-3f);
                sum += lane.segmentLengths[p - 1];
            }
        }
        EXPECT_NEAR(lane.length, sum, 1e-2f) << lane.name;
        EXPECT_GT(lane.length, 1.0f) << lane.name;
        if (lane.kind == LaneKind::Street) {
            EXPECT_LE(lane.segmentLengths.front(), city.options.maxPointSpacing + 1e-3f) << lane.name;
        }
    }
}

// Two walks from lane 0 are enough to prove the title: if every lane can reach lane 0 and lane 0
// can reach every lane, any lane reaches any other by way of lane 0. One forward walk alone would
// miss a dead end that cars can enter but not leave.
TEST_P(CityInvariants, FollowingSuccessorsReachesEveryLaneFromEveryLane) {
    const CityLayout& city = City();
    std::vector<bool> forwards = Reachable(city, false), backwards = Reachable(city, true);
    for (std::size_t i = 0; i < city.lanes.size(); ++i) {
        EXPECT_TRUE(forwards[i]) << city.lanes[i].name << " cannot be reached from " << city.lanes[0].name;
        EXPECT_TRUE(backwards[i]) << city.lanes[0].name << " cannot be reached from " << city.lanes[i].name;
    }
}

TEST_P(CityInvariants, EverySuccessorStartsJustAheadOfItsPredecessorsEnd) {
    const CityLayout& city = City();
    for (const Lane& lane : city.lanes) {
        Vector3 end = lane.points.back();
        Vector3 endDir = (end - lane.points[lane.points.size() - 2]).normalized();
        for (int s : lane.successors) {
            const Lane& next = city.lanes[static_cast<std::size_t>(s)];
            // The gap limit equals the 5 m at which the car in ACarChasingThePointsStaysOnTheRoad
            // moves on to its next point.
            EXPECT_LT(FlatDistance(end, next.points[0]), 5.0f) << lane.name << " -> " << next.name;
            // Point 0 lies ahead, so a car does not turn back to reach it.
            EXPECT_GT(Vector3::Dot(next.points[0] - end, endDir), 0.0f) << lane.name << " -> " << next.name;
            Vector3 nextDir = (next.points[1] - next.points[0]).normalized();
            // Right-angle turns pass with half a degree to spare for rounding, while anything
            // close to a U-turn fails.
            EXPECT_LE(Vector3::Angle(endDir, nextDir), 90.5f) << lane.name << " -> " << next.name;
        }
    }
}

TEST_P(CityInvariants, NoLaneRunsThroughABuilding) {
    const CityLayout& city = City();
    for (const Lane& lane : city.lanes) {
        for (std::size_t i = 1; i < lane.points.size(); ++i) {
            // An eighth is exact in binary, so the steps add up to exactly 1 and the ninth sample
            // is the segment's end point.
            for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
                Vector3 p = Vector3::Lerp(lane.points[i - 1], lane.points[i], t);
                EXPECT_FALSE(IsInsideBuilding(city, p, 1.0f)) << lane.name;
                EXPECT_TRUE(OnRoad(city, p)) << lane.name << " leaves the road at " << p.x << "," << p.z;
            }
        }
    }
}

TEST_P(CityInvariants, PullOverSpotsLandOnTheRoadBesideStreetLanes) {
    const CityLayout& city = City();
    const float lw = city.options.laneWidth;
    for (const Lane& lane : city.lanes) {
        if (lane.kind != LaneKind::Street) continue;
        Vector3 dir = (lane.points.back() - lane.points.front()).normalized();
        // Quarter turn clockwise seen from above: heading +z gives +x, the same side as
        // RightOfYaw.
        Vector3 right{dir.z, 0.0f, -dir.x};
        for (float s = 0.0f; s <= lane.length; s += 2.0f) {
            // Walks the straight line from the first point to the last, so this takes street lanes
            // to be straight. The 3.5 m is fixed and does not follow laneWidth; with a laneWidth
            // of 3 the spot must be more than 1.5 m from any lane.
            Vector3 spot = lane.points.front() + dir * s + right * 3.5f;
            EXPECT_TRUE(OnRoad(city, spot)) << lane.name << " at " << s;
            EXPECT_FALSE(IsInsideBuilding(city, spot, 1.0f)) << lane.name << " at " << s;
            // The kerb strip, not the oncoming lane or the sidewalk.
            EXPECT_GT(DistanceToAnyLane(spot), lw * 0.5f) << lane.name << " at " << s;
        }
    }
}

TEST_P(CityInvariants, ParkingPlacesSitOnKerbStripsClearOfBuildingsAndLanes) {
    const CityLayout& city = City();
    ASSERT_FALSE(city.parking.empty());
    for (const ParkingPlace& place : city.parking) {
        ASSERT_GE(place.lane, 0);
        const Lane& lane = city.lanes[static_cast<std::size_t>(place.lane)];
        EXPECT_EQ(lane.kind, LaneKind::Street);
        EXPECT_NEAR(DistanceToLane(lane, place.position), city.options.laneWidth, 0.01f);
        // DeltaAngle wraps the difference, so headings just either side of 0 and 360 still compare
        // as equal.
        EXPECT_NEAR(Mathf::DeltaAngle(place.yaw, LaneYaw(lane, 0)), 0.0f, 0.01f);
        // A car's footprint: 4.5 m long, 2 m wide.
        Vector3 f = ForwardOfYaw(place.yaw) * 2.25f, r = RightOfYaw(place.yaw) * 1.0f;
        // The four corners plus the centre. The side nearest the lane lies 1 m closer than the
        // centre, so with a laneWidth of 3.5 it is 2.5 m from the lane, beyond the 1.75 m asked
        // for below.
        for (Vector3 corner : {f + r, f - r, -f + r, -f - r, Vector3{}}) {
            Vector3 p = place.position + corner;
            EXPECT_FALSE(IsInsideBuilding(city, p)) << lane.name;
            EXPECT_TRUE(OnRoad(city, p)) << lane.name;
            EXPECT_GT(DistanceToAnyLane(p), city.options.laneWidth * 0.5f) << lane.name;
        }
    }
    for (std::size_t i = 0; i < city.parking.size(); ++i) {
        for (std::size_t j = i + 1; j < city.parking.size(); ++j) {
            // One car length between centres, so cars parked nose to tail do not overlap. Starting
            // j after i compares each pair once.
            EXPECT_GE(FlatDistance(city.parking[i].position, city.parking[j].position), 4.5f);
        }
    }
}

TEST_P(CityInvariants, StationSpotsAreOnFreeGroundInsideTheStationBlock) {
    const CityLayout& city = City();
    const Station& st = city.station;
    ASSERT_GE(st.block, 0);
    ASSERT_GE(st.building, 0);
    const Block& block = city.blocks[static_cast<std::size_t>(st.block)];
    EXPECT_EQ(city.buildings[static_cast<std::size_t>(st.building)].block, st.block);
    const Spot* spots[] = {&st.spawn, &st.playerCarSpot, &st.introCarSpot, &st.motorcycleSpot, &st.helipad};
    for (const Spot* spot : spots) {
        EXPECT_TRUE(InsideBox(block.centre, block.size, spot->position));
        EXPECT_TRUE(InsideBox(st.yardCentre, st.yardSize, spot->position));
        EXPECT_FALSE(IsInsideBuilding(city, spot->position, 1.5f));
        // Must stay below LaneGrid::kReach, since the grid reports nothing larger than that.
        EXPECT_GT(DistanceToAnyLane(spot->position), 6.0f);
        for (const Spot* other : spots) {
            if (other != spot) {
                EXPECT_GE(FlatDistance(spot->position, other->position), 3.0f);
            }
        }
    }
    EXPECT_GT(st.helipadRadius, 0.0f);
    EXPECT_FALSE(IsInsideBuilding(city, st.helipad.position, st.helipadRadius));
    for (const Spot* spot : {&st.spawn, &st.playerCarSpot, &st.introCarSpot, &st.motorcycleSpot}) {
        // The general spacing above ignores the pad's size, so the other spots must also clear its
        // radius by a metre.
        EXPECT_GT(FlatDistance(spot->position, st.helipad.position), st.helipadRadius + 1.0f);
    }
    // Vehicles face the front street so they can drive straight out.
    EXPECT_NEAR(Vector3::Angle(ForwardOfYaw(st.playerCarSpot.yaw), st.front), 0.0f, 0.1f);
}

TEST_P(CityInvariants, ApproachesListTheLanesWaitingAtTheirStopLines) {
    const CityLayout& city = City();
    for (int n = 0; n < static_cast<int>(city.junctions.size()); ++n) {
        const Junction& j = city.junctions[static_cast<std::size_t>(n)];
        for (const JunctionApproach& a : j.approaches) {
            ASSERT_EQ(a.waitingLanes.size(), 1u);
            const Lane& lane = city.lanes[static_cast<std::size_t>(a.waitingLanes[0])];
            EXPECT_EQ(lane.kind, LaneKind::Street);
            EXPECT_EQ(lane.toJunction, n);
            EXPECT_LT(FlatDistance(lane.points.back(), a.stopLine), 1.5f) << lane.name;
            // The lane has to end short of the line, seen along the direction of travel. Together
            // with the limit above, waiting cars stop less than 1.5 m before it.
            EXPECT_GT(Vector3::Dot(a.stopLine - lane.points.back(), a.direction), 0.0f) << lane.name;
            // The order must match too, not just the set of lanes. The connectors then start on
            // the stop line itself, so the small gap between the lane's end and the line is the
            // gap a car crosses when it changes lanes.
            EXPECT_EQ(lane.successors, a.connectors) << lane.name;
            for (int c : a.connectors) {
                const Lane& move = city.lanes[static_cast<std::size_t>(c)];
                EXPECT_EQ(move.kind, LaneKind::Connector);
                EXPECT_EQ(move.fromJunction, n);
                EXPECT_LT(FlatDistance(move.points[0], a.stopLine), 0.01f) << move.name;
            }
        }
    }
}

TEST_P(CityInvariants, LightKindsMatchJunctionShapesAndWays) {
    const CityLayout& city = City();
    for (const Junction& j : city.junctions) {
        std::size_t arms = j.approaches.size();
        switch (j.shape) {
            case JunctionShape::Cross: EXPECT_EQ(arms, 4u); break;
            case JunctionShape::Tee: EXPECT_EQ(arms, 3u); break;
            default: EXPECT_EQ(arms, 2u); break;
        }
        switch (j.signal) {
            case SignalKind::None:
                EXPECT_NE(j.shape, JunctionShape::Crossing);
                EXPECT_TRUE(j.crosswalks.empty());
                break;
            case SignalKind::OneWay:
                EXPECT_EQ(j.shape, JunctionShape::Crossing);
                EXPECT_EQ(j.crosswalks.size(), 1u);
                break;
            case SignalKind::Standard:
            case SignalKind::TogetherArrow:
                EXPECT_EQ(j.shape, JunctionShape::Cross);
                EXPECT_EQ(j.crosswalks.size(), 4u);
                break;
            case SignalKind::TJunction: {
                EXPECT_EQ(j.shape, JunctionShape::Tee);
                EXPECT_EQ(j.crosswalks.size(), 3u);
                int side = 0;
                for (const JunctionApproach& a : j.approaches) side += a.way;
                // With ways of 0 and 1, a sum of 1 over three approaches means exactly one has way
                // 1.
                EXPECT_EQ(side, 1) << "one side road, two through approaches";
                break;
            }
        }
        if (j.signal == SignalKind::Standard || j.signal == SignalKind::TogetherArrow) {
            for (const JunctionApproach& a : j.approaches) {
                // Approaches along x have way 0 and those along z have way 1. Taking the absolute
                // value gives opposite approaches the same way: (-1,0,0) and (1,0,0) are both 0.
                EXPECT_EQ(a.way, std::fabs(a.direction.x) > 0.5f ? 0 : 1);
            }
        }
    }
}

TEST_P(CityInvariants, SidewalkChainsStayOffBuildingsAndLinkAcrossCrosswalks) {
    const CityLayout& city = City();
    // Each block has a ring of its own, so strictly more chains than blocks leaves room for the
    // ring round the city and for the crosswalks.
    ASSERT_GT(city.chains.size(), city.blocks.size());
    for (const SidewalkChain& chain : city.chains) {
        ASSERT_GE(chain.points.size(), 2u);
        for (std::size_t i = 0; i < chain.points.size(); ++i) {
            // On a closed chain the modulo below pairs point 0 with the last point, checking the
            // closing step as well. An open chain has no such step.
            if (i == 0 && !chain.closed) continue;
            const Vector3& before = chain.points[(i + chain.points.size() - 1) % chain.points.size()];
            EXPECT_GE(FlatDistance(before, chain.points[i]), 0.5f) << "waypoints " << i - 1 << " and " << i;
        }
        for (const Vector3& p : chain.points) EXPECT_FALSE(IsInsideBuilding(city, p, 0.5f));
        for (const ChainLink& link : chain.neighbours) {
            ASSERT_GE(link.chain, 0);
            ASSERT_LT(link.chain, static_cast<int>(city.chains.size()));
            const SidewalkChain& other = city.chains[static_cast<std::size_t>(link.chain)];
            ASSERT_LT(link.point, static_cast<int>(chain.points.size()));
            ASSERT_LT(link.toPoint, static_cast<int>(other.points.size()));
            // A link may at most span the wider of crosswalk and sidewalk plus four lane widths
            // and a metre of slack. With widths of 3 and 2 and a laneWidth of 3 that is 3 + 12 + 1
            // = 16 m.
            EXPECT_LT(FlatDistance(chain.points[static_cast<std::size_t>(link.point)],
                                   other.points[static_cast<std::size_t>(link.toPoint)]),
                      std::max(city.options.crosswalkWidth, city.options.sidewalkWidth) +
                          2.0f * city.options.laneWidth * 2.0f + 1.0f);
        }
        // Ring points are on a sidewalk, never on the carriageway.
        if (chain.crosswalk < 0) {
            for (const Vector3& p : chain.points) EXPECT_FALSE(OnRoad(city, p));
        }
    }
    for (int c = 0; c < static_cast<int>(city.crosswalks.size()); ++c) {
        const Crosswalk& walk = city.crosswalks[static_cast<std::size_t>(c)];
        ASSERT_GE(walk.chain, 0);
        const SidewalkChain& chain = city.chains[static_cast<std::size_t>(walk.chain)];
        EXPECT_EQ(chain.crosswalk, c);
        ASSERT_EQ(chain.neighbours.size(), 2u) << "both kerbs lead onto a sidewalk ring";
        for (const ChainLink& link : chain.neighbours) {
            const SidewalkChain& ring = city.chains[static_cast<std::size_t>(link.chain)];
            EXPECT_TRUE(ring.closed);
            EXPECT_LT(FlatDistance(chain.points[static_cast<std::size_t>(link.point)],
                                   ring.points[static_cast<std::size_t>(link.toPoint)]),
                      city.options.sidewalkWidth);
            // The ring leads back onto the crosswalk's far end.
            bool back = false;
            for (const ChainLink& r : ring.neighbours) {
                // Crosswalk points are 0 and 1, so 1 - point is the opposite kerb. If kerb 0 joins
                // the ring at point 7, the ring must have a link from its point 7 to kerb 1, which
                // sends a walker across the road and not just to the near kerb.
                back |= r.chain == walk.chain && r.point == link.toPoint && r.toPoint == 1 - link.point;
            }
            EXPECT_TRUE(back);
        }
        EXPECT_TRUE(OnRoad(city, (walk.start + walk.end) * 0.5f));
    }
}

TEST_P(CityInvariants, WalkableGroundIsTheGroundWithoutBuildingFootprints) {
    const CityLayout& city = City();
    const NavGeometry& nav = city.nav;
    ASSERT_FALSE(nav.triangles.empty());
    ASSERT_EQ(nav.triangles.size() % 3, 0u);
    double area = 0.0;
    for (std::size_t t = 0; t < nav.triangles.size(); t += 3) {
        Vector3 v[3];
        for (int k = 0; k < 3; ++k) {
            int index = nav.triangles[t + static_cast<std::size_t>(k)];
            ASSERT_GE(index, 0);
            ASSERT_LT(index, static_cast<int>(nav.vertices.size()));
            v[k] = nav.vertices[static_cast<std::size_t>(index)];
        }
        Vector3 normal = Vector3::Cross(v[1] - v[0], v[2] - v[0]);
        // An upward normal fixes the winding order. For flat ground its y is also twice the
        // triangle's area: (0,0,0), (0,0,1), (1,0,0) gives 1, hence an area of 0.5.
        EXPECT_GT(normal.y, 0.0f);
        area += normal.y * 0.5;
        EXPECT_FALSE(IsInsideBuilding(city, (v[0] + v[1] + v[2]) / 3.0f));
        for (const Vector3& p : v) EXPECT_TRUE(InsideBox(city.groundCentre, city.groundSize, p));
    }
    double expected = static_cast<double>(city.groundSize.x) * city.groundSize.z;
    // Subtracting whole footprints takes buildings to lie on the ground without overlapping. The
    // centre test above catches triangles inside a building; this total catches ground that is
    // missing or covered twice.
    for (const Building& b : city.buildings) expected -= static_cast<double>(b.size.x) * b.size.z;
    EXPECT_NEAR(area, expected, expected * 1e-4);
}

TEST_P(CityInvariants, ACarChasingThePointsStaysOnTheRoad) {
    // The traffic car's rule: head for the current point, move on within 5 m, pick a successor at random.
    const CityLayout& city = City();
    // A fixed seed makes the route repeatable, so a failure can be reproduced.
    RandomSource rng(7);
    int lane = 0;
    std::size_t node = 1;
    Vector3 pos = city.lanes[0].points[0];
    std::set<int> visited;
    for (int step = 0; step < 30000; ++step) {
        const Lane& current = city.lanes[static_cast<std::size_t>(lane)];
        if (FlatDistance(pos, current.points[node]) < 5.0f) {
            if (node + 1 < current.points.size()) {
                ++node;
            } else {
                lane = current.successors[static_cast<std::size_t>(
                    rng.Range(0, static_cast<int>(current.successors.size())))];
                node = 0;
                visited.insert(lane);
            }
            // Changing point uses up a step without moving, and the new point is tested for
            // nearness before the car heads for it. Moving steps cover 0.16 m, so the whole drive
            // is at most 4800 m.
            continue;
        }
        Vector3 target = city.lanes[static_cast<std::size_t>(lane)].points[node];
        pos = Vector3::MoveTowards(pos, target, 8.0f * 0.02f);
        ASSERT_TRUE(OnRoad(city, pos)) << "left the road near " << city.lanes[static_cast<std::size_t>(lane)].name;
    }
    EXPECT_GT(visited.size(), 50u);
}

// The last argument names each run after its row, as in
// Cities/CityInvariants.NoLaneRunsThroughABuilding/Cramped.
INSTANTIATE_TEST_SUITE_P(Cities, CityInvariants, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CityCase>& row) { return row.param.name; });

// Built on first use and shared by the tests below, so they must not rely on order.
// SameSeedGivesTheSameCity compares it with a freshly generated one.
const CityLayout& DefaultCity() {
    static const CityLayout city = GenerateCity(1);
    return city;
}

TEST(CityLayout, SameSeedGivesTheSameCity) {
    EXPECT_TRUE(GenerateCity(1) == DefaultCity());
    EXPECT_TRUE(GenerateCity(42, Small()) == GenerateCity(42, Small()));
}

TEST(CityLayout, DifferentSeedsGiveDifferentCities) {
    CityLayout other = GenerateCity(2);
    EXPECT_FALSE(other == DefaultCity());
    EXPECT_NE(other.blocks.front().size, DefaultCity().blocks.front().size);
    // Holds for seeds 1 and 2 in particular. A change to the generator could make these totals
    // equal by chance without the seed being ignored.
    EXPECT_NE(other.buildings.size() + other.parking.size(),
              DefaultCity().buildings.size() + DefaultCity().parking.size());
}

TEST(CityLayout, GridSpacingStaysWithinTheBlockSizeRange) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        CityLayout city = GenerateCity(seed);
        std::set<float> xs, zs;
        for (const Junction& j : city.junctions) {
            // Mid-block crossings lie between grid lines and would add extra coordinates. The sets
            // compare floats exactly, so junctions on one line must share the very same value;
            // seven lines each way enclose six blocks.
            if (j.shape == JunctionShape::Crossing) continue;
            xs.insert(j.centre.x);
            zs.insert(j.centre.z);
        }
        ASSERT_EQ(xs.size(), 7u);
        ASSERT_EQ(zs.size(), 7u);
        for (const std::set<float>* lines : {&xs, &zs}) {
            for (auto it = std::next(lines->begin()); it != lines->end(); ++it) {
                EXPECT_GE(*it - *std::prev(it), 60.0f - 1e-3f);
                EXPECT_LE(*it - *std::prev(it), 100.0f + 1e-3f);
            }
        }
    }
}

TEST(CityLayout, ShortConnectorsTS01AndTS21Exist) {
    for (const char* name : {"TS-01", "TS-21"}) {
        int index = FindLane(DefaultCity(), name);
        ASSERT_GE(index, 0) << name;
        const Lane& lane = DefaultCity().lanes[static_cast<std::size_t>(index)];
        EXPECT_EQ(lane.kind, LaneKind::Connector) << name;
        EXPECT_LT(lane.length, 30.0f) << name;
    }
    // Numbering starts at 1 and single digits are padded, so neither name exists, and FindLane
    // must match the full name.
    EXPECT_EQ(FindLane(DefaultCity(), "TS-00"), -1);
    EXPECT_EQ(FindLane(DefaultCity(), "TS-1"), -1);
}

TEST(CityLayout, LeftOutStreetsMakeTJunctionsInsideTheCity) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        CityLayout city = GenerateCity(seed);
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (const Junction& j : city.junctions) {
            minX = std::min(minX, j.centre.x), maxX = std::max(maxX, j.centre.x);
            minZ = std::min(minZ, j.centre.z), maxZ = std::max(maxZ, j.centre.z);
        }
        int inner = 0, signalled = 0;
        for (const Junction& j : city.junctions) {
            if (j.shape != JunctionShape::Tee) continue;
            // Exact comparison works here because the limits were copied from these same centres.
            bool edge = j.centre.x == minX || j.centre.x == maxX || j.centre.z == minZ || j.centre.z == maxZ;
            inner += edge ? 0 : 1;
            signalled += j.signal == SignalKind::TJunction;
        }
        // Leaving out a street turns the crossroads at both its ends into T-junctions and joins
        // the two blocks beside it. Three streets left out would give 6 inner T-junctions, 3
        // merged blocks and 33 blocks in place of 36.
        EXPECT_EQ(inner, 2 * city.options.removedStreets) << seed;
        EXPECT_GE(signalled, 1) << seed;
        int merged = 0;
        for (const Block& b : city.blocks) merged += b.merged;
        EXPECT_EQ(merged, city.options.removedStreets) << seed;
        EXPECT_EQ(city.blocks.size(), 36u - static_cast<std::size_t>(merged)) << seed;
    }
}

TEST(CityLayout, EveryLightKindAppearsInTheDefaultCity) {
    std::map<SignalKind, int> count;
    int crossings = 0;
    for (const Junction& j : DefaultCity().junctions) {
        ++count[j.signal];
        crossings += j.shape == JunctionShape::Crossing;
    }
    for (SignalKind kind : {SignalKind::None, SignalKind::OneWay, SignalKind::Standard, SignalKind::TogetherArrow,
                            SignalKind::TJunction}) {
        EXPECT_GT(count[kind], 0) << static_cast<int>(kind);
    }
    EXPECT_EQ(count[SignalKind::OneWay], crossings);
    EXPECT_EQ(crossings, DefaultCity().options.midBlockCrossings);
}

TEST(CityLayout, NoSignalsWhenTheSharesAreZero) {
    CityOptions o;
    o.signalledShare = 0.0f;
    o.signalledTeeShare = 0.0f;
    o.midBlockCrossings = 0;
    CityLayout city = GenerateCity(1, o);
    for (const Junction& j : city.junctions) EXPECT_EQ(j.signal, SignalKind::None);
    EXPECT_TRUE(city.crosswalks.empty());
    EXPECT_EQ(city.chains.size(), city.blocks.size() + 1) << "one ring per block and the one round the city";
}

TEST(CityLayout, ParkingIsIllegalAtCornersAndInFrontOfTheStation) {
    const CityLayout& city = DefaultCity();
    int legal = 0, corner = 0, station = 0;
    const Station& st = city.station;
    const Block& block = city.blocks[static_cast<std::size_t>(st.block)];
    // Half the block's depth towards the front street. The absolute value matters because front
    // may point down an axis: size (80,0,60) with front (0,0,-1) gives 30.
    float frontKerb = std::fabs(Vector3::Dot(block.size, st.front)) * 0.5f;
    for (const ParkingPlace& place : city.parking) {
        const Lane& lane = city.lanes[static_cast<std::size_t>(place.lane)];
        float fromStart = FlatDistance(place.position, lane.points.front());
        float fromEnd = FlatDistance(place.position, lane.points.back());
        Vector3 rel = place.position - block.centre;
        float out = Vector3::Dot(rel, st.front) - frontKerb;
        Vector3 along{st.front.z, 0.0f, -st.front.x};
        bool inFront = out > 0.0f && out < city.options.laneWidth &&
                       std::fabs(Vector3::Dot(rel, along)) <= std::fabs(Vector3::Dot(block.size, along)) * 0.5f;
        // Measured straight to the lane's end, not along the lane. With a laneWidth of 3.5 the
        // limit is 8 m, and as the place sits 3.5 m to the side, that reaches about 7.2 m along
        // the kerb.
        bool byCorner = std::min(fromStart, fromEnd) < 3.5f + 1.0f + city.options.laneWidth;
        // The station is tested first, so a place that is both in front of it and near a corner
        // counts as a station place.
        if (inFront) {
            EXPECT_FALSE(place.legal);
            ++station;
        } else if (byCorner) {
            EXPECT_FALSE(place.legal);
            ++corner;
        } else {
            EXPECT_TRUE(place.legal);
            ++legal;
        }
    }
    // These minimums make sure each branch above really ran; without them a city lacking such
    // places would pass unnoticed.
    EXPECT_GT(legal, 100);
    EXPECT_GT(corner, 20);
    EXPECT_GE(station, 4);
}

TEST(CityLayout, OutOfRangeOptionsAreClampedAndKept) {
    CityOptions wild;
    wild.blocksX = -3;
    wild.blocksZ = 1000;
    wild.blockSizeMin = 500.0f;
    wild.blockSizeMax = -1.0f;
    wild.laneWidth = std::numeric_limits<float>::quiet_NaN();
    wild.sidewalkWidth = 100.0f;
    wild.parkingSpacing = 0.0f;
    wild.parkingDensity = 7.0f;
    CityLayout city = GenerateCity(2, wild);
    EXPECT_EQ(city.options.blocksX, 2);
    EXPECT_EQ(city.options.blocksZ, 16);
    EXPECT_EQ(city.options.laneWidth, 3.5f);
    EXPECT_EQ(city.options.sidewalkWidth, 8.0f);
    EXPECT_EQ(city.options.blockSizeMin, 300.0f);
    // The largest size is raised to the smallest one after that has been clamped, so the range
    // never runs backwards.
    EXPECT_EQ(city.options.blockSizeMax, 300.0f);
    EXPECT_EQ(city.options.parkingSpacing, 5.0f);
    EXPECT_EQ(city.options.parkingDensity, 1.0f);
    EXPECT_EQ(city.blocks.size() + static_cast<std::size_t>(city.options.removedStreets), 32u);

    CityOptions cramped;
    cramped.blockSizeMin = 10.0f;
    cramped.blockSizeMax = 20.0f;
    cramped.sidewalkWidth = 8.0f;
    CityOptions used = GenerateCity(1, cramped).options;
    // The station still needs its yard: two streets' halves, two sidewalks and room behind them.
    EXPECT_GE(used.blockSizeMin, 2.0f * (2.0f * used.laneWidth + used.sidewalkWidth) + 30.0f);
    EXPECT_EQ(used.blockSizeMax, used.blockSizeMin);

    // Two by two blocks have no street between two crossroads to leave out.
    EXPECT_EQ(GenerateCity(1, Small()).options.removedStreets, 0);
}

TEST(CityLayout, LaneYawFollowsThePoints) {
    struct Case {
        Vector3 to;
        float yaw;
    } cases[] = {{{0, 0, 5}, 0.0f}, {{5, 0, 0}, 90.0f}, {{0, 0, -5}, 180.0f}, {{-5, 0, 0}, 270.0f}, {{5, 0, 5}, 45.0f}};
    for (const Case& c : cases) {
        Lane lane;
        // Starts away from the origin, so a heading taken from a point's position instead of the
        // difference between points would fail.
        lane.points = {{1, 0, 1}, Vector3{1, 0, 1} + c.to};
        // A plain difference, so the yaw must come back between 0 and 360: heading -x has to read
        // 270, not -90.
        EXPECT_NEAR(LaneYaw(lane, 0), c.yaw, 1e-3f);
        EXPECT_NEAR(LaneYaw(lane, 1), c.yaw, 1e-3f) << "the last point keeps the last heading";
    }
    EXPECT_EQ(LaneYaw(Lane{}, 0), 0.0f);
}

}  // namespace
