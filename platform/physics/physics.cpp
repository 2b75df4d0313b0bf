// Physics components over the physics world: bodies made from colliders, the sync with transforms,
// wheels, the delivery of collision and trigger hooks, and the queries.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/physics/physics_world.h"

namespace {

// An endless ray, kept short enough for float fractions along it to stay fine.
constexpr float RayReach = 100000.0f;
// Changes can cascade (a body gone turns its parts into static bodies); they settle in a few rounds.
constexpr int FlushRounds = 8;

bool Usable(const Component* c) { return c && !c->isDestroyed() && c->isActiveAndEnabled(); }

// Drag slows by drag × v per second; the world loses a share of the speed per second.
float DragToDamping(float drag) { return drag > 0 && std::isfinite(drag) ? 1.0f - std::exp(-drag) : 0.0f; }

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

int ClampLayer(int layer) { return layer < 0 || layer > 31 ? 0 : layer; }

float Volume(const ShapeDef& s) {
    switch (s.kind) {
        case ShapeKind::Box: return s.size.x * s.size.y * s.size.z;
        case ShapeKind::Sphere: return 4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
        case ShapeKind::Capsule:
            return Mathf::PI * s.radius * s.radius * std::max(0.0f, s.height - 2 * s.radius) +
                   4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
        case ShapeKind::Mesh: return 0.0f;
    }
    return 0.0f;
}

// The collider's shape in its own object's frame, scale applied.
ShapeDef ShapeOf(const Collider& c) {
    const Vector3 scale = c.transform().lossyScale();
    const Vector3 size = Abs(scale);
    switch (c.kind()) {
        case Collider::Kind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            return ShapeDef::Box(Vector3::Scale(Abs(box.size), size), Vector3::Scale(c.center, scale));
        }
        case Collider::Kind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            return ShapeDef::Sphere(sphere.radius * std::max({size.x, size.y, size.z}), Vector3::Scale(c.center, scale));
        }
        case Collider::Kind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            return ShapeDef::Capsule(capsule.radius * std::max(size.x, size.z), capsule.height * size.y,
                                     Vector3::Scale(c.center, scale));
        }
        case Collider::Kind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            std::vector<Vector3> vertices;
            vertices.reserve(mesh.vertices.size());
            for (const Vector3& v : mesh.vertices) vertices.push_back(Vector3::Scale(v, scale));
            return ShapeDef::Mesh(std::move(vertices), mesh.indices);
        }
    }
    return ShapeDef{};
}

}  // namespace

// Calls the protected hooks of components (Component names this class its friend).
class PhysicsComponents {
public:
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
        if (!object || object->isDestroyed() || !object->activeInHierarchy()) return;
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

struct PhysicsSystem::Impl {
    enum class Kind : uint8_t { Body, Static, Attached };

    // What one body of the simulation stands for.
    struct Owner {
        Kind kind = Kind::Static;
        uint32_t generation = 0;
        bool live = false;     // its body exists
        bool retired = false;  // its body is gone; kept until the reports naming it are delivered
        bool gone = false;     // its objects were unloaded: reports naming it are dropped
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

    // ---- owners ----

    uint64_t UserOf(uint32_t index) const { return (static_cast<uint64_t>(owners[index].generation) << 32) | index; }

    Owner* FromUser(uint64_t user) {
        const uint32_t index = static_cast<uint32_t>(user & 0xFFFFFFFFu);
        if (index >= owners.size()) return nullptr;
        Owner& o = owners[index];
        if (o.generation != static_cast<uint32_t>(user >> 32) || o.gone || !(o.live || o.retired || o.parked))
            return nullptr;
        return &o;
    }

    uint32_t NewOwner(Kind kind) {
        uint32_t index;
        if (!freeOwners.empty()) {
            index = freeOwners.back();
            freeOwners.pop_back();
        } else {
            index = static_cast<uint32_t>(owners.size());
            owners.emplace_back();
        }
        Owner& o = owners[index];
        const uint32_t generation = o.generation + 1;
        Reset(o);
        o.generation = generation == 0 ? 1 : generation;
        o.kind = kind;
        return index;
    }

    // A fresh owner in the slot; its lists keep their storage, so pooled cars coming back allocate less.
    static void Reset(Owner& o) {
        std::vector<Collider*> shapes = std::move(o.shapes);
        std::vector<WheelCollider*> wheels = std::move(o.wheels);
        std::vector<ShapeDef> made = std::move(o.made);
        shapes.clear();
        wheels.clear();
        made.clear();
        o = Owner{};
        o.shapes = std::move(shapes);
        o.wheels = std::move(wheels);
        o.made = std::move(made);
    }

    void MakeLive(uint32_t index) {
        if (SceneObject* object = owners[index].object) object->transform.WatchMoves();
        owners[index].live = true;
        owners[index].liveSlot = live.size();
        live.push_back(index);
    }

