// Wheels: the vehicle of a Rigidbody made from the WheelColliders under it, their values pushed to it
// before every step, and what a wheel reads back.
#include "platform/physics/physics.h"

#include <algorithm>
#include <string>

#include "platform/base/log.h"
#include "platform/physics/detail/physics_system_impl.h"
#include "platform/physics/physics_world.h"

// The wheel's place in its body's frame, as its vehicle is made.
Vector3 PhysicsSystem::Impl::WheelPlace(const Rigidbody* rb, const WheelCollider* w) {
    // Undoing only position and rotation leaves the body's scale in the offset: with no rotation,
    // a body at (10, 0, 5) and a wheel at (11, 0, 7) give (1, 0, 2).
    return rb->transform().rotation().Inverse() * (w->transform().position() - rb->transform().position());
}

// Whether the vehicle already carries exactly these wheels, in order, where they are now.
bool PhysicsSystem::Impl::VehicleFits(const Owner& o, const Rigidbody* rb) const {
    // A tenth of a millimetre, compared squared below so that no root is needed.
    constexpr float Tolerance = 1e-4f;
    // Wheels are compared by pointer and order, so position k in the gathered list is also the
    // index of the vehicle's wheel.
    if (o.vehicle.IsNull() || !sim.IsValid(o.vehicle) || o.wheels != gatheredWheels ||
        sim.WheelCount(o.vehicle) != static_cast<int>(gatheredWheels.size()))
        return false;
    for (size_t k = 0; k < gatheredWheels.size(); ++k) {
        const WheelDef def = sim.GetWheelDef(o.vehicle, static_cast<int>(k));
        if ((def.localPosition - WheelPlace(rb, gatheredWheels[k])).sqrMagnitude() > Tolerance * Tolerance)
            return false;
    }
    return true;
}

// Brings one body's vehicle in line with the usable wheels now under it: a vehicle that still fits
// is relinked, any other is destroyed and made anew.
void PhysicsSystem::Impl::BuildVehicle(uint32_t index) {
    Owner& o = owners[index];
    if (!o.live || o.kind != Kind::Body) return;
    Rigidbody* rb = o.rigidbody;
    // This list is shared scratch that VehicleFits reads, so it must be filled and filtered before
    // that call.
    gatheredWheels.clear();
    rb->gameObject()->GetComponentsInChildren(gatheredWheels, false);
    // A wheel under a nested Rigidbody belongs to that nearer body.
    std::erase_if(gatheredWheels, [&](WheelCollider* w) { return !Usable(w) || NearestBody(w->gameObject()) != rb; });
    if (VehicleFits(o, rb)) {
        // A pooled car back from its pool, or a wheel toggled and back: the same vehicle serves.
        for (size_t k = 0; k < o.wheels.size(); ++k) {
            o.wheels[k]->vehicleOf_ = rb;
            o.wheels[k]->wheel_ = static_cast<int>(k);
        }
        KeepWheelRayInterval(o);
        return;
    }
    // The old vehicle must go first, since CreateVehicle refuses a body that already has one.
    if (!o.vehicle.IsNull()) sim.DestroyVehicle(o.vehicle);
    o.vehicle = {};
    for (WheelCollider* w : o.wheels) {
        // A wheel since linked to another body keeps its new link.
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
        // SetSteerAngle ignores wheels that are not steerable, so every wheel is made to accept an
        // angle.
        def.steerable = true;
        const int wheel = sim.AddWheel(o.vehicle, def);
        // AddWheel refuses, for instance, a zero radius or spring. The refused wheel takes no
        // index: if the second of three fails, the third gets index 1. The shorter list then no
        // longer equals the gathered one, so the next build starts afresh.
        if (wheel < 0) {
            Log::Error("WheelCollider on '" + w->gameObject()->name + "' could not join its vehicle");
            continue;
        }
        w->vehicleOf_ = rb;
        w->wheel_ = wheel;
        o.wheels.push_back(w);
    }
    KeepWheelRayInterval(o);
}

// A new vehicle casts its rays every step, so the body's interval has to be handed over after each
// build. It is set only when different, because setting it discards the remembered ground.
void PhysicsSystem::Impl::KeepWheelRayInterval(const Owner& o) {
    const int steps = o.rigidbody->wheelRayInterval_;
    if (!o.vehicle.IsNull() && sim.GetWheelRayInterval(o.vehicle) != steps) sim.SetWheelRayInterval(o.vehicle, steps);
}

void PhysicsSystem::Impl::PushWheels() {
    for (uint32_t i : live) {
        Owner& o = owners[i];
        if (o.vehicle.IsNull()) continue;
        for (WheelCollider* w : o.wheels) {
            const int k = w->wheel_;
            if (k < 0) continue;
            // A torque other than zero wakes the chassis on each push, while brake and steering
            // wake it only when they change.
            sim.SetMotorTorque(o.vehicle, k, w->motorTorque);
            sim.SetBrakeTorque(o.vehicle, k, w->brakeTorque);
            sim.SetSteerAngle(o.vehicle, k, w->steerAngle);
            // Each setter below recomputes all wheels of the vehicle and wakes the chassis.
            // Without the comparisons a parked car could never stay asleep.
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
    // Marks the body that carries the wheel, which after a change of parent may not be the nearest
    // one. The link itself is left for BuildVehicle to clear or reuse.
    if (w && vehicleOf_) w->MarkVehicle(vehicleOf_);
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    // Until a build has linked the wheel, the hierarchy gives the answer.
    return vehicleOf_ ? vehicleOf_ : PhysicsSystem::Impl::NearestBody(gameObject());
}

namespace {
// The return type is spelled out because a deduced one would clash with the plain nullptr returns.
// A result other than null also proves that w is not null, which the callers below rely on.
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
    // Without a vehicle the wheel is shown at its own transform, with no suspension travel,
    // steering or spin.
    position = transform().position();
    rotation = transform().rotation();
}
