#pragma once
// The city's lane network: each waypoint container is one lane between two junctions (or one move
// through a junction). Its points are its child objects, in child order; its successors are the
// containers a car may continue on after the last point. The cars keep the car count themselves.
#include <vector>

#include "platform/scene/scene.h"

class WaypointContainer : public Component {
public:
    std::vector<WaypointContainer*> successors;  ///< scene data; at least one
    int carCount = 0;                            ///< cars on this container, kept by the cars
    // A move through a junction box (scene data), and the moves of the same box whose paths cross or
    // merge with it. Cars claim a move before they pass its stop line and free it when they leave it.
    bool boxMove = false;
    std::vector<WaypointContainer*> foes;
    int claims = 0;

    int pointCount() const { return transform().childCount(); }
    Transform* Point(int index) const { return transform().GetChild(index); }
    Vector3 PointPosition(int index) const;
    // Appends a point object (used by scene builders), facing along the lane.
    Transform* AddPoint(const Vector3& position, const Quaternion& rotation);
};
