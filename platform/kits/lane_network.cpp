/*
 * Reads and extends a lane's points directly as child transforms; a null point yields the
 * container's own position, and new points are numbered by the current child count.
 */
#include "platform/kits/lane_network.h"

#include "platform/scene/world.h"

Vector3 WaypointContainer::PointPosition(int index) const {
    Transform* p = Point(index);
    return p ? p->position() : transform().position();
}

Transform* WaypointContainer::AddPoint(const Vector3& position, const Quaternion& rotation) {
    SceneObject* point = world().CreateObject("Point" + std::to_string(pointCount()), &transform());
    point->transform.SetPositionAndRotation(position, rotation);
    return &point->transform;
}
