#pragma once
// Physics on scene objects: rigid bodies, colliders, trigger volumes and wheels, the collision and
// trigger hooks they raise, and the Physics queries.
//
// A Rigidbody makes its object a moving body out of the enabled colliders on it and its children that
// have no Rigidbody of their own. A collider with no Rigidbody above it is a static body of its own.
// A trigger collider, or one on another layer than its Rigidbody's object, rides along as a body of its
// own that follows the Rigidbody (it pushes, but is not pushed).
//
// Bodies follow their objects: a transform moved by code moves its body before the next physics step
// (a kinematic body travels there, pushing what is in the way; others jump), and a dynamic body's pose
// is written back to its transform after each step. Adding, enabling, disabling, destroying or
// refreshing a collider, wheel or rigidbody takes effect at the next physics step or query.
// Units: metres, kilograms, seconds; angular velocity in radians per second; steer angles in degrees.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/kits/wheel_tuning.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

class PhysicsWorld;
class Rigidbody;
class WheelCollider;

inline constexpr uint32_t kAllLayers = ~0u;
inline uint32_t LayerMaskOf(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

enum class ForceMode {
    Force,           // newtons, over the next physics step
    Impulse,         // newton-seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
    Acceleration,    // metres per second squared, over the next step, whatever the mass
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // from the other body towards the receiver
    float separation = 0;
};

// A collision as its receiver sees it: the other side, and how fast the two met.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // the other's body; null for a static collider
    SceneObject* gameObject = nullptr;  // the other's Rigidbody object, else its collider's object
    // Velocity of the other body minus the receiver's, at their centres of mass as the step began
    // (the speed of the impact, before it changed anything). Zero on Exit for a body that is gone.
    Vector3 relativeVelocity;
    int contactCount = 0;  // 0 on Exit
    ContactPoint contacts[4];
};

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;  // the Rigidbody's object's, else the collider's
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

class Rigidbody : public Component {
public:
    // Read when the body is made; afterwards change them through the setters.
    float mass = 1.0f;  ///< kg
    bool useGravity = true;
    bool isKinematic = false;     ///< moved only by its transform, MovePosition and MoveRotation
    float drag = 0.0f;            ///< 1/s, slows linear motion
    float angularDrag = 0.05f;    ///< 1/s, slows turning
    bool freezeRotation = false;  ///< collisions never turn it (a walker stays upright); set before it wakes

    void SetMass(float kilograms);
    void SetKinematic(bool kinematic);
    void SetUseGravity(bool gravity);
    // In the object's frame. Until set, the volume-weighted middle of the body's colliders.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& local);
    Vector3 velocity() const;
    void SetVelocity(const Vector3& metresPerSecond);
    Vector3 angularVelocity() const;  // rad/s, world axes
    void SetAngularVelocity(const Vector3& radiansPerSecond);
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // A kinematic body travels there during the next step (its transform follows after it); any
    // other body jumps there at once.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    void WakeUp();
    bool IsSleeping() const;
    // Its wheels cast their rays every `steps` physics steps and ride the ground last seen in between: the
    // cheap model for a vehicle far from every eye. 1, the default, casts every step.
    void SetWheelRayInterval(int steps);
    int wheelRayInterval() const { return wheelRayInterval_; }
    // The body's pose (its object's transform until the body exists).
    Vector3 position() const;
    Quaternion rotation() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    int owner_ = -1;
    bool pending_ = false;
    bool centerOfMassSet_ = false;
    int wheelRayInterval_ = 1;
    Vector3 centerOfMass_;
    Vector3 startVelocity_, startAngularVelocity_;  // set before the body exists
};

class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Capsule, Mesh };

    bool isTrigger = false;
    Vector3 center;  ///< in the object's own (scaled) frame; the mesh collider has none

    Kind kind() const { return kind_; }
    // The Rigidbody this collider moves with, if any.
    Rigidbody* attachedRigidbody() const;
    // Fields (size, center, trigger) and the placement on a moving body are read when the collider
    // joins the physics; after changing them, or moving a child collider within its body, call this.
    void Refresh();

