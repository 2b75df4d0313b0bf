#pragma once
// Private state of PhysicsWorld, shared by its source files (bodies and step, shapes, contact reports,
// queries, wheels).
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/detail/bullet_convert.h"
#include "platform/physics/detail/physics_rays.h"
#include "platform/physics/physics_world.h"

// Which bodies may touch at all. Layers must accept each other both ways; static pairs never touch;
// a kinematic body meets static and kinematic ones only as or through a trigger.
struct PhysicsPairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// The ray a wheel casts: the chassis' collidesWith layers, never the chassis itself, never triggers,
// and no farther than the wheel's travel reaches.
struct PhysicsWheelRaycaster : btVehicleRaycaster {
    PhysicsWorld::Impl* world = nullptr;
    const btCollisionObject* chassis = nullptr;
    const btRaycastVehicle* vehicle = nullptr;
    LayerMask mask = AllLayers;
    std::vector<float> reach;  // per wheel: metres from the top of the travel to the lowest tyre point
    // The cheaper model of a far vehicle: a wheel casts a real ray only every rayInterval steps; between
    // them it meets the plane of its last hit on a static body, which is exact on flat ground.
    int rayInterval = 1;
    int stagger = 0;                        // 0 .. rayInterval - 1: where in the round this vehicle's real rays fall
    const uint64_t* staticEpoch = nullptr;  // the world's count of static changes: a remembered hit then goes
    struct Remembered {
        bool valid = false;
        int age = 0;  // steps since the real ray
        uint64_t epoch = 0;
        const btCollisionObject* object = nullptr;
        btVector3 point{0, 0, 0}, normal{0, 1, 0};
    };
    std::vector<Remembered> remembered;  // per wheel
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
};

// Bodies in cells of a grid over the ground plane (x, z), so that a short ray tests only what is near it
// instead of walking the whole broadphase tree. Objects and rays outside the grid fall into its border
// cells, which keeps every overlap.
struct PhysicsRayCells {
    struct Entry {
        btCollisionObject* object = nullptr;
        btVector3 min{0, 0, 0}, max{0, 0, 0};  // the broadphase bounds as the cells were built
        bool trigger = false;
    };
    float originX = 0, originZ = 0, inverseCell = 1;
    int columns = 1, rows = 1;
    std::vector<Entry> entries;
    std::vector<uint32_t> start;   // per cell where its entries begin in items, and one past the last
    std::vector<uint32_t> items;   // entry indices, cell after cell
    std::vector<uint32_t> always;  // entries too wide for cells, tested by every ray
    std::vector<uint32_t> seen;    // per entry, the last ray that tested it
    std::vector<uint32_t> cursor;  // building scratch
    bool dirty = true;

    int Column(float x) const;
    int Row(float z) const;
    // Lays the entries into cells of this size over the given ground rectangle.
    void Build(float minX, float minZ, float maxX, float maxZ, float cell);
};

// The bodies that move, each in the one cell (8 m) that holds the middle of its bounds, hashed into buckets
// of linked entries; a ray looks at its own cells and the ring around them. Moving a body relinks only it,
// so moves cost little and nothing is rebuilt. Bodies wider than a cell are in a list every ray looks at.
struct PhysicsMovingCells {
    static constexpr uint32_t None = 0xFFFFFFFFu;
    static constexpr uint32_t Buckets = 4096;  // a power of two; the last head, one past, is the wide list
    struct Entry {
        btCollisionObject* object = nullptr;
        btVector3 min{0, 0, 0}, max{0, 0, 0};  // the broadphase bounds as last read
        uint32_t body = None;
        uint32_t bucket = None;
        uint32_t previous = None, next = None;
        uint32_t seen = 0;  // the last ray that tested it
        bool trigger = false;
    };
    std::vector<Entry> entries;  // by the body's moving slot
    std::vector<uint32_t> heads = std::vector<uint32_t>(Buckets + 1, None);

    static int Cell(float v);
    static uint32_t BucketOf(int column, int row);
    void Add(uint32_t slot, btCollisionObject* object, uint32_t body, bool trigger);
    void Remove(uint32_t slot);   // the last entry takes the slot
    void Refresh(uint32_t slot);  // after the body's bounds may have changed
    void Link(uint32_t slot);
    void Unlink(uint32_t slot);
};

struct PhysicsWorld::Impl {
    static constexpr uint32_t None = 0xFFFFFFFFu;

    struct Body {
        uint32_t generation = 0;
        bool alive = false;
        bool enabled = false;  // in the Bullet world
        BodyType type = BodyType::Dynamic;
        bool isTrigger = false;
        bool useGravity = true;
        int layer = 0;
        LayerMask collidesWith = AllLayers;
        uint64_t userId = 0;
        uint64_t order = 0;  // creation order, never reused
        float mass = 1.0f;
        Vector3 centerOfMass;
        // Where Bullet's origin (its centre of mass) sits in the body's frame.
        Vector3 frameOffset;
        std::vector<ShapeDef> shapes;
        std::unique_ptr<btRigidBody> rigid;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<std::unique_ptr<btCollisionShape>> parts;
        std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
        Vector3 stepVelocity;  // linear velocity as the last step began
        bool syncPending = false;
        uint32_t vehicle = None;
        std::vector<uint32_t> ignoring;  // bodies set never to touch this one
        uint32_t movingSlot = None;      // place in the moving cells while a non-static body is in the world
    };

