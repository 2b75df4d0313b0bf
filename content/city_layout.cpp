/*
 * Generates a whole city plan from a seed: streets on an uneven grid, lanes and turns, signals,
 * crosswalks, buildings, sidewalk paths, parking and walkable ground. CityBuilder holds the street
 * graph as nodes and edges that refer to each other by index, and its steps run in a fixed order,
 * each reading tables left by earlier ones. The steps share one random source, so an added or
 * dropped draw changes what follows for the same seed. The free functions after the builder answer
 * questions about a finished layout.
 */
#include "content/city_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/random.h"

namespace {

// Grid directions, counter-clockwise seen from above.
constexpr int kEast = 0;
constexpr int kNorth = 1;
constexpr int kWest = 2;
constexpr int kSouth = 3;

constexpr float kSetback = 1.5f;           // sidewalk edge to building line
constexpr float kMinBuildArea = 30.0f;     // the station needs this much depth behind the sidewalks
constexpr float kLotSize = 22.0f;          // typical building lot edge
constexpr float kStopGap = 1.0f;           // crosswalk edge to stop line
constexpr float kMinCrossingLane = 20.0f;  // each half of a street split by a crossing keeps this much lane
constexpr float kChainSpacing = 12.0f;     // metres between sidewalk waypoints
constexpr float kChainMerge = 0.75f;       // sidewalk marks closer than this share one waypoint
constexpr float kHelipadRadius = 6.0f;
constexpr float kGroundMargin = 10.0f;  // ground beyond the outer sidewalk

Vector3 Dir(int k) {
    switch (k) {
        case kEast: return {1, 0, 0};
        case kNorth: return {0, 0, 1};
        case kWest: return {-1, 0, 0};
        default: return {0, 0, -1};
    }
}
// Works because the directions are numbered in a circle: north is 1 and gives 3, south; south
// gives 5 % 4, which is 1 again. The arm tables are indexed by these numbers too.
int Opposite(int k) { return (k + 2) % 4; }
bool AlongX(int k) { return k == kEast || k == kWest; }
// Driving on the right: the right hand of a heading on the ground.
Vector3 RightOf(const Vector3& d) { return {d.z, 0.0f, -d.x}; }

// Degrees clockwise from north, kept at zero or above: east gives 90, and west gives -90, which
// becomes 270.
float YawOf(const Vector3& d) {
    float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    return yaw < 0.0f ? yaw + 360.0f : yaw;
}

float Sane(float v, float lo, float hi, float fallback) {
    // Replaced before the clamp, because comparisons with NaN are false and a clamp could let it
    // through. The fallback is clamped as well, so the result lies in the range either way.
    if (!std::isfinite(v)) v = fallback;
    return Mathf::Clamp(v, lo, hi);
}

CityOptions Clamped(const CityOptions& in) {
    const CityOptions d;
    CityOptions o = in;
    o.blocksX = Mathf::Clamp(in.blocksX, 2, 16);
    o.blocksZ = Mathf::Clamp(in.blocksZ, 2, 16);
    o.laneWidth = Sane(in.laneWidth, 2.5f, 5.0f, d.laneWidth);
    o.sidewalkWidth = Sane(in.sidewalkWidth, 2.0f, 8.0f, d.sidewalkWidth);
    o.crosswalkWidth = Sane(in.crosswalkWidth, 2.0f, 8.0f, d.crosswalkWidth);
    // A block must still hold the station's yard and building once streets and sidewalks are taken.
    float minBlock = std::max(55.0f, 2.0f * (2.0f * o.laneWidth + o.sidewalkWidth + kSetback) + kMinBuildArea);
    // Order matters here: the cleaned minimum becomes the floor of the maximum, so the range drawn
    // from in PlanGrid cannot be reversed. With the widest lanes (5) and sidewalks (8) minBlock is
    // 2 * (10 + 8 + 1.5) + 30 = 69; with lanes of 3 and sidewalks of 3 the sum is 51 and the floor
    // of 55 applies.
    o.blockSizeMin = Sane(in.blockSizeMin, minBlock, 300.0f, std::max(d.blockSizeMin, minBlock));
    o.blockSizeMax = Sane(in.blockSizeMax, o.blockSizeMin, 300.0f, std::max(d.blockSizeMax, o.blockSizeMin));
    o.maxPointSpacing = Sane(in.maxPointSpacing, 20.0f, 1000.0f, d.maxPointSpacing);
    o.removedStreets = Mathf::Clamp(in.removedStreets, 0, 8);
    o.midBlockCrossings = Mathf::Clamp(in.midBlockCrossings, 0, 8);
    o.signalledShare = Sane(in.signalledShare, 0.0f, 1.0f, d.signalledShare);
    o.signalledTeeShare = Sane(in.signalledTeeShare, 0.0f, 1.0f, d.signalledTeeShare);
    o.parkingSpacing = Sane(in.parkingSpacing, 5.0f, 20.0f, d.parkingSpacing);
    o.parkingDensity = Sane(in.parkingDensity, 0.0f, 1.0f, d.parkingDensity);
    o.cornerParkingChance = Sane(in.cornerParkingChance, 0.0f, 1.0f, d.cornerParkingChance);
    return o;
}

// Numbers start at one and are padded to two digits: index 0 gives TS-01, index 11 gives TS-12 and
// index 99 gives TS-100.
std::string LaneName(int index) {
    std::string number = std::to_string(index + 1);
    return "TS-" + (number.size() < 2 ? "0" + number : number);
}

// Needs the final points, as nothing updates the lengths afterwards. Four points give three
// segment lengths; fewer than two points give none and a total of zero.
void FinishLane(Lane& lane) {
    lane.segmentLengths.clear();
    lane.length = 0.0f;
    for (std::size_t i = 1; i < lane.points.size(); ++i) {
        float l = Vector3::Distance(lane.points[i - 1], lane.points[i]);
        lane.segmentLengths.push_back(l);
        lane.length += l;
    }
}

template <class T>
void Shuffle(std::vector<T>& items, RandomSource& rng) {
    // Walks down from the last item and swaps it with one at or before it. The bound i + 1 lets an
    // item stay in place. Empty and single-item lists draw no numbers.
    for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) {
        std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(rng.Range(0, i + 1))]);
    }
}

struct Rect {
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    Vector3 Centre() const { return {(x0 + x1) * 0.5f, 0.0f, (z0 + z1) * 0.5f}; }
    Vector3 Size() const { return {x1 - x0, 0.0f, z1 - z0}; }
    // A negative margin grows the rectangle, which is how the outer sidewalk and the ground are
    // derived from the outer kerb.
    Rect Inset(float m) const { return {x0 + m, z0 + m, x1 - m, z1 - m}; }
    bool Contains(const Vector3& p, float eps = 0.01f) const {
        return p.x >= x0 - eps && p.x <= x1 + eps && p.z >= z0 - eps && p.z <= z1 + eps;
    }
    // Corner c of the outline, counter-clockwise from the south-west one.
    Vector3 Corner(int c) const {
        // The mask wraps the index, so Corner(s + 1) closes the outline on side 3 by returning
        // corner 0.
        switch (c & 3) {
            case 0: return {x0, 0, z0};
            case 1: return {x1, 0, z0};
            case 2: return {x1, 0, z1};
            default: return {x0, 0, z1};
        }
    }
};