    void LeaveLive(uint32_t index) {
        Owner& o = owners[index];
        for (WheelCollider* w : o.wheels) {
            if (w->vehicleOf_ == o.rigidbody) {
                w->vehicleOf_ = nullptr;
                w->wheel_ = -1;
            }
        }
        o.live = false;
        const size_t slot = o.liveSlot;
        live[slot] = live.back();
        owners[live[slot]].liveSlot = slot;
        live.pop_back();
    }

    void Retire(uint32_t index) {
        Owner& o = owners[index];
        if (o.parked) {
            Discard(index);
            return;
        }
        if (!o.live) return;
        sim.DestroyBody(o.body);  // takes the vehicle with it
        LeaveLive(index);
        o.retired = true;
        retired.push_back(index);
    }

    // A disabled Rigidbody keeps its body and vehicle out of the world (its contacts end as for a
    // body gone), so that a pooled object coming back builds nothing.
    void Park(uint32_t index) {
        Owner& o = owners[index];
        if (!o.live) return;
        sim.SetBodyEnabled(o.body, false);
        LeaveLive(index);
        o.parked = true;
    }

    void Discard(uint32_t index) {
        Owner& o = owners[index];
        if (!o.parked) return;
        sim.DestroyBody(o.body);
        o.parked = false;
        o.retired = true;
        retired.push_back(index);
    }

    // Whether the parked body was made with these shapes from these colliders and settings.
    bool StillFits(const Owner& o, const Rigidbody* rb, const std::vector<Collider*>& colliders,
                   const std::vector<ShapeDef>& shapes) const {
        constexpr float Tolerance = 1e-4f;  // the body's pose changed; its frame maths rounds differently
        auto near = [](const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() <= Tolerance * Tolerance; };
        if (o.shapes != colliders || o.made.size() != shapes.size()) return false;
        if (o.linearDamping != DragToDamping(rb->drag) || o.angularDamping != DragToDamping(rb->angularDrag) ||
            o.lockRotation != rb->freezeRotation)
            return false;
        for (size_t i = 0; i < shapes.size(); ++i) {
            const ShapeDef& a = o.made[i];
            const ShapeDef& b = shapes[i];
            if (a.kind != b.kind || !near(a.center, b.center) || !near(a.size, b.size) ||
                std::fabs(a.radius - b.radius) > Tolerance || std::fabs(a.height - b.height) > Tolerance ||
                std::fabs(Quaternion::Dot(a.rotation, b.rotation)) < 1.0f - 1e-6f)
                return false;
        }
        return true;
    }

    void Free(uint32_t index) {
        Owner& o = owners[index];
        const uint32_t generation = o.generation;
        Reset(o);
        o.generation = generation;
        freeOwners.push_back(index);
    }

    Side SideOf(const Owner& o, int shape) const {
        Side s;
        s.collider = o.kind == Kind::Body ? (shape >= 0 && shape < static_cast<int>(o.shapes.size()) ? o.shapes[shape] : nullptr)
                                          : o.collider;
        s.rigidbody = o.rigidbody;
        s.colliderObject = s.collider ? s.collider->gameObject() : o.object;
        s.bodyObject = s.rigidbody ? s.rigidbody->gameObject() : s.colliderObject;
        return s;
    }

    // ---- pending changes ----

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
        flushing = true;
        FlushRoundsNow();
        flushing = false;
    }

    void FlushRoundsNow() {
        for (int round = 0; round < FlushRounds; ++round) {
            if (pendingColliders.empty() && pendingBodies.empty() && pendingVehicles.empty()) return;
            // The lists trade places with kept scratch lists, so marking in a steady game allocates nothing.
            flushColliders.clear();
            flushColliders.swap(pendingColliders);
            for (Collider* c : flushColliders) {
                c->pending_ = false;
                ProcessCollider(c);
            }
            flushBodies.clear();
            flushBodies.swap(pendingBodies);
            for (Rigidbody* rb : flushBodies) {
                rb->pending_ = false;
                ProcessBody(rb);
            }
            flushVehicles.clear();
            flushVehicles.swap(pendingVehicles);
            for (Rigidbody* rb : flushVehicles) {
                if (rb->owner_ >= 0) BuildVehicle(static_cast<uint32_t>(rb->owner_));
            }
        }
        if (!pendingColliders.empty() || !pendingBodies.empty())
            Log::Error("Physics: colliders and bodies kept changing one another; some changes wait for the next step");
    }

    void ProcessCollider(Collider* c) {
        if (c->owner_ >= 0) {
            Retire(static_cast<uint32_t>(c->owner_));
            c->owner_ = -1;
        }
        if (c->partOf_) {
            MarkBody(c->partOf_);
            if (Usable(c->partOf_)) return;  // its body gathers it again, or lets it go
            c->partOf_ = nullptr;
        }
        if (!Usable(c)) return;
        Rigidbody* rb = NearestBody(c->gameObject());
        if (rb && JoinsBody(c, rb)) {
            MarkBody(rb);
            return;
        }
        MakeColliderBody(c, rb);
    }

