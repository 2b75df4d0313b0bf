#pragma once
// The physics world: rigid bodies with box, sphere, capsule and static mesh colliders, trigger volumes,
// contact and trigger reports, raycasts and overlap queries, and raycast wheels under car bodies.
//
// Bodies are created from definition structs and named by generation-checked handles; a stale handle
// is refused (the call does nothing and returns a neutral value). Step advances exactly one fixed step
// and runs no user code; what touched during it is read afterwards from Contacts() and Triggers().
// Units: metres, kilograms, seconds; linear velocity m/s, angular velocity rad/s, both in world axes;
// wheel steer angles in degrees. Axes as in platform/math.h (x right, y up, z forward).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/kits/wheel_tuning.h"

// Layers are 0..31 and named by the game; a mask has bit n set for layer n.
using LayerMask = uint32_t;
inline constexpr LayerMask AllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a body
    bool IsNull() const { return generation == 0; }
    bool operator==(const BodyId&) const = default;
};

struct VehicleId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return generation == 0; }
    bool operator==(const VehicleId&) const = default;
};

enum class BodyType : uint8_t { Static, Dynamic, Kinematic };
enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh };

struct ShapeDef {
    ShapeKind kind = ShapeKind::Box;
    Vector3 center;                 /// metres, offset in the body's frame; usually zero
    Quaternion rotation;            /// turn of the shape in the body's frame; usually none
    Vector3 size{1, 1, 1};          /// metres, full size of a box along each axis
    float radius = 0.5f;            /// metres, sphere and capsule
    float height = 2.0f;            /// metres, capsule's total height along y, caps included
    std::vector<Vector3> vertices;  /// metres, mesh corners relative to center (static bodies only)
    std::vector<int> indices;       /// mesh triangles, three vertex indices each

    static ShapeDef Box(const Vector3& size, const Vector3& center = {});
    static ShapeDef Sphere(float radius, const Vector3& center = {});
    static ShapeDef Capsule(float radius, float height, const Vector3& center = {});
    static ShapeDef Mesh(std::vector<Vector3> vertices, std::vector<int> indices, const Vector3& center = {});
};

struct BodyDef {
    BodyType type = BodyType::Dynamic;
    float mass = 1.0f;                   /// kg, dynamic bodies; a traffic car is 4000
    Vector3 centerOfMass;                /// metres in the body's frame; usually zero
    bool useGravity = true;              /// gravity pulls the body; usually true
    Vector3 position;                    /// metres, world position of the body's frame
    Quaternion rotation;                 /// world rotation of the body's frame
    std::vector<ShapeDef> shapes;        /// mesh shapes only on static bodies; none: a point mass touching nothing
    bool isTrigger = false;              /// reports overlaps in Triggers() and pushes nothing
    int layer = 0;                       /// 0..31
    LayerMask collidesWith = AllLayers;  /// layers this body touches; both sides must agree
    uint64_t userId = 0;                 /// the owner's id, handed back in every report and hit
    float friction = 0.6f;               /// Coulomb friction coefficient; usually 0.6
    float restitution = 0.0f;            /// bounciness 0..1; usually 0
    float linearDamping = 0.0f;          /// share of linear speed lost per second, 0..1; usually 0
    float angularDamping = 0.05f;        /// share of angular speed lost per second, 0..1; usually 0.05
    bool lockRotation = false;           /// contacts never turn it (a walking figure); its pose may still be set
};

enum class ContactPhase : uint8_t { Enter, Stay, Exit };

struct PhysicsContactPoint {
    Vector3 point;         /// metres, world, midway between the two surfaces
    Vector3 normal;        /// world, unit, pointing from body B towards body A
    float separation = 0;  /// metres, negative when the surfaces overlap
};

// One touching pair in one step. A is the body created first.
struct ContactReport {
    ContactPhase phase = ContactPhase::Enter;
    BodyId bodyA, bodyB;
    uint64_t userA = 0, userB = 0;
    // Velocity of A minus velocity of B at their centres of mass as the step began (for a kinematic
    // body, the velocity of its move in this step): the approach speed of an impact, unchanged by it.
    Vector3 relativeVelocity;
    int shapeA = 0, shapeB = 0;  // index in each body's shapes of the touching part (the first point's)
    int pointCount = 0;          // 0 on Exit
    PhysicsContactPoint points[4];
};

// One overlap of a trigger with another body in one step. When both are triggers, the one created
// first is `trigger`.
struct TriggerReport {
    ContactPhase phase = ContactPhase::Enter;
    BodyId trigger, other;
    uint64_t triggerUserId = 0, otherUserId = 0;
    int triggerShape = 0, otherShape = 0;
};

struct PhysicsRayHit {
    BodyId body;
    uint64_t userId = 0;
    int shape = 0;       /// index in the body's shapes
    Vector3 point;       /// world
    Vector3 normal;      /// world, unit, facing the ray
    float distance = 0;  /// metres from the origin
};

