// Rigidbody: its hooks, and its setters and getters on the body underneath.
#include "platform/physics/physics.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/physics/detail/physics_system_impl.h"
#include "platform/physics/physics_world.h"

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::OnEnable() { PhysicsSystem::Of(world(), true)->MarkBody(this); }

// The lookup with false may give null, which is checked here; OnEnable asks with true and uses the
// result directly.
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
    // Changes marked earlier are carried out before the lookup, so the caller sees the body as it
    // is now. A null system gives a null body, which is why callers test only the body before
    // using w.
    w->Flush();
    return w->BodyOf(rb);
}

// For the setters of fields a body is made from: a body waiting to be made (or remade) reads them
// then, so the setter need not flush (which mid-activation would build from half-enabled parts).
template <class Impl>
auto BodyToSet(Impl* w, const Rigidbody* rb, bool pending) -> decltype(w->BodyOf(rb)) {
    // Passing pending_ here skips both the flush and the lookup; the new value then stays in the
    // component's field until the body is made.
    return pending ? nullptr : LiveBody(w, rb);
}
}  // namespace

void Rigidbody::SetMass(float kilograms) {
    // Written as a negation so that NaN fails as well; infinity is caught by the second test. A
    // refused mass leaves both the field and the body as they were.
    if (!(kilograms > 0) || !std::isfinite(kilograms)) {
        Log::Warning("Rigidbody on '" + gameObject()->name + "': mass must be above zero");
        return;
    }
    // The field is stored before the body is looked for, so a body made later still finds the
    // value.
    mass = kilograms;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetMass(o->body, kilograms);
}

void Rigidbody::SetKinematic(bool kinematic) {
    // IsSleeping reads this field too, so it must change along with the body.
    isKinematic = kinematic;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetKinematic(o->body, kinematic);
}

void Rigidbody::SetUseGravity(bool gravity) {
    useGravity = gravity;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetUseGravity(o->body, gravity);
}

// Asks the simulation when there is a body, and otherwise gives back the value last kept in the
// component.
Vector3 Rigidbody::centerOfMass() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) return w->sim.GetCenterOfMass(o->body);
    return centerOfMass_;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    centerOfMass_ = local;
    // Kept apart from the value itself, since a zero vector is a valid centre and could not tell
    // "set" from "not set".
    centerOfMassSet_ = true;
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = BodyToSet(w, this, pending_)) w->sim.SetCenterOfMass(o->body, local);
}

Vector3 Rigidbody::velocity() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) return w->sim.GetLinearVelocity(o->body);
    return startVelocity_;
}

// Unlike the mass setters this one flushes, so a waiting body is made first and takes the velocity
// directly. Only without a body is the value kept as the start velocity, which velocity() then
// returns.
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

// Same split as SetVelocity: the live body takes the spin, or the start value holds it while there
// is none.
void Rigidbody::SetAngularVelocity(const Vector3& radiansPerSecond) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) {
        w->sim.SetAngularVelocity(o->body, radiansPerSecond);
    } else {
        startAngularVelocity_ = radiansPerSecond;
    }
}

// The four modes come down to a force or an impulse. The two that ignore mass are multiplied by
// it, since the simulation divides it out again: a velocity change of 2 m/s on 5 kg is an impulse
// of 10. Without a body the push is dropped, not stored for later.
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
    // The mass scales only the linear part away. How much spin the push gives still depends on the
    // inertia and on the point's distance from the centre of mass.
    const float bodyMass = w->sim.GetMass(o->body);
    switch (mode) {
        case ForceMode::Force: w->sim.AddForceAtPosition(o->body, force, worldPoint); break;
        case ForceMode::Impulse: w->sim.AddImpulseAtPosition(o->body, force, worldPoint); break;
        case ForceMode::VelocityChange: w->sim.AddImpulseAtPosition(o->body, force * bodyMass, worldPoint); break;
        case ForceMode::Acceleration: w->sim.AddForceAtPosition(o->body, force * bodyMass, worldPoint); break;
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
            // Read, add and write back, so angularVelocity() shows the change at once, before the
            // next step.
            w->sim.SetAngularVelocity(o->body, w->sim.GetAngularVelocity(o->body) + torque);
            break;
        case ForceMode::Acceleration:
            // An acceleration becomes the spin gained in one fixed step: 5 rad/s² at a step of
            // 0.02 s adds 0.1 rad/s. To keep accelerating, call it on every step.
            w->sim.SetAngularVelocity(o->body,
                                      w->sim.GetAngularVelocity(o->body) + torque * world().time.fixedDeltaTime);
            break;
    }
}

// Without a body the transform moves directly. With one, a kinematic body gets a new pose and
// leaves the transform alone here, while a dynamic body is teleported together with its transform.
void Rigidbody::MovePosition(const Vector3& position) {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    if (!o) {
        transform().SetPosition(position);
        return;
    }
    // The rotation comes from the body, not the transform, so moving does not turn the body back
    // to an older pose.
    const Quaternion rotation = w->sim.GetRotation(o->body);
    if (w->sim.IsKinematic(o->body)) {
        w->sim.SetPose(o->body, position, rotation);
        o->kinematicMove = true;
    } else {
        w->sim.Teleport(o->body, position, rotation);
        transform().SetPosition(position);
        // Read after SetPosition so that the stored version already covers this write; taken
        // earlier, the body's own move would look like a change made to the transform from
        // outside.
        o->version = transform().version();
    }
}

// The counterpart of MovePosition: the body's position is kept and the rotation replaced, with the
// same split between kinematic and dynamic bodies.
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
        // As in MovePosition, the version must be taken after the transform is written.
        o->version = transform().version();
    }
}

void Rigidbody::WakeUp() {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (auto* o = LiveBody(w, this)) w->sim.WakeUp(o->body);
}

void Rigidbody::SetWheelRayInterval(int steps) {
    // A refused interval leaves the old one in place.
    if (steps < 1) {
        Log::Warning("Rigidbody on '" + gameObject()->name + "': the wheel ray interval is at least one step");
        return;
    }
    if (steps == wheelRayInterval_) return;
    wheelRayInterval_ = steps;
    // A vehicle made (or made again) later takes the interval from here.
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    if (!w) return;
    // Looks the body up without a flush, since a vehicle still to be made reads the stored
    // interval anyway. The body is tested first because it may be null, and a body need not have a
    // vehicle.
    if (auto* o = w->BodyOf(this); o && !o->vehicle.IsNull()) w->sim.SetWheelRayInterval(o->vehicle, steps);
}

bool Rigidbody::IsSleeping() const {
    PhysicsSystem::Impl* w = PhysicsSystem::Of(world(), false);
    auto* o = LiveBody(w, this);
    // No body counts as not sleeping, and so does a kinematic one. The order matters: w may be
    // null when o is, and the first test stops before it is used.
    return o && !isKinematic && !w->sim.IsAwake(o->body);
}

// The simulated body's position, which can differ from the transform's; the transform answers only
// when there is no body.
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