    void MakeColliderBody(Collider* c, Rigidbody* rb) {
        const uint32_t index = NewOwner(rb ? Kind::Attached : Kind::Static);
        // Kept between calls: the shape list keeps its storage, as the parts of pooled cars come and go.
        BodyDef& def = colliderDef;
        def.shapes.clear();
        def.type = rb ? BodyType::Kinematic : BodyType::Static;
        def.isTrigger = c->isTrigger;
        def.layer = ClampLayer(c->gameObject()->layer);
        def.collidesWith = layerMasks[def.layer];
        def.position = c->transform().position();
        def.rotation = c->transform().rotation();
        def.shapes.push_back(ShapeOf(*c));
        def.userId = UserOf(index);
        BodyId body = sim.CreateBody(def);
        if (body.IsNull()) {
            Log::Error("Physics: the collider on '" + c->gameObject()->name + "' could not join the physics");
            Free(index);
            return;
        }
        Owner& o = owners[index];
        o.body = body;
        o.rigidbody = rb;
        o.collider = c;
        o.shapes = {c};
        o.object = c->gameObject();
        o.version = c->transform().version();
        o.layer = def.layer;
        MakeLive(index);
        c->owner_ = static_cast<int>(index);
        if (rb) IgnoreWithinBody(rb, body);
    }

    // The parts of one body never touch each other.
    void IgnoreWithinBody(Rigidbody* rb, BodyId body) {
        std::vector<BodyId>& parts = scratchBodies;
        parts.clear();
        if (rb->owner_ >= 0 && owners[static_cast<uint32_t>(rb->owner_)].live) parts.push_back(owners[static_cast<uint32_t>(rb->owner_)].body);
        std::vector<Collider*>& colliders = scratchColliders;
        colliders.clear();
        rb->gameObject()->GetComponentsInChildren(colliders, false);
        for (Collider* c : colliders) {
            if (c->owner_ < 0) continue;
            const Owner& o = owners[static_cast<uint32_t>(c->owner_)];
            if (o.live && o.rigidbody == rb) parts.push_back(o.body);
        }
        for (BodyId other : parts) {
            if (!(other == body)) sim.SetIgnoreCollision(body, other, true);
        }
    }

