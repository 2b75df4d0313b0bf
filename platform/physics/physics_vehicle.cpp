// Raycast wheels under car bodies: Bullet's raycast vehicle driven with the game's wheel values.
//
// The game's wheel is the usual engine wheel: the suspension carries its share of the body's weight
// at the target position and adds spring × offset and damper × speed around it; the travel hangs
// suspensionDistance below the wheel's position and both its ends are hard (below it the wheel has
// left the ground, past its top the body rests on the wheel). Bullet's spring instead pushes from its
// rest length, scaled by the chassis mass. So the rest length is set where the spring alone would
// carry an equal share of the static load at the target (target + share × g ÷ spring), stiffness and
// damping are divided by the mass, the wheel's ray ignores ground beyond the travel, and a hard stop
// holds its top. Torques become forces at the tyre (÷ radius); WheelTuning holds the other factors.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/physics/detail/physics_rays.h"
#include "platform/physics/detail/physics_world_impl.h"
#include "platform/physics/physics_world.h"

namespace {

// Bullet's axes for the wheel: it hangs down, its axle points left so that forward is +z.
const btVector3 WheelDown(0, -1, 0);
const btVector3 WheelAxle(-1, 0, 0);

// A wheel resting at full extension must not flicker off the ground with rounding.
constexpr float DroopTolerance = 0.01f;  // metres

constexpr float VehicleSleepLinear = 0.02f;   // m/s
constexpr float VehicleSleepAngular = 0.02f;  // rad/s

struct WheelRayVisitor : PhysicsRayVisitor {
    const btCollisionObject* chassis;
    LayerMask mask;
    uint32_t chassisGroup;
    const btCollisionObject* object = nullptr;
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};
    WheelRayVisitor(const btCollisionObject* c, LayerMask m, uint32_t g) : chassis(c), mask(m), chassisGroup(g) {}
    bool Accept(const btCollisionObject* o) const override {
        if (o == chassis || o->getUserIndex() < 0 || !chassis->checkCollideWith(o)) return false;
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) &&
               (static_cast<uint32_t>(proxy->m_collisionFilterMask) & chassisGroup);
    }
    btScalar Hit(const btCollisionObject* o, int, btScalar f, const btVector3& n) override {
        if (f < fraction || !object) {
            object = o;
            fraction = f;
            normal = n;
        }
        return fraction;
    }
};

bool Positive(float v) { return v > 0 && std::isfinite(v); }

}  // namespace

void* PhysicsWheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    // Bullet casts as far as its rest length, which here carries the spring's preload; the game's
    // wheel hangs free below its travel. The ray starts at the wheel's own hard point.
    int wheel = -1;
    for (int i = 0; i < vehicle->getNumWheels() && i < static_cast<int>(reach.size()); ++i) {
        if (vehicle->getWheelInfo(i).m_raycastInfo.m_hardPointWS != from) continue;
        wheel = i;
        break;
    }
    Remembered* memory = nullptr;
    if (rayInterval > 1 && wheel >= 0 && staticEpoch) {
        if (remembered.size() < reach.size()) remembered.resize(reach.size());
        memory = &remembered[static_cast<size_t>(wheel)];
        const bool known = memory->valid && memory->epoch == *staticEpoch;
        if (known && ++memory->age < rayInterval) {
            // Off the plane's reach (lifted, tipped) the real ray decides.
            const btVector3 ray = to - from;
            const btScalar along = ray.dot(memory->normal);
            const btScalar fraction = along < 0 ? (memory->point - from).dot(memory->normal) / along : -1;
            if (fraction >= 0 && fraction <= 1 && fraction * ray.length() <= reach[static_cast<size_t>(wheel)]) {
                result.m_hitPointInWorld = from.lerp(to, fraction);
                result.m_hitNormalInWorld = memory->normal;
                result.m_distFraction = fraction;
                return const_cast<btCollisionObject*>(memory->object);
            }
        }
        memory->valid = false;
        // A wheel that looks afresh starts its round at the vehicle's own phase, so that far vehicles
        // spread their real rays over the steps instead of all casting on the same one.
        memory->age = known ? 0 : stagger;
    }
    const btBroadphaseProxy* proxy = chassis->getBroadphaseHandle();
    const uint32_t group = proxy ? static_cast<uint32_t>(proxy->m_collisionFilterGroup) : AllLayers;
    WheelRayVisitor visitor(chassis, mask, group);
    world->CastRay(from, to, visitor, false);
    if (!visitor.object) return nullptr;
    if (wheel >= 0 && visitor.fraction * (to - from).length() > reach[static_cast<size_t>(wheel)]) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, visitor.fraction);
    result.m_hitNormalInWorld = visitor.normal;
    result.m_distFraction = visitor.fraction;
    // Only static ground is remembered: it stays where it is until the epoch says otherwise.
    if (memory && visitor.object->isStaticObject()) {
        memory->valid = true;
        memory->epoch = *staticEpoch;
        memory->object = visitor.object;
        memory->point = result.m_hitPointInWorld;
        memory->normal = visitor.normal;
    }
    return const_cast<btCollisionObject*>(visitor.object);
}

