// Bodies made from components: applying the pending changes, a moving body from its Rigidbody and
// colliders (compound), a static or riding body from a lone collider, and the Collider hooks.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/physics/detail/physics_system_impl.h"
#include "platform/physics/physics_world.h"

namespace {

// Changes can cascade (a body gone turns its parts into static bodies); they settle in a few rounds.
constexpr int FlushRounds = 8;

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The result weighs each shape when ProcessBody averages the centre of mass.
float Volume(const ShapeDef& s) {
    switch (s.kind) {
        case ShapeKind::Box: return s.size.x * s.size.y * s.size.z;
        case ShapeKind::Sphere: return 4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
        case ShapeKind::Capsule:
            // height spans the whole capsule, caps included, so the cylinder is height - 2 *
            // radius long: radius 0.5 and height 2 leave a cylinder of 1. A height below the
            // diameter clamps to 0, and the capsule counts as a plain sphere.
            return Mathf::PI * s.radius * s.radius * std::max(0.0f, s.height - 2 * s.radius) +
                   4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
        // A mesh weighs nothing, so it does not pull the centre of mass; a body of meshes alone
        // gets its own origin.
        case ShapeKind::Mesh: return 0.0f;
    }
    return 0.0f;
}

// The collider's shape in its own object's frame, scale applied.
ShapeDef ShapeOf(const Collider& c) {
    const Vector3 scale = c.transform().lossyScale();
    // Centres and vertices take the signed scale and sizes the absolute one: a scale of -1 on x
    // mirrors where a box sits but never gives it a negative width.
    const Vector3 size = Abs(scale);
    switch (c.kind()) {
        case Collider::Kind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            return ShapeDef::Box(Vector3::Scale(Abs(box.size), size), Vector3::Scale(c.center, scale));
        }
        case Collider::Kind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            // A sphere cannot be stretched, so the largest axis wins: radius 0.5 under scale (1,
            // 2, 3) becomes 1.5.
            return ShapeDef::Sphere(sphere.radius * std::max({size.x, size.y, size.z}),
                                    Vector3::Scale(c.center, scale));
        }
        case Collider::Kind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            // The capsule stands along y: its height follows the y scale, its radius the larger of
            // x and z.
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

// Each round takes colliders first, then bodies, then vehicles, because a collider may mark the
// body it joins and that body is then built in the same round. Marks made for a list already taken
// wait for the next round.
void PhysicsSystem::Impl::FlushRoundsNow() {
    for (int round = 0; round < FlushRounds; ++round) {
        if (pendingColliders.empty() && pendingBodies.empty() && pendingVehicles.empty()) return;
        // The lists trade places with kept scratch lists, so marking in a steady game allocates nothing.
        flushColliders.clear();
        // The swap also keeps the loop valid: processing may mark more colliders, and those go to
        // the pending list, not to the one being walked.
        flushColliders.swap(pendingColliders);
        for (Collider* c : flushColliders) {
            // Cleared before the call, so that a mark made while the collider is processed finds
            // it no longer pending.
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
            // The body may have been retired or never made earlier in the round; then there is
            // nothing to build a vehicle on.
            if (rb->owner_ >= 0) BuildVehicle(static_cast<uint32_t>(rb->owner_));
        }
    }
    if (!pendingColliders.empty() || !pendingBodies.empty())
        Log::Error("Physics: colliders and bodies kept changing one another; some changes wait for the next step");
}

// Takes the collider out of whatever it was in and then decides afresh: part of a compound body, a
// body of its own, or nothing when it is not usable. A lone body is never edited in place but
// retired and made again, so each change to its shape or settings takes this one path.
void PhysicsSystem::Impl::ProcessCollider(Collider* c) {
    if (c->owner_ >= 0) {
        Retire(static_cast<uint32_t>(c->owner_));
        c->owner_ = -1;
    }
    if (c->partOf_) {
        // A part cannot be swapped inside its compound, so the whole body is marked and
        // ProcessBody builds it again.
        MarkBody(c->partOf_);
        if (Usable(c->partOf_)) return;  // its body gathers it again, or lets it go
        c->partOf_ = nullptr;
    }
    if (!Usable(c)) return;
    Rigidbody* rb = NearestBody(c->gameObject());
    if (rb && JoinsBody(c, rb)) {
        // Only a mark: partOf_ is set by ProcessBody once the body really holds the shape.
        MarkBody(rb);
        return;
    }
    MakeColliderBody(c, rb);
}

// Without a Rigidbody the collider becomes a static body; with one it becomes a kinematic body
// that rides along on rb. The owner slot is taken before the body is created, because the body's
// userId is made from the slot.
void PhysicsSystem::Impl::MakeColliderBody(Collider* c, Rigidbody* rb) {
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
        // The slot never went live, so it goes straight back to the free list instead of through
        // Retire, and the collider keeps owner_ at -1.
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
    // Called after o.object is set, since MakeLive starts watching that object's moves.
    MakeLive(index);
    c->owner_ = static_cast<int>(index);
    if (rb) IgnoreWithinBody(rb, body);
}

// The parts of one body never touch each other.
void PhysicsSystem::Impl::IgnoreWithinBody(Rigidbody* rb, BodyId body) {
    // Pairs the given body with the main body and the riding ones that are live now. Each new body
    // makes this call itself, so every pair is covered when the later of the two arrives.
    std::vector<BodyId>& parts = scratchBodies;
    parts.clear();
    if (rb->owner_ >= 0 && owners[static_cast<uint32_t>(rb->owner_)].live)
        parts.push_back(owners[static_cast<uint32_t>(rb->owner_)].body);
    std::vector<Collider*>& colliders = scratchColliders;
    colliders.clear();
    rb->gameObject()->GetComponentsInChildren(colliders, false);
    for (Collider* c : colliders) {
        if (c->owner_ < 0) continue;
        const Owner& o = owners[static_cast<uint32_t>(c->owner_)];
        // A collider under a nested Rigidbody is found by the search too, but its owner names that
        // other body and it is left out.
        if (o.live && o.rigidbody == rb) parts.push_back(o.body);
    }
    for (BodyId other : parts) {
        if (!(other == body)) sim.SetIgnoreCollision(body, other, true);
    }
}

// Whether the parked body was made with these shapes from these colliders and settings.
bool PhysicsSystem::Impl::StillFits(const Owner& o, const Rigidbody* rb, const std::vector<Collider*>& colliders,
                                    const std::vector<ShapeDef>& shapes) const {
    constexpr float Tolerance = 1e-4f;  // the body's pose changed; its frame maths rounds differently
    auto near = [](const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() <= Tolerance * Tolerance; };
    // Compares the same collider pointers in the same order; a part added, removed or moved in the
    // list means a new body.
    if (o.shapes != colliders || o.made.size() != shapes.size()) return false;
    // Exact comparison works here: both sides come from the same conversion of the drag, so an
    // unchanged drag gives the same number.
    if (o.linearDamping != DragToDamping(rb->drag) || o.angularDamping != DragToDamping(rb->angularDrag) ||
        o.lockRotation != rb->freezeRotation)
        return false;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ShapeDef& a = o.made[i];
        const ShapeDef& b = shapes[i];
        // The rotations are compared by the absolute dot product, because q and -q are the same
        // rotation.
        if (a.kind != b.kind || !near(a.center, b.center) || !near(a.size, b.size) ||
            std::fabs(a.radius - b.radius) > Tolerance || std::fabs(a.height - b.height) > Tolerance ||
            std::fabs(Quaternion::Dot(a.rotation, b.rotation)) < 1.0f - 1e-6f)
            return false;
    }
    return true;
}