    void ProcessBody(Rigidbody* rb) {
        Vector3 velocity = rb->startVelocity_, angular = rb->startAngularVelocity_;
        int parked = -1;
        if (rb->owner_ >= 0) {
            const uint32_t index = static_cast<uint32_t>(rb->owner_);
            Owner& old = owners[index];
            if (old.parked) {
                parked = rb->owner_;
            } else {
                velocity = sim.GetLinearVelocity(old.body);
                angular = sim.GetAngularVelocity(old.body);
                std::vector<Collider*>& parts = scratchParts;
                parts = old.shapes;
                const bool park = !Usable(rb) && !rb->isDestroyed() && old.live;
                if (park) {
                    Park(index);
                    parked = rb->owner_;
                } else {
                    Retire(index);
                    rb->owner_ = -1;
                }
                for (Collider* c : parts) {
                    if (c->partOf_ != rb) continue;
                    c->partOf_ = nullptr;
                    if (!Usable(rb) && Usable(c)) MarkCollider(c);
                }
            }
        }
        gathered.clear();
        rb->gameObject()->GetComponentsInChildren(gathered, false);
        if (!Usable(rb)) {
            if (parked >= 0 && rb->isDestroyed()) {
                Discard(static_cast<uint32_t>(parked));
                rb->owner_ = -1;
            }
            // What rode on it is static now, or rides on a body further up.
            for (Collider* c : gathered) {
                if (c->owner_ >= 0 && owners[static_cast<uint32_t>(c->owner_)].rigidbody == rb) MarkCollider(c);
            }
            return;
        }
        std::erase_if(gathered, [&](Collider* c) {
            if (!Usable(c) || NearestBody(c->gameObject()) != rb) return true;
            if (JoinsBody(c, rb)) return false;
            // Rides along as a body of its own: made (again) unless it already rides on this one.
            if (c->owner_ < 0 || owners[static_cast<uint32_t>(c->owner_)].rigidbody != rb) MarkCollider(c);
            return true;
        });
        if (!(rb->mass > 0) || !std::isfinite(rb->mass)) {
            Log::Warning("Rigidbody on '" + rb->gameObject()->name + "': mass must be above zero; using 1 kg");
            rb->mass = 1.0f;
        }
        const Vector3 origin = rb->transform().position();
        const Quaternion frame = rb->transform().rotation();
        const Quaternion toBody = frame.Inverse();
        const int layer = ClampLayer(rb->gameObject()->layer);
        std::vector<ShapeDef>& shapes = scratchShapes;
        shapes.clear();
        float volume = 0;
        Vector3 weighted;
        for (Collider* c : gathered) {
            ShapeDef s = ShapeOf(*c);
            const Vector3 worldCenter = c->transform().position() + c->transform().rotation() * s.center;
            s.center = toBody * (worldCenter - origin);
            s.rotation = (toBody * c->transform().rotation()).normalized();
            const float v = Volume(s);
            volume += v;
            weighted += s.center * v;
            shapes.push_back(std::move(s));
        }
        const Vector3 centerOfMass =
            rb->centerOfMassSet_ ? rb->centerOfMass_ : (volume > 0 ? weighted / volume : Vector3{});
        uint32_t index;
        if (parked >= 0 && StillFits(owners[static_cast<uint32_t>(parked)], rb, gathered, shapes)) {
            index = static_cast<uint32_t>(parked);
            Owner& o = owners[index];
            o.parked = false;
            sim.SetKinematic(o.body, rb->isKinematic);
            sim.SetMass(o.body, rb->mass);
            sim.SetUseGravity(o.body, rb->useGravity);
            sim.SetCenterOfMass(o.body, centerOfMass);
            sim.SetLayer(o.body, layer);
            sim.SetCollidesWith(o.body, layerMasks[layer]);
            sim.Respawn(o.body, origin, frame);
        } else {
            if (parked >= 0) Discard(static_cast<uint32_t>(parked));
            rb->owner_ = -1;
            index = NewOwner(Kind::Body);
            BodyDef def;
            def.type = rb->isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
            def.mass = rb->mass;
            def.useGravity = rb->useGravity;
            def.position = origin;
            def.rotation = frame;
            def.layer = layer;
            def.collidesWith = layerMasks[layer];
            def.linearDamping = DragToDamping(rb->drag);
            def.angularDamping = DragToDamping(rb->angularDrag);
            def.lockRotation = rb->freezeRotation;
            def.userId = UserOf(index);
            def.shapes = shapes;
            def.centerOfMass = centerOfMass;
            BodyId body = sim.CreateBody(def);
            if (body.IsNull()) {
                Log::Error("Physics: the Rigidbody on '" + rb->gameObject()->name + "' could not join the physics");
                Free(index);
                return;
            }
            Owner& o = owners[index];
            o.body = body;
            o.rigidbody = rb;
            o.made = shapes;
            o.linearDamping = def.linearDamping;
            o.angularDamping = def.angularDamping;
            o.lockRotation = def.lockRotation;
        }
        Owner& o = owners[index];
        o.shapes = gathered;
        o.object = rb->gameObject();
        o.version = rb->transform().version();
        o.layer = layer;
        o.kinematicMove = false;
        MakeLive(index);
        rb->owner_ = static_cast<int>(index);
        if (!rb->centerOfMassSet_) rb->centerOfMass_ = centerOfMass;
        sim.SetLinearVelocity(o.body, velocity);
        sim.SetAngularVelocity(o.body, angular);
        rb->startVelocity_ = rb->startAngularVelocity_ = {};
        for (Collider* c : gathered) {
            if (c->owner_ >= 0) {
                Retire(static_cast<uint32_t>(c->owner_));
                c->owner_ = -1;
            }
            c->partOf_ = rb;
        }
        IgnoreWithinBody(rb, o.body);
        BuildVehicle(index);
    }

    // The wheel's place in its body's frame, as its vehicle is made.
    static Vector3 WheelPlace(const Rigidbody* rb, const WheelCollider* w) {
        return rb->transform().rotation().Inverse() * (w->transform().position() - rb->transform().position());
    }

    // Whether the vehicle already carries exactly these wheels, in order, where they are now.
    bool VehicleFits(const Owner& o, const Rigidbody* rb) const {
        constexpr float Tolerance = 1e-4f;
        if (o.vehicle.IsNull() || !sim.IsValid(o.vehicle) || o.wheels != gatheredWheels ||
            sim.WheelCount(o.vehicle) != static_cast<int>(gatheredWheels.size()))
            return false;
        for (size_t k = 0; k < gatheredWheels.size(); ++k) {
            const WheelDef def = sim.GetWheelDef(o.vehicle, static_cast<int>(k));
            if ((def.localPosition - WheelPlace(rb, gatheredWheels[k])).sqrMagnitude() > Tolerance * Tolerance) return false;
        }
        return true;
    }

