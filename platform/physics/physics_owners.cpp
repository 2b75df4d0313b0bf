// The owner registry: which components each body of the simulation stands for, with handles that
// outlive a reused slot (generation), and the parked bodies of disabled Rigidbodies.
#include "platform/physics/physics.h"

#include "platform/base/log.h"
#include "platform/physics/detail/physics_system_impl.h"
#include "platform/physics/physics_world.h"

uint32_t PhysicsSystem::Impl::NewOwner(Kind kind) {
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
void PhysicsSystem::Impl::Reset(Owner& o) {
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

void PhysicsSystem::Impl::MakeLive(uint32_t index) {
    if (SceneObject* object = owners[index].object) object->transform.WatchMoves();
    owners[index].live = true;
    owners[index].liveSlot = live.size();
    live.push_back(index);
}

void PhysicsSystem::Impl::LeaveLive(uint32_t index) {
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

void PhysicsSystem::Impl::Retire(uint32_t index) {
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
void PhysicsSystem::Impl::Park(uint32_t index) {
    Owner& o = owners[index];
    if (!o.live) return;
    sim.SetBodyEnabled(o.body, false);
    LeaveLive(index);
    o.parked = true;
}

void PhysicsSystem::Impl::Discard(uint32_t index) {
    Owner& o = owners[index];
    if (!o.parked) return;
    sim.DestroyBody(o.body);
    o.parked = false;
    o.retired = true;
    retired.push_back(index);
}

void PhysicsSystem::Impl::Free(uint32_t index) {
    Owner& o = owners[index];
    const uint32_t generation = o.generation;
    Reset(o);
    o.generation = generation;
    freeOwners.push_back(index);
}

bool PhysicsSystem::Impl::Unloaded(const Owner& o) {
    if (o.gone) return false;  // already let go; there is nothing left to read
    if (o.object && o.object->isDestroyed()) return true;
    if (o.rigidbody && o.rigidbody->isDestroyed()) return true;
    if (o.collider && o.collider->isDestroyed()) return true;
    for (const Collider* c : o.shapes)
        if (c->isDestroyed()) return true;
    return false;
}

void PhysicsSystem::Impl::Forget(Owner& o) {
    o.gone = true;
    o.object = nullptr;
    o.rigidbody = nullptr;
    o.collider = nullptr;
    o.shapes.clear();
    o.wheels.clear();
}
