// Raycasts and overlap queries of the physics world.
#include <algorithm>
#include <cmath>

#include "platform/physics/detail/physics_rays.h"
#include "platform/physics/detail/physics_world_impl.h"
#include "platform/physics/physics_world.h"

namespace {

// The one filter shared by rays, bounds tests and sphere overlaps, so all of them agree on what
// can be found.
bool Accepts(const btBroadphaseProxy* proxy, LayerMask mask, bool hitTriggers) {
    // The filter group holds the body's layer bits: a body in group 8 passes mask 9 (8 + 1) but
    // not mask 1.
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // A negative user index means the object stands for no body, and the callers use the index to
    // look one up.
    if (!object || object->getUserIndex() < 0) return false;
    // Triggers are told apart by the flag that switches off their contact response.
    return hitTriggers || !(object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

struct QueryVisitor : PhysicsRayVisitor {
    LayerMask mask;
    bool hitTriggers;
    QueryVisitor(LayerMask m, bool t) : mask(m), hitTriggers(t) {}
    bool Accept(const btCollisionObject* object) const override {
        return Accepts(object->getBroadphaseHandle(), mask, hitTriggers);
    }
};

struct ClosestVisitor : QueryVisitor {
    using QueryVisitor::QueryVisitor;
    const btCollisionObject* object = nullptr;
    int shape = 0;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    btScalar Hit(const btCollisionObject* o, int s, btScalar f, const btVector3& n) override {
        // The second test lets in a first hit at the very end of the ray, where f is 1 and not
        // below the starting fraction. On a tie the earlier hit stays.
        if (f < fraction || !object) {
            object = o;
            shape = s;
            fraction = f;
            normal = n;
        }
        // Returning the nearest fraction so far shortens the ray, so that farther objects need no
        // test.
        return fraction;
    }
};

// Keeps the nearest hit of each shape; a mesh reports one per triangle it crosses.
struct AllVisitor : QueryVisitor {
    std::vector<PhysicsWorld::Impl::RayCandidate>& hits;
    AllVisitor(LayerMask m, bool t, std::vector<PhysicsWorld::Impl::RayCandidate>& h) : QueryVisitor(m, t), hits(h) {}
    btScalar Hit(const btCollisionObject* o, int shape, btScalar f, const btVector3& n) override {
        const uint32_t index = static_cast<uint32_t>(o->getUserIndex());
        // A plain search is enough, as the list holds one entry for each body and shape hit.
        for (auto& h : hits) {
            if (h.index != index || h.shape != shape) continue;
            if (f < h.fraction) {
                h.fraction = f;
                h.normal = FromBt(n);
            }
            return 1;
        }
        hits.push_back({index, shape, f, FromBt(n)});
        return 1;  // the ray goes on past this hit
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    LayerMask mask;
    bool hitTriggers;
    const btCollisionObject* probe;
    std::vector<std::pair<uint32_t, int>>& found;
    OverlapCallback(LayerMask m, bool t, const btCollisionObject* p, std::vector<std::pair<uint32_t, int>>& f)
        : mask(m), hitTriggers(t), probe(p), found(f) {}
    // Takes the place of Bullet's own group and mask check, so the probe needs no filter settings
    // for the query.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, hitTriggers); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        // Bullet also reports points that are close but still apart; a positive distance is such a
        // gap and not an overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe can come in on either side of the pair, so it is looked up rather than assumed
        // to be first.
        const bool probeIsA = a->getCollisionObject() == probe;
        const btCollisionObject* other = probeIsA ? b->getCollisionObject() : a->getCollisionObject();
        const int index = other->getUserIndex();
        if (index < 0) return 0;
        // A compound names the touching child; anything else is the body's only shape.
        const btCollisionShape* shape = other->getCollisionShape();
        int part = probeIsA ? indexB : indexA;
        if (!shape->isCompound() || part < 0 || part >= static_cast<const btCompoundShape*>(shape)->getNumChildShapes())
            part = 0;
        const std::pair<uint32_t, int> key{static_cast<uint32_t>(index), part};
        // One pair of shapes can give several contact points; the body and part are noted once.
        if (std::find(found.begin(), found.end(), key) == found.end()) found.push_back(key);
        return 0;
    }
};

// Refuses arguments that cannot make a ray, and writes unit only on success. The comparisons are
// negated so that NaN fails too. The direction may have any length: (0, 0, -5) becomes (0, 0, -1),
// so maxDistance is always measured in world units.
bool RayArguments(const Vector3& origin, const Vector3& direction, float maxDistance, Vector3& unit) {
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    if (!(maxDistance > 0) || !std::isfinite(maxDistance)) return false;
    const float length = direction.magnitude();
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    unit = direction / length;
    return true;
}

}  // namespace

// Finds the nearest hit. On a miss, on bad arguments or with an empty mask it returns false and
// leaves out untouched.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                           PhysicsRayHit& out, bool hitTriggers) const {
    Vector3 unit;
    if (!RayArguments(origin, direction, maxDistance, unit) || mask == 0) return false;
    impl_->Sync();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * maxDistance);
    ClosestVisitor visitor(mask, hitTriggers);
    impl_->CastRay(from, to, visitor, hitTriggers);
    if (!visitor.object) return false;
    const uint32_t index = static_cast<uint32_t>(visitor.object->getUserIndex());
    out.body = impl_->IdOf(index);
    out.userId = impl_->bodies[index].userId;
    out.shape = visitor.shape;
    // The fraction runs along the whole ray: 0.25 of a ray of 20 is a distance of 5.
    out.distance = visitor.fraction * maxDistance;
    out.point = origin + unit * out.distance;
    out.normal = FromBt(visitor.normal);
    return true;
}