struct Node {
    Vector3 pos;
    int arm[4] = {-1, -1, -1, -1};  // edge leaving in each grid direction
    bool crossing = false;
    int ArmCount() const { return (arm[0] >= 0) + (arm[1] >= 0) + (arm[2] >= 0) + (arm[3] >= 0); }
};

// One street, or one half of a street split by a crossing. Both lane numbers stay -1 on a removed
// street, which keeps its place in the list so that the other edge indices hold.
struct Edge {
    int a = -1, b = -1;
    int dir = kEast;  // from a to b
    bool removed = false;
    int laneAB = -1, laneBA = -1;
};

struct BlockCells {
    // Lines, not cells: the single cell (2, 3) is bounded by 2 and 3 in x and by 3 and 4 in z.
    int gi0, gj0, gi1, gj1;  // grid lines bounding the block
    bool merged;
};

// A sidewalk ring before it becomes a chain: its outline and the points crosswalks need on it.
struct RingPlan {
    Rect outline;
    // A place on side `side`, t metres from that side's first corner. The id is twice the
    // crosswalk's index plus 0 for its start or 1 for its end.
    struct Anchor {
        int side;
        float t;
        int id;
    };
    std::vector<Anchor> anchors;
};

class CityBuilder {
public:
    CityBuilder(std::uint32_t seed, const CityOptions& options) : o_(Clamped(options)), rng_(seed) {
        city_.seed = seed;
        city_.options = o_;
        nx_ = o_.blocksX;
        nz_ = o_.blocksZ;
        lw_ = o_.laneWidth;
        // Half a street, from centre line to kerb: a driving strip and a parking strip, each one
        // lane wide. With 3.5 m lanes the kerb lies 7 m from the centre line and the street is 14
        // m wide.
        ch_ = 2.0f * lw_;
        sw_ = o_.sidewalkWidth;
        cw_ = o_.crosswalkWidth;
    }

    // Can run once per builder, since the result is moved out. The station is picked before
    // streets go, because its cell must not be merged. Crossings come after the grouping and
    // append their nodes, as grid arithmetic on node numbers holds for the original nodes only.
    // Parking needs the station's kerb from BuildBlocks, sidewalks need the crosswalks from
    // BuildJunctions, and the ground needs the buildings.
    CityLayout Build() {
        PlanGrid();
        PickStation();
        RemoveStreets();
        GroupBlocks();
        AddCrossings();
        BuildLanes();
        BuildJunctions();
        BuildBlocks();
        BuildSidewalks();
        BuildParking();
        BuildRoads();
        BuildGround();
        return std::move(city_);
    }

private:
    int NodeAt(int i, int j) const { return i + j * (nx_ + 1); }
    int CellAt(int i, int j) const { return i + j * nx_; }
    // A mid-block crossing has no box of its own, so the street runs through it without a break.
    float BoxHalf(int n) const { return nodes_[static_cast<std::size_t>(n)].crossing ? 0.0f : ch_; }
    // Distance from a junction's centre to the outer edge of its crosswalk area.
    float FarEdge(int n) const { return nodes_[static_cast<std::size_t>(n)].crossing ? cw_ * 0.5f : ch_ + cw_; }
    // Lane AB runs from a to b, so at node b it is the one arriving. OutgoingLane mirrors this;
    // neither checks that n is really an end of the edge.
    int IncomingLane(int e, int n) const {
        const Edge& edge = edges_[static_cast<std::size_t>(e)];
        return edge.b == n ? edge.laneAB : edge.laneBA;
    }
    int OutgoingLane(int e, int n) const {
        const Edge& edge = edges_[static_cast<std::size_t>(e)];
        return edge.a == n ? edge.laneAB : edge.laneBA;
    }
    Rect OuterKerb() const { return {X_.front() - ch_, Z_.front() - ch_, X_.back() + ch_, Z_.back() + ch_}; }

    void PlanGrid() {
        auto lines = [&](int count) {
            std::vector<float> v(static_cast<std::size_t>(count) + 1, 0.0f);
            for (int i = 0; i < count; ++i) {
                float size = std::round(rng_.Range(o_.blockSizeMin, o_.blockSizeMax));
                // Rounding to whole metres can leave the allowed range: with a minimum of 60.4 a
                // draw of 60.45 rounds to 60, and the clamp lifts it back. There is one line more
                // than there are blocks.
                v[static_cast<std::size_t>(i) + 1] = v[static_cast<std::size_t>(i)] +
                                                     Mathf::Clamp(size, o_.blockSizeMin, o_.blockSizeMax);
            }
            // Centred on the origin so the city's middle is the world's.
            float half = v.back() * 0.5f;
            for (float& x : v) x -= half;
            return v;
        };
        X_ = lines(nx_);
        Z_ = lines(nz_);

        nodes_.resize(static_cast<std::size_t>((nx_ + 1) * (nz_ + 1)));
        for (int j = 0; j <= nz_; ++j) {
            for (int i = 0; i <= nx_; ++i) {
                nodes_[static_cast<std::size_t>(NodeAt(i, j))].pos = {X_[static_cast<std::size_t>(i)], 0.0f,
                                                                      Z_[static_cast<std::size_t>(j)]};
            }
        }
        // Each grid edge points east or north, so node a is its west or south end. RemoveStreets
        // relies on this when it works out the cells on both sides.
        for (int j = 0; j <= nz_; ++j) {
            for (int i = 0; i < nx_; ++i) AddEdge(NodeAt(i, j), NodeAt(i + 1, j), kEast);
        }
        for (int i = 0; i <= nx_; ++i) {
            for (int j = 0; j < nz_; ++j) AddEdge(NodeAt(i, j), NodeAt(i, j + 1), kNorth);
        }
    }

    // Enters the edge at both ends: it leaves a by arm dir and leaves b by the opposite one. An
    // arm already set is overwritten, which AddCrossings uses to attach the far node to the new
    // half.
    int AddEdge(int a, int b, int dir) {
        int e = static_cast<int>(edges_.size());
        edges_.push_back({a, b, dir});
        nodes_[static_cast<std::size_t>(a)].arm[dir] = e;
        nodes_[static_cast<std::size_t>(b)].arm[Opposite(dir)] = e;
        return e;
    }

