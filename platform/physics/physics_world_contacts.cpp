// Contact and trigger reports of the physics world: which pairs may touch, the touching pairs gathered
// once per pair after a step, and Enter, Stay and Exit from the difference with the previous step.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <utility>

#include "platform/physics/detail/physics_world_impl.h"

namespace {

// Bullet keeps a contact point while the surfaces are within its breaking threshold (about 2 cm) and
// already acts on it from there, so a pair counts as touching as soon as it has a point: that is the
// step in which the solver first slows the bodies, and the velocities as it began are the impact's.
// Triggers push nothing, so for them only a real overlap counts.
constexpr float TriggerOverlap = 0.0f;

// Bullet names the child of a compound in a contact point; other shapes put a triangle or nothing there.
int ShapeOf(const PhysicsWorld::Impl::Body& body, int index) {
    return body.compound && index >= 0 && index < static_cast<int>(body.shapes.size()) ? index : 0;
}

}  // namespace

bool PhysicsPairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask)) return false;
    if (!(b->m_collisionFilterGroup & a->m_collisionFilterMask)) return false;
    auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (!oa || !ob) return true;
    if (!oa->isStaticOrKinematicObject() || !ob->isStaticOrKinematicObject()) return true;
    if (oa->isStaticObject() && ob->isStaticObject()) return false;
    return ((oa->getCollisionFlags() | ob->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

void PhysicsWorld::Impl::CollectPairs() {
    currentPairs.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const int count = manifold->getNumContacts();
        if (count == 0) continue;
        const int i0 = manifold->getBody0()->getUserIndex();
        const int i1 = manifold->getBody1()->getUserIndex();
        if (i0 < 0 || i1 < 0 || i0 == i1) continue;
        const Body& b0 = bodies[static_cast<uint32_t>(i0)];
        const Body& b1 = bodies[static_cast<uint32_t>(i1)];
        if (b0.type == BodyType::Static && b1.type == BodyType::Static) continue;
        const bool flip = b0.order > b1.order;
        const Body& a = flip ? b1 : b0;
        const Body& b = flip ? b0 : b1;
        Pair pair;
        pair.orderA = a.order;
        pair.orderB = b.order;
        pair.bodyA = IdOf(static_cast<uint32_t>(flip ? i1 : i0));
        pair.bodyB = IdOf(static_cast<uint32_t>(flip ? i0 : i1));
        pair.userA = a.userId;
        pair.userB = b.userId;
        pair.trigger = a.isTrigger || b.isTrigger;
        pair.triggerIsA = a.isTrigger;
        bool touching = false;
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& p = manifold->getContactPoint(k);
            if (pair.trigger && p.getDistance() > TriggerOverlap) continue;
            if (!touching) {
                pair.shapeA = ShapeOf(a, flip ? p.m_index1 : p.m_index0);
                pair.shapeB = ShapeOf(b, flip ? p.m_index0 : p.m_index1);
            }
            touching = true;
            if (pair.pointCount == 4) continue;
            PhysicsContactPoint& out = pair.points[pair.pointCount++];
            out.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from its second body to its first.
            out.normal = FromBt(flip ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
            out.separation = p.getDistance();
        }
        if (touching) currentPairs.push_back(pair);
    }
    // A compound body meets another through one manifold per part: fold them into one pair.
    std::sort(currentPairs.begin(), currentPairs.end());
    size_t kept = 0;
    for (size_t i = 0; i < currentPairs.size(); ++i) {
        if (kept > 0 && currentPairs[kept - 1].SameKey(currentPairs[i])) {
            Pair& into = currentPairs[kept - 1];
            const Pair& from = currentPairs[i];
            for (int k = 0; k < from.pointCount && into.pointCount < 4; ++k)
                into.points[into.pointCount++] = from.points[k];
        } else {
            if (kept != i) currentPairs[kept] = currentPairs[i];
            ++kept;
        }
    }
    currentPairs.resize(kept);
}

Vector3 PhysicsWorld::Impl::ReportVelocity(uint32_t index) const {
    const Body& b = bodies[index];
    if (!b.alive || !b.enabled) return {};
    switch (b.type) {
        case BodyType::Static: return {};
        case BodyType::Kinematic: return FromBt(b.rigid->getLinearVelocity());
        case BodyType::Dynamic: return b.stepVelocity;
    }
    return {};
}

void PhysicsWorld::Impl::BuildReports() {
    contacts.clear();
    triggers.clear();
    auto emit = [&](const Pair& p, ContactPhase phase) {
        if (p.trigger) {
            TriggerReport t;
            t.phase = phase;
            t.trigger = p.triggerIsA ? p.bodyA : p.bodyB;
            t.other = p.triggerIsA ? p.bodyB : p.bodyA;
            t.triggerUserId = p.triggerIsA ? p.userA : p.userB;
            t.otherUserId = p.triggerIsA ? p.userB : p.userA;
            t.triggerShape = p.triggerIsA ? p.shapeA : p.shapeB;
            t.otherShape = p.triggerIsA ? p.shapeB : p.shapeA;
            triggers.push_back(t);
            return;
        }
        ContactReport c;
        c.phase = phase;
        c.bodyA = p.bodyA;
        c.bodyB = p.bodyB;
        c.userA = p.userA;
        c.userB = p.userB;
        c.shapeA = p.shapeA;
        c.shapeB = p.shapeB;
        Vector3 va = Get(p.bodyA) ? ReportVelocity(p.bodyA.index) : Vector3{};
        Vector3 vb = Get(p.bodyB) ? ReportVelocity(p.bodyB.index) : Vector3{};
        c.relativeVelocity = va - vb;
        if (phase != ContactPhase::Exit) {
            c.pointCount = p.pointCount;
            for (int k = 0; k < p.pointCount; ++k) c.points[k] = p.points[k];
        }
        contacts.push_back(c);
    };
    size_t i = 0, j = 0;
    while (i < previousPairs.size() || j < currentPairs.size()) {
        if (j == currentPairs.size() || (i < previousPairs.size() && previousPairs[i] < currentPairs[j])) {
            emit(previousPairs[i++], ContactPhase::Exit);
        } else if (i == previousPairs.size() || currentPairs[j] < previousPairs[i]) {
            emit(currentPairs[j++], ContactPhase::Enter);
        } else {
            emit(currentPairs[j++], ContactPhase::Stay);
            ++i;
        }
    }
    std::swap(previousPairs, currentPairs);
}