// ---------------------------------------------------------------------------------------------
// Impl: vehicles

PhysicsWorld::Impl::Vehicle* PhysicsWorld::Impl::Get(VehicleId id) {
    if (id.generation == 0 || id.index >= vehicles.size()) return nullptr;
    Vehicle& v = vehicles[id.index];
    return v.alive && v.generation == id.generation ? &v : nullptr;
}

const PhysicsWorld::Impl::Vehicle* PhysicsWorld::Impl::Get(VehicleId id) const {
    return const_cast<Impl*>(this)->Get(id);
}

PhysicsWorld::Impl::Vehicle* PhysicsWorld::Impl::Mutable(VehicleId id, const char* call) {
    Vehicle* v = Get(id);
    if (!v && !id.IsNull()) Log::Warning(std::string(call) + ": the vehicle no longer exists");
    return v;
}

PhysicsWorld::Impl::Wheel* PhysicsWorld::Impl::GetWheel(VehicleId id, int wheel) {
    Vehicle* v = Get(id);
    if (!v || wheel < 0 || wheel >= static_cast<int>(v->wheels.size())) return nullptr;
    return &v->wheels[static_cast<size_t>(wheel)];
}

const PhysicsWorld::Impl::Wheel* PhysicsWorld::Impl::GetWheel(VehicleId id, int wheel) const {
    return const_cast<Impl*>(this)->GetWheel(id, wheel);
}

PhysicsWorld::Impl::Wheel* PhysicsWorld::Impl::MutableWheel(VehicleId id, int wheel, const char* call) {
    Vehicle* v = Mutable(id, call);
    if (!v) return nullptr;
    if (wheel < 0 || wheel >= static_cast<int>(v->wheels.size())) {
        Log::Warning(std::string(call) + ": no wheel " + std::to_string(wheel));
        return nullptr;
    }
    return &v->wheels[static_cast<size_t>(wheel)];
}

void PhysicsWorld::Impl::ApplyWheelParameters(Vehicle& v) {
    const Body& body = bodies[v.body];
    const float mass = body.mass;
    const float g = gravity.magnitude();
    const int count = static_cast<int>(v.wheels.size());
    if (count == 0) return;
    const float sprung = mass / static_cast<float>(count);
    v.raycaster->reach.resize(static_cast<size_t>(count));
    // Sized with the wheels, so a vehicle's first steps on the far model find their room.
    v.raycaster->remembered.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const WheelDef& def = v.wheels[static_cast<size_t>(i)].def;
        btWheelInfo& info = v.vehicle->getWheelInfo(i);
        const float travelAtTarget = def.suspensionDistance * (1.0f - def.targetPosition);
        const float rest = travelAtTarget + sprung * g / def.spring;
        info.m_chassisConnectionPointCS = ToBt(def.localPosition - body.frameOffset);
        info.m_wheelsRadius = def.radius;
        info.m_suspensionRestLength1 = rest;
        // Bullet clamps the length symmetrically around the rest: this lets it shrink to zero.
        info.m_maxSuspensionTravelCm = rest * 100.0f;
        info.m_suspensionStiffness = def.spring / mass;
        info.m_wheelsDampingCompression = def.damper / mass;
        info.m_wheelsDampingRelaxation = def.damper / mass;
        info.m_maxSuspensionForce = tuning.maxLoadFactor * std::max(sprung * g, def.spring * rest);
        info.m_frictionSlip = tuning.frictionSlip;
        info.m_rollInfluence = tuning.rollInfluence;
        info.m_bIsFrontWheel = def.steerable;
        v.raycaster->reach[static_cast<size_t>(i)] = def.suspensionDistance + def.radius + DroopTolerance;
    }
}

