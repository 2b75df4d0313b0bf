/*
 * Steps pedestrians over the ground and holds them at closed crossings. Each PhysicsStep first has
 * Bind match the Detour crowd to the current mesh, then Steer passes each walker's wish to its
 * agent, the crowd updates once, and the agents' positions are copied back to the transforms.
 * Walkers without an agent go through StepStraight instead, under the same kerb rule. Last, the
 * walkers on each crossing are counted again, and the crossing_ stored then is what the next
 * step's kerb check reads.
 */
#include "platform/kits/crowd_kit.h"

#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>

#include "platform/navigation/detail/navigation_internal.h"
#include "platform/navigation/navigation_system.h"

namespace {
// How far ahead a walker looks for the kerb of a closed crossing: its radius and half a stride.
constexpr float kKerbLookAhead = 0.5f;
// A walker this close to its target (horizontally) has arrived and is stopped by the crowd.
constexpr float kArrived = 0.05f;
// A walker put more than this far from where the crowd left it (a pool spawn, a teleport) is placed again.
constexpr float kMovedFromOutside = 0.5f;
constexpr float kAcceleration = 8.0f;  // m/s², so a walker halts within a step or two at a red light

float Horizontal(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

constexpr float kCrossingCell = 16.0f;  // m: a square of the crossings' index, about a crosswalk's length
int CellOf(float metres) { return static_cast<int>(std::floor(metres / kCrossingCell)); }
// x fills the upper 32 bits and z the lower. z goes through uint32 first, or a negative z would
// spread its sign bits over x.
std::int64_t CellKey(int x, int z) {
    return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(z));
}
}  // namespace

struct CrowdSystem::Impl {
    dtCrowd* crowd = nullptr;
    const NavMeshData* mesh = nullptr;  // the mesh the crowd was made on
    ~Impl() { dtFreeCrowd(crowd); }
};

// ---- walker ----

void CrowdWalker::OnEnable() {
    system_ = &world().GetOrCreateSystem<CrowdSystem>();
    system_->Join(this);
}

// The target and walking_ survive, so a walker enabled again resumes its walk once Join has
// cleared its agent.
void CrowdWalker::OnDisable() {
    if (system_) system_->Leave(this);
    curMoveSpeed_ = 0.0f;
    waitingAt_ = -1;
    crossing_ = -1;
}

void CrowdWalker::Walk(Vector3 target, float speed) {
    if (walking_ && (target - target_).sqrMagnitude() < 1e-6f && std::abs(speed - speed_) < 1e-4f) return;
    target_ = target;
    speed_ = speed;
    walking_ = true;
    // Makes the next Steer send the new target and speed to the crowd.
    requested_ = false;
}

void CrowdWalker::Halt() {
    // requested_ stays up: the next step asks the crowd to stand, or the agent would walk on to its
    // last target.
    walking_ = false;
}

// ---- system ----

CrowdSystem::CrowdSystem(World& world)
    : random(world.options().seed ^ 0x5bd1e995u), world_(world), impl_(std::make_unique<Impl>()) {
    walkers_.reserve(kCapacity);
}

CrowdSystem::~CrowdSystem() = default;

int CrowdSystem::AddCrossing(Vector3 centre, Vector3 halfExtents, float yaw) {
    CrowdCrossing c{centre, halfExtents, yaw, false, 0};
    c.toLocal = Quaternion::Euler(0, yaw, 0).Inverse();
    c.reachSquared = halfExtents.x * halfExtents.x + halfExtents.z * halfExtents.z;
    crossings_.push_back(c);
    const int index = static_cast<int>(crossings_.size()) - 1;
    const float reach = std::sqrt(c.reachSquared);
    // Lists the crossing in each cell its circle's bounding square touches, so a lookup needs just
    // the one cell under the point. With centre.x 10 and a reach of 8, x runs from 2 to 18: cells
    // 0 and 1.
    for (int x = CellOf(centre.x - reach); x <= CellOf(centre.x + reach); ++x)
        for (int z = CellOf(centre.z - reach); z <= CellOf(centre.z + reach); ++z) cells_[CellKey(x, z)].push_back(index);
    return index;
}