struct PhysicsOverlap {
    BodyId body;
    uint64_t userId = 0;
    int shape = 0;  /// index in the body's shapes
};

struct WheelDef {
    Vector3 localPosition;             /// metres in the body's frame: top of the suspension travel
    float radius = 0.35f;              /// metres; a traffic car's wheel is about 0.35
    float suspensionDistance = 0.05f;  /// metres of travel below localPosition; the game uses 0.05
    float spring = 25000.0f;           /// N/m around the target position; the game uses 25000
    float damper = 1500.0f;            /// N·s/m; the game uses 1500
    float targetPosition = 0.5f;       /// 0..1 along the travel where the loaded wheel rests (0 hangs free)
    float mass = 1500.0f;              /// kg, spinning mass of the wheel; the game's cars use 1500
    bool steerable = false;            /// SetSteerAngle turns this wheel; false for a rear axle
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Blocks Bullet's allocator took from the heap since the process started. It reuses the blocks Bullet
    // gave back, so a steady world adds none.
    static long long BulletHeapBlocks();

    void SetGravity(const Vector3& gravity);  // m/s², default (0, -9.81, 0)
    Vector3 GetGravity() const;

    // Bodies. CreateBody returns a null id (and logs why) when the definition cannot make a body.
    BodyId CreateBody(const BodyDef& def);
    void DestroyBody(BodyId id);
    bool IsValid(BodyId id) const;
    int BodyCount() const;
    // A disabled body leaves the simulation and every query until enabled again; its contacts end.
    void SetBodyEnabled(BodyId id, bool enabled);
    bool IsBodyEnabled(BodyId id) const;
    // Brings a body back as if made anew at this pose: enabled, at rest (velocities and forces cleared,
    // its vehicle's wheels unspun, uncompressed and without controls), last in creation order. Lets a
    // pooled object keep its body and vehicle instead of rebuilding them.
    void Respawn(BodyId id, const Vector3& position, const Quaternion& rotation);
    BodyType GetBodyType(BodyId id) const;
    uint64_t GetUserId(BodyId id) const;

    // Pose of the body's frame. Setting it teleports a dynamic or static body; a kinematic body moves
    // there over the next step, pushing what is in the way. Teleport never implies motion.
    Vector3 GetPosition(BodyId id) const;
    Quaternion GetRotation(BodyId id) const;
    void SetPose(BodyId id, const Vector3& position, const Quaternion& rotation);
    void Teleport(BodyId id, const Vector3& position, const Quaternion& rotation);

    // Velocities of the centre of mass; a kinematic body's come from its moves and cannot be set.
    Vector3 GetLinearVelocity(BodyId id) const;
    void SetLinearVelocity(BodyId id, const Vector3& velocity);
    Vector3 GetAngularVelocity(BodyId id) const;  // rad/s
    void SetAngularVelocity(BodyId id, const Vector3& radiansPerSecond);
    // Forces act over the next step only (N); impulses change the velocity at once (N·s).
    void AddForce(BodyId id, const Vector3& force);
    void AddForceAtPosition(BodyId id, const Vector3& force, const Vector3& worldPoint);
    void AddImpulse(BodyId id, const Vector3& impulse);
    void AddImpulseAtPosition(BodyId id, const Vector3& impulse, const Vector3& worldPoint);
    void AddTorque(BodyId id, const Vector3& newtonMetres);  // over the next step, world axes
    void AddTorqueImpulse(BodyId id, const Vector3& newtonMetreSeconds);

    // Switches a dynamic body to kinematic (not moved by physics) and back; static bodies stay static.
    void SetKinematic(BodyId id, bool kinematic);
    bool IsKinematic(BodyId id) const;
    void SetUseGravity(BodyId id, bool useGravity);
    bool GetUseGravity(BodyId id) const;
    void SetMass(BodyId id, float kilograms);
    float GetMass(BodyId id) const;
    void SetCenterOfMass(BodyId id, const Vector3& local);
    Vector3 GetCenterOfMass(BodyId id) const;
    void SetLayer(BodyId id, int layer);
    int GetLayer(BodyId id) const;
    void SetCollidesWith(BodyId id, LayerMask mask);
    LayerMask GetCollidesWith(BodyId id) const;
    bool IsTrigger(BodyId id) const;
    // These two never touch, whatever their layers (parts of one object, say).
    void SetIgnoreCollision(BodyId a, BodyId b, bool ignore);
    // A resting body falls asleep; touching it, pushing it or changing its velocity wakes it.
    bool IsAwake(BodyId id) const;
    void WakeUp(BodyId id);

    // Advances exactly one step of dt seconds (the engine uses 0.02), then rebuilds the reports.
    void Step(float dt);
    int StepCount() const;
    // Pairs that touched in the last step, or stopped touching in it (Exit, also for a body disabled
    // or destroyed since the step before), ordered by A's creation order then B's. Touching means
    // within the contact margin (about 2 cm), where the solver already acts. Static pairs and pairs
    // whose layers exclude each other never appear.
    const std::vector<ContactReport>& Contacts() const;
    // Overlaps with triggers in the last step (real overlap, no margin), in the same order and with
    // the same phases.
    const std::vector<TriggerReport>& Triggers() const;