// Brings a Rigidbody's body up to date in three stages: let the old one go (parked if only
// disabled, retired otherwise), gather the colliders that belong to it, then wake the parked body
// if it still fits or create a new one. A live body carries its velocities over a rebuild; a new
// or parked one starts with startVelocity_ and startAngularVelocity_.
void PhysicsSystem::Impl::ProcessBody(Rigidbody* rb) {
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
            // Parking is for a Rigidbody that is switched off but still exists. One that stays
            // usable is rebuilt, and a destroyed one has no use for a kept body.
            const bool park = !Usable(rb) && !rb->isDestroyed() && old.live;
            if (park) {
                Park(index);
                parked = rb->owner_;
            } else {
                Retire(index);
                rb->owner_ = -1;
            }
            for (Collider* c : parts) {
                // Parts that already belong to another body keep that link.
                if (c->partOf_ != rb) continue;
                c->partOf_ = nullptr;
                // With the body gone its parts need a new home; while it is usable they are simply
                // gathered again below.
                if (!Usable(rb) && Usable(c)) MarkCollider(c);
            }
        }
    }
    gathered.clear();
    rb->gameObject()->GetComponentsInChildren(gathered, false);
    if (!Usable(rb)) {
        // A destroyed Rigidbody can never wake its parked body, so the body is given up here.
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
    // Keeps only the colliders that become shapes of this body; the predicate also marks riders
    // that need a body of their own.
    std::erase_if(gathered, [&](Collider* c) {
        if (!Usable(c) || NearestBody(c->gameObject()) != rb) return true;
        if (JoinsBody(c, rb)) return false;
        // Rides along as a body of its own: made (again) unless it already rides on this one.
        if (c->owner_ < 0 || owners[static_cast<uint32_t>(c->owner_)].rigidbody != rb) MarkCollider(c);
        return true;
    });
    // Written as a negation so that NaN fails as well. The corrected mass is stored back, so the
    // warning does not come again on the next rebuild.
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
        // ShapeOf has already scaled the centre, so only rotation and position are left to apply.
        // With an unrotated body at (10, 0, 0) and a collider at (10, 1, 0) whose centre is (0,
        // 0.5, 0), the shape lands at (0, 1.5, 0) in the body's frame.
        const Vector3 worldCenter = c->transform().position() + c->transform().rotation() * s.center;
        s.center = toBody * (worldCenter - origin);
        s.rotation = (toBody * c->transform().rotation()).normalized();
        const float v = Volume(s);
        volume += v;
        weighted += s.center * v;
        shapes.push_back(std::move(s));
    }
    // A centre set by hand wins. Otherwise it is the average by volume: a volume of 3 at x = 0 and
    // a volume of 1 at x = 4 give x = 1.
    const Vector3 centerOfMass = rb->centerOfMassSet_ ? rb->centerOfMass_
                                                      : (volume > 0 ? weighted / volume : Vector3{});
    uint32_t index;
    if (parked >= 0 && StillFits(owners[static_cast<uint32_t>(parked)], rb, gathered, shapes)) {
        index = static_cast<uint32_t>(parked);
        Owner& o = owners[index];
        // Only settings that StillFits does not compare are written again; shapes, damping and the
        // rotation lock are known to match.
        o.parked = false;
        sim.SetKinematic(o.body, rb->isKinematic);
        sim.SetMass(o.body, rb->mass);
        sim.SetUseGravity(o.body, rb->useGravity);
        sim.SetCenterOfMass(o.body, centerOfMass);
        sim.SetLayer(o.body, layer);
        sim.SetCollidesWith(o.body, layerMasks[layer]);
        sim.Respawn(o.body, origin, frame);
    } else {
        // A discarded slot goes to the retired list, not the free one, so NewOwner below cannot
        // hand out the same slot at once.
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
            // Leaves before the start velocities are cleared, so a later attempt still has them.
            Free(index);
            return;
        }
        Owner& o = owners[index];
        o.body = body;
        o.rigidbody = rb;
        // Kept for StillFits, which compares them when the body comes back from parking.
        o.made = shapes;
        o.linearDamping = def.linearDamping;
        o.angularDamping = def.angularDamping;
        o.lockRotation = def.lockRotation;
    }
    Owner& o = owners[index];
    // Same order as the shapes, so shape i of the body comes from collider i.
    o.shapes = gathered;
    o.object = rb->gameObject();
    o.version = rb->transform().version();
    o.layer = layer;
    o.kinematicMove = false;
    MakeLive(index);
    rb->owner_ = static_cast<int>(index);
    // centerOfMassSet_ stays false, so the next rebuild works the centre out again instead of
    // taking this one as set by hand.
    if (!rb->centerOfMassSet_) rb->centerOfMass_ = centerOfMass;
    sim.SetLinearVelocity(o.body, velocity);
    sim.SetAngularVelocity(o.body, angular);
    // Used once; otherwise a body coming back from parking would be launched again with its first
    // velocity.
    rb->startVelocity_ = rb->startAngularVelocity_ = {};
    for (Collider* c : gathered) {
        // A collider that stood as a body of its own until now would otherwise be in the
        // simulation twice.
        if (c->owner_ >= 0) {
            Retire(static_cast<uint32_t>(c->owner_));
            c->owner_ = -1;
        }
        c->partOf_ = rb;
    }
    IgnoreWithinBody(rb, o.body);
    BuildVehicle(index);
}

// ---------------------------------------------------------------------------------------------
// Colliders and wheels

void Collider::OnEnable() { PhysicsSystem::Of(world(), true)->MarkCollider(this); }

void Collider::OnDisable() {
    if (PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false)) w->MarkCollider(this);
}

// Enough for any changed field, since ProcessCollider builds the collider's body, or the body it
// is part of, again.
void Collider::Refresh() {
    if (PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false)) w->MarkCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Without this link, as with a rider or a collider still waiting for a flush, the hierarchy is
    // searched instead.
    if (partOf_) return partOf_;
    return PhysicsSystem::Impl::NearestBody(gameObject());
}