void CrowdSystem::SetCrossingOpen(int crossing, bool open) {
    if (crossing >= 0 && crossing < crossingCount()) crossings_[static_cast<size_t>(crossing)].open = open;
}

const CrowdCrossing* CrowdSystem::Crossing(int crossing) const {
    return crossing >= 0 && crossing < crossingCount() ? &crossings_[static_cast<size_t>(crossing)] : nullptr;
}

bool CrowdSystem::Inside(const CrowdCrossing& c, Vector3 p) const {
    const Vector3 d = p - c.centre;
    if (d.x * d.x + d.z * d.z > c.reachSquared) return false;
    const Vector3 local = c.toLocal * d;
    // Height counts too: a point further than halfExtents.y above or below the centre is not on
    // the crossing.
    return std::abs(local.x) <= c.halfExtents.x && std::abs(local.z) <= c.halfExtents.z &&
           std::abs(local.y) <= c.halfExtents.y;
}

int CrowdSystem::CrossingAt(Vector3 p) const {
    const auto cell = cells_.find(CellKey(CellOf(p.x), CellOf(p.z)));
    if (cell == cells_.end()) return -1;
    for (int i : cell->second)
        if (Inside(crossings_[static_cast<size_t>(i)], p)) return i;
    return -1;
}

int CrowdSystem::OccupiedCrossingOn(Vector3 a, Vector3 b) const {
    // Samples a metre apart: a crossing is several metres wide, a car's look ahead some ten.
    const float length = Horizontal(b - a);
    // At least one interval, so a segment of no length does not divide by zero. A length of 9.4
    // gives 10 intervals and 11 points.
    const int samples = std::max(1, static_cast<int>(std::ceil(length)));
    // Goes by index, not by distance from a: of two occupied crossings on the segment, the one
    // added earlier is returned.
    for (size_t i = 0; i < crossings_.size(); ++i) {
        const CrowdCrossing& c = crossings_[i];
        if (c.walkersOn == 0) continue;
        for (int s = 0; s <= samples; ++s)
            if (Inside(c, Vector3::Lerp(a, b, static_cast<float>(s) / static_cast<float>(samples))))
                return static_cast<int>(i);
    }
    return -1;
}

// Only lists the walker; Steer makes its agent during a step, once Bind has a crowd ready. Joining
// twice does nothing.
void CrowdSystem::Join(CrowdWalker* walker) {
    if (std::find(walkers_.begin(), walkers_.end(), walker) != walkers_.end()) return;
    walkers_.push_back(walker);  // within the reserve up to kCapacity
    walker->agent_ = -1;
    walker->requested_ = false;
    walker->placed_ = walker->transform().position();
}

// Removes the agent before its index is forgotten, which frees its place in the crowd. The other
// walkers keep their order, and so the order they are steered in.
void CrowdSystem::Leave(CrowdWalker* walker) {
    auto it = std::find(walkers_.begin(), walkers_.end(), walker);
    if (it == walkers_.end()) return;
    if (walker->agent_ >= 0 && impl_->crowd) impl_->crowd->removeAgent(walker->agent_);
    walker->agent_ = -1;
    walkers_.erase(it);
}

void CrowdSystem::OnSceneUnload() {
    crossings_.clear();
    cells_.clear();
    enteredClosed_ = 0;
    // The agent indices die with the crowd freed below, so no walker may keep one.
    for (CrowdWalker* w : walkers_) w->agent_ = -1;
    walkers_.clear();
    dtFreeCrowd(impl_->crowd);
    impl_->crowd = nullptr;
    impl_->mesh = nullptr;
}