    void BuildVehicle(uint32_t index) {
        Owner& o = owners[index];
        if (!o.live || o.kind != Kind::Body) return;
        Rigidbody* rb = o.rigidbody;
        gatheredWheels.clear();
        rb->gameObject()->GetComponentsInChildren(gatheredWheels, false);
        std::erase_if(gatheredWheels, [&](WheelCollider* w) { return !Usable(w) || NearestBody(w->gameObject()) != rb; });
        if (VehicleFits(o, rb)) {
            // A pooled car back from its pool, or a wheel toggled and back: the same vehicle serves.
            for (size_t k = 0; k < o.wheels.size(); ++k) {
                o.wheels[k]->vehicleOf_ = rb;
                o.wheels[k]->wheel_ = static_cast<int>(k);
            }
            return;
        }
        if (!o.vehicle.IsNull()) sim.DestroyVehicle(o.vehicle);
        o.vehicle = {};
        for (WheelCollider* w : o.wheels) {
            if (w->vehicleOf_ == o.rigidbody) {
                w->vehicleOf_ = nullptr;
                w->wheel_ = -1;
            }
        }
        o.wheels.clear();
        if (gatheredWheels.empty()) return;
        o.vehicle = sim.CreateVehicle(o.body);
        if (o.vehicle.IsNull()) return;
        for (WheelCollider* w : gatheredWheels) {
            WheelDef def;
            def.localPosition = WheelPlace(rb, w);
            def.radius = w->radius;
            def.suspensionDistance = w->suspensionDistance;
            def.spring = w->suspensionSpring.spring;
            def.damper = w->suspensionSpring.damper;
            def.targetPosition = w->suspensionSpring.targetPosition;
            def.mass = w->mass;
            def.steerable = true;
            const int wheel = sim.AddWheel(o.vehicle, def);
            if (wheel < 0) {
                Log::Error("WheelCollider on '" + w->gameObject()->name + "' could not join its vehicle");
                continue;
            }
            w->vehicleOf_ = rb;
            w->wheel_ = wheel;
            o.wheels.push_back(w);
        }
    }

    // ---- every step ----

    void SyncMoved() {
        // Every owner's transform is watched and every layer write counted: a query after another query
        // of the same step, the usual case, finds nothing to do.
        const uint64_t moves = Transform::watchedMoveCount();
        const uint64_t layerWrites = Layer::writeCount();
        const bool anyMoved = moves != syncedMoves;
        const bool anyLayer = layerWrites != syncedLayers;
        if (!anyMoved && !anyLayer) return;
        syncedMoves = moves;
        syncedLayers = layerWrites;
        for (uint32_t i : live) {
            Owner& o = owners[i];
            const int layer = ClampLayer(o.object->layer);
            if (layer != o.layer) {
                o.layer = layer;
                sim.SetLayer(o.body, layer);
                sim.SetCollidesWith(o.body, layerMasks[layer]);
            }
            if (!anyMoved) continue;
            const uint64_t version = o.object->transform.version();
            if (version == o.version) continue;
            o.version = version;
            const Vector3 position = o.object->transform.position();
            const Quaternion rotation = o.object->transform.rotation();
            if (o.kind == Kind::Static || sim.GetBodyType(o.body) == BodyType::Dynamic) {
                sim.Teleport(o.body, position, rotation);
            } else {
                sim.SetPose(o.body, position, rotation);
            }
        }
    }

    void PushWheels() {
        for (uint32_t i : live) {
            Owner& o = owners[i];
            if (o.vehicle.IsNull()) continue;
            for (WheelCollider* w : o.wheels) {
                const int k = w->wheel_;
                if (k < 0) continue;
                sim.SetMotorTorque(o.vehicle, k, w->motorTorque);
                sim.SetBrakeTorque(o.vehicle, k, w->brakeTorque);
                sim.SetSteerAngle(o.vehicle, k, w->steerAngle);
                const WheelDef now = sim.GetWheelDef(o.vehicle, k);
                if (now.radius != w->radius) sim.SetWheelRadius(o.vehicle, k, w->radius);
                if (now.mass != w->mass) sim.SetWheelMass(o.vehicle, k, w->mass);
                if (now.suspensionDistance != w->suspensionDistance)
                    sim.SetWheelSuspensionDistance(o.vehicle, k, w->suspensionDistance);
                if (now.spring != w->suspensionSpring.spring) sim.SetWheelSpring(o.vehicle, k, w->suspensionSpring.spring);
                if (now.damper != w->suspensionSpring.damper) sim.SetWheelDamper(o.vehicle, k, w->suspensionSpring.damper);
                if (now.targetPosition != w->suspensionSpring.targetPosition)
                    sim.SetWheelTargetPosition(o.vehicle, k, w->suspensionSpring.targetPosition);
            }
        }
    }

    void WriteBack() {
        for (uint32_t i : live) {
            Owner& o = owners[i];
            if (o.kind != Kind::Body) continue;
            const bool moved = o.kinematicMove || (sim.GetBodyType(o.body) == BodyType::Dynamic && sim.IsAwake(o.body));
            if (!moved) continue;
            o.kinematicMove = false;
            o.object->transform.SetPositionAndRotation(sim.GetPosition(o.body), sim.GetRotation(o.body));
            o.version = o.object->transform.version();
        }
    }

