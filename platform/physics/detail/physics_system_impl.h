#pragma once
// The state behind PhysicsSystem, shared by its physics*.cpp files; private to platform/physics.
//
// One Owner per body of the simulation says which components it stands for. Changes by components
// are marked on the pending lists and applied by Flush before a step or a query. The small helpers
// that the per-step loops and the component getters call stay inline here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

struct PhysicsSystem::Impl {
    enum class Kind : uint8_t { Body, Static, Attached };

    // What one body of the simulation stands for.
    struct Owner {
        Kind kind = Kind::Static;
        uint32_t generation = 0;
        bool live = false;     // its body exists
        bool retired = false;  // its body is gone; kept until the reports naming it are delivered
        bool gone = false;     // its objects were unloaded: it points at none of them, reports naming it are dropped
        bool parked = false;   // its Rigidbody is disabled: the body waits out of the world to come back
        BodyId body;
        Rigidbody* rigidbody = nullptr;  // Body: the owner; Attached: the body it rides on
        Collider* collider = nullptr;    // Static and Attached: the one collider
        std::vector<Collider*> shapes;   // by shape index
        SceneObject* object = nullptr;   // whose transform the body follows
        uint64_t version = 0;            // of that transform when last synced
        int layer = 0;
        bool kinematicMove = false;  // moved by MovePosition: its transform follows after the step
        VehicleId vehicle;
        std::vector<WheelCollider*> wheels;
        size_t liveSlot = 0;
        // Body: the shapes, in the body's frame, and the settings its body was made with that the
        // simulation cannot change later; a parked body comes back only when they still hold.
        std::vector<ShapeDef> made;
        float linearDamping = 0, angularDamping = 0;
        bool lockRotation = false;
    };

    // One side of a report, as the hooks need it.
    struct Side {
        Collider* collider = nullptr;
        Rigidbody* rigidbody = nullptr;
        SceneObject* colliderObject = nullptr;
        SceneObject* bodyObject = nullptr;
    };

    explicit Impl(World& w) : world(w) { std::fill(std::begin(layerMasks), std::end(layerMasks), kAllLayers); }

    World& world;
    PhysicsWorld sim;
    std::vector<Owner> owners;
    std::vector<uint32_t> freeOwners;
    std::vector<uint32_t> live;
    std::vector<uint32_t> retired;
    std::vector<uint32_t> freeing;
    std::vector<Collider*> pendingColliders;
    std::vector<Rigidbody*> pendingBodies;
    std::vector<Rigidbody*> pendingVehicles;
    std::vector<Collider*> flushColliders;
    std::vector<Rigidbody*> flushBodies, flushVehicles;
    std::vector<Collider*> scratchColliders, scratchParts;
    std::vector<BodyId> scratchBodies;
    std::vector<ShapeDef> scratchShapes;
    BodyDef colliderDef;
    bool flushing = false;
    uint32_t layerMasks[32];
    uint64_t syncedMoves = ~uint64_t{0};   // Transform::watchedMoveCount() at the last SyncMoved
    uint64_t syncedLayers = ~uint64_t{0};  // Layer::writeCount() then

    std::vector<Collider*> gathered;
    std::vector<WheelCollider*> gatheredWheels;
    std::vector<PhysicsRayHit> rayHits;
    std::vector<PhysicsOverlap> overlaps;

    // ---- shared helpers ----

    static bool Usable(const Component* c) { return c && !c->isDestroyed() && c->isActiveAndEnabled(); }
    // Drag slows by drag × v per second; the world loses a share of the speed per second.
    static float DragToDamping(float drag) { return drag > 0 && std::isfinite(drag) ? 1.0f - std::exp(-drag) : 0.0f; }
    static int ClampLayer(int layer) { return layer < 0 || layer > 31 ? 0 : layer; }

    uint64_t UserOf(uint32_t index) const { return (static_cast<uint64_t>(owners[index].generation) << 32) | index; }

    Owner* FromUser(uint64_t user) {
        const uint32_t index = static_cast<uint32_t>(user & 0xFFFFFFFFu);
        if (index >= owners.size()) return nullptr;
        Owner& o = owners[index];
        if (o.generation != static_cast<uint32_t>(user >> 32) || o.gone || !(o.live || o.retired || o.parked))
            return nullptr;
        return &o;
    }

