#pragma once
// A driver's route over the lane network: from the lane nearest the car (in its heading) along the
// lanes' own driving order to the lane nearest the destination. Lane points lie in the middle of a
// driving lane, so every corner of the route turns on the carriageway, never on a kerb.
#include <cstddef>
#include <vector>

#include "platform/base/math.h"

class WaypointContainer;

class LaneRoute {
public:
    // Takes the network; the lanes' points must not move afterwards. Sizes every buffer once.
    void SetLanes(const std::vector<WaypointContainer*>& lanes);
    bool hasLanes() const { return !lanes_.empty(); }
    // The most points a route can have: each lane is driven once at most.
    size_t maxPoints() const { return maxPoints_; }

    // Fills points from `from` to `to`; false (points left empty) when no lane leads there.
    bool Plan(Vector3 from, Vector3 heading, Vector3 to, std::vector<Vector3>& points);

private:
    struct Spot {
        int lane = -1;
        int segment = 0;  ///< the point is between point segment and segment + 1
        Vector3 point;
        float along = 0.0f;  ///< metres from the lane's first point
    };
    struct LaneInfo {
        WaypointContainer* container = nullptr;
        std::vector<Vector3> points;
        std::vector<int> successors;
        float length = 0.0f;
    };
    Spot Nearest(Vector3 p, const Vector3* heading) const;
    void AppendPoint(std::vector<Vector3>& points, Vector3 p) const;

    std::vector<LaneInfo> lanes_;
    std::vector<float> cost_;
    std::vector<int> from_;
    std::vector<std::pair<float, int>> heap_;
    std::vector<int> chain_;
    size_t maxPoints_ = 0;
};
