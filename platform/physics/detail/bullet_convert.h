#pragma once
// Conversions between the engine's math types and Bullet's. Both use the same component order and
// the same rotation formula, so values copy straight across; only the wheel's steer angle changes
// unit (the game speaks degrees, Bullet radians).
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "platform/base/math.h"

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
inline btTransform ToBt(const Vector3& position, const Quaternion& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

inline btScalar SteerToBt(float degrees) { return degrees * Mathf::Deg2Rad; }
inline float SteerFromBt(btScalar radians) { return radians * Mathf::Rad2Deg; }