    void PickStation() {
        // Away from the edge loop when the grid allows it, so the station has streets all round.
        std::vector<int> cells;
        for (int j = 1; j + 1 < nz_; ++j) {
            for (int i = 1; i + 1 < nx_; ++i) cells.push_back(CellAt(i, j));
        }
        // Inner cells exist only when the grid is at least three blocks in both directions;
        // otherwise any cell will do.
        if (cells.empty()) {
            for (int c = 0; c < nx_ * nz_; ++c) cells.push_back(c);
        }
        stationCell_ = cells[static_cast<std::size_t>(rng_.Range(0, static_cast<int>(cells.size())))];
        stationFront_ = rng_.Range(0, 4);
    }

    // Leaving out an interior street turns both its crossroads into T-junctions and joins two blocks.
    void RemoveStreets() {
        mergedWith_.assign(static_cast<std::size_t>(nx_ * nz_), -1);
        std::vector<int> candidates;
        for (int e = 0; e < static_cast<int>(edges_.size()); ++e) {
            const Edge& edge = edges_[static_cast<std::size_t>(e)];
            // Undoes NodeAt: with 6 blocks in x there are 7 nodes in a row, so node 17 is i = 3, j
            // = 2.
            int i = edge.a % (nx_ + 1), j = edge.a / (nx_ + 1);
            // A street on the outermost lines has a block on one side only, and removing it would
            // break the loop around the city.
            bool interior = edge.dir == kEast ? (j >= 1 && j <= nz_ - 1) : (i >= 1 && i <= nx_ - 1);
            if (interior) candidates.push_back(e);
        }
        Shuffle(candidates, rng_);
        int removed = 0;
        for (int e : candidates) {
            if (removed >= o_.removedStreets) break;
            Edge& edge = edges_[static_cast<std::size_t>(e)];
            int i = edge.a % (nx_ + 1), j = edge.a / (nx_ + 1);
            // c0 is the cell south of an eastward street or west of a northward one, and c1 is the
            // cell on its other side.
            int c0 = edge.dir == kEast ? CellAt(i, j - 1) : CellAt(i - 1, j);
            int c1 = CellAt(i, j);
            Node& a = nodes_[static_cast<std::size_t>(edge.a)];
            Node& b = nodes_[static_cast<std::size_t>(edge.b)];
            // Both ends must still be full crossroads, so no node falls below three arms. Streets
            // that touch the outer loop fail this test, as do those next to an earlier removal.
            if (a.ArmCount() != 4 || b.ArmCount() != 4) continue;
            // A cell can join one partner at most, which keeps a merged block a plain rectangle of
            // two cells.
            if (mergedWith_[static_cast<std::size_t>(c0)] >= 0 || mergedWith_[static_cast<std::size_t>(c1)] >= 0)
                continue;
            if (c0 == stationCell_ || c1 == stationCell_) continue;
            edge.removed = true;
            a.arm[edge.dir] = -1;
            b.arm[Opposite(edge.dir)] = -1;
            mergedWith_[static_cast<std::size_t>(c0)] = c1;
            mergedWith_[static_cast<std::size_t>(c1)] = c0;
            ++removed;
        }
        // Replaces the wish with the number really removed, which is lower when the conditions
        // leave too few candidates.
        city_.options.removedStreets = removed;
    }

    void GroupBlocks() {
        cellBlock_.assign(static_cast<std::size_t>(nx_ * nz_), -1);
        for (int cj = 0; cj < nz_; ++cj) {
            for (int ci = 0; ci < nx_; ++ci) {
                int cell = CellAt(ci, cj);
                // Already taken in as the partner of an earlier cell. Blocks are thus numbered by
                // their first cell, row by row.
                if (cellBlock_[static_cast<std::size_t>(cell)] >= 0) continue;
                BlockCells bc{ci, cj, ci + 1, cj + 1, false};
                int partner = mergedWith_[static_cast<std::size_t>(cell)];
                int index = static_cast<int>(blockCells_.size());
                if (partner >= 0) {
                    int pi = partner % nx_, pj = partner / nx_;
                    bc = {std::min(ci, pi), std::min(cj, pj), std::max(ci, pi) + 1, std::max(cj, pj) + 1, true};
                    cellBlock_[static_cast<std::size_t>(partner)] = index;
                }
                cellBlock_[static_cast<std::size_t>(cell)] = index;
                blockCells_.push_back(bc);
            }
        }
    }

    // Signalled pedestrian crossings halfway along a few long streets.
    void AddCrossings() {
        // Doubled because the crossing cuts the street in the middle. With 3.5 m lanes and a 4 m
        // crosswalk a half needs 13 m at the junction, 4 m at the crossing and 20 m of lane, so
        // the street must be at least 74 m long.
        float minLength = 2.0f * ((ch_ + cw_ + 1.0f + kStopGap) + (cw_ * 0.5f + 1.0f + kStopGap) + kMinCrossingLane);
        std::vector<int> candidates;
        for (int e = 0; e < static_cast<int>(edges_.size()); ++e) {
            const Edge& edge = edges_[static_cast<std::size_t>(e)];
            if (edge.removed) continue;
            float length = Vector3::Distance(nodes_[static_cast<std::size_t>(edge.a)].pos,
                                             nodes_[static_cast<std::size_t>(edge.b)].pos);
            if (length >= minLength) candidates.push_back(e);
        }
        Shuffle(candidates, rng_);
        int added = 0;
        for (int e : candidates) {
            if (added >= o_.midBlockCrossings) break;
            // A copy, not a reference: the old b is still needed after the edge is shortened, and
            // AddEdge grows the vector, which may move its elements.
            Edge edge = edges_[static_cast<std::size_t>(e)];
            Node mid;
            mid.pos = (nodes_[static_cast<std::size_t>(edge.a)].pos + nodes_[static_cast<std::size_t>(edge.b)].pos) *
                      0.5f;
            mid.crossing = true;
            int m = static_cast<int>(nodes_.size());
            nodes_.push_back(mid);
            // The old edge now ends at the crossing and AddEdge makes the second half. The
            // candidates were gathered before, so a new half is not split again.
            edges_[static_cast<std::size_t>(e)].b = m;
            nodes_[static_cast<std::size_t>(m)].arm[Opposite(edge.dir)] = e;
            AddEdge(m, edge.b, edge.dir);
            ++added;
        }
        city_.options.midBlockCrossings = added;
    }