// Finds one hit for each shape the ray crosses, nearest first. out is cleared before the arguments
// are checked, so a refused ray leaves an empty list and never old hits.
int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                             std::vector<PhysicsRayHit>& out, bool hitTriggers) const {
    out.clear();
    Vector3 unit;
    if (!RayArguments(origin, direction, maxDistance, unit) || mask == 0) return 0;
    Impl& w = *impl_;
    w.Sync();
    // The list belongs to the world and keeps its storage. Though the method is const, two of
    // these calls on one world must not run at the same time.
    w.rayCandidates.clear();
    AllVisitor visitor(mask, hitTriggers, w.rayCandidates);
    w.CastRay(ToBt(origin), ToBt(origin + unit * maxDistance), visitor, hitTriggers);
    // Ties are settled by the body's order value and then the shape number, so the result does not
    // depend on the sequence in which the ray met the bodies.
    std::sort(w.rayCandidates.begin(), w.rayCandidates.end(), [&w](const auto& a, const auto& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        if (a.index != b.index) return w.bodies[a.index].order < w.bodies[b.index].order;
        return a.shape < b.shape;
    });
    for (const auto& c : w.rayCandidates) {
        PhysicsRayHit hit;
        hit.body = w.IdOf(c.index);
        hit.userId = w.bodies[c.index].userId;
        hit.shape = c.shape;
        hit.distance = c.fraction * maxDistance;
        hit.point = origin + unit * hit.distance;
        hit.normal = c.normal;
        out.push_back(hit);
    }
    return static_cast<int>(out.size());
}

namespace {
// Stops at the first accepted proxy: only whether there is one matters.
struct AnyProxy : btBroadphaseAabbCallback {
    const PhysicsWorld::Impl& world;
    LayerMask mask;
    bool hitTriggers;
    const PhysicsWorld::BoundsFilter* filter;
    bool found = false;
    AnyProxy(const PhysicsWorld::Impl& w, LayerMask m, bool t, const PhysicsWorld::BoundsFilter* f)
        : world(w), mask(m), hitTriggers(t), filter(f) {}
    bool process(const btBroadphaseProxy* proxy) override {
        // Returning false asks for the walk to stop. Should another call still come, found is
        // already set and stays so.
        if (found || !Accepts(proxy, mask, hitTriggers)) return !found;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const uint32_t index = static_cast<uint32_t>(object->getUserIndex());
        // Without a filter the first accepted proxy counts; with one, a refused body lets the
        // search go on.
        found = !filter || filter->Counts(world.bodies[index].userId);
        return !found;
    }
};
}  // namespace

// Compares bounding boxes only, so a body can count although its shape does not reach into the
// box. OverlapSphere tests the real shapes.
bool PhysicsWorld::AnyBoundsIn(const Vector3& min, const Vector3& max, LayerMask mask, bool hitTriggers,
                               const BoundsFilter* filter) const {
    if (mask == 0) return false;
    Impl& w = *impl_;
    w.Sync();
    AnyProxy callback(w, mask, hitTriggers, filter);
    w.world->getBroadphase()->aabbTest(ToBt(min), ToBt(max), callback);
    return callback.found;
}

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius, LayerMask mask, std::vector<PhysicsOverlap>& out,
                                bool hitTriggers) const {
    out.clear();
    if (!(radius > 0) || !std::isfinite(radius) || mask == 0) return 0;
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) return 0;
    Impl& w = *impl_;
    w.Sync();
    // One probe sphere is kept and resized for each query, so nothing is built here; it also means
    // that queries on one world must not overlap in time.
    w.probeSphere->setUnscaledRadius(radius);
    w.probeObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    w.overlapCandidates.clear();
    OverlapCallback callback(mask, hitTriggers, w.probeObject.get(), w.overlapCandidates);
    w.world->contactTest(w.probeObject.get(), callback);
    // Sorted by body order and then by part, so that equal scenes list their overlaps alike.
    std::sort(w.overlapCandidates.begin(), w.overlapCandidates.end(), [&w](const auto& a, const auto& b) {
        if (a.first != b.first) return w.bodies[a.first].order < w.bodies[b.first].order;
        return a.second < b.second;
    });
    // A compound body touched in two of its shapes appears twice, once for each shape.
    for (const auto& [index, shape] : w.overlapCandidates)
        out.push_back({w.IdOf(index), w.bodies[index].userId, shape});
    return static_cast<int>(out.size());
}
