// Contact and trigger reports of a step turned into the components' hooks.
#include "platform/physics/physics.h"

#include "platform/base/log.h"
#include "platform/physics/detail/physics_system_impl.h"
#include "platform/physics/physics_world.h"

// Calls the protected hooks of components (Component names this class its friend).
class PhysicsComponents {
public:
    // The hooks run on the collider's object first and then on the body's. When both are the same
    // object it is told once, not twice.
    static void Collide(ContactPhase phase, SceneObject* colliderObject, SceneObject* bodyObject, const Collision& c) {
        CollideOn(phase, colliderObject, c);
        if (bodyObject != colliderObject) CollideOn(phase, bodyObject, c);
    }
    static void Trigger(ContactPhase phase, SceneObject* colliderObject, SceneObject* bodyObject, Collider& other) {
        TriggerOn(phase, colliderObject, other);
        if (bodyObject != colliderObject) TriggerOn(phase, bodyObject, other);
    }

private:
    // Hooks may add components (the list can grow) or disable later ones (they are skipped).
    template <class Call>
    static void Visit(SceneObject* object, Call call) {
        // Checked for each object just before its hooks, because hooks that ran earlier in the
        // same dispatch may have destroyed or deactivated it.
        if (!object || object->isDestroyed() || !object->activeInHierarchy()) return;
        // An index with the size read on every pass, since a hook that adds a component can move
        // the list and would break an iterator.
        for (size_t i = 0; i < object->components().size(); ++i) {
            Component* c = object->components()[i].get();
            if (c->isActiveAndEnabled()) call(c);
        }
    }
    static void CollideOn(ContactPhase phase, SceneObject* object, const Collision& collision) {
        Visit(object, [&](Component* c) {
            switch (phase) {
                case ContactPhase::Enter: c->OnCollisionEnter(collision); break;
                case ContactPhase::Stay: c->OnCollisionStay(collision); break;
                case ContactPhase::Exit: c->OnCollisionExit(collision); break;
            }
        });
    }
    static void TriggerOn(ContactPhase phase, SceneObject* object, Collider& other) {
        Visit(object, [&](Component* c) {
            switch (phase) {
                case ContactPhase::Enter: c->OnTriggerEnter(other); break;
                case ContactPhase::Stay: c->OnTriggerStay(other); break;
                case ContactPhase::Exit: c->OnTriggerExit(other); break;
            }
        });
    }
};

// Runs through all contacts first, then all triggers. Each report carries user ids that FromUser
// turns back into owners; a report with either owner missing is dropped whole, so neither side
// hears of it.
void PhysicsSystem::Impl::Dispatch() {
    for (const ContactReport& report : sim.Contacts()) {
        const Owner* a = FromUser(report.userA);
        const Owner* b = FromUser(report.userB);
        if (!a || !b) continue;
        // Both sides are copied out before the first hook runs; the owner pointers are not read
        // after that.
        const Side sa = SideOf(*a, report.shapeA);
        const Side sb = SideOf(*b, report.shapeB);
        Collision forA, forB;
        // Filled crosswise: the collision handed to A describes B, and the other way round.
        forA.collider = sb.collider;
        forA.rigidbody = sb.rigidbody;
        forA.gameObject = sb.bodyObject;
        // The velocity is mirrored: a reported (3, 0, 0) reaches A as (-3, 0, 0) and B unchanged.
        forA.relativeVelocity = -report.relativeVelocity;
        forB.collider = sa.collider;
        forB.rigidbody = sa.rigidbody;
        forB.gameObject = sa.bodyObject;
        forB.relativeVelocity = report.relativeVelocity;
        forA.contactCount = forB.contactCount = report.pointCount;
        for (int k = 0; k < report.pointCount; ++k) {
            const PhysicsContactPoint& p = report.points[k];
            forA.contacts[k] = {p.point, p.normal, p.separation};
            // Point and separation are shared, but the normal is turned round for B.
            forB.contacts[k] = {p.point, -p.normal, p.separation};
        }
        PhysicsComponents::Collide(report.phase, sa.colliderObject, sa.bodyObject, forA);
        PhysicsComponents::Collide(report.phase, sb.colliderObject, sb.bodyObject, forB);
    }
    for (const TriggerReport& report : sim.Triggers()) {
        const Owner* t = FromUser(report.triggerUserId);
        const Owner* o = FromUser(report.otherUserId);
        if (!t || !o) continue;
        const Side st = SideOf(*t, report.triggerShape);
        const Side so = SideOf(*o, report.otherShape);
        // The trigger hooks take the other collider by reference, so both must exist, while a
        // Collision only holds a pointer.
        if (!st.collider || !so.collider) continue;
        // The trigger's side is told first, then the one that entered it.
        PhysicsComponents::Trigger(report.phase, st.colliderObject, st.bodyObject, *so.collider);
        PhysicsComponents::Trigger(report.phase, so.colliderObject, so.bodyObject, *st.collider);
    }
}