    // A street lane from node a to node b heading k, on the right half of the street.
    Lane StreetLane(int a, int b, int k) const {
        Vector3 d = Dir(k);
        Vector3 side = RightOf(d) * (lw_ * 0.5f);
        Vector3 start = nodes_[static_cast<std::size_t>(a)].pos + d * (FarEdge(a) + kStopGap) + side;
        // Stops 1 m before the stop line where the connector begins, and the start lies 1 m past
        // the end of the connector that leads in. Neighbouring lanes therefore do not share a
        // point.
        Vector3 end = nodes_[static_cast<std::size_t>(b)].pos - d * (FarEdge(b) + kStopGap + 1.0f) + side;
        Lane lane;
        lane.kind = LaneKind::Street;
        lane.fromJunction = a;
        lane.toJunction = b;
        // Rounded up so that no gap exceeds the spacing: 130 m at a spacing of 50 makes 3 pieces
        // and 4 points, about 43.3 m apart.
        int pieces = std::max(1, static_cast<int>(std::ceil(Vector3::Distance(start, end) / o_.maxPointSpacing)));
        for (int p = 0; p <= pieces; ++p) {
            lane.points.push_back(Vector3::Lerp(start, end, static_cast<float>(p) / static_cast<float>(pieces)));
        }
        return lane;
    }

    // The move through junction n from the arm kin to the arm kout.
    Lane ConnectorLane(int n, int kin, int kout) const {
        const Vector3 c = nodes_[static_cast<std::size_t>(n)].pos;
        // The arm says where the vehicle comes from, so the heading is the opposite: entering by
        // the south arm means driving north.
        const Vector3 dIn = Dir(Opposite(kin)), dOut = Dir(kout);
        const Vector3 rIn = RightOf(dIn) * (lw_ * 0.5f), rOut = RightOf(dOut) * (lw_ * 0.5f);
        const float box = BoxHalf(n), far = FarEdge(n);
        Lane lane;
        lane.kind = LaneKind::Connector;
        lane.fromJunction = n;
        lane.toJunction = n;
        lane.points.push_back(c - dIn * (far + kStopGap) + rIn);
        if (kout == Opposite(kin)) {
            lane.turn = Turn::Straight;
            if (box > 0.0f) lane.points.push_back(c + rIn);
        } else {
            // A quarter circle from the box edge on the way in to the box edge on the way out.
            Vector3 p1 = c - dIn * box + rIn;
            Vector3 p2 = c + dOut * box + rOut;
            // How far the exit point lies to the right of the entry. With 3.5 m lanes, heading
            // north from p1 = (1.75, -7), a right turn ends at (7, -1.75) and gives s = 5.25; a
            // left turn ends at (-7, 1.75) and gives -8.75. The sign names the turn, the size is
            // the radius.
            float s = Vector3::Dot(p2 - p1, RightOf(dIn));
            lane.turn = s > 0.0f ? Turn::Right : Turn::Left;
            Vector3 pivot = p1 + RightOf(dIn) * s;
            lane.points.push_back(p1);
            for (float deg : {30.0f, 60.0f}) {
                float a = deg * Mathf::Deg2Rad;
                // The arms from the pivot to p1 and p2 are perpendicular and equally long, so this
                // blend follows the circle: p1 at 0 degrees, p2 at 90. The steps at 30 and 60 fill
                // in between.
                lane.points.push_back(pivot + (p1 - pivot) * std::cos(a) + (p2 - pivot) * std::sin(a));
            }
            lane.points.push_back(p2);
        }
        lane.points.push_back(c + dOut * far + rOut);
        return lane;
    }

