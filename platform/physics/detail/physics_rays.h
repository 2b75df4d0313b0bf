#pragma once
// One ray traversal for every ray in the physics world (queries and wheels).
//
// Bullet tests a ray against a box with its general convex cast, which is either approximate
// (centimetres off on a street-sized box) or slow. Boxes are what the city is made of, so they get
// an exact slab test here; other shapes go through Bullet's own precise test.
#include <btBulletCollisionCommon.h>

struct PhysicsRayVisitor {
    virtual ~PhysicsRayVisitor() = default;
    // Whether the ray should test this object at all (layers, triggers, the caster itself).
    virtual bool Accept(const btCollisionObject* object) const = 0;
    // The ray enters part shape of the object (the child of a compound, else 0) at fraction (0..1 of the
    // segment) through a surface with this world normal; returns the largest fraction still of
    // interest (the closest hit so far, or 1 for all).
    virtual btScalar Hit(const btCollisionObject* object, int shape, btScalar fraction, const btVector3& normal) = 0;
};

// One ray's tests, object by object: the objects handed to it are tested part by part, each part the ray
// enters from outside reported to the visitor (a part the ray starts inside of is not). An object of
// several parts may be reported once per part.
class PhysicsRayTest {
public:
    PhysicsRayTest(const btVector3& from, const btVector3& to, PhysicsRayVisitor& visitor);
    void Object(btCollisionObject* object);
    // Every object whose broadphase bounds the segment crosses: the general walk.
    void Broadphase(btBroadphaseInterface& broadphase);
    // The visitor wants nothing more.
    bool Done() const { return maxFraction <= 0; }

    const btVector3 from, to;

private:
    void TestShape(btCollisionObject* object, const btCollisionShape* shape, int index, const btTransform& transform);
    PhysicsRayVisitor& visitor;
    btTransform fromTransform_, toTransform_;
    btScalar maxFraction = 1;
};