    void Dispatch() {
        for (const ContactReport& report : sim.Contacts()) {
            const Owner* a = FromUser(report.userA);
            const Owner* b = FromUser(report.userB);
            if (!a || !b) continue;
            const Side sa = SideOf(*a, report.shapeA);
            const Side sb = SideOf(*b, report.shapeB);
            Collision forA, forB;
            forA.collider = sb.collider;
            forA.rigidbody = sb.rigidbody;
            forA.gameObject = sb.bodyObject;
            forA.relativeVelocity = -report.relativeVelocity;
            forB.collider = sa.collider;
            forB.rigidbody = sa.rigidbody;
            forB.gameObject = sa.bodyObject;
            forB.relativeVelocity = report.relativeVelocity;
            forA.contactCount = forB.contactCount = report.pointCount;
            for (int k = 0; k < report.pointCount; ++k) {
                const PhysicsContactPoint& p = report.points[k];
                forA.contacts[k] = {p.point, p.normal, p.separation};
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
            if (!st.collider || !so.collider) continue;
            PhysicsComponents::Trigger(report.phase, st.colliderObject, st.bodyObject, *so.collider);
            PhysicsComponents::Trigger(report.phase, so.colliderObject, so.bodyObject, *st.collider);
        }
    }

    void Convert(const PhysicsRayHit& from, RaycastHit& to) {
        to = RaycastHit{};
        const Owner* o = FromUser(from.userId);
        if (!o) return;
        const Side s = SideOf(*o, from.shape);
        to.collider = s.collider;
        to.rigidbody = s.rigidbody;
        to.transform = s.rigidbody ? &s.rigidbody->transform() : (s.collider ? &s.collider->transform() : nullptr);
        to.point = from.point;
        to.normal = from.normal;
        to.distance = from.distance;
    }

    Owner* BodyOf(const Rigidbody* rb) {
        if (rb->owner_ < 0) return nullptr;
        Owner& o = owners[static_cast<uint32_t>(rb->owner_)];
        return o.live ? &o : nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// PhysicsSystem

PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::PhysicsStep(float dt) {
    Impl& w = *impl_;
    w.Flush();
    w.SyncMoved();
    w.PushWheels();
    // Bodies gone before this step are named by its Exit reports; they go after the delivery.
    w.freeing.swap(w.retired);
    w.sim.Step(dt);
    w.WriteBack();
    w.Dispatch();
    for (uint32_t index : w.freeing) w.Free(index);
    w.freeing.clear();
}

void PhysicsSystem::OnSceneUnload() {
    Impl& w = *impl_;
    w.Flush();
    // The unloaded objects are freed next: nothing may reach them through a late report.
    for (Impl::Owner& o : w.owners) {
        if (!o.retired) continue;
        bool unloaded = o.object && o.object->isDestroyed();
        for (Collider* c : o.shapes) unloaded = unloaded || c->isDestroyed();
        if (o.rigidbody && o.rigidbody->isDestroyed()) unloaded = true;
        if (unloaded) o.gone = true;
    }
}

void PhysicsSystem::SyncTransforms() {
    impl_->Flush();
    impl_->SyncMoved();
}

bool PhysicsSystem::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                            uint32_t layerMask, bool hitTriggers) {
    SyncTransforms();
    PhysicsRayHit found;
    if (!impl_->sim.Raycast(origin, direction, std::min(maxDistance, RayReach), layerMask, found, hitTriggers)) return false;
    impl_->Convert(found, hit);
    return hit.collider != nullptr;
}

int PhysicsSystem::RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits,
                              float maxDistance, uint32_t layerMask, bool hitTriggers) {
    hits.clear();
    SyncTransforms();
    impl_->sim.RaycastAll(origin, direction, std::min(maxDistance, RayReach), layerMask, impl_->rayHits, hitTriggers);
    for (const PhysicsRayHit& h : impl_->rayHits) {
        RaycastHit hit;
        impl_->Convert(h, hit);
        if (hit.collider) hits.push_back(hit);
    }
    return static_cast<int>(hits.size());
}

int PhysicsSystem::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                                 bool hitTriggers) {
    out.clear();
    SyncTransforms();
    impl_->sim.OverlapSphere(center, radius, layerMask, impl_->overlaps, hitTriggers);
    for (const PhysicsOverlap& overlap : impl_->overlaps) {
        const Impl::Owner* o = impl_->FromUser(overlap.userId);
        if (!o) continue;
        Collider* c = impl_->SideOf(*o, overlap.shape).collider;
        if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return static_cast<int>(out.size());
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    Impl& w = *impl_;
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Warning("IgnoreLayerCollision: layers are 0..31");
        return;
    }
    if (ignore) {
        w.layerMasks[a] &= ~LayerMaskOf(b);
        w.layerMasks[b] &= ~LayerMaskOf(a);
    } else {
        w.layerMasks[a] |= LayerMaskOf(b);
        w.layerMasks[b] |= LayerMaskOf(a);
    }
    for (uint32_t i : w.live) {
        const Impl::Owner& o = w.owners[i];
        if (o.layer == a || o.layer == b) w.sim.SetCollidesWith(o.body, w.layerMasks[o.layer]);
    }
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(impl_->layerMasks[a] & LayerMaskOf(b));
}

void PhysicsSystem::SetWheelTuning(const WheelTuning& tuning) { impl_->sim.SetWheelTuning(tuning); }

PhysicsWorld& PhysicsSystem::simulation() { return impl_->sim; }

PhysicsSystem::Impl* PhysicsSystem::Of(World& world, bool create) {
    if (create) return world.GetOrCreateSystem<PhysicsSystem>().impl_.get();
    PhysicsSystem* system = world.FindSystem<PhysicsSystem>();
    return system ? system->impl_.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::OnEnable() { PhysicsSystem::Of(world(), true)->MarkBody(this); }

void Rigidbody::OnDisable() {
    if (PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false)) w->MarkBody(this);
}

// A disabled body waits for its Rigidbody to come back; destroyed, it goes for good.
void Rigidbody::OnDestroy() {
    if (PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false)) w->MarkBody(this);
}