    void BuildLanes() {
        int connectors = 0;
        // One connector for each pair of different arms: 12 at a crossroads, 6 at a T-junction, 2
        // at a bend or a crossing. The loop below must produce exactly this number.
        for (const Node& node : nodes_) connectors += node.ArmCount() * (node.ArmCount() - 1);
        int next = connectors;
        for (Edge& edge : edges_) {
            if (edge.removed) continue;
            // Street lanes are numbered after the connectors and before any lane is built, because
            // connectors name street lanes as successors. With 200 connectors the first street
            // gets lanes 200 and 201.
            edge.laneAB = next++;
            edge.laneBA = next++;
        }
        city_.lanes.resize(static_cast<std::size_t>(next));
        approachConnectors_.assign(nodes_.size() * 4, {});

        int index = 0;
        for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
            const Node& node = nodes_[static_cast<std::size_t>(n)];
            for (int kin = 0; kin < 4; ++kin) {
                if (node.arm[kin] < 0) continue;
                for (int kout = 0; kout < 4; ++kout) {
                    if (kout == kin || node.arm[kout] < 0) continue;
                    Lane lane = ConnectorLane(n, kin, kout);
                    lane.successors = {OutgoingLane(node.arm[kout], n)};
                    city_.lanes[static_cast<std::size_t>(index)] = std::move(lane);
                    // Stored under the arm of entry, four slots per node. A street lane takes the
                    // whole list as its successors, and BuildJunctions hands it to the approach.
                    approachConnectors_[static_cast<std::size_t>(n * 4 + kin)].push_back(index);
                    ++index;
                }
            }
        }
        for (const Edge& edge : edges_) {
            if (edge.removed) continue;
            Lane ab = StreetLane(edge.a, edge.b, edge.dir);
            // A lane heading dir enters node b through the arm on the opposite side, hence the
            // Opposite here and the plain dir for the lane back to a.
            ab.successors = approachConnectors_[static_cast<std::size_t>(edge.b * 4 + Opposite(edge.dir))];
            Lane ba = StreetLane(edge.b, edge.a, Opposite(edge.dir));
            ba.successors = approachConnectors_[static_cast<std::size_t>(edge.a * 4 + edge.dir)];
            city_.lanes[static_cast<std::size_t>(edge.laneAB)] = std::move(ab);
            city_.lanes[static_cast<std::size_t>(edge.laneBA)] = std::move(ba);
        }
        for (int i = 0; i < next; ++i) {
            Lane& lane = city_.lanes[static_cast<std::size_t>(i)];
            // Named only when all lanes are in place, so the number in the name follows the final
            // index.
            lane.name = LaneName(i);
            FinishLane(lane);
        }
    }

    // How many of count junctions get lights; at least `least` whenever the share is not zero.
    static int SignalCount(float share, int count, int least) {
        if (share <= 0.0f || count == 0) return 0;
        // Rounded to the nearest whole number, halves upwards: a share of 0.5 of 5 gives 3. A
        // share of 0.1 of 12 gives 1, which a least of 2 raises to 2. The result does not exceed
        // count.
        const long wanted = std::lround(share * static_cast<float>(count));
        return std::min(count, std::max(std::min(least, count), static_cast<int>(wanted)));
    }

    void BuildJunctions() {
        city_.junctions.resize(nodes_.size());
        std::vector<int> crosses, tees;
        for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
            const Node& node = nodes_[static_cast<std::size_t>(n)];
            Junction& j = city_.junctions[static_cast<std::size_t>(n)];
            j.centre = node.pos;
            j.boxHalfSize = BoxHalf(n);
            switch (node.ArmCount()) {
                case 4:
                    j.shape = JunctionShape::Cross;
                    crosses.push_back(n);
                    break;
                case 3:
                    j.shape = JunctionShape::Tee;
                    tees.push_back(n);
                    break;
                // Two arms are left here: either a mid-block crossing or a corner of the outer
                // loop.
                default: j.shape = node.crossing ? JunctionShape::Crossing : JunctionShape::Bend; break;
            }
            // Crossings have lights regardless of the two shares, and so get their crosswalk
            // below.
            if (node.crossing) j.signal = SignalKind::OneWay;
        }
        Shuffle(crosses, rng_);
        int signalled = SignalCount(o_.signalledShare, static_cast<int>(crosses.size()), 2);
        for (int i = 0; i < signalled; ++i) {
            // The list was shuffled, so alternating by position spreads both kinds at random over
            // the city. Five signalled crossroads give three Standard and two TogetherArrow.
            city_.junctions[static_cast<std::size_t>(crosses[static_cast<std::size_t>(i)])].signal =
                i % 2 == 0 ? SignalKind::Standard : SignalKind::TogetherArrow;
        }
        Shuffle(tees, rng_);
        signalled = SignalCount(o_.signalledTeeShare, static_cast<int>(tees.size()), 1);
        for (int i = 0; i < signalled; ++i) {
            city_.junctions[static_cast<std::size_t>(tees[static_cast<std::size_t>(i)])].signal = SignalKind::TJunction;
        }

        // A second pass, because the choice of signals must be finished before crosswalks are
        // added at signalled junctions.
        for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
            const Node& node = nodes_[static_cast<std::size_t>(n)];
            Junction& j = city_.junctions[static_cast<std::size_t>(n)];
            bool throughX = node.arm[kEast] >= 0 && node.arm[kWest] >= 0;
            for (int kin = 0; kin < 4; ++kin) {
                if (node.arm[kin] < 0) continue;
                JunctionApproach approach;
                Vector3 dIn = Dir(Opposite(kin));
                approach.direction = dIn;
                if (node.crossing) {
                    approach.way = 0;
                } else if (j.shape == JunctionShape::Tee) {
                    // Way 0 is the road that runs straight through and way 1 the stem. With the
                    // north arm absent, east and west get 0 and south gets 1; with the east arm
                    // absent, north and south get 0 and west gets 1.
                    approach.way = AlongX(kin) == throughX ? 0 : 1;
                } else {
                    approach.way = AlongX(kin) ? 0 : 1;
                }
                approach.waitingLanes = {IncomingLane(node.arm[kin], n)};
                // The same point as the start of the connectors from this arm. The two formulas
                // must change together.
                approach.stopLine = node.pos - dIn * (FarEdge(n) + kStopGap) + RightOf(dIn) * (lw_ * 0.5f);
                approach.connectors = approachConnectors_[static_cast<std::size_t>(n * 4 + kin)];
                j.approaches.push_back(std::move(approach));
            }
            if (j.signal != SignalKind::None) AddCrosswalks(n);
        }
    }

    void AddCrosswalks(int n) {
        const Node& node = nodes_[static_cast<std::size_t>(n)];
        Junction& j = city_.junctions[static_cast<std::size_t>(n)];
        auto add = [&](const Vector3& middle, int k, int way) {
            // From centre line to kerb, so start and end lie on the two kerbs. BuildSidewalks
            // extends them onto the sidewalks from there.
            Vector3 across = RightOf(Dir(k)) * ch_;
            Crosswalk walk{middle - across, middle + across, cw_, n, way, -1};
            j.crosswalks.push_back(static_cast<int>(city_.crosswalks.size()));
            city_.crosswalks.push_back(walk);
        };
        // Approaches were listed in arm order, one per arm that has a street.
        std::size_t approach = 0;
        for (int k = 0; k < 4; ++k) {
            if (node.arm[k] < 0) continue;
            // Advances only for arms that exist. Skipping a different set of arms than
            // BuildJunctions did would pair a crosswalk with another arm's way.
            int way = j.approaches[approach++].way;
            if (node.crossing) {
                // A crossing has two arms but one zebra, so the function returns after the first.
                add(node.pos, k, way);  // one zebra across the middle of the street
                return;
            }
            // The middle of the band between the junction box and FarEdge: with 7 m to the kerb
            // and a 4 m crosswalk the centre lies at 9 m and the band covers 7 to 11.
            add(node.pos + Dir(k) * (ch_ + cw_ * 0.5f), k, way);
        }
    }

    // Moves in from the bounding grid lines by half a street. For a merged block the line of the
    // removed street is not among the bounds, so its ground becomes part of the block.
    Rect KerbRect(const BlockCells& bc) const {
        return {X_[static_cast<std::size_t>(bc.gi0)] + ch_, Z_[static_cast<std::size_t>(bc.gj0)] + ch_,
                X_[static_cast<std::size_t>(bc.gi1)] - ch_, Z_[static_cast<std::size_t>(bc.gj1)] - ch_};
    }

    void AddBuilding(int block, const Vector3& centre, float sizeX, float height, float sizeZ) {
        // The index is noted before the building is appended, so it equals the list's current
        // size. The block itself must already be in the list.
        city_.blocks[static_cast<std::size_t>(block)].buildings.push_back(static_cast<int>(city_.buildings.size()));
        city_.buildings.push_back({centre, {sizeX, height, sizeZ}, block});
    }

    void BuildBlocks() {
        int stationBlock = cellBlock_[static_cast<std::size_t>(stationCell_)];
        for (int b = 0; b < static_cast<int>(blockCells_.size()); ++b) {
            const BlockCells& bc = blockCells_[static_cast<std::size_t>(b)];
            Rect kerb = KerbRect(bc);
            Block block;
            block.centre = kerb.Centre();
            block.size = kerb.Size();
            block.merged = bc.merged;
            // Holds because BuildSidewalks appends the rings of the blocks first and in the same
            // order.
            block.chain = b;
            // Added before any building, since AddBuilding writes into this entry.
            city_.blocks.push_back(block);
            Rect area = kerb.Inset(sw_ + kSetback);
            if (b == stationBlock) {
                BuildStation(b, kerb, area);
            } else {
                BuildLots(b, area);
            }
        }
    }

    void BuildLots(int block, const Rect& area) {
        // Rounded down, then the lots share the full width: 70 m gives 3 lots of about 23.3 m. A
        // narrower area still gets one lot.
        int lotsX = std::max(1, static_cast<int>(std::floor((area.x1 - area.x0) / kLotSize)));
        int lotsZ = std::max(1, static_cast<int>(std::floor((area.z1 - area.z0) / kLotSize)));
        float lotX = (area.x1 - area.x0) / static_cast<float>(lotsX);
        float lotZ = (area.z1 - area.z0) / static_cast<float>(lotsZ);
        for (int lz = 0; lz < lotsZ; ++lz) {
            for (int lx = 0; lx < lotsX; ++lx) {
                // Ragged gaps make alleys between neighbours; now and then a lot stays an open square.
                float west = rng_.Range(1.0f, 2.5f), east = rng_.Range(1.0f, 2.5f);
                float south = rng_.Range(1.0f, 2.5f), north = rng_.Range(1.0f, 2.5f);
                float height = std::round(rng_.Range(8.0f, 36.0f));
                // Tested after the gaps and the height are drawn, so an open lot uses up as many
                // random numbers as a built one.
                bool open = rng_.value() < 0.1f;
                if (open) continue;
                // Outer lots ignore their gap and stand flush with the building line. Between two
                // neighbours the two gaps add up to 2 to 5 m.
                float x0 = area.x0 + lotX * static_cast<float>(lx) + (lx == 0 ? 0.0f : west);
                float x1 = area.x0 + lotX * static_cast<float>(lx + 1) - (lx == lotsX - 1 ? 0.0f : east);
                float z0 = area.z0 + lotZ * static_cast<float>(lz) + (lz == 0 ? 0.0f : south);
                float z1 = area.z0 + lotZ * static_cast<float>(lz + 1) - (lz == lotsZ - 1 ? 0.0f : north);
                AddBuilding(block, {(x0 + x1) * 0.5f, 0.0f, (z0 + z1) * 0.5f}, x1 - x0, height, z1 - z0);
            }
        }
    }

    void BuildStation(int block, const Rect& kerb, const Rect& area) {
        Station& st = city_.station;
        const Vector3 f = Dir(stationFront_);
        const Vector3 t = RightOf(f);
        const bool frontAlongX = AlongX(stationFront_);
        const float depth = frontAlongX ? area.x1 - area.x0 : area.z1 - area.z0;
        const float width = frontAlongX ? area.z1 - area.z0 : area.x1 - area.x0;
        const Vector3 frontMid = area.Centre() + f * (depth * 0.5f);
        // u runs along the front, v inwards from it.
        auto at = [&](float u, float v) { return frontMid + t * u - f * v; };
        // Turns sizes along the front and inwards into x and z: when the front faces east or west,
        // the depth runs along x.
        auto sizeXZ = [&](float alongFront, float inward) {
            return frontAlongX ? Vector3{inward, 0.0f, alongFront} : Vector3{alongFront, 0.0f, inward};
        };
        const float yard = depth * 0.55f;
        const float yaw = YawOf(f);

        st.block = block;
        st.front = f;
        st.yardCentre = at(0.0f, yard * 0.5f);
        st.yardSize = sizeXZ(width, yard);
        Vector3 hq = sizeXZ(width - 2.0f, depth - yard);
        // Taken before AddBuilding appends the headquarters, so it is the index the building is
        // about to get.
        st.building = static_cast<int>(city_.buildings.size());
        // Fills the depth behind the yard: of 40 m the yard takes 22 and the building 18, so its
        // centre lies 31 m in from the front.
        AddBuilding(block, at(0.0f, yard + (depth - yard) * 0.5f), hq.x, 12.0f, hq.z);

        // Vehicles face the street so they drive straight out; the pad keeps to the far side.
        st.playerCarSpot = {at(-width * 0.5f + 4.0f, yard * 0.5f), yaw};
        st.introCarSpot = {at(-width * 0.5f + 8.0f, yard * 0.5f), yaw};
        st.motorcycleSpot = {at(-width * 0.5f + 11.5f, yard * 0.5f), yaw};
        st.spawn = {at(0.0f, yard - 2.5f), yaw};
        st.helipadRadius = kHelipadRadius;
        // The pad's rim stays 2 m from the side of the yard: with a width of 50 m the centre is at
        // u = 17, while the vehicles stand at -21, -17 and -13.5.
        st.helipad = {at(width * 0.5f - kHelipadRadius - 2.0f, yard * 0.5f), yaw};

        // Kept for InFrontOfStation: the middle of the kerb on the front side, and below it half
        // the length of that side.
        stationKerbMid_ = kerb.Centre() + f * ((frontAlongX ? kerb.x1 - kerb.x0 : kerb.z1 - kerb.z0) * 0.5f);
        stationKerbHalf_ = (frontAlongX ? kerb.z1 - kerb.z0 : kerb.x1 - kerb.x0) * 0.5f;
    }

    // The ring a point on a sidewalk belongs to: a block's, or the one around the city.
    int RingAt(const Vector3& p) const {
        // Outside the outer kerb means the ring around the city, whose index follows the last
        // block's because BuildSidewalks adds it last. A point on the roadway belongs to no ring
        // and gives -1.
        if (!OuterKerb().Contains(p, 0.0f)) return static_cast<int>(blockCells_.size());
        for (int b = 0; b < static_cast<int>(blockCells_.size()); ++b) {
            if (KerbRect(blockCells_[static_cast<std::size_t>(b)]).Contains(p)) return b;
        }
        return -1;
    }

    static void AddAnchor(RingPlan& ring, const Vector3& p, int id) {
        int bestSide = 0;
        float bestT = 0.0f, bestDist = 1e30f;
        for (int s = 0; s < 4; ++s) {
            Vector3 a = ring.outline.Corner(s), b = ring.outline.Corner(s + 1);
            float length = Vector3::Distance(a, b);
            Vector3 dir = (b - a) / length;
            // The nearest place on this side, held between its two corners. The side with the
            // smallest remaining distance wins; on a tie the earlier one stays.
            float t = Mathf::Clamp(Vector3::Dot(p - a, dir), 0.0f, length);
            float dist = Vector3::Distance(a + dir * t, p);
            if (dist < bestDist) {
                bestDist = dist;
                bestSide = s;
                bestT = t;
            }
        }
        ring.anchors.push_back({bestSide, bestT, id});
    }

    // Waypoints round the outline, at most kChainSpacing apart, with a waypoint at every anchor.
    SidewalkChain BuildRing(const RingPlan& ring, int chain) {
        SidewalkChain out;
        out.closed = true;
        out.width = std::max(1.0f, sw_ - 1.0f);
        out.branchRatio = 0.3f;
        struct Mark {
            float t;
            int id;
        };
        std::vector<Mark> marks[4];
        float length[4];
        for (int s = 0; s < 4; ++s) {
            length[s] = Vector3::Distance(ring.outline.Corner(s), ring.outline.Corner(s + 1));
            int pieces = std::max(1, static_cast<int>(std::ceil(length[s] / kChainSpacing)));
            // The end corner is left out because the next side starts with it. A side of 50 m is
            // cut in 5 and gets marks at 0, 10, 20, 30 and 40.
            for (int p = 0; p < pieces; ++p)
                marks[s].push_back({length[s] * static_cast<float>(p) / static_cast<float>(pieces), -1});
        }
        for (const RingPlan::Anchor& anchor : ring.anchors) {
            // An anchor at the very end of a side is the next side's corner.
            if (length[anchor.side] - anchor.t < kChainMerge) {
                marks[(anchor.side + 1) % 4].push_back({0.0f, anchor.id});
            } else {
                marks[anchor.side].push_back({anchor.t, anchor.id});
            }
        }
        for (int s = 0; s < 4; ++s) {
            std::sort(marks[s].begin(), marks[s].end(),
                      [](const Mark& a, const Mark& b) { return a.t != b.t ? a.t < b.t : a.id < b.id; });
            Vector3 a = ring.outline.Corner(s), b = ring.outline.Corner(s + 1);
            float last = -1e30f;
            for (const Mark& m : marks[s]) {
                // A mark too close to the last kept one adds no point: an anchor at 10.4 shares
                // the waypoint at 10, and a plain mark at 10 is dropped after an anchor at 9.6.
                // The reset of `last` makes each side start with its corner.
                if (m.t - last >= kChainMerge) {
                    out.points.push_back(Vector3::Lerp(a, b, m.t / length[s]));
                    last = m.t;
                }
                // Records the waypoint just added or the one shared, so the crosswalk end finds
                // its place either way.
                if (m.id >= 0)
                    anchorAt_[static_cast<std::size_t>(m.id)] = {chain, static_cast<int>(out.points.size()) - 1};
            }
        }
        return out;
    }

    void BuildSidewalks() {
        const float half = sw_ * 0.5f;
        // A block's sidewalk lies inside its kerb, the outer one outside the edge loop's kerb.
        auto addInside = [&](const Rect& k) {
            // The strips along x take the corners and those along z stop one sidewalk width short
            // of them, so no ground is covered twice.
            city_.sidewalks.push_back({{k.x0, 0, k.z0 + half}, {k.x1, 0, k.z0 + half}, sw_});
            city_.sidewalks.push_back({{k.x0, 0, k.z1 - half}, {k.x1, 0, k.z1 - half}, sw_});
            city_.sidewalks.push_back({{k.x0 + half, 0, k.z0 + sw_}, {k.x0 + half, 0, k.z1 - sw_}, sw_});
            city_.sidewalks.push_back({{k.x1 - half, 0, k.z0 + sw_}, {k.x1 - half, 0, k.z1 - sw_}, sw_});
        };
        auto addOutside = [&](const Rect& k) {
            city_.sidewalks.push_back({{k.x0 - sw_, 0, k.z0 - half}, {k.x1 + sw_, 0, k.z0 - half}, sw_});
            city_.sidewalks.push_back({{k.x0 - sw_, 0, k.z1 + half}, {k.x1 + sw_, 0, k.z1 + half}, sw_});
            city_.sidewalks.push_back({{k.x0 - half, 0, k.z0}, {k.x0 - half, 0, k.z1}, sw_});
            city_.sidewalks.push_back({{k.x1 + half, 0, k.z0}, {k.x1 + half, 0, k.z1}, sw_});
        };
        std::vector<RingPlan> rings;
        for (const BlockCells& bc : blockCells_) {
            Rect kerb = KerbRect(bc);
            addInside(kerb);
            rings.push_back({kerb.Inset(half), {}});
        }
        Rect outer = OuterKerb();
        addOutside(outer);
        rings.push_back({outer.Inset(-half), {}});

        anchorAt_.assign(city_.crosswalks.size() * 2, {-1, -1});
        for (int c = 0; c < static_cast<int>(city_.crosswalks.size()); ++c) {
            const Crosswalk& walk = city_.crosswalks[static_cast<std::size_t>(c)];
            // From the far end towards the start. Half a sidewalk beyond each kerb lies the line
            // on which the ring's waypoints run.
            Vector3 outward = (walk.start - walk.end).normalized();
            const Vector3 ends[2] = {walk.start + outward * half, walk.end - outward * half};
            for (int e = 0; e < 2; ++e) {
                int ring = RingAt(ends[e]);
                if (ring >= 0) AddAnchor(rings[static_cast<std::size_t>(ring)], ends[e], c * 2 + e);
            }
        }
        // Rings go in before any crosswalk chain, so a ring's index is also its chain index, which
        // anchorAt_ and Block::chain depend on.
        for (int r = 0; r < static_cast<int>(rings.size()); ++r) {
            SidewalkChain chain = BuildRing(rings[static_cast<std::size_t>(r)], r);
            chain.block = r < static_cast<int>(blockCells_.size()) ? r : -1;
            city_.chains.push_back(std::move(chain));
        }
        for (int c = 0; c < static_cast<int>(city_.crosswalks.size()); ++c) {
            Crosswalk& walk = city_.crosswalks[static_cast<std::size_t>(c)];
            int index = static_cast<int>(city_.chains.size());
            walk.chain = index;
            SidewalkChain chain;
            chain.points = {walk.start, walk.end};
            chain.width = std::max(1.0f, cw_ - 1.0f);
            // Under the rule in WaypointNavigator::NextWaypoint a ratio of 1 takes a branch each
            // time, so a walker with this ratio leaves the crosswalk at its end instead of turning
            // back.
            chain.branchRatio = 1.0f;
            chain.crosswalk = c;
            const std::pair<int, int> sides[2] = {anchorAt_[static_cast<std::size_t>(c * 2)],
                                                  anchorAt_[static_cast<std::size_t>(c * 2 + 1)]};
            for (int e = 0; e < 2; ++e) {
                auto [ring, point] = sides[e];
                if (ring < 0) continue;
                // Onto the crosswalk from a ring leads to its far end; each end leads onto its own side.
                chain.neighbours.push_back({e, ring, point});
                // Leading to the near end would fail with that ratio: the walker would branch
                // straight back to the sidewalk without crossing.
                city_.chains[static_cast<std::size_t>(ring)].neighbours.push_back({point, index, 1 - e});
            }
            city_.chains.push_back(std::move(chain));
        }
    }

    bool InFrontOfStation(const Vector3& p) const {
        const Vector3 f = city_.station.front;
        Vector3 rel = p - stationKerbMid_;
        float out = Vector3::Dot(rel, f);
        float along = Vector3::Dot(rel, RightOf(f));
        // Accepts the parking strip beside the front kerb. Parked cars stand half a lane out from
        // the kerb, 1.75 m with 3.5 m lanes, which is well between 0 and the lane width.
        return out > 0.0f && out < lw_ && std::fabs(along) <= stationKerbHalf_;
    }

    void BuildParking() {
        for (int i = 0; i < static_cast<int>(city_.lanes.size()); ++i) {
            const Lane& lane = city_.lanes[static_cast<std::size_t>(i)];
            if (lane.kind != LaneKind::Street) continue;
            const Vector3 start = lane.points.front();
            const Vector3 d = (lane.points.back() - start).normalized();
            // One lane width to the right of the driving lane's centre is the middle of the
            // parking strip.
            const Vector3 kerbSide = RightOf(d) * lw_;
            const float yaw = YawOf(d);
            const float usable = lane.length - 6.0f;  // half a car clear of each end
            if (usable < 0.0f) continue;
            // Whole spacings that fit, plus one for the first car. A 66 m lane at 7 m spacing has
            // 60 m usable and gets 9 slots, which are then spread evenly, 7.5 m apart.
            int slots = static_cast<int>(std::floor(usable / o_.parkingSpacing)) + 1;
            for (int k = 0; k < slots; ++k) {
                float s = slots == 1 ? lane.length * 0.5f
                                     : 3.0f + usable * static_cast<float>(k) / static_cast<float>(slots - 1);
                Vector3 pos = start + d * s + kerbSide;
                // Drawn for each slot, even where the station's front decides the outcome, so the
                // station does not shift the rolls of later slots.
                float roll = rng_.value();
                bool corner = k == 0 || k == slots - 1;
                bool place = false, legal = false;
                if (InFrontOfStation(pos)) {
                    // Filled without regard to the roll, and legal stays false, as it does for the
                    // first and last slot of a lane.
                    place = true;
                } else if (corner) {
                    place = roll < o_.cornerParkingChance;
                } else {
                    place = roll < o_.parkingDensity;
                    legal = true;
                }
                if (place) city_.parking.push_back({pos, yaw, legal, i});
            }
        }
    }

    void BuildRoads() {
        for (const Edge& edge : edges_) {
            if (edge.removed) continue;
            Vector3 d = Dir(edge.dir);
            // Ends at the edge of each junction's box, which the second loop covers with a square.
            // At a crossing the box is zero, so both halves meet in the middle and need no square.
            city_.roads.push_back({nodes_[static_cast<std::size_t>(edge.a)].pos + d * BoxHalf(edge.a),
                                   nodes_[static_cast<std::size_t>(edge.b)].pos - d * BoxHalf(edge.b), 2.0f * ch_});
        }
        for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
            if (nodes_[static_cast<std::size_t>(n)].crossing) continue;
            Vector3 c = nodes_[static_cast<std::size_t>(n)].pos;
            city_.roads.push_back({c - Vector3::right() * ch_, c + Vector3::right() * ch_, 2.0f * ch_});
        }
    }

    void BuildGround() {
        Rect ground = OuterKerb().Inset(-(sw_ + kGroundMargin));
        city_.groundCentre = ground.Centre();
        city_.groundSize = ground.Size();

        // Slabs between the z edges of buildings; in each, the free runs of x between footprints.
        std::vector<float> zs = {ground.z0, ground.z1};
        for (const Building& b : city_.buildings) {
            zs.push_back(b.centre.z - b.size.z * 0.5f);
            zs.push_back(b.centre.z + b.size.z * 0.5f);
        }
        std::sort(zs.begin(), zs.end());
        zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
        NavGeometry& nav = city_.nav;
        std::vector<std::pair<float, float>> spans;
        for (std::size_t s = 0; s + 1 < zs.size(); ++s) {
            float za = zs[s], zb = zs[s + 1];
            // Slivers from nearly equal edges would give degenerate triangles.
            if (zb - za < 1e-3f) continue;
            float mid = (za + zb) * 0.5f;
            spans.clear();
            for (const Building& b : city_.buildings) {
                if (std::fabs(mid - b.centre.z) < b.size.z * 0.5f) {
                    spans.push_back({b.centre.x - b.size.x * 0.5f, b.centre.x + b.size.x * 0.5f});
                }
            }
            std::sort(spans.begin(), spans.end());
            float x = ground.x0;
            auto quad = [&](float xa, float xb) {
                if (xb - xa < 1e-3f) return;
                int base = static_cast<int>(nav.vertices.size());
                nav.vertices.push_back({xa, 0, za});
                nav.vertices.push_back({xa, 0, zb});
                nav.vertices.push_back({xb, 0, zb});
                nav.vertices.push_back({xb, 0, za});
                // Two triangles per rectangle, clockwise seen from above. Rectangles do not share
                // vertices, so neighbours touch by position and not by index.
                for (int v : {0, 1, 2, 0, 2, 3}) nav.triangles.push_back(base + v);
            };
            // Sweeps from left to right. On ground from -100 to 100 with spans -60 to -40 and 10
            // to 30, the free runs are -100 to -60, -40 to 10 and, after the loop, 30 to 100. The
            // maximum keeps x from moving back when spans overlap.
            for (const auto& [x0, x1] : spans) {
                if (x0 > x) quad(x, x0);
                x = std::max(x, x1);
            }
            quad(x, ground.x1);
        }
    }

    CityOptions o_;
    RandomSource rng_;
    CityLayout city_;
    int nx_ = 0, nz_ = 0;
    float lw_ = 0, ch_ = 0, sw_ = 0, cw_ = 0;
    std::vector<float> X_, Z_;
    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    // For each grid cell the cell it was joined with, or -1. Always set in pairs.
    std::vector<int> mergedWith_;
    // For each grid cell the index of its block; both cells of a merged block hold the same one.
    std::vector<int> cellBlock_;
    std::vector<BlockCells> blockCells_;
    std::vector<std::vector<int>> approachConnectors_;  // per junction and arm: connectors leaving its stop line
    std::vector<std::pair<int, int>> anchorAt_;         // per crosswalk end: ring chain and point
    int stationCell_ = 0;
    int stationFront_ = kSouth;
    Vector3 stationKerbMid_;
    float stationKerbHalf_ = 0.0f;
};

}  // namespace

CityLayout GenerateCity(std::uint32_t seed, const CityOptions& options) { return CityBuilder(seed, options).Build(); }

// Compares names one by one, so store the index when it is needed often. Returns -1 for an unknown
// name.
int FindLane(const CityLayout& city, std::string_view name) {
    for (std::size_t i = 0; i < city.lanes.size(); ++i) {
        if (city.lanes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

float LaneYaw(const Lane& lane, std::size_t point) {
    if (lane.points.size() < 2) return 0.0f;
    // The last point has no segment after it and takes the one before: in a lane of four points,
    // point 3 uses the segment from 2 to 3.
    std::size_t i = std::min(point, lane.points.size() - 2);
    return YawOf(lane.points[i + 1] - lane.points[i]);
}

// Looks at the ground footprint only; heights do not count. The clearance widens the rectangle on
// all sides, and a point exactly on the widened edge counts as outside.
bool IsInsideBuilding(const CityLayout& city, const Vector3& point, float clearance) {
    for (const Building& b : city.buildings) {
        if (std::fabs(point.x - b.centre.x) < b.size.x * 0.5f + clearance &&
            std::fabs(point.z - b.centre.z) < b.size.z * 0.5f + clearance) {
            return true;
        }
    }
    return false;
}
