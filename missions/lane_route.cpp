/*
 * Turns a start position, a heading and a destination into a list of points to drive through.
 * SetLanes copies the network into indexed records; Plan then projects both ends onto their
 * nearest lane spots, runs a shortest-path search over lane indices and writes out the corner
 * points in driving order. Distances are measured in plan view, while the points handed out keep
 * their height. The search buffers are members reused by Plan, so SetLanes must come first and two
 * plans must not run on one object at the same time.
 */
#include "missions/lane_route.h"

#include <algorithm>
#include <limits>

#include "platform/kits/lane_network.h"

namespace {
// A lane running against the car's heading counts as this much farther: across the centre line the
// car would have to turn round first.
constexpr float kAgainstHeading = 10.0f;
constexpr float kSamePoint = 0.5f;

Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

void LaneRoute::SetLanes(const std::vector<WaypointContainer*>& lanes) {
    lanes_.clear();
    maxPoints_ = 4;  // the car, its spot on the lane, the destination's spot and the destination
    lanes_.resize(lanes.size());
    size_t edges = 0;
    for (size_t i = 0; i < lanes.size(); ++i) {
        LaneInfo& info = lanes_[i];
        info.container = lanes[i];
        for (int p = 0; p < lanes[i]->pointCount(); ++p) info.points.push_back(lanes[i]->PointPosition(p));
        for (size_t p = 1; p < info.points.size(); ++p)
            info.length += Vector3::Distance(Flat(info.points[p - 1]), Flat(info.points[p]));
    }
    // Successor pointers become indices into lanes_, so the search can use plain arrays. A
    // successor outside the given list is dropped.
    for (size_t i = 0; i < lanes.size(); ++i) {
        for (WaypointContainer* s : lanes[i]->successors) {
            auto at = std::find(lanes.begin(), lanes.end(), s);
            if (at != lanes.end()) lanes_[i].successors.push_back(static_cast<int>(at - lanes.begin()));
        }
        edges += lanes_[i].successors.size();
        maxPoints_ += lanes_[i].points.size();
    }
    cost_.assign(lanes.size(), 0.0f);
    from_.assign(lanes.size(), -1);
    // Room for the start entry plus one per link: a lane is expanded once, at its final cost, so a
    // link pushes at most one entry.
    heap_.reserve(edges + 1);
    chain_.reserve(lanes.size());
}

// Projects p onto the segments and keeps the lowest score. For a segment from (0, 0) to (10, 0)
// and p at (4, 3), t is 40 / 100 = 0.4, the foot is (4, 0) and the score 3; against the heading it
// becomes 13, so a lane 12 m off in the right direction wins. The lane stays -1 when no lane has a
// usable segment.
LaneRoute::Spot LaneRoute::Nearest(Vector3 p, const Vector3* heading) const {
    Spot best;
    float bestScore = std::numeric_limits<float>::max();
    const Vector3 q = Flat(p);
    for (size_t l = 0; l < lanes_.size(); ++l) {
        const std::vector<Vector3>& pts = lanes_[l].points;
        float along = 0.0f;
        for (size_t s = 0; s + 1 < pts.size(); ++s) {
            const Vector3 a = Flat(pts[s]);
            const Vector3 d = Flat(pts[s + 1]) - a;
            const float len = d.magnitude();
            // Guards the division by len * len below against coinciding points.
            if (len < 1e-4f) continue;
            const float t = Mathf::Clamp(Vector3::Dot(q - a, d) / (len * len), 0.0f, 1.0f);
            const Vector3 on = a + d * t;
            float score = Vector3::Distance(q, on);
            if (heading && Vector3::Dot(d, *heading) < 0.0f) score += kAgainstHeading;
            if (score < bestScore) {
                bestScore = score;
                best = {static_cast<int>(l), static_cast<int>(s), Vector3::Lerp(pts[s], pts[s + 1], t), along + len * t};
            }
            along += len;
        }
    }
    return best;
}

void LaneRoute::AppendPoint(std::vector<Vector3>& points, Vector3 p) const {
    if (!points.empty() && Vector3::Distance(Flat(points.back()), Flat(p)) < kSamePoint) return;
    points.push_back(p);
}

bool LaneRoute::Plan(Vector3 from, Vector3 heading, Vector3 to, std::vector<Vector3>& points) {
    points.clear();
    if (lanes_.empty()) return false;
    Vector3 flatHeading = Flat(heading);
    const bool hasHeading = flatHeading.sqrMagnitude() > 1e-6f;
    const Spot start = Nearest(from, hasHeading ? &flatHeading : nullptr);
    const Spot goal = Nearest(to, nullptr);
    if (start.lane < 0 || goal.lane < 0) return false;

    // Shortest way by lane length (Dijkstra); a lane's cost is what is driven on it. Reaching the goal
    // lane ends at the goal's spot on it, so the goal is the best of those arrivals.
    const size_t n = lanes_.size();
    std::fill(cost_.begin(), cost_.end(), std::numeric_limits<float>::max());
    std::fill(from_.begin(), from_.end(), -1);
    heap_.clear();
    const auto greater = [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first > b.first; };
    const float startRest = lanes_[static_cast<size_t>(start.lane)].length - start.along;
    float best = std::numeric_limits<float>::max();
    int bestBefore = -2;  // -1: straight along the start lane
    // Goal ahead on the same lane: at 80 m with the car at 30 m the drive is 50 m. A goal behind
    // the car needs a loop that enters the lane again.
    if (start.lane == goal.lane && goal.along >= start.along) {
        best = goal.along - start.along;
        bestBefore = -1;
    }
    cost_[static_cast<size_t>(start.lane)] = startRest;
    heap_.push_back({startRest, start.lane});
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), greater);
        const auto [c, u] = heap_.back();
        heap_.pop_back();
        if (c > cost_[static_cast<size_t>(u)]) continue;
        // Costs leave the heap in rising order, so nothing left can beat best.
        if (c >= best) break;
        for (int s : lanes_[static_cast<size_t>(u)].successors) {
            if (s == goal.lane && c + goal.along < best) {
                best = c + goal.along;
                bestBefore = u;
            }
            const float next = c + lanes_[static_cast<size_t>(s)].length;
            // The start lane keeps its from_ of -1 and its cost for the rest of the lane; entering
            // it again matters just for a goal behind the car, handled above.
            if (next < cost_[static_cast<size_t>(s)] && s != start.lane) {
                cost_[static_cast<size_t>(s)] = next;
                from_[static_cast<size_t>(s)] = u;
                if (heap_.size() < heap_.capacity()) {
                    heap_.push_back({next, s});
                    std::push_heap(heap_.begin(), heap_.end(), greater);
                }
            }
        }
    }
    if (bestBefore == -2) return false;

    AppendPoint(points, from);
    AppendPoint(points, start.point);
    if (bestBefore == -1) {
        const std::vector<Vector3>& pts = lanes_[static_cast<size_t>(start.lane)].points;
        for (int i = start.segment + 1; i <= goal.segment; ++i) AppendPoint(points, pts[static_cast<size_t>(i)]);
    } else {
        // The lanes between, walked back from the goal's predecessor.
        chain_.clear();
        for (int l = bestBefore; l >= 0 && l != start.lane && chain_.size() < n; l = from_[static_cast<size_t>(l)])
            chain_.push_back(l);
        const std::vector<Vector3>& first = lanes_[static_cast<size_t>(start.lane)].points;
        for (size_t i = static_cast<size_t>(start.segment) + 1; i < first.size(); ++i) AppendPoint(points, first[i]);
        for (auto it = chain_.rbegin(); it != chain_.rend(); ++it)
            for (const Vector3& p : lanes_[static_cast<size_t>(*it)].points) AppendPoint(points, p);
        const std::vector<Vector3>& last = lanes_[static_cast<size_t>(goal.lane)].points;
        // The goal spot lies past point goal.segment, so that point is still driven through.
        for (int i = 0; i <= goal.segment; ++i) AppendPoint(points, last[static_cast<size_t>(i)]);
    }
    AppendPoint(points, goal.point);
    AppendPoint(points, to);
    return true;
}