namespace {
// The body of rb, made first if it is waiting to be; null when it has none.
template <class Impl>
auto LiveBody(Impl* w, const Rigidbody* rb) -> decltype(w->BodyOf(rb)) {
    if (!w) return nullptr;
    w->Flush();
    return w->BodyOf(rb);
}

// For the setters of fields a body is made from: a body waiting to be made (or remade) reads them
// then, so the setter need not flush (which mid-activation would build from half-enabled parts).
template <class Impl>
auto BodyToSet(Impl* w, const Rigidbody* rb, bool pending) -> decltype(w->BodyOf(rb)) {
    return pending ? nullptr : LiveBody(w, rb);
}
}  // namespace

void Rigidbody::SetMass(float kilograms) {
    if (!(kilograms > 0) || !std::isfinite(kilograms)) {
        Log::Warning("Rigidbody on '" + gameObject()->name + "': mass must be above zero");
        return;
    }
    mass = kilograms;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetMass(o->body, kilograms);
}

void Rigidbody::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetKinematic(o->body, kinematic);
}

void Rigidbody::SetUseGravity(bool gravity) {
    useGravity = gravity;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetUseGravity(o->body, gravity);
}

Vector3 Rigidbody::centerOfMass() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) return w->sim.GetCenterOfMass(o->body);
    return centerOfMass_;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    centerOfMass_ = local;
    centerOfMassSet_ = true;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetCenterOfMass(o->body, local);
}

Vector3 Rigidbody::velocity() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) return w->sim.GetLinearVelocity(o->body);
    return startVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& metresPerSecond) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) {
        w->sim.SetLinearVelocity(o->body, metresPerSecond);
    } else {
        startVelocity_ = metresPerSecond;
    }
}

Vector3 Rigidbody::angularVelocity() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) return w->sim.GetAngularVelocity(o->body);
    return startAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& radiansPerSecond) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) {
        w->sim.SetAngularVelocity(o->body, radiansPerSecond);
    } else {
        startAngularVelocity_ = radiansPerSecond;
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    if (!o) return;
    switch (mode) {
        case ForceMode::Force: w->sim.AddForce(o->body, force); break;
        case ForceMode::Impulse: w->sim.AddImpulse(o->body, force); break;
        case ForceMode::VelocityChange: w->sim.AddImpulse(o->body, force * w->sim.GetMass(o->body)); break;
        case ForceMode::Acceleration: w->sim.AddForce(o->body, force * w->sim.GetMass(o->body)); break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    if (!o) return;
    const float mass = w->sim.GetMass(o->body);
    switch (mode) {
        case ForceMode::Force: w->sim.AddForceAtPosition(o->body, force, worldPoint); break;
        case ForceMode::Impulse: w->sim.AddImpulseAtPosition(o->body, force, worldPoint); break;
        case ForceMode::VelocityChange: w->sim.AddImpulseAtPosition(o->body, force * mass, worldPoint); break;
        case ForceMode::Acceleration: w->sim.AddForceAtPosition(o->body, force * mass, worldPoint); break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    if (!o) return;
    switch (mode) {
        case ForceMode::Force: w->sim.AddTorque(o->body, torque); break;
        case ForceMode::Impulse: w->sim.AddTorqueImpulse(o->body, torque); break;
        // Whatever the inertia: straight onto the spin (over one step for an acceleration).
        case ForceMode::VelocityChange:
            w->sim.SetAngularVelocity(o->body, w->sim.GetAngularVelocity(o->body) + torque);
            break;
        case ForceMode::Acceleration:
            w->sim.SetAngularVelocity(o->body, w->sim.GetAngularVelocity(o->body) + torque * world().time.fixedDeltaTime);
            break;
    }
}

void Rigidbody::MovePosition(const Vector3& position) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    if (!o) {
        transform().SetPosition(position);
        return;
    }
    const Quaternion rotation = w->sim.GetRotation(o->body);
    if (w->sim.IsKinematic(o->body)) {
        w->sim.SetPose(o->body, position, rotation);
        o->kinematicMove = true;
    } else {
        w->sim.Teleport(o->body, position, rotation);
        transform().SetPosition(position);
        o->version = transform().version();
    }
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    if (!o) {
        transform().SetRotation(rotation);
        return;
    }
    const Vector3 position = w->sim.GetPosition(o->body);
    if (w->sim.IsKinematic(o->body)) {
        w->sim.SetPose(o->body, position, rotation);
        o->kinematicMove = true;
    } else {
        w->sim.Teleport(o->body, position, rotation);
        transform().SetRotation(rotation);
        o->version = transform().version();
    }
}

void Rigidbody::WakeUp() {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) w->sim.WakeUp(o->body);
}