protected:
    explicit Collider(Kind kind) : kind_(kind) {}
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    Kind kind_;
    int owner_ = -1;               // its own body, when it has one
    Rigidbody* partOf_ = nullptr;  // the body it is a part of, when it is one
    bool pending_ = false;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 size{1, 1, 1};  ///< full size along each local axis
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    float radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;  ///< along local y, caps included
};

// Static only: under a moving body it is refused with an error.
class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    std::vector<Vector3> vertices;  ///< in the object's own frame
    std::vector<int> indices;       ///< three per triangle
};

struct JointSpring {
    float spring = 35000.0f;      ///< N/m
    float damper = 4500.0f;       ///< N·s/m
    float targetPosition = 0.5f;  ///< 0..1 along the travel where the loaded wheel rests
};

// A wheel of the Rigidbody above it; its position in that body's frame is the top of its travel.
// All wheels under one Rigidbody make that body's vehicle. Values are read every physics step.
class WheelCollider : public Component {
public:
    float motorTorque = 0.0f;  ///< N·m, positive drives forward
    float brakeTorque = 0.0f;  ///< N·m
    float steerAngle = 0.0f;   ///< degrees, positive turns right
    float radius = 0.5f;
    float mass = 20.0f;  ///< kg
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;

    bool isGrounded() const;
    float rpm() const;
    // World position of the wheel's centre and its rotation with steer and spin (the transform's
    // own pose while the wheel has no vehicle).
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    Rigidbody* attachedRigidbody() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    Rigidbody* vehicleOf_ = nullptr;
    int wheel_ = -1;
};

// The world's physics: one per world, made on first use.
class PhysicsSystem : public EngineSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    void PhysicsStep(float dt) override;
    void OnSceneUnload() override;

    // The queries behind the Physics namespace.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 uint32_t layerMask, bool hitTriggers);
    int RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits, float maxDistance,
                   uint32_t layerMask, bool hitTriggers);
    int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                      bool hitTriggers);
    bool AnyBoundsIn(const Vector3& min, const Vector3& max, uint32_t layerMask, bool hitTriggers,
                     const Rigidbody* ignore);
    // Applies pending changes and transforms moved by code, so that queries see them.
    void SyncTransforms();
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    void SetWheelTuning(const WheelTuning& tuning);

    // The simulation underneath, for the platform's own kits and benchmarks.
    PhysicsWorld& simulation();

private:
    friend class Rigidbody;
    friend class Collider;
    friend class WheelCollider;
    friend class PhysicsComponents;
    struct Impl;
    // The world's system; made when create is set, else null when the world has none.
    static Impl* Of(World& world, bool create);
    std::unique_ptr<Impl> impl_;
};

// Queries on the current world. Rays hit every collider on the layers of layerMask, triggers too
// unless told otherwise; a ray starting inside a collider does not hit it.
namespace Physics {
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
             uint32_t layerMask = kAllLayers, bool hitTriggers = true);
// Every collider on the ray, nearest first (equal distances in the colliders' order of joining).
int RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits,
               float maxDistance = kInfinity, uint32_t layerMask = kAllLayers, bool hitTriggers = true);
int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask = kAllLayers,
                  bool hitTriggers = true);
// Whether some collider of these layers, other than those of `ignore` and riding on it, may reach into the
// axis-aligned box (its bounds do): when none does, every ray inside the box misses them all, so a fan of
// rays can be skipped.
bool AnyBoundsIn(const Vector3& min, const Vector3& max, uint32_t layerMask = kAllLayers, bool hitTriggers = true,
                 const Rigidbody* ignore = nullptr);
void SyncTransforms();
void IgnoreLayerCollision(int a, int b, bool ignore = true);
bool GetIgnoreLayerCollision(int a, int b);
}  // namespace Physics