// The top of the travel is a hard stop, as in the game's wheel: without it a soft spring lets a
// dropped car sink onto its floor. Sequential impulses at the contact points stop the chassis from
// moving further down there (and cancel this step's gravity on it), easing out any overlap.
void PhysicsWorld::Impl::HoldAtTravelTop(Vehicle& v, float dt) {
    constexpr int Iterations = 4;
    constexpr float Recovery = 0.2f;  // share of the overlap removed per step
    btRigidBody* rb = bodies[v.body].rigid.get();
    const btVector3 com = rb->getCenterOfMassPosition();
    struct Stop {
        btVector3 normal, arm;
        float target, effectiveMass, impulse;
    };
    Stop stops[8];
    int count = 0;
    for (int i = 0; i < v.vehicle->getNumWheels() && count < 8; ++i) {
        const btWheelInfo& info = v.vehicle->getWheelInfo(i);
        if (!info.m_raycastInfo.m_isInContact) continue;
        const btWheelInfo::RaycastInfo& ray = info.m_raycastInfo;
        const float length = (ray.m_contactPointWS - ray.m_hardPointWS).dot(ray.m_wheelDirectionWS) -
                             info.m_wheelsRadius;
        if (length >= 0) continue;
        Stop& s = stops[count++];
        s.normal = ray.m_contactNormalWS;
        s.arm = ray.m_contactPointWS - com;
        const btVector3 angular = rb->getInvInertiaTensorWorld() * s.arm.cross(s.normal);
        const float denominator = rb->getInvMass() + s.normal.dot(angular.cross(s.arm));
        s.effectiveMass = denominator > 0 ? 1.0f / denominator : 0.0f;
        s.target = -length * Recovery / dt + std::max(0.0f, -ToBt(gravity).dot(s.normal)) * dt;
        s.impulse = 0;
    }
    for (int iteration = 0; iteration < Iterations && count > 0; ++iteration) {
        for (int k = 0; k < count; ++k) {
            Stop& s = stops[k];
            const float speed = s.normal.dot(rb->getVelocityInLocalPoint(s.arm));
            float delta = (s.target - speed) * s.effectiveMass;
            const float total = std::max(0.0f, s.impulse + delta);  // a stop pushes, never pulls
            delta = total - s.impulse;
            s.impulse = total;
            if (delta != 0) rb->applyImpulse(s.normal * delta, s.arm);
        }
    }
}

void PhysicsWorld::Impl::DestroyVehicleAt(uint32_t index) {
    Vehicle& v = vehicles[index];
    if (v.body != None) bodies[v.body].vehicle = None;
    v.vehicle.reset();
    v.wheels.clear();  // the raycaster and the lists keep their storage for the slot's next vehicle
    v.body = None;
    v.alive = false;
    freeVehicles.push_back(index);
}