void CrowdSystem::Bind() {
    NavigationSystem* nav = world_.FindSystem<NavigationSystem>();
    if (!nav) return;
    // The first walker waits for a mesh still being built, so every run starts the crowd at the same step.
    if (nav->building()) nav->FinishBuild();
    const NavMeshData* mesh = nav->mesh();
    if (mesh == impl_->mesh) return;
    // Noted before init is tried: if init fails, the same mesh is not tried again each step, and
    // the walkers go in straight lines.
    impl_->mesh = mesh;
    // Old indices mean nothing in the crowd that init sets up. Steer adds each walker afresh and
    // sends its target again.
    for (CrowdWalker* w : walkers_) {
        w->agent_ = -1;
        w->requested_ = false;
    }
    if (!mesh) {
        dtFreeCrowd(impl_->crowd);
        impl_->crowd = nullptr;
        return;
    }
    if (!impl_->crowd) impl_->crowd = dtAllocCrowd();
    if (!impl_->crowd->init(kCapacity, 0.6f, mesh->impl_->mesh)) {
        dtFreeCrowd(impl_->crowd);
        impl_->crowd = nullptr;
    }
}

// Turns one walker's wish into requests to its agent, adding the agent first if it has none. It
// moves nothing itself; the crowd's update does. Needs a crowd.
void CrowdSystem::Steer(CrowdWalker& w) {
    dtCrowd& crowd = *impl_->crowd;
    const Vector3 position = w.transform().position();
    // The agent would otherwise pull the walker back to where the crowd had it. Dropping it here
    // lets the block below add it at the new place in the same step.
    if (w.agent_ >= 0 && Horizontal(position - w.placed_) > kMovedFromOutside) {
        crowd.removeAgent(w.agent_);
        w.agent_ = -1;
    }
    if (w.agent_ < 0) {
        dtCrowdAgentParams params{};
        params.radius = w.radius;
        params.height = w.height;
        params.maxAcceleration = kAcceleration;
        params.maxSpeed = std::max(w.speed_, 0.1f);
        params.collisionQueryRange = w.radius * 8.0f;
        params.pathOptimizationRange = 10.0f;
        params.separationWeight = 1.0f;
        // No velocity sampling: separation keeps walkers apart at a fraction of its cost.
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_SEPARATION;
        const DtVec at(position);
        w.agent_ = crowd.addAgent(at, &params);
        w.requested_ = false;
        // No room in the crowd: PhysicsStep moves this walker in a straight line, and the next
        // step tries again.
        if (w.agent_ < 0) return;
        w.placed_ = position;
    }
    // Measured from the agent's own position, which is held to the mesh and can differ from the
    // transform.
    const float* placed = crowd.getAgent(w.agent_)->npos;
    const Vector3 here{placed[0], placed[1], placed[2]};
    const bool arrived = Horizontal(w.target_ - here) <= kArrived;
    const Vector3 towards = w.target_ - here;
    const float reach = Horizontal(towards);
    bool hold = !w.walking_ || arrived;
    w.waitingAt_ = -1;
    // Only a walker not yet on a crossing is held. One already on it when it closes walks on,
    // rather than stopping in the road.
    if (!hold && w.crossing_ < 0 && reach > 1e-4f) {
        // With the default radius this looks 0.35 + 0.5 = 0.85 m ahead, towards the target.
        const Vector3 ahead = here + Vector3{towards.x, 0, towards.z} * ((w.radius + kKerbLookAhead) / reach);
        const int kerb = CrossingAt(ahead);
        if (kerb >= 0 && !crossings_[static_cast<size_t>(kerb)].open) {
            hold = true;
            w.waitingAt_ = kerb;
        }
    }
    if (hold) {
        if (w.requested_ || w.waitingAt_ >= 0) {
            const float still[3] = {0, 0, 0};
            crowd.requestMoveVelocity(w.agent_, still);
            // The zero velocity replaced the target in the crowd, so it has to be sent again when
            // the walker may go.
            w.requested_ = false;
        }
        return;
    }
    // A target is sent once; repeating it each step would restart the agent's path search.
    if (w.requested_) return;
    // The agent still has the speed it was added or last sent with, and Walk may have changed it
    // since.
    dtCrowdAgentParams params = crowd.getAgent(w.agent_)->params;
    params.maxSpeed = std::max(w.speed_, 0.1f);
    crowd.updateAgentParameters(w.agent_, &params);
    dtPolyRef ref = 0;
    DtVec nearest;
    const DtVec goal(w.target_);
    crowd.getNavMeshQuery()->findNearestPoly(goal, crowd.getQueryHalfExtents(), crowd.getFilter(0), &ref, nearest);
    // With no polygon near the goal, requested_ stays false and the next step asks again.
    if (ref && crowd.requestMoveTarget(w.agent_, ref, nearest)) w.requested_ = true;
}