bool Rigidbody::IsSleeping() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    return o && !isKinematic && !w->sim.IsAwake(o->body);
}

Vector3 Rigidbody::position() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) return w->sim.GetPosition(o->body);
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) return w->sim.GetRotation(o->body);
    return transform().rotation();
}

// ---------------------------------------------------------------------------------------------
// Colliders and wheels

void Collider::OnEnable() { PhysicsSystem::Of(world(), true)->MarkCollider(this); }

void Collider::OnDisable() {
    if (PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false)) w->MarkCollider(this);
}

void Collider::Refresh() {
    if (PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false)) w->MarkCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (partOf_) return partOf_;
    return PhysicsSystem::Impl::NearestBody(gameObject());
}

void WheelCollider::OnEnable() {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), true);
    if (Rigidbody* rb = PhysicsSystem::Impl::NearestBody(gameObject())) {
        w->MarkVehicle(rb);
    } else {
        Log::Warning("WheelCollider on '" + gameObject()->name + "' has no Rigidbody above it");
    }
}

void WheelCollider::OnDisable() {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (w && vehicleOf_) w->MarkVehicle(vehicleOf_);
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    return vehicleOf_ ? vehicleOf_ : PhysicsSystem::Impl::NearestBody(gameObject());
}

namespace {
template <class Impl>
auto VehicleOf(Impl* w, Rigidbody* rb, int index) -> decltype(w->BodyOf(rb)) {
    if (!w || !rb || index < 0) return nullptr;
    auto* o = w->BodyOf(rb);
    return o && !o->vehicle.IsNull() ? o : nullptr;
}
}  // namespace

bool WheelCollider::isGrounded() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = VehicleOf(w, vehicleOf_, wheel_);
    return o && w->sim.IsWheelGrounded(o->vehicle, wheel_);
}

float WheelCollider::rpm() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = VehicleOf(w, vehicleOf_, wheel_);
    return o ? w->sim.GetWheelRpm(o->vehicle, wheel_) : 0.0f;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = VehicleOf(w, vehicleOf_, wheel_)) {
        w->sim.GetWheelWorldPose(o->vehicle, wheel_, position, rotation);
        return;
    }
    position = transform().position();
    rotation = transform().rotation();
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace Physics {

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
             bool hitTriggers) {
    return World::Current().GetOrCreateSystem<PhysicsSystem>().Raycast(origin, direction, hit, maxDistance, layerMask,
                                                                        hitTriggers);
}

int RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits, float maxDistance,
               uint32_t layerMask, bool hitTriggers) {
    return World::Current().GetOrCreateSystem<PhysicsSystem>().RaycastAll(origin, direction, hits, maxDistance,
                                                                           layerMask, hitTriggers);
}

int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask, bool hitTriggers) {
    return World::Current().GetOrCreateSystem<PhysicsSystem>().OverlapSphere(center, radius, out, layerMask, hitTriggers);
}

void SyncTransforms() { World::Current().GetOrCreateSystem<PhysicsSystem>().SyncTransforms(); }

void IgnoreLayerCollision(int a, int b, bool ignore) {
    World::Current().GetOrCreateSystem<PhysicsSystem>().IgnoreLayerCollision(a, b, ignore);
}

bool GetIgnoreLayerCollision(int a, int b) {
    return World::Current().GetOrCreateSystem<PhysicsSystem>().GetIgnoreLayerCollision(a, b);
}

}  // namespace Physics