void PhysicsWorld::Impl::ResetVehicleAt(uint32_t index) {
    Vehicle& v = vehicles[index];
    for (int i = 0; i < static_cast<int>(v.wheels.size()); ++i) {
        Wheel& w = v.wheels[static_cast<size_t>(i)];
        w.motorTorque = w.brakeTorque = w.steerDegrees = 0;
        w.grounded = false;
        w.spinRate = w.angleBefore = 0;
        // As AddWheel leaves a new wheel, hanging at full travel until its first update.
        btWheelInfo& info = v.vehicle->getWheelInfo(i);
        info.m_rotation = 0;
        info.m_deltaRotation = 0;
        info.m_steering = 0;
        info.m_engineForce = 0;
        info.m_brake = 0;
        info.m_wheelsSuspensionForce = 0;
        info.m_skidInfo = 1;
        info.m_suspensionRelativeVelocity = 0;
        info.m_clippedInvContactDotSuspension = 1;
        info.m_raycastInfo.m_isInContact = false;
        info.m_raycastInfo.m_suspensionLength = w.def.suspensionDistance;
    }
    v.raycaster->rayInterval = 1;
    v.raycaster->stagger = 0;
    for (PhysicsWheelRaycaster::Remembered& r : v.raycaster->remembered) r = {};
}