    Side SideOf(const Owner& o, int shape) const {
        Side s;
        s.collider = o.kind == Kind::Body ? (shape >= 0 && shape < static_cast<int>(o.shapes.size())
                                                 ? o.shapes[static_cast<size_t>(shape)]
                                                 : nullptr)
                                          : o.collider;
        s.rigidbody = o.rigidbody;
        s.colliderObject = s.collider ? s.collider->gameObject() : o.object;
        s.bodyObject = s.rigidbody ? s.rigidbody->gameObject() : s.colliderObject;
        return s;
    }

    Owner* BodyOf(const Rigidbody* rb) {
        if (rb->owner_ < 0) return nullptr;
        Owner& o = owners[static_cast<uint32_t>(rb->owner_)];
        return o.live ? &o : nullptr;
    }

    // ---- owners (physics_owners.cpp) ----

    uint32_t NewOwner(Kind kind);
    static void Reset(Owner& o);
    void MakeLive(uint32_t index);
    void LeaveLive(uint32_t index);
    void Retire(uint32_t index);
    void Park(uint32_t index);
    void Discard(uint32_t index);
    void Free(uint32_t index);
    // Whether a scene unload destroyed an object the owner points at (they are freed next).
    static bool Unloaded(const Owner& o);
    // Drops every pointer of an owner whose objects were unloaded.
    static void Forget(Owner& o);

    // ---- pending changes and body building (physics_bodies.cpp) ----

    void MarkCollider(Collider* c) {
        if (c->pending_) return;
        c->pending_ = true;
        pendingColliders.push_back(c);
    }
    void MarkBody(Rigidbody* rb) {
        if (rb->pending_) return;
        rb->pending_ = true;
        pendingBodies.push_back(rb);
    }
    void MarkVehicle(Rigidbody* rb) {
        if (std::find(pendingVehicles.begin(), pendingVehicles.end(), rb) == pendingVehicles.end())
            pendingVehicles.push_back(rb);
    }

    static Rigidbody* NearestBody(const SceneObject* object) {
        for (const Transform* t = &object->transform; t; t = t->parent()) {
            if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>(); Usable(rb)) return rb;
        }
        return nullptr;
    }

    static bool JoinsBody(const Collider* c, const Rigidbody* rb) {
        return !c->isTrigger && c->kind() != Collider::Kind::Mesh && c->gameObject()->layer == rb->gameObject()->layer;
    }

    void Flush() {
        // The processing reaches no hook, so nothing should flush from inside; if it ever did, the
        // outer rounds take what it marked.
        if (flushing) return;
        if (pendingColliders.empty() && pendingBodies.empty() && pendingVehicles.empty()) return;
        flushing = true;
        FlushRoundsNow();
        flushing = false;
    }

    void FlushRoundsNow();
    void ProcessCollider(Collider* c);
    void MakeColliderBody(Collider* c, Rigidbody* rb);
    void IgnoreWithinBody(Rigidbody* rb, BodyId body);
    bool StillFits(const Owner& o, const Rigidbody* rb, const std::vector<Collider*>& colliders,
                   const std::vector<ShapeDef>& shapes) const;
    void ProcessBody(Rigidbody* rb);

    // ---- wheels (physics_wheels.cpp) ----

    static Vector3 WheelPlace(const Rigidbody* rb, const WheelCollider* w);
    bool VehicleFits(const Owner& o, const Rigidbody* rb) const;
    void KeepWheelRayInterval(const Owner& o);
    void BuildVehicle(uint32_t index);
    void PushWheels();

    // ---- every step (physics_sync.cpp, physics_contacts.cpp) ----

    // Every owner's transform is watched and every layer write counted: a query after another query
    // of the same step, the usual case, finds nothing to do.
    void SyncMoved() {
        if (Transform::watchedMoveCount() == syncedMoves && Layer::writeCount() == syncedLayers) return;
        SyncChanged();
    }
    void SyncChanged();
    void WriteBack();
    void Dispatch();

    // ---- queries (physics.cpp) ----

    void Convert(const PhysicsRayHit& from, RaycastHit& to);
};

// Inline: every component getter and setter starts here.
inline PhysicsSystem::Impl* PhysicsSystem::Of(World& world, bool create) {
    if (create) return world.GetOrCreateSystem<PhysicsSystem>().impl_.get();
    PhysicsSystem* system = world.FindSystem<PhysicsSystem>();
    return system ? system->impl_.get() : nullptr;
}