// Moves a walker without the crowd: no separation, no mesh, and its height stays as it is.
void CrowdSystem::StepStraight(CrowdWalker& w, float dt) {
    Transform& t = w.transform();
    const Vector3 here = t.position();
    Vector3 towards = w.target_ - here;
    towards.y = 0;
    const float reach = towards.magnitude();
    w.waitingAt_ = -1;
    if (!w.walking_ || reach <= kArrived) {
        w.curMoveSpeed_ = 0.0f;
        return;
    }
    const Vector3 dir = towards / reach;
    if (w.crossing_ < 0) {
        const int kerb = CrossingAt(here + dir * (w.radius + kKerbLookAhead));
        if (kerb >= 0 && !crossings_[static_cast<size_t>(kerb)].open) {
            w.waitingAt_ = kerb;
            w.curMoveSpeed_ = 0.0f;
            return;
        }
    }
    // Never past the target: with 0.06 m left, 5 m/s and a step of 0.02 s, it moves 0.06 m instead
    // of 0.1 and reports 3 m/s.
    const float step = std::min(reach, w.speed_ * dt);
    const Vector3 next = here + dir * step;
    t.SetPositionAndRotation(next, Quaternion::LookRotation(dir));
    w.placed_ = next;
    // The full speed unless it arrived within the step (division would round 0.1 below itself).
    w.curMoveSpeed_ = step < reach ? w.speed_ : step / dt;
}

// All walkers are steered before the single update, so the crowd moves them together, and
// crossings are counted only after everyone has moved.
void CrowdSystem::PhysicsStep(float dt) {
    if (walkers_.empty() || dt <= 0.0f) return;
    Bind();
    dtCrowd* crowd = impl_->crowd;
    if (crowd) {
        for (CrowdWalker* w : walkers_) Steer(*w);
        crowd->update(dt, nullptr);
    }
    for (CrowdWalker* w : walkers_) {
        if (!crowd || w->agent_ < 0) {
            StepStraight(*w, dt);
        } else {
            const dtCrowdAgent* agent = crowd->getAgent(w->agent_);
            const Vector3 position{agent->npos[0], agent->npos[1], agent->npos[2]};
            // The vertical part is dropped, so figures stay upright on slopes and the speed is the
            // horizontal one.
            const Vector3 velocity{agent->vel[0], 0, agent->vel[2]};
            w->curMoveSpeed_ = velocity.magnitude();
            Transform& t = w->transform();
            // Below this speed the direction is mostly noise, so the walker keeps its facing and
            // at most shifts its position.
            if (w->curMoveSpeed_ > 0.05f)
                t.SetPositionAndRotation(position, Quaternion::LookRotation(velocity / w->curMoveSpeed_));
            else if (Horizontal(position - t.position()) > 1e-4f)
                t.SetPosition(position);
            w->placed_ = position;
        }
    }
    for (CrowdCrossing& c : crossings_) c.walkersOn = 0;
    for (CrowdWalker* w : walkers_) {
        const int was = w->crossing_;
        w->crossing_ = CrossingAt(w->transform().position());
        if (w->crossing_ < 0) continue;
        CrowdCrossing& on = crossings_[static_cast<size_t>(w->crossing_)];
        ++on.walkersOn;
        // Counts only a step from no crossing onto a closed one; a walker caught on it by the
        // change of light does not count.
        if (was < 0 && !on.open) ++enteredClosed_;
    }
}
