// The physics system of a world: one step's order, scene unloads, layer rules, and the queries.
#include "platform/physics/physics.h"

#include <algorithm>
#include <vector>

#include "platform/base/log.h"
#include "platform/physics/detail/physics_system_impl.h"
#include "platform/physics/physics_world.h"

namespace {
// An endless ray, kept short enough for float fractions along it to stay fine.
constexpr float RayReach = 100000.0f;
}  // namespace

// Finds the scene side of a simulation hit through the user id its body carries. The result is
// cleared first, so when no owner answers to that id the hit stays empty, and its null collider is
// what Raycast and RaycastAll test to drop it.
void PhysicsSystem::Impl::Convert(const PhysicsRayHit& from, RaycastHit& to) {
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

// ---------------------------------------------------------------------------------------------
// PhysicsSystem

PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}
// Defined here, where Impl is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
PhysicsSystem::~PhysicsSystem() = default;

// Changes from the scene go in first, then the simulation steps, and poses are written back before
// Dispatch, so what it calls finds transforms that match the step.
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
    // Only indices retired before the swap are freed here; one added to retired since then waits
    // for the next step.
    for (uint32_t index : w.freeing) w.Free(index);
    // Emptied so that the next swap hands retired an empty list; a leftover index would be freed
    // twice.
    w.freeing.clear();
}

void PhysicsSystem::OnSceneUnload() {
    Impl& w = *impl_;
    w.Flush();
    // The unloaded objects are freed right after this, and a second load may follow before any step:
    // an owner of theirs must not outlive them. Slots are freed at once (a late report naming one fails
    // the generation check); those whose reports are being delivered now only let go of the objects.
    std::erase_if(w.retired, [&w](uint32_t index) {
        if (!w.Unloaded(w.owners[index])) return false;
        // The test frees the slot as it goes, and returning true drops the index, so no later step
        // frees it again.
        w.Free(index);
        return true;
    });
    // This list holds something only between the swap and the clear in PhysicsStep, so the loop
    // matters when a scene unloads in the middle of a step. The slots are not freed here because
    // PhysicsStep still does that after Dispatch.
    for (uint32_t index : w.freeing) {
        if (w.Unloaded(w.owners[index])) w.Forget(w.owners[index]);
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
    // The default infinite distance becomes 100000 here, while a shorter one such as 50 passes
    // unchanged. On a miss the caller's hit is left as it was.
    if (!impl_->sim.Raycast(origin, direction, std::min(maxDistance, RayReach), layerMask, found, hitTriggers))
        return false;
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
        // Hits without a collider are left out, so the count can be lower than the simulation's;
        // the order is kept.
        if (hit.collider) hits.push_back(hit);
    }
    return static_cast<int>(hits.size());
}

bool PhysicsSystem::AnyBoundsIn(const Vector3& min, const Vector3& max, uint32_t layerMask, bool hitTriggers,
                                const Rigidbody* ignore) {
    SyncTransforms();
    // The body of `ignore` and the colliders riding on it as bodies of their own are left out.
    struct NotOf : PhysicsWorld::BoundsFilter {
        Impl* w;
        const Rigidbody* ignore;
        NotOf(Impl* i, const Rigidbody* r) : w(i), ignore(r) {}
        bool Counts(uint64_t userId) const override {
            const Impl::Owner* o = w->FromUser(userId);
            // A body whose owner is not found still counts. That errs towards true, which costs
            // the caller some rays, whereas a wrong false would make it skip rays that could hit.
            return !o || o->rigidbody != ignore;
        }
    };
    const NotOf filter(impl_.get(), ignore);
    // Without a body to ignore no filter is passed: a null ignore would equal the null rigidbody
    // of an owner that has none, and leave it out.
    return impl_->sim.AnyBoundsIn(min, max, layerMask, hitTriggers, ignore ? &filter : nullptr);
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
        // Several overlaps can lead to the same collider, which is listed once, at its first
        // place. The search is linear in the colliders found so far.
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
    // Both masks change together, since a pair may touch only if each layer accepts the other. For
    // layers 3 and 5, ignoring clears bit 5 in mask 3 and bit 3 in mask 5; with a equal to b the
    // same bit is simply written twice.
    if (ignore) {
        w.layerMasks[a] &= ~LayerMaskOf(b);
        w.layerMasks[b] &= ~LayerMaskOf(a);
    } else {
        w.layerMasks[a] |= LayerMaskOf(b);
        w.layerMasks[b] |= LayerMaskOf(a);
    }
    // Bodies already in the simulation were given their mask earlier, so those on the two layers
    // get the new one; no other layer's mask has changed.
    for (uint32_t i : w.live) {
        const Impl::Owner& o = w.owners[i];
        if (o.layer == a || o.layer == b) w.sim.SetCollidesWith(o.body, w.layerMasks[o.layer]);
    }
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    // One side is enough to read, as IgnoreLayerCollision writes both.
    return !(impl_->layerMasks[a] & LayerMaskOf(b));
}

void PhysicsSystem::SetWheelTuning(const WheelTuning& tuning) { impl_->sim.SetWheelTuning(tuning); }

PhysicsWorld& PhysicsSystem::simulation() { return impl_->sim; }

// ---------------------------------------------------------------------------------------------
// Queries

namespace Physics {

// Acts on whichever world is current at the call, and makes its physics system if there is none
// yet, as do the other functions here.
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

int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                  bool hitTriggers) {
    return World::Current().GetOrCreateSystem<PhysicsSystem>().OverlapSphere(center, radius, out, layerMask,
                                                                             hitTriggers);
}

bool AnyBoundsIn(const Vector3& min, const Vector3& max, uint32_t layerMask, bool hitTriggers,
                 const Rigidbody* ignore) {
    return World::Current().GetOrCreateSystem<PhysicsSystem>().AnyBoundsIn(min, max, layerMask, hitTriggers, ignore);
}

void SyncTransforms() { World::Current().GetOrCreateSystem<PhysicsSystem>().SyncTransforms(); }

void IgnoreLayerCollision(int a, int b, bool ignore) {
    World::Current().GetOrCreateSystem<PhysicsSystem>().IgnoreLayerCollision(a, b, ignore);
}

bool GetIgnoreLayerCollision(int a, int b) {
    return World::Current().GetOrCreateSystem<PhysicsSystem>().GetIgnoreLayerCollision(a, b);
}

}  // namespace Physics
