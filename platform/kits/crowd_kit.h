#pragma once
// The crowd-and-traffic agent kit: walkers that move on the navigation mesh as one crowd (they keep
// apart, follow the mesh round corners) and obey the pedestrian lights, and the marks the lights put on
// driving agents. The game sets which crossings are open; the kit keeps walkers off a closed crossing
// and counts who is on each one, which is what cars ask before they drive over it.
//
// Capacity is fixed when the crowd is made: joining, leaving and stepping never allocate.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/random.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

class CrowdSystem;

// A walker of the crowd. Its owner says where to go (Walk) and the crowd moves the object's transform
// there, on the mesh while the scene has one, in a straight line otherwise.
class CrowdWalker : public Component {
public:
    float radius = 0.35f;  /// m, how far other walkers keep from its centre
    float height = 1.75f;  /// m

    // Set by the crossing it stands by: it is inside a light's volume, and that light is red for it.
    bool insideSemaphore = false;
    bool redSemaphore = false;
    // What the owner's figure does, as the owner numbers it; a light that held the walker puts
    // lastState back when it lets it go.
    int animationState = 0;
    int lastState = 0;

    // Heads for target at speed (m/s) until Halt; the same call again changes nothing.
    void Walk(Vector3 target, float speed);
    // Stands still where it is.
    void Halt();

    bool walking() const { return walking_; }
    Vector3 target() const { return target_; }
    // m/s over the last step.
    float curMoveSpeed() const { return curMoveSpeed_; }
    // Standing at the kerb of a closed crossing it was about to step onto.
    bool waitingAtRed() const { return waitingAt_ >= 0; }
    // The closed crossing it waits at, or -1.
    int waitingAt() const { return waitingAt_; }
    // The crossing under it, or -1.
    int crossing() const { return crossing_; }
    // Moving on the navigation mesh (false: straight lines, the scene has no mesh).
    bool onMesh() const { return agent_ >= 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class CrowdSystem;
    CrowdSystem* system_ = nullptr;
    Vector3 target_;
    float speed_ = 0.0f;
    bool walking_ = false;
    bool requested_ = false;  // the crowd has the current target
    int waitingAt_ = -1;
    float curMoveSpeed_ = 0.0f;
    int crossing_ = -1;
    int agent_ = -1;  // index in the crowd
    Vector3 placed_;  // where the crowd last put it; a move from outside re-places the agent
};

// A driving agent the lights mark: a car, or a bicycle. It keeps the mark; how it drives is its owner's.
class CrowdVehicleAgent : public Component {
public:
    bool bicycle = false;          ///< scene data
    bool insideSemaphore = false;  ///< inside a signalled intersection (or a crosswalk's volume) now
};

// One pedestrian crossing over a road: a box on the ground, open (walkers may step on) or closed.
struct CrowdCrossing {
    Vector3 centre;
    Vector3 halfExtents;  // along the crossing's own axes; z runs across the road
    float yaw = 0.0f;     // degrees
    bool open = false;
    int walkersOn = 0;  // walkers inside, as of the last step
    // Kept from the pose: the turn into the crossing's own axes, and the squared radius of the circle
    // round its box, which turns most points away before any turning.
    Quaternion toLocal = Quaternion::identity();
    float reachSquared = 0.0f;
};

class CrowdSystem : public EngineSystem {
public:
    static constexpr int kCapacity = 512;  ///< walkers at once; more are moved in straight lines

    explicit CrowdSystem(World& world);
    ~CrowdSystem() override;
    CrowdSystem(const CrowdSystem&) = delete;
    CrowdSystem& operator=(const CrowdSystem&) = delete;

    // Crossings are added while a scene is built; they last until it unloads. Closed at first.
    int AddCrossing(Vector3 centre, Vector3 halfExtents, float yaw);
    void SetCrossingOpen(int crossing, bool open);
    const CrowdCrossing* Crossing(int crossing) const;
    int crossingCount() const { return static_cast<int>(crossings_.size()); }
    // The first crossing with walkers on it that the segment from a to b passes over, or -1.
    int OccupiedCrossingOn(Vector3 a, Vector3 b) const;

    // The people's own seeded draws (their looks, names, pace and paths), apart from the world's
    // source: adding or removing walkers leaves every other system's draws as they were.
    RandomSource random;

    // Walkers that stepped onto a crossing while it was closed; the kit's rule keeps it at 0, so a
    // rise is a fault.
    int enteredClosed() const { return enteredClosed_; }

    int walkerCount() const { return static_cast<int>(walkers_.size()); }
    const std::vector<CrowdWalker*>& walkers() const { return walkers_; }

    void PhysicsStep(float dt) override;
    void OnSceneUnload() override;

    void Join(CrowdWalker* walker);
    void Leave(CrowdWalker* walker);

    struct Impl;

private:
    bool Inside(const CrowdCrossing& c, Vector3 p) const;
    int CrossingAt(Vector3 p) const;
    void Bind();
    void Steer(CrowdWalker& w);
    void StepStraight(CrowdWalker& w, float dt);

    World& world_;
    std::unique_ptr<Impl> impl_;
    std::vector<CrowdWalker*> walkers_;
    std::vector<CrowdCrossing> crossings_;
    // The crossings whose circle reaches into each square of the ground, in the order they were added, so
    // a point is tested against the few near it and the first one containing it is still the lowest.
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
    int enteredClosed_ = 0;
};

// The people's draws of this world.
inline RandomSource& PeopleRandom(World& world) { return world.GetOrCreateSystem<CrowdSystem>().random; }