    // Brings query structures up to date with poses set since the last step. Queries call it
    // themselves when needed; calling it more often is harmless.
    void SyncTransforms();

    // Queries see enabled bodies whose layer is in mask; triggers only when hitTriggers is true.
    // A ray starting inside a collider does not hit that collider. direction need not be unit.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask, PhysicsRayHit& out,
                 bool hitTriggers) const;
    // Every shape on the ray, one hit each (its nearest point), sorted by distance ascending; equal
    // distances by body creation order, then shape index. Replaces the contents of out; returns the
    // number of hits.
    int RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                   std::vector<PhysicsRayHit>& out, bool hitTriggers) const;
    // Shapes overlapping the sphere, by body creation order then shape index. Replaces out.
    int OverlapSphere(const Vector3& center, float radius, LayerMask mask, std::vector<PhysicsOverlap>& out,
                      bool hitTriggers) const;
    // Whether the bounds of some body of these layers reach into the box (bounds only, with the broadphase's
    // margins), leaving out the bodies the filter does not count. False means no ray inside the box can hit
    // anything counted, so the rays need not be cast.
    struct BoundsFilter {
        virtual ~BoundsFilter() = default;
        virtual bool Counts(uint64_t userId) const = 0;
    };
    bool AnyBoundsIn(const Vector3& min, const Vector3& max, LayerMask mask, bool hitTriggers,
                     const BoundsFilter* filter = nullptr) const;

    // Short rays (wheels, probes) look only at the bodies in their cells of a grid over the ground instead of
    // walking the whole broadphase tree; both ways find the same hits. On by default; off is for comparing.
    void SetRayCells(bool on);
    bool RayCells() const;

    // Wheels: one vehicle per dynamic body; its wheels ride on raycasts against the body's
    // collidesWith layers (triggers and the body itself excluded). A destroyed body takes its vehicle.
    VehicleId CreateVehicle(BodyId chassis);
    void DestroyVehicle(VehicleId id);
    bool IsValid(VehicleId id) const;
    BodyId GetVehicleBody(VehicleId id) const;
    VehicleId GetVehicleOf(BodyId chassis) const;     // null when the body has none
    int AddWheel(VehicleId id, const WheelDef& def);  // the wheel's index, or -1
    int WheelCount(VehicleId id) const;
    // Signed speed along the body's forward axis, m/s.
    float GetVehicleSpeed(VehicleId id) const;
    // The cheaper wheel model for far vehicles: each wheel casts a real ray only every `steps` steps and
    // in between meets the plane of its last hit on static ground (exact on flat ground; another car or
    // moved ground under the wheel needs the real ray). 1, the default, casts every step.
    void SetWheelRayInterval(VehicleId id, int steps);
    int GetWheelRayInterval(VehicleId id) const;

    // Per wheel. Positive motor torque drives forward; brake torque (never negative) first cancels
    // the motor's torque and holds the wheel with what remains. Positive steer turns right.
    void SetMotorTorque(VehicleId id, int wheel, float newtonMetres);
    float GetMotorTorque(VehicleId id, int wheel) const;
    void SetBrakeTorque(VehicleId id, int wheel, float newtonMetres);
    float GetBrakeTorque(VehicleId id, int wheel) const;
    void SetSteerAngle(VehicleId id, int wheel, float degrees);
    float GetSteerAngle(VehicleId id, int wheel) const;
    // World pose of the wheel's centre, its rotation including steer and spin.
    void GetWheelWorldPose(VehicleId id, int wheel, Vector3& position, Quaternion& rotation) const;
    bool IsWheelGrounded(VehicleId id, int wheel) const;
    WheelDef GetWheelDef(VehicleId id, int wheel) const;
    void SetWheelSpring(VehicleId id, int wheel, float newtonsPerMetre);
    void SetWheelDamper(VehicleId id, int wheel, float newtonSecondsPerMetre);
    void SetWheelTargetPosition(VehicleId id, int wheel, float fraction);
    void SetWheelSuspensionDistance(VehicleId id, int wheel, float metres);
    void SetWheelRadius(VehicleId id, int wheel, float metres);
    void SetWheelMass(VehicleId id, int wheel, float kilograms);
    // Spin speed in revolutions per minute as of the last step, forward positive.
    float GetWheelRpm(VehicleId id, int wheel) const;
    // Zeroes the wheel's spin angle (the steer angle stays).
    void ResetWheelSpin(VehicleId id, int wheel);

    // How wheel values map onto the raycast wheels; applies to every vehicle from the next step.
    void SetWheelTuning(const WheelTuning& tuning);
    const WheelTuning& GetWheelTuning() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