    struct Wheel {
        WheelDef def;
        float motorTorque = 0;
        float brakeTorque = 0;
        float steerDegrees = 0;
        bool grounded = false;  // as the last update left it
        float spinRate = 0;     // rad/s in the last update
        float angleBefore = 0;  // spin angle as the last update began
    };

    struct Vehicle {
        uint32_t generation = 0;
        bool alive = false;
        uint32_t body = None;
        std::unique_ptr<PhysicsWheelRaycaster> raycaster;
        std::unique_ptr<btRaycastVehicle> vehicle;
        std::vector<Wheel> wheels;
    };

    // A touching pair as seen after one step; kept to tell Enter, Stay and Exit apart.
    struct Pair {
        uint64_t orderA = 0, orderB = 0;  // orderA < orderB
        BodyId bodyA, bodyB;
        uint64_t userA = 0, userB = 0;
        bool trigger = false;
        bool triggerIsA = true;
        int shapeA = 0, shapeB = 0;
        int pointCount = 0;
        PhysicsContactPoint points[4];
        bool operator<(const Pair& o) const { return orderA != o.orderA ? orderA < o.orderA : orderB < o.orderB; }
        bool SameKey(const Pair& o) const { return orderA == o.orderA && orderB == o.orderB; }
    };

    Impl();
    ~Impl();

    // The live body named by id, or null; Mutable also logs a stale (non-null) id on behalf of call.
    Body* Get(BodyId id) {
        if (id.generation == 0 || id.index >= bodies.size()) return nullptr;
        Body& b = bodies[id.index];
        return b.alive && b.generation == id.generation ? &b : nullptr;
    }
    const Body* Get(BodyId id) const { return const_cast<Impl*>(this)->Get(id); }
    Body* Mutable(BodyId id, const char* call);
    BodyId IdOf(uint32_t index) const { return BodyId{index, bodies[index].generation}; }
    Vehicle* Get(VehicleId id);
    Vehicle* Mutable(VehicleId id, const char* call);
    Wheel* MutableWheel(VehicleId id, int wheel, const char* call);
    const Vehicle* Get(VehicleId id) const;
    Wheel* GetWheel(VehicleId id, int wheel);
    const Wheel* GetWheel(VehicleId id, int wheel) const;

    bool BuildShape(Body& body, std::string* error);
    btVector3 LocalInertia(const Body& body, float mass) const;
    void AddToWorld(uint32_t index);
    void RemoveFromWorld(uint32_t index);
    // Re-enters the world after a change Bullet only reads on insertion (flags, filters, shape).
    void Reinsert(uint32_t index);
    void ApplyMassAndGravity(Body& body);
    btTransform BulletTransform(const Body& body, const Vector3& position, const Quaternion& rotation) const;
    void MarkMoved(uint32_t index);
    // Wakes the dynamic bodies around a body that leaves or jumps: a sleeping body resting on it
    // would otherwise hang in the air, or keep a contact that no longer exists.
    void WakeAround(const btCollisionObject& object);
    void Sync();

    // Every ray of the world: short rays look in the cells (the static city, its triggers only when
    // asked, the bodies that move), long ones walk Bullet's broadphase.
    void CastRay(const btVector3& from, const btVector3& to, PhysicsRayVisitor& visitor, bool withTriggers);
    void RefreshRayCells();
    void TrackInWorld(uint32_t index, bool inWorld);
    void MarkBoundsChanged(const Body& body);
    // A moved body's place in the moving cells; all of them after a step.
    void RefreshMoving(const Body& body);
    void RefreshAllMoving();

    void UpdateVehicles(float dt);
    void HoldAtTravelTop(Vehicle& vehicle, float dt);
    void ApplyWheelParameters(Vehicle& vehicle);
    void ResetVehicleAt(uint32_t index);
    void DestroyVehicleAt(uint32_t index);

    void CollectPairs();
    void BuildReports();
    Vector3 ReportVelocity(uint32_t index) const;

    Vector3 gravity{0, -9.81f, 0};
    WheelTuning tuning;
    int stepCount = 0;
    uint64_t nextOrder = 1;
    int liveBodies = 0;
    // Grows whenever a body leaves the world or a static one is moved by code: far wheels then forget
    // their ground.
    uint64_t staticEpoch = 0;

    // Declared before the world so that they outlive it.
    PhysicsPairFilter pairFilter;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<Body> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<Vehicle> vehicles;
    std::vector<uint32_t> freeVehicles;

    PhysicsRayCells staticSolids, staticTriggers;
    PhysicsMovingCells movingCells;
    uint32_t rayStamp = 0;
    bool useRayCells = true;

    std::vector<uint32_t> movedBodies;  // poses set since the last sync
    bool steppedSinceSync = false;

    std::vector<Pair> previousPairs;
    std::vector<Pair> currentPairs;
    std::vector<ContactReport> contacts;
    std::vector<TriggerReport> triggers;

    // Query scratch, reused so that queries do not allocate once warm.
    struct RayCandidate {
        uint32_t index;
        int shape;
        float fraction;
        Vector3 normal;
    };
    std::vector<RayCandidate> rayCandidates;
    std::vector<std::pair<uint32_t, int>> overlapCandidates;
    std::unique_ptr<btSphereShape> probeSphere;
    std::unique_ptr<btCollisionObject> probeObject;
};

inline bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