void PhysicsWorld::Impl::UpdateVehicles(float dt) {
    const float g = gravity.magnitude();
    for (Vehicle& v : vehicles) {
        if (!v.alive || v.wheels.empty()) continue;
        Body& body = bodies[v.body];
        // A sleeping chassis gets no gravity; the springs must not keep pushing it either.
        if (!body.enabled || body.type != BodyType::Dynamic || !body.rigid->isActive()) continue;
        const float mass = body.mass;
        float spinning = 0;
        if (tuning.wheelInertia) {
            for (const Wheel& w : v.wheels) spinning += 0.5f * w.def.mass;
        }
        // Torque at a wheel of mass m spins it up as well: m r²/2 of inertia is m/2 of extra mass.
        const float driveShare = mass / (mass + spinning);
        const float load = mass / static_cast<float>(v.wheels.size()) * g;
        for (int i = 0; i < static_cast<int>(v.wheels.size()); ++i) {
            Wheel& w = v.wheels[static_cast<size_t>(i)];
            btWheelInfo& info = v.vehicle->getWheelInfo(i);
            const float drive = w.motorTorque / w.def.radius * tuning.driveScale * driveShare;
            const float brake = w.brakeTorque / w.def.radius * tuning.brakeScale;
            float engineForce = 0;
            float brakeForce = 0;
            // Bullet ignores the brake of a driven wheel, so the two torques are settled here.
            if (brake >= std::fabs(drive)) {
                brakeForce = brake - std::fabs(drive);
            } else {
                engineForce = drive - std::copysign(brake, drive);
            }
            if (engineForce == 0) brakeForce = std::max(brakeForce, tuning.rollingResistance * load);
            // Bullet lets a wheel push forward with twice its side grip; a locked wheel gets the tyre's.
            brakeForce = std::min(brakeForce, tuning.brakeGrip * info.m_wheelsSuspensionForce);
            info.m_engineForce = engineForce;
            info.m_brake = brakeForce * dt;  // Bullet's brake is the largest impulse per step
            info.m_steering = w.def.steerable ? SteerToBt(w.steerDegrees) : 0.0f;
            w.angleBefore = info.m_rotation;
        }
        v.vehicle->updateVehicle(dt);
        HoldAtTravelTop(v, dt);
        for (int i = 0; i < static_cast<int>(v.wheels.size()); ++i) {
            const btWheelInfo& info = v.vehicle->getWheelInfo(i);
            Wheel& w = v.wheels[static_cast<size_t>(i)];
            w.grounded = info.m_raycastInfo.m_isInContact;
            w.spinRate = (info.m_rotation - w.angleBefore) / dt;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld: vehicles

VehicleId PhysicsWorld::CreateVehicle(BodyId chassis) {
    Impl& w = *impl_;
    Impl::Body* body = w.Mutable(chassis, "CreateVehicle");
    if (!body) return {};
    if (body->type == BodyType::Static) {
        Log::Error("CreateVehicle: a static body cannot carry wheels");
        return {};
    }
    if (body->vehicle != Impl::None) {
        Log::Error("CreateVehicle: the body already has a vehicle");
        return {};
    }
    uint32_t index;
    if (!w.freeVehicles.empty()) {
        index = w.freeVehicles.back();
        w.freeVehicles.pop_back();
    } else {
        index = static_cast<uint32_t>(w.vehicles.size());
        w.vehicles.emplace_back();
    }
    Impl::Vehicle& v = w.vehicles[index];
    v.generation = v.generation == 0xFFFFFFFFu ? 1 : v.generation + 1;
    v.alive = true;
    v.body = chassis.index;
    if (!v.raycaster) v.raycaster = std::make_unique<PhysicsWheelRaycaster>();
    v.raycaster->reach.clear();
    v.raycaster->remembered.clear();
    v.raycaster->rayInterval = 1;
    v.raycaster->stagger = 0;
    v.raycaster->world = &w;
    v.raycaster->chassis = body->rigid.get();
    v.raycaster->mask = body->collidesWith;
    v.raycaster->staticEpoch = &w.staticEpoch;
    btRaycastVehicle::btVehicleTuning tuning;
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, body->rigid.get(), v.raycaster.get());
    v.raycaster->vehicle = v.vehicle.get();
    // A car bobbing on soft springs moves slower than a resting box; it must not freeze mid-bob.
    body->rigid->setSleepingThresholds(VehicleSleepLinear, VehicleSleepAngular);
    v.vehicle->setCoordinateSystem(0, 1, 2);
    body->vehicle = index;
    return VehicleId{index, v.generation};
}

void PhysicsWorld::DestroyVehicle(VehicleId id) {
    if (!impl_->Mutable(id, "DestroyVehicle")) return;
    impl_->DestroyVehicleAt(id.index);
}

bool PhysicsWorld::IsValid(VehicleId id) const { return impl_->Get(id) != nullptr; }

BodyId PhysicsWorld::GetVehicleBody(VehicleId id) const {
    const Impl::Vehicle* v = impl_->Get(id);
    return v ? impl_->IdOf(v->body) : BodyId{};
}

VehicleId PhysicsWorld::GetVehicleOf(BodyId chassis) const {
    const Impl::Body* b = impl_->Get(chassis);
    if (!b || b->vehicle == Impl::None) return {};
    return VehicleId{b->vehicle, impl_->vehicles[b->vehicle].generation};
}

int PhysicsWorld::AddWheel(VehicleId id, const WheelDef& def) {
    Impl& w = *impl_;
    Impl::Vehicle* v = w.Mutable(id, "AddWheel");
    if (!v) return -1;
    const bool finitePosition = std::isfinite(def.localPosition.x) && std::isfinite(def.localPosition.y) &&
                                std::isfinite(def.localPosition.z);
    if (!finitePosition || !Positive(def.radius) || !Positive(def.spring) || !(def.suspensionDistance >= 0) ||
        !(def.damper >= 0) || !(def.mass >= 0) || !(def.targetPosition >= 0 && def.targetPosition <= 1)) {
        Log::Error(
            "AddWheel: a wheel needs a radius and spring above zero, no negative distance, damper or "
            "mass, and a target position within 0..1");
        return -1;
    }
    Impl::Body& body = w.bodies[v->body];
    btRaycastVehicle::btVehicleTuning tuning;
    v->vehicle->addWheel(ToBt(def.localPosition - body.frameOffset), WheelDown, WheelAxle, def.suspensionDistance,
                         def.radius, tuning, def.steerable);
    // Bullet fills these in its first update; the brake is settled before it and reads the load.
    btWheelInfo& info = v->vehicle->getWheelInfo(v->vehicle->getNumWheels() - 1);
    info.m_wheelsSuspensionForce = 0;
    info.m_skidInfo = 1;
    info.m_suspensionRelativeVelocity = 0;
    info.m_clippedInvContactDotSuspension = 1;
    info.m_raycastInfo.m_isInContact = false;
    info.m_raycastInfo.m_suspensionLength = def.suspensionDistance;
    Impl::Wheel wheel;
    wheel.def = def;
    v->wheels.push_back(wheel);
    w.ApplyWheelParameters(*v);
    body.rigid->activate(true);
    return static_cast<int>(v->wheels.size()) - 1;
}

int PhysicsWorld::WheelCount(VehicleId id) const {
    const Impl::Vehicle* v = impl_->Get(id);
    return v ? static_cast<int>(v->wheels.size()) : 0;
}

float PhysicsWorld::GetVehicleSpeed(VehicleId id) const {
    const Impl::Vehicle* v = impl_->Get(id);
    if (!v) return 0;
    const btRigidBody* rb = impl_->bodies[v->body].rigid.get();
    const btVector3 forward = rb->getWorldTransform().getBasis().getColumn(2);
    return forward.dot(rb->getLinearVelocity());
}

namespace {
// A sleeping car must notice new controls.
void WakeChassis(PhysicsWorld::Impl& w, VehicleId id) { w.bodies[w.vehicles[id.index].body].rigid->activate(true); }
}  // namespace

void PhysicsWorld::SetMotorTorque(VehicleId id, int wheel, float newtonMetres) {
    Impl::Wheel* w = impl_->MutableWheel(id, wheel, "SetMotorTorque");
    if (!w || !std::isfinite(newtonMetres)) return;
    w->motorTorque = newtonMetres;
    if (newtonMetres != 0) WakeChassis(*impl_, id);
}

float PhysicsWorld::GetMotorTorque(VehicleId id, int wheel) const {
    const Impl::Wheel* w = impl_->GetWheel(id, wheel);
    return w ? w->motorTorque : 0.0f;
}

void PhysicsWorld::SetBrakeTorque(VehicleId id, int wheel, float newtonMetres) {
    Impl::Wheel* w = impl_->MutableWheel(id, wheel, "SetBrakeTorque");
    if (!w || !std::isfinite(newtonMetres)) return;
    const float torque = std::max(0.0f, newtonMetres);
    if (torque == w->brakeTorque) return;
    w->brakeTorque = torque;
    WakeChassis(*impl_, id);
}

float PhysicsWorld::GetBrakeTorque(VehicleId id, int wheel) const {
    const Impl::Wheel* w = impl_->GetWheel(id, wheel);
    return w ? w->brakeTorque : 0.0f;
}

void PhysicsWorld::SetSteerAngle(VehicleId id, int wheel, float degrees) {
    Impl::Wheel* w = impl_->MutableWheel(id, wheel, "SetSteerAngle");
    if (!w || !w->def.steerable || !std::isfinite(degrees) || w->steerDegrees == degrees) return;
    w->steerDegrees = degrees;
    WakeChassis(*impl_, id);
}

float PhysicsWorld::GetSteerAngle(VehicleId id, int wheel) const {
    const Impl::Wheel* w = impl_->GetWheel(id, wheel);
    return w ? w->steerDegrees : 0.0f;
}

void PhysicsWorld::GetWheelWorldPose(VehicleId id, int wheel, Vector3& position, Quaternion& rotation) const {
    Impl& w = *impl_;
    const Impl::Wheel* state = w.GetWheel(id, wheel);
    if (!state) {
        position = {};
        rotation = {};
        return;
    }
    // Built from the chassis as it stands now (Bullet's own wheel transform is from before the step,
    // and refreshing it would forget the contact). The shown travel stays within the game's.
    const Impl::Vehicle& v = w.vehicles[id.index];
    const btWheelInfo& info = v.vehicle->getWheelInfo(wheel);
    const btTransform& chassis = w.bodies[v.body].rigid->getWorldTransform();
    const btVector3 hardPoint = chassis * info.m_chassisConnectionPointCS;
    const btVector3 down = chassis.getBasis() * WheelDown;
    const btVector3 axle = chassis.getBasis() * WheelAxle;
    const float travel = state->grounded
                             ? std::clamp(info.m_raycastInfo.m_suspensionLength, 0.0f, state->def.suspensionDistance)
                             : state->def.suspensionDistance;
    position = FromBt(hardPoint + down * travel);
    const float steer = state->def.steerable ? SteerToBt(state->steerDegrees) : 0.0f;
    const btQuaternion turned = btQuaternion(-down, steer) * btQuaternion(axle, -info.m_rotation) *
                                chassis.getRotation();
    rotation = FromBt(turned.normalized());
}

bool PhysicsWorld::IsWheelGrounded(VehicleId id, int wheel) const {
    const Impl::Wheel* w = impl_->GetWheel(id, wheel);
    return w && w->grounded;
}

WheelDef PhysicsWorld::GetWheelDef(VehicleId id, int wheel) const {
    const Impl::Wheel* w = impl_->GetWheel(id, wheel);
    return w ? w->def : WheelDef{};
}

namespace {
template <class Change>
void ChangeWheel(PhysicsWorld::Impl& w, VehicleId id, int wheel, const char* call, bool valid, Change change) {
    PhysicsWorld::Impl::Wheel* state = w.MutableWheel(id, wheel, call);
    if (!state) return;
    if (!valid) {
        Log::Warning(std::string(call) + ": value out of range, kept the old one");
        return;
    }
    change(state->def);
    PhysicsWorld::Impl::Vehicle& v = w.vehicles[id.index];
    w.ApplyWheelParameters(v);
    w.bodies[v.body].rigid->activate(true);
}
}  // namespace

void PhysicsWorld::SetWheelSpring(VehicleId id, int wheel, float newtonsPerMetre) {
    ChangeWheel(*impl_, id, wheel, "SetWheelSpring", Positive(newtonsPerMetre),
                [&](WheelDef& d) { d.spring = newtonsPerMetre; });
}

void PhysicsWorld::SetWheelDamper(VehicleId id, int wheel, float newtonSecondsPerMetre) {
    ChangeWheel(*impl_, id, wheel, "SetWheelDamper", newtonSecondsPerMetre >= 0 && std::isfinite(newtonSecondsPerMetre),
                [&](WheelDef& d) { d.damper = newtonSecondsPerMetre; });
}

void PhysicsWorld::SetWheelTargetPosition(VehicleId id, int wheel, float fraction) {
    ChangeWheel(*impl_, id, wheel, "SetWheelTargetPosition", fraction >= 0 && fraction <= 1,
                [&](WheelDef& d) { d.targetPosition = fraction; });
}

void PhysicsWorld::SetWheelSuspensionDistance(VehicleId id, int wheel, float metres) {
    ChangeWheel(*impl_, id, wheel, "SetWheelSuspensionDistance", metres >= 0 && std::isfinite(metres),
                [&](WheelDef& d) { d.suspensionDistance = metres; });
}

void PhysicsWorld::SetWheelRadius(VehicleId id, int wheel, float metres) {
    ChangeWheel(*impl_, id, wheel, "SetWheelRadius", Positive(metres), [&](WheelDef& d) { d.radius = metres; });
}

void PhysicsWorld::SetWheelMass(VehicleId id, int wheel, float kilograms) {
    ChangeWheel(*impl_, id, wheel, "SetWheelMass", kilograms >= 0 && std::isfinite(kilograms),
                [&](WheelDef& d) { d.mass = kilograms; });
}

void PhysicsWorld::SetWheelRayInterval(VehicleId id, int steps) {
    Impl::Vehicle* v = impl_->Mutable(id, "SetWheelRayInterval");
    if (!v) return;
    if (steps < 1) {
        Log::Warning("SetWheelRayInterval: the interval is at least one step");
        return;
    }
    v->raycaster->rayInterval = steps;
    v->raycaster->stagger = static_cast<int>(id.index % static_cast<uint32_t>(steps));
    for (auto& r : v->raycaster->remembered) r.valid = false;
}

int PhysicsWorld::GetWheelRayInterval(VehicleId id) const {
    const Impl::Vehicle* v = impl_->Get(id);
    return v ? v->raycaster->rayInterval : 1;
}

float PhysicsWorld::GetWheelRpm(VehicleId id, int wheel) const {
    const Impl::Wheel* w = impl_->GetWheel(id, wheel);
    return w ? w->spinRate * 60.0f / (2.0f * Mathf::PI) : 0.0f;
}

void PhysicsWorld::ResetWheelSpin(VehicleId id, int wheel) {
    if (!impl_->MutableWheel(id, wheel, "ResetWheelSpin")) return;
    btWheelInfo& info = impl_->vehicles[id.index].vehicle->getWheelInfo(wheel);
    info.m_rotation = 0;
    info.m_deltaRotation = 0;
}
