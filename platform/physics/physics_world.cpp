// Bodies and the step of the physics world: creating, parking and moving bodies, their settings, and
// the order of one step.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/physics/detail/bullet_memory.h"
#include "platform/physics/detail/physics_world_impl.h"

namespace {

// Bullet's defaults (0.8 m/s, 1 rad/s) would freeze a car creeping up to a queue.
constexpr float SleepLinear = 0.1f;
constexpr float SleepAngular = 0.1f;

// Poses reach Bullet only through a normalized quaternion, because a length other than one would
// scale the rotated offset in BulletTransform as well as turn it.
Quaternion Unit(const Quaternion& q) { return q.normalized(); }

std::string Text(float v) { return std::to_string(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl: bodies

PhysicsWorld::Impl::Impl() {
    // Each piece keeps raw pointers to the ones handed to it, so the configuration, dispatcher,
    // broadphase and solver must all outlive the world built last.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(ToBt(gravity));
    // The cache stores only the address, so the filter has to live as long as the world does.
    world->getPairCache()->setOverlapFilterCallback(&pairFilter);
    // Static bodies never move by themselves; moved ones are synced one by one.
    world->setForceUpdateAllAabbs(false);
    probeSphere = std::make_unique<btSphereShape>(1.0f);
    probeObject = std::make_unique<btCollisionObject>();
    probeObject->setCollisionShape(probeSphere.get());
    // Bodies carry their slot in the user index, starting at 0, so -1 can't be mistaken for one.
    probeObject->setUserIndex(-1);
}

// The world holds raw pointers to its rigid bodies, so they are taken out while both still exist.
// Vehicles go first because they refer to a chassis and cast through their raycaster; disabled
// bodies have already left the world.
PhysicsWorld::Impl::~Impl() {
    for (Vehicle& v : vehicles) {
        v.vehicle.reset();
        v.raycaster.reset();
    }
    for (Body& b : bodies) {
        if (b.alive && b.enabled) world->removeRigidBody(b.rigid.get());
    }
}

// Lookup for calls that change or destroy a body. A null id gives null silently, a stale one gives
// null with a warning naming the call, and callers then do nothing. The plain getters use Get
// directly and so stay quiet.
PhysicsWorld::Impl::Body* PhysicsWorld::Impl::Mutable(BodyId id, const char* call) {
    Body* b = Get(id);
    if (!b && !id.IsNull()) Log::Warning(std::string(call) + ": the body no longer exists");
    return b;
}

// Rebuilds mass, collision flags and gravity from the Body fields, so it can be called again after
// any of them changes. The flags are read before setMassProps, which itself changes the static
// flag, and written back afterwards so that the value computed here wins.
void PhysicsWorld::Impl::ApplyMassAndGravity(Body& body) {
    btRigidBody* rb = body.rigid.get();
    int flags = rb->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (body.type == BodyType::Dynamic) {
        rb->setMassProps(body.mass, LocalInertia(body, body.mass));
    } else {
        rb->setMassProps(0, btVector3(0, 0, 0));
        // Bullet marks massless bodies static; a kinematic one must stay in the moving set.
        flags |= body.type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                               : btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    if (body.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb->setCollisionFlags(flags);
    // The world-space inertia is derived from the local one and the rotation, so it goes stale
    // whenever either changes.
    rb->updateInertiaTensor();
    if (body.useGravity && body.type == BodyType::Dynamic) {
        // The flag decides whether Bullet may hand this body the world's gravity. setGravity turns
        // the acceleration into a force using the mass, which is why it comes after setMassProps.
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(ToBt(gravity));
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
}

btTransform PhysicsWorld::Impl::BulletTransform(const Body& body, const Vector3& position,
                                                const Quaternion& rotation) const {
    return ToBt(position + rotation * body.frameOffset, rotation);
}

// Puts a body that is currently outside the world into it; callers check enabled first, since
// adding it twice would break Bullet's lists. The layer becomes the group bit, so layer 3 gives 8,
// and layer 31 uses the sign bit, which the cast to int keeps.
void PhysicsWorld::Impl::AddToWorld(uint32_t index) {
    Body& b = bodies[index];
    world->addRigidBody(b.rigid.get(), static_cast<int>(LayerBit(b.layer)), static_cast<int>(b.collidesWith));
    b.enabled = true;
    TrackInWorld(index, true);
    if (b.type == BodyType::Kinematic) {
        // A kinematic body is kept from falling asleep, so its moves are picked up in every step.
        b.rigid->forceActivationState(DISABLE_DEACTIVATION);
    } else if (b.type == BodyType::Dynamic) {
        // Forced, because the ordinary setter refuses to leave DISABLE_DEACTIVATION, and a body
        // that had been kinematic could then not sleep again. Clearing the timer makes it earn its
        // sleep from this moment.
        b.rigid->forceActivationState(ACTIVE_TAG);
        b.rigid->setDeactivationTime(0);
    }
    // addRigidBody hands out the world's gravity; a body without gravity keeps none.
    ApplyMassAndGravity(b);
}

void PhysicsWorld::Impl::RemoveFromWorld(uint32_t index) {
    ++staticEpoch;
    Body& b = bodies[index];
    // Must come before the removal: the neighbours are found through the broadphase proxy, which
    // removeRigidBody destroys. Without it, a sleeping body resting on this one would stay hanging
    // in the air.
    WakeAround(*b.rigid);
    world->removeRigidBody(b.rigid.get());
    b.enabled = false;
    TrackInWorld(index, false);
}

// Wakes the non-static, non-kinematic bodies whose bounds overlap the object's bounds. It tests
// boxes rather than contacts, so a near neighbour may wake too and simply falls asleep again.
void PhysicsWorld::Impl::WakeAround(const btCollisionObject& object) {
    struct Waker : btBroadphaseAabbCallback {
        const btCollisionObject* self;
        explicit Waker(const btCollisionObject* s) : self(s) {}
        bool process(const btBroadphaseProxy* proxy) override {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (other != self && !other->isStaticOrKinematicObject()) other->activate(true);
            // Returning true keeps the search going to the next proxy.
            return true;
        }
    };
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    // An object outside the world has no proxy, and so no bounds to search.
    if (!proxy) return;
    Waker waker(&object);
    broadphase->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, waker);
}

// Takes the body out and back in so that its pairs are made afresh with the current filter values.
// A disabled body needs nothing, as AddToWorld reads those values when it is enabled. Side
// effects: neighbours wake, and so does a dynamic body itself.
void PhysicsWorld::Impl::Reinsert(uint32_t index) {
    if (!bodies[index].enabled) return;
    RemoveFromWorld(index);
    AddToWorld(index);
}

// Queues a body whose pose was set from outside, leaving the bounds update to Sync. syncPending
// keeps a body moved several times between syncs to a single entry.
void PhysicsWorld::Impl::MarkMoved(uint32_t index) {
    Body& b = bodies[index];
    if (b.type == BodyType::Static) ++staticEpoch;
    MarkBoundsChanged(b);
    if (b.syncPending) return;
    b.syncPending = true;
    movedBodies.push_back(index);
}

// Brings the broadphase bounds up to date, first for bodies moved by hand, then for those moved by
// the last step. It runs before each step and is what SyncTransforms calls.
void PhysicsWorld::Impl::Sync() {
    for (uint32_t index : movedBodies) {
        Body& b = bodies[index];
        b.syncPending = false;
        // A queued slot may have been destroyed, disabled or reused since it was queued. A reused
        // slot can even be listed twice, which only repeats the refresh.
        if (b.alive && b.enabled) {
            world->updateSingleAabb(b.rigid.get());
            RefreshMoving(b);
        }
    }
    movedBodies.clear();
    // The step moves bodies after Bullet computed their bounds; queries must see where they are now.
    if (steppedSinceSync) {
        // With forced updates off, this covers only active bodies; moved static or sleeping ones
        // depend on the loop above. Clearing the flag below lets later calls skip the work until
        // another step.
        world->updateAabbs();
        RefreshAllMoving();
        steppedSinceSync = false;
    }
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_((BulletMemory::Install(), std::make_unique<Impl>())) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the public header
// only declares.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    if (!Finite(gravity)) return;
    impl_->gravity = gravity;
    impl_->world->setGravity(ToBt(gravity));
    // Bullet only tells awake bodies; sleeping ones would wake with the old pull.
    for (Impl::Body& b : impl_->bodies) {
        // Disabled bodies are included as well, since they keep their rigid body and must return
        // with the right pull.
        if (b.alive) impl_->ApplyMassAndGravity(b);
    }
    for (Impl::Vehicle& v : impl_->vehicles) {
        if (v.alive) impl_->ApplyWheelParameters(v);
    }
}

Vector3 PhysicsWorld::GetGravity() const { return impl_->gravity; }

// Checks the definition, takes a slot, builds the shape, then the rigid body, and enters the world
// last, once everything is filled in. The checks run before a slot is taken, so a definition
// refused there changes nothing.
BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    Impl& w = *impl_;
    auto refuse = [](const std::string& why) {
        Log::Error("CreateBody: " + why);
        return BodyId{};
    };
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (def.type == BodyType::Dynamic && !(def.mass > 0 && std::isfinite(def.mass)))
        return refuse("a dynamic body needs a mass above zero, not " + Text(def.mass));
    if (def.layer < 0 || def.layer > 31) return refuse("layer " + std::to_string(def.layer) + " is outside 0..31");
    if (!Finite(def.position) || !Finite(def.rotation) || !Finite(def.centerOfMass))
        return refuse("the pose or centre of mass is not a number");

    uint32_t index;
    // Freed slots are reused, the latest first, so the list grows only when none is free.
    if (!w.freeBodies.empty()) {
        index = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        index = static_cast<uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    Impl::Body& b = w.bodies[index];
    b.type = def.type;
    b.isTrigger = def.isTrigger;
    b.useGravity = def.useGravity;
    b.layer = def.layer;
    b.collidesWith = def.collidesWith;
    b.userId = def.userId;
    // Non-dynamic bodies keep a usable mass as well: a kinematic one defined with mass 0 stores 1,
    // ready for SetKinematic to make it dynamic.
    b.mass = def.type == BodyType::Dynamic ? def.mass : (def.mass > 0 && std::isfinite(def.mass) ? def.mass : 1.0f);
    b.centerOfMass = def.centerOfMass;
    b.shapes = def.shapes;
    b.stepVelocity = {};
    b.syncPending = false;
    b.vehicle = Impl::None;
    std::string error;
    // On failure the half-built shapes are dropped and the slot goes back to the free list. Its
    // generation has not advanced and it was not marked alive.
    if (!w.BuildShape(b, &error)) {
        b.shapes.clear();
        b.parts.clear();
        b.meshes.clear();
        b.compound.reset();
        w.freeBodies.push_back(index);
        return refuse(error);
    }
    // Without a compound the first part is itself the root, so a successful BuildShape has to
    // leave at least one part in that case.
    btCollisionShape* root = b.compound ? static_cast<btCollisionShape*>(b.compound.get()) : b.parts[0].get();
    // Starts massless and without a motion state: ApplyMassAndGravity sets the real mass below,
    // and poses are read straight from the world transform.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, root);
    info.m_friction = def.friction;
    info.m_restitution = def.restitution;
    info.m_linearDamping = Mathf::Clamp01(def.linearDamping);
    info.m_angularDamping = Mathf::Clamp01(def.angularDamping);
    info.m_linearSleepingThreshold = SleepLinear;
    info.m_angularSleepingThreshold = SleepAngular;
    info.m_startWorldTransform = w.BulletTransform(b, def.position, Unit(def.rotation));
    b.rigid = std::make_unique<btRigidBody>(info);
    // Leads from a Bullet object back to its slot.
    b.rigid->setUserIndex(static_cast<int>(index));
    w.ApplyMassAndGravity(b);
    // A zero factor cancels the turning effect of contacts and of applied torques.
    // SetAngularVelocity writes the speed directly and is not held back by it.
    if (def.lockRotation) b.rigid->setAngularFactor(0.0);

    // Advancing the generation makes handles to the slot's earlier body stale: after generation 4
    // comes 5, so an id holding 4 no longer matches. The wrap goes to 1 because 0 marks a null id.
    b.generation = b.generation == 0xFFFFFFFFu ? 1 : b.generation + 1;
    b.alive = true;
    b.order = w.nextOrder++;
    ++w.liveBodies;
    w.AddToWorld(index);
    return w.IdOf(index);
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Impl& w = *impl_;
    Impl::Body* b = w.Mutable(id, "DestroyBody");
    if (!b) return;
    // The vehicle refers to this rigid body, so it has to go while the body still exists.
    if (b->vehicle != Impl::None) w.DestroyVehicleAt(b->vehicle);
    // Bullet remembers ignored partners by address; a later body may be built at this one's.
    for (uint32_t other : b->ignoring) {
        Impl::Body& o = w.bodies[other];
        if (!o.alive) continue;
        o.rigid->setIgnoreCollisionCheck(b->rigid.get(), false);
        // Lists hold slot numbers, so a leftover entry would make the next body in this slot look
        // already ignored to SetIgnoreCollision.
        std::erase(o.ignoring, id.index);
    }
    b->ignoring.clear();
    ++w.staticEpoch;
    // Runs while the rigid body still exists, because the world and the search for neighbours both
    // use it.
    if (b->enabled) w.RemoveFromWorld(id.index);
    // Released from user to used: the rigid body points at its shape, a compound at its parts, and
    // mesh parts at their mesh data.
    b->rigid.reset();
    b->compound.reset();
    b->parts.clear();
    b->meshes.clear();
    b->shapes.clear();
    b->alive = false;
    w.freeBodies.push_back(id.index);
    --w.liveBodies;
}

bool PhysicsWorld::IsValid(BodyId id) const { return impl_->Get(id) != nullptr; }
int PhysicsWorld::BodyCount() const { return impl_->liveBodies; }

void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled) {
    Impl::Body* b = impl_->Mutable(id, "SetBodyEnabled");
    // Asking for the current state does nothing, which keeps a body from being added or removed
    // twice. Pose and velocities stay with the body while it is out.
    if (!b || b->enabled == enabled) return;
    if (enabled) {
        impl_->AddToWorld(id.index);
    } else {
        impl_->RemoveFromWorld(id.index);
    }
}

void PhysicsWorld::Respawn(BodyId id, const Vector3& position, const Quaternion& rotation) {
    Impl& w = *impl_;
    Impl::Body* b = w.Mutable(id, "Respawn");
    if (!b) return;
    // Teleport sets both transforms and keeps velocities, so those are cleared separately below.
    Teleport(id, position, rotation);
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    b->rigid->clearForces();
    b->stepVelocity = {};
    // A new order number puts the body last in the reports' ordering, as a freshly created one
    // would be.
    b->order = w.nextOrder++;
    if (b->vehicle != Impl::None) w.ResetVehicleAt(b->vehicle);
    // Reinsert ignores disabled bodies, so a parked one is added directly. For an enabled one,
    // leaving and re-entering drops contacts made at the old place.
    if (b->enabled) {
        w.Reinsert(id.index);
    } else {
        w.AddToWorld(id.index);
    }
}

bool PhysicsWorld::IsBodyEnabled(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b && b->enabled;
}

BodyType PhysicsWorld::GetBodyType(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b ? b->type : BodyType::Static;
}

uint64_t PhysicsWorld::GetUserId(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    // A stale id gives 0, which is also the default for a body whose owner set no id.
    return b ? b->userId : 0;
}

// Undoes BulletTransform: the turned frameOffset is taken off the centre of mass to give back the
// frame's position.
Vector3 PhysicsWorld::GetPosition(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    if (!b) return {};
    const btTransform& t = b->rigid->getWorldTransform();
    return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * b->frameOffset;
}

Quaternion PhysicsWorld::GetRotation(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b ? FromBt(b->rigid->getWorldTransform().getRotation()) : Quaternion{};
}

// Only an enabled kinematic body moves with velocity; any other is teleported, since no step would
// carry a parked body there. A move of 0.1 m before a step of 0.02 s counts as 5 m/s.
void PhysicsWorld::SetPose(BodyId id, const Vector3& position, const Quaternion& rotation) {
    Impl::Body* b = impl_->Mutable(id, "SetPose");
    if (!b) return;
    if (b->type != BodyType::Kinematic || !b->enabled) {
        Teleport(id, position, rotation);
        return;
    }
    if (!Finite(position) || !Finite(rotation)) return;
    // The interpolation transform keeps the pose of the last step: Bullet derives the move's velocity
    // from the two and pushes dynamic bodies with it.
    b->rigid->setWorldTransform(impl_->BulletTransform(*b, position, Unit(rotation)));
    b->rigid->updateInertiaTensor();
    impl_->MarkMoved(id.index);
}

void PhysicsWorld::Teleport(BodyId id, const Vector3& position, const Quaternion& rotation) {
    Impl::Body* b = impl_->Mutable(id, "Teleport");
    if (!b || !Finite(position) || !Finite(rotation)) return;
    btTransform t = impl_->BulletTransform(*b, position, Unit(rotation));
    // A static body that moves can free sleepers at its old place and touch others at its new one,
    // so neighbours wake at both. This first call needs the bounds as they were before the move.
    if (b->type == BodyType::Static && b->enabled) impl_->WakeAround(*b->rigid);
    b->rigid->setWorldTransform(t);
    // Making both transforms equal means no velocity is derived from the jump. A dynamic body's
    // own velocity is kept.
    b->rigid->setInterpolationWorldTransform(t);
    b->rigid->updateInertiaTensor();
    if (b->type == BodyType::Dynamic) b->rigid->activate(true);
    if (b->type == BodyType::Static && b->enabled) {
        // Sync would refresh these bounds later, but the second wake-up searches with them now.
        impl_->world->updateSingleAabb(b->rigid.get());
        impl_->WakeAround(*b->rigid);
    }
    impl_->MarkMoved(id.index);
}

Vector3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b && b->type != BodyType::Static ? FromBt(b->rigid->getLinearVelocity()) : Vector3{};
}

void PhysicsWorld::SetLinearVelocity(BodyId id, const Vector3& velocity) {
    Impl::Body* b = impl_->Mutable(id, "SetLinearVelocity");
    if (!b || b->type != BodyType::Dynamic || !Finite(velocity)) return;
    b->rigid->setLinearVelocity(ToBt(velocity));
    // Zero does not wake a body: a sleeping one is already at rest, and waking it would only
    // restart its timer.
    if (velocity.sqrMagnitude() > 0) b->rigid->activate(true);
}

Vector3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b && b->type != BodyType::Static ? FromBt(b->rigid->getAngularVelocity()) : Vector3{};
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vector3& radiansPerSecond) {
    Impl::Body* b = impl_->Mutable(id, "SetAngularVelocity");
    if (!b || b->type != BodyType::Dynamic || !Finite(radiansPerSecond)) return;
    b->rigid->setAngularVelocity(ToBt(radiansPerSecond));
    if (radiansPerSecond.sqrMagnitude() > 0) b->rigid->activate(true);
}

// Forces add up until the next step uses and clears them. On a 4000 kg body, 8000 N over 0.02 s
// adds 0.04 m/s, while an impulse of 8000 N·s adds 2 m/s at once.
void PhysicsWorld::AddForce(BodyId id, const Vector3& force) {
    Impl::Body* b = impl_->Mutable(id, "AddForce");
    if (!b || b->type != BodyType::Dynamic || !Finite(force)) return;
    b->rigid->applyCentralForce(ToBt(force));
    b->rigid->activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const Vector3& force, const Vector3& worldPoint) {
    Impl::Body* b = impl_->Mutable(id, "AddForceAtPosition");
    if (!b || b->type != BodyType::Dynamic || !Finite(force) || !Finite(worldPoint)) return;
    // Bullet expects the lever arm from the centre of mass, not a world point. An upward force of
    // 100 N applied 1 m to the right along x gives a torque of 100 N·m about z.
    b->rigid->applyForce(ToBt(force), ToBt(worldPoint) - b->rigid->getCenterOfMassPosition());
    b->rigid->activate(true);
}

void PhysicsWorld::AddImpulse(BodyId id, const Vector3& impulse) {
    Impl::Body* b = impl_->Mutable(id, "AddImpulse");
    if (!b || b->type != BodyType::Dynamic || !Finite(impulse)) return;
    b->rigid->applyCentralImpulse(ToBt(impulse));
    b->rigid->activate(true);
}

void PhysicsWorld::AddImpulseAtPosition(BodyId id, const Vector3& impulse, const Vector3& worldPoint) {
    Impl::Body* b = impl_->Mutable(id, "AddImpulseAtPosition");
    if (!b || b->type != BodyType::Dynamic || !Finite(impulse) || !Finite(worldPoint)) return;
    // The same lever arm from the centre of mass turns part of the impulse into spin.
    b->rigid->applyImpulse(ToBt(impulse), ToBt(worldPoint) - b->rigid->getCenterOfMassPosition());
    b->rigid->activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, const Vector3& newtonMetres) {
    Impl::Body* b = impl_->Mutable(id, "AddTorque");
    if (!b || b->type != BodyType::Dynamic || !Finite(newtonMetres)) return;
    b->rigid->applyTorque(ToBt(newtonMetres));
    b->rigid->activate(true);
}

void PhysicsWorld::AddTorqueImpulse(BodyId id, const Vector3& newtonMetreSeconds) {
    Impl::Body* b = impl_->Mutable(id, "AddTorqueImpulse");
    if (!b || b->type != BodyType::Dynamic || !Finite(newtonMetreSeconds)) return;
    b->rigid->applyTorqueImpulse(ToBt(newtonMetreSeconds));
    b->rigid->activate(true);
}

void PhysicsWorld::SetIgnoreCollision(BodyId a, BodyId b, bool ignore) {
    Impl& w = *impl_;
    Impl::Body* first = w.Mutable(a, "SetIgnoreCollision");
    Impl::Body* second = w.Mutable(b, "SetIgnoreCollision");
    if (!first || !second || first == second) return;
    // Both lists are kept mirrored, so looking in one is enough. Returning when nothing changes
    // keeps each partner listed once and avoids a needless re-entry.
    const bool ignored = std::find(first->ignoring.begin(), first->ignoring.end(), b.index) != first->ignoring.end();
    if (ignored == ignore) return;
    first->rigid->setIgnoreCollisionCheck(second->rigid.get(), ignore);
    second->rigid->setIgnoreCollisionCheck(first->rigid.get(), ignore);
    if (ignore) {
        first->ignoring.push_back(b.index);
        second->ignoring.push_back(a.index);
    } else {
        std::erase(first->ignoring, b.index);
        std::erase(second->ignoring, a.index);
    }
    // Bullet keeps the contact it already had; re-entering drops it.
    w.Reinsert(a.index);
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    Impl& w = *impl_;
    Impl::Body* b = w.Mutable(id, "SetKinematic");
    if (!b || b->type == BodyType::Static) return;
    if ((b->type == BodyType::Kinematic) == kinematic) return;
    const bool wasIn = b->enabled;
    // Leaves the world under the old type and returns under the new one, since AddToWorld picks
    // the activation state by type. A disabled body is switched in place and stays disabled.
    if (wasIn) w.RemoveFromWorld(id.index);
    b->type = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    // Start from rest where it stands: no motion is derived from an older pose.
    b->rigid->setInterpolationWorldTransform(b->rigid->getWorldTransform());
    w.ApplyMassAndGravity(*b);
    if (wasIn) w.AddToWorld(id.index);
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b && b->type == BodyType::Kinematic;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    Impl::Body* b = impl_->Mutable(id, "SetUseGravity");
    if (!b || b->useGravity == useGravity) return;
    b->useGravity = useGravity;
    impl_->ApplyMassAndGravity(*b);
    // A sleeping body would otherwise go on hanging after its gravity is turned on. For a
    // kinematic body the setting is only stored until it becomes dynamic.
    if (b->type == BodyType::Dynamic) b->rigid->activate(true);
}

bool PhysicsWorld::GetUseGravity(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b && b->useGravity;
}

void PhysicsWorld::SetMass(BodyId id, float kilograms) {
    Impl::Body* b = impl_->Mutable(id, "SetMass");
    if (!b) return;
    if (!(kilograms > 0) || !std::isfinite(kilograms)) {
        Log::Warning("SetMass: a mass must be above zero, not " + Text(kilograms));
        return;
    }
    // Kept for every type, though ApplyMassAndGravity gives Bullet zero mass for static and
    // kinematic bodies.
    b->mass = kilograms;
    impl_->ApplyMassAndGravity(*b);
    if (b->vehicle != Impl::None) impl_->ApplyWheelParameters(impl_->vehicles[b->vehicle]);
}

float PhysicsWorld::GetMass(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b ? b->mass : 0.0f;
}

// Moves the centre of mass while the body's frame stays where it is in the world. The shapes are
// rebuilt around the new centre, then the transform and velocity are adjusted to match.
void PhysicsWorld::SetCenterOfMass(BodyId id, const Vector3& local) {
    Impl& w = *impl_;
    Impl::Body* b = w.Mutable(id, "SetCenterOfMass");
    if (!b || !Finite(local) || b->centerOfMass == local) return;
    b->centerOfMass = local;
    // A static body only stores the value; it has no motion for the centre to affect.
    if (b->type == BodyType::Static) return;

    // Read before BuildShape changes frameOffset, because GetPosition uses that offset to find the
    // frame.
    const Vector3 position = GetPosition(id);
    const Quaternion rotation = GetRotation(id);
    const Vector3 oldOffset = b->frameOffset;
    const bool wasIn = b->enabled;
    if (wasIn) w.RemoveFromWorld(id.index);
    // The old shapes must outlive the switch to the new ones.
    auto oldCompound = std::move(b->compound);
    auto oldParts = std::move(b->parts);
    std::string error;
    w.BuildShape(*b, &error);  // the same shapes built before, so it cannot fail now
    b->rigid->setCollisionShape(b->compound ? static_cast<btCollisionShape*>(b->compound.get()) : b->parts[0].get());
    btTransform t = w.BulletTransform(*b, position, rotation);
    // The centre of mass moved within a turning body: its velocity there differs.
    btVector3 shift = t.getBasis() * ToBt(b->frameOffset - oldOffset);
    // Adds the spin crossed with the shift. Turning at 2 rad/s about y with the centre moved 1 m
    // along x, the new centre gains 2 m/s towards negative z.
    b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() + b->rigid->getAngularVelocity().cross(shift));
    b->rigid->setWorldTransform(t);
    b->rigid->setInterpolationWorldTransform(t);
    w.ApplyMassAndGravity(*b);
    if (wasIn) w.AddToWorld(id.index);
    if (b->vehicle != Impl::None) w.ApplyWheelParameters(w.vehicles[b->vehicle]);
}

Vector3 PhysicsWorld::GetCenterOfMass(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b ? b->centerOfMass : Vector3{};
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
    Impl::Body* b = impl_->Mutable(id, "SetLayer");
    if (!b || b->layer == layer) return;
    // Outside this range LayerBit gives 0, which would leave the body in no layer at all.
    if (layer < 0 || layer > 31) {
        Log::Warning("SetLayer: layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    b->layer = layer;
    impl_->Reinsert(id.index);  // the broadphase reads layers when pairs are made
}

int PhysicsWorld::GetLayer(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b ? b->layer : 0;
}

void PhysicsWorld::SetCollidesWith(BodyId id, LayerMask mask) {
    Impl::Body* b = impl_->Mutable(id, "SetCollidesWith");
    if (!b || b->collidesWith == mask) return;
    b->collidesWith = mask;
    impl_->Reinsert(id.index);
    // The wheels cast their rays with their own copy of the mask, so it has to follow the chassis.
    if (b->vehicle != Impl::None) impl_->vehicles[b->vehicle].raycaster->mask = mask;
}

LayerMask PhysicsWorld::GetCollidesWith(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b ? b->collidesWith : 0;
}

bool PhysicsWorld::IsTrigger(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    return b && b->isTrigger;
}

bool PhysicsWorld::IsAwake(BodyId id) const {
    const Impl::Body* b = impl_->Get(id);
    // Enabled is checked because a body taken out keeps its last activation state. An enabled
    // kinematic body counts as awake, as it does not fall asleep.
    return b && b->enabled && b->type != BodyType::Static && b->rigid->isActive();
}

void PhysicsWorld::WakeUp(BodyId id) {
    Impl::Body* b = impl_->Mutable(id, "WakeUp");
    if (b && b->type == BodyType::Dynamic) b->rigid->activate(true);
}

// Advances the world once, in a fixed order: bounds, starting velocities, wheels, simulation,
// reports. A zero, negative or non-finite dt is refused before anything changes, so the reports of
// the step before remain.
void PhysicsWorld::Step(float dt) {
    Impl& w = *impl_;
    if (!(dt > 0) || !std::isfinite(dt)) {
        Log::Warning("PhysicsWorld::Step: ignored a step of " + Text(dt) + " s");
        return;
    }
    // Poses set since the last step need current bounds before wheel rays and pair finding use
    // them.
    w.Sync();
    for (Impl::Body& b : w.bodies) {
        // Saved before the wheels and the solver alter it, so an impact can be reported with its
        // approach speed. Kinematic bodies are left out because their velocity is derived inside
        // the step.
        if (b.alive && b.enabled && b.type == BodyType::Dynamic) b.stepVelocity = FromBt(b.rigid->getLinearVelocity());
    }
    w.UpdateVehicles(dt);
    // Exactly one internal step of dt: no accumulator, no interpolation.
    w.world->stepSimulation(dt, 0, dt);
    // Tells the next Sync that bodies have moved beyond their stored bounds.
    w.steppedSinceSync = true;
    ++w.stepCount;
    // Pairs are gathered from the finished step first, and the reports are then built.
    w.CollectPairs();
    w.BuildReports();
}

int PhysicsWorld::StepCount() const { return impl_->stepCount; }
// Refers to the world's own list, whose contents change with the next step; copy what must be kept
// longer.
const std::vector<ContactReport>& PhysicsWorld::Contacts() const { return impl_->contacts; }
const std::vector<TriggerReport>& PhysicsWorld::Triggers() const { return impl_->triggers; }
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

void PhysicsWorld::SetWheelTuning(const WheelTuning& tuning) {
    // Stored before the loop, then applied again to the existing vehicles; slots of destroyed ones
    // are skipped.
    impl_->tuning = tuning;
    for (Impl::Vehicle& v : impl_->vehicles) {
        if (v.alive) impl_->ApplyWheelParameters(v);
    }
}

const WheelTuning& PhysicsWorld::GetWheelTuning() const { return impl_->tuning; }
