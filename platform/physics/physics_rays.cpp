// Ray traversal of the physics world with an exact path for boxes.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

#include "platform/physics/detail/physics_rays.h"

namespace {

// Slab test in the box's own frame. Returns false when the segment misses the box or starts inside.
bool RayEntersBox(const btVector3& from, const btVector3& to, const btTransform& box, const btVector3& half,
                  btScalar& fraction, btVector3& normal) {
    // Both ends go into the box's axes, so the faces become plain planes at plus and minus half.
    // The direction turns with the transposed basis only, as a difference of points has no
    // translation. It keeps its full length, so the values found below are fractions of the
    // segment.
    const btVector3 o = box.invXform(from);
    const btVector3 d = box.getBasis().transpose() * (to - from);
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces the segment never crosses them, and dividing by d[i]
        // would blow up. It can only hit if it already lies between them.
        if (std::fabs(d[i]) < SIMD_EPSILON) {
            if (o[i] < -half[i] || o[i] > half[i]) return false;
            continue;
        }
        const btScalar inverse = 1 / d[i];
        btScalar t0 = (-half[i] - o[i]) * inverse;
        btScalar t1 = (half[i] - o[i]) * inverse;
        btScalar s = -1;  // entering through the face on the negative side
        // Running down the axis, the segment meets the positive face first, so the two crossings
        // swap and the normal's sign flips.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        // The box is entered at the last of the near crossings, and that axis gives the normal.
        // With half 1, going from x = -3 to x = 1 gives t0 = 0.5 and t1 = 1: a hit halfway, normal
        // along -x.
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // The axis is still -1 when the segment has next to no length on every axis. An entry past 1
    // lies beyond the segment's end.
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
        // Starting from the limit reached so far lets Bullet drop hits farther away than what
        // earlier shapes left open.
        m_closestHitFraction = maxFraction;
        // Picks Bullet's GJK cast for convex shapes in place of its default subsimplex cast.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction <= 0) return m_closestHitFraction;  // started inside
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        m_collisionObject = r.m_collisionObject;
        // The visitor's answer becomes the new limit, for the rest of this shape and, through
        // TestShape, for the shapes after it.
        m_closestHitFraction = visitor.Hit(r.m_collisionObject, shape, r.m_hitFraction, n);
        return m_closestHitFraction;
    }
};

// Feeds the broadphase the ray data it needs and passes each object whose bounds are met to
// PhysicsRayTest::Object for the precise test.
struct Traversal : btBroadphaseRayCallback {
    PhysicsRayTest& test;
    explicit Traversal(PhysicsRayTest& t) : test(t) {
        const btVector3 delta = test.to - test.from;
        const btVector3 direction = delta.normalized();
        for (int i = 0; i < 3; ++i) {
            // A zero component has no inverse, so a huge number stands in and keeps the bounds
            // test free of division by zero.
            m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The direction has length one, so this is the segment's length: a delta of (3, 0, 4)
        // gives 5.
        m_lambda_max = direction.dot(delta);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Once the test is done, objects still handed over are skipped before any work is spent on
        // them.
        if (test.Done()) return false;
        test.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

}  // namespace

PhysicsRayTest::PhysicsRayTest(const btVector3& f, const btVector3& t, PhysicsRayVisitor& v)
    : from(f),
      to(t),
      visitor(v),
      fromTransform_(btQuaternion::getIdentity(), f),
      toTransform_(btQuaternion::getIdentity(), t) {}

// Tests one shape under its world transform. The maxFraction member carries the limit from shape
// to shape, and both paths below read it and write it back.
void PhysicsRayTest::TestShape(btCollisionObject* object, const btCollisionShape* shape, int index,
                               const btTransform& transform) {
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const auto* box = static_cast<const btBoxShape*>(shape);
        btScalar fraction;
        btVector3 normal;
        if (RayEntersBox(from, to, transform, box->getHalfExtentsWithMargin(), fraction, normal) &&
            fraction < maxFraction)
            maxFraction = visitor.Hit(object, index, fraction, normal);
        // A box that was missed ends here too; it must not get a second chance in Bullet's path.
        return;
    }
    ShapeCallback callback(visitor, index, maxFraction);
    btCollisionWorld::rayTestSingle(fromTransform_, toTransform_, object, shape, transform, callback);
    maxFraction = callback.m_closestHitFraction;
}

void PhysicsRayTest::Object(btCollisionObject* object) {
    // Asked before the shape is looked at, so a refused object costs no narrow test.
    if (!visitor.Accept(object)) return;
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound()) {
        // The world's compounds are one level deep: each child is one of the body's shapes.
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            TestShape(object, compound->getChildShape(i), i,
                      object->getWorldTransform() * compound->getChildTransform(i));
    } else {
        // A lone shape reports index 0, the same index it has in the body's list.
        TestShape(object, shape, 0, object->getWorldTransform());
    }
}

void PhysicsRayTest::Broadphase(btBroadphaseInterface& broadphase) {
    Traversal traversal(*this);
    broadphase.rayTest(from, to, traversal);
}
