// Ray traversal of the physics world with an exact path for boxes.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

#include "platform/physics/detail/physics_rays.h"

namespace {

// Slab test in the box's own frame. Returns false when the segment misses the box or starts inside.
bool RayEntersBox(const btVector3& from, const btVector3& to, const btTransform& box, const btVector3& half,
                  btScalar& fraction, btVector3& normal) {
    const btVector3 o = box.invXform(from);
    const btVector3 d = box.getBasis().transpose() * (to - from);
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < SIMD_EPSILON) {
            if (o[i] < -half[i] || o[i] > half[i]) return false;
            continue;
        }
        const btScalar inverse = 1 / d[i];
        btScalar t0 = (-half[i] - o[i]) * inverse;
        btScalar t1 = (half[i] - o[i]) * inverse;
        btScalar s = -1;  // entering through the face on the negative side
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (axis < 0 || enter <= 0 || enter > 1) return false;
    btVector3 local(0, 0, 0);
    local[axis] = side;
    fraction = enter;
    normal = box.getBasis() * local;
    return true;
}

// Bullet's precise test for one shape, reporting to the visitor.
struct ShapeCallback : btCollisionWorld::RayResultCallback {
    PhysicsRayVisitor& visitor;
    int shape;
    ShapeCallback(PhysicsRayVisitor& v, int s, btScalar maxFraction) : visitor(v), shape(s) {
        m_closestHitFraction = maxFraction;
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction <= 0) return m_closestHitFraction;  // started inside
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = visitor.Hit(r.m_collisionObject, shape, r.m_hitFraction, n);
        return m_closestHitFraction;
    }
};

struct Traversal : btBroadphaseRayCallback {
    btVector3 from, to;
    btTransform fromTransform, toTransform;
    PhysicsRayVisitor& visitor;
    btScalar maxFraction = 1;

    Traversal(const btVector3& f, const btVector3& t, PhysicsRayVisitor& v)
        : from(f),
          to(t),
          fromTransform(btQuaternion::getIdentity(), f),
          toTransform(btQuaternion::getIdentity(), t),
          visitor(v) {
        btVector3 direction = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = direction.dot(to - from);
    }

    void TestShape(btCollisionObject* object, const btCollisionShape* shape, int index, const btTransform& transform) {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const auto* box = static_cast<const btBoxShape*>(shape);
            btScalar fraction;
            btVector3 normal;
            if (RayEntersBox(from, to, transform, box->getHalfExtentsWithMargin(), fraction, normal) &&
                fraction < maxFraction)
                maxFraction = visitor.Hit(object, index, fraction, normal);
            return;
        }
        ShapeCallback callback(visitor, index, maxFraction);
        btCollisionWorld::rayTestSingle(fromTransform, toTransform, object, shape, transform, callback);
        maxFraction = callback.m_closestHitFraction;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (maxFraction <= 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!visitor.Accept(object)) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->isCompound()) {
            // The world's compounds are one level deep: each child is one of the body's shapes.
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                TestShape(object, compound->getChildShape(i), i,
                          object->getWorldTransform() * compound->getChildTransform(i));
        } else {
            TestShape(object, shape, 0, object->getWorldTransform());
        }
        return true;
    }
};

}  // namespace

void CastPhysicsRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, PhysicsRayVisitor& visitor) {
    if ((to - from).length2() <= 0) return;
    Traversal traversal(from, to, visitor);
    world.getBroadphase()->rayTest(from, to, traversal);
}
