// Path queries on a built navigation mesh, and an agent's motion along those paths.
#include <DetourPathCorridor.h>

#include <cfloat>
#include <cstdio>
#include <limits>

#include "platform/base/log.h"
#include "platform/navigation/detail/navigation_internal.h"

namespace {
// Guards the Detour searches and SetDestination against NaN and infinite coordinates.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Format(const Vector3& v) {
    // Very large floats can need more than 96 characters; snprintf then cuts the text short and
    // still terminates it.
    char text[96];
    std::snprintf(text, sizeof(text), "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return text;
}
}  // namespace

std::string_view Describe(NavPathStatus status) {
    switch (status) {
        case NavPathStatus::Complete: return "path reaches the destination";
        case NavPathStatus::Partial: return "path ends short of the destination";
        case NavPathStatus::NoPath: return "no path leads closer to the destination";
        case NavPathStatus::InvalidStart: return "start is off the navigation mesh";
        case NavPathStatus::InvalidEnd: return "destination is off the navigation mesh";
    }
    // Reached only by a value outside the enumerators above.
    return "unknown path status";
}

// ---------------------------------------------------------------------------------------------
// Queries

Vector3 NavMeshData::Impl::StartExtents() const {
    // Half sizes of the search box around a start point, at least agentHeight up and down.
    // PlanPath and Raycast still apply maxStartOffset afterwards as a straight distance; Follow
    // takes the box result as it is.
    const float r = settings.maxStartOffset;
    return {r, std::max(r, settings.agentHeight), r};
}

bool NavMeshData::Impl::FindNearest(const Vector3& p, const Vector3& halfExtents, dtPolyRef& ref,
                                    Vector3& nearest) const {
    ref = 0;
    DtVec out;
    if (!Finite(p)) return false;
    // Detour reports success with a zero reference when the box holds no polygon, so both are
    // tested. On failure nearest keeps its old value.
    if (dtStatusFailed(query->findNearestPoly(DtVec(p), DtVec(halfExtents), &filter, &ref, out)) || ref == 0)
        return false;
    nearest = out.ToVector3();
    return true;
}

// Snaps both ends to the mesh, then searches polygons between them. The polygons stay in the
// shared pathPolys, which the next PlanPath or Raycast overwrites, so callers must use or copy
// them at once.
NavMeshData::Impl::Plan NavMeshData::Impl::PlanPath(const Vector3& from, const Vector3& to) {
    Plan plan;
    dtPolyRef startRef = 0, endRef = 0;
    if (!FindNearest(from, StartExtents(), startRef, plan.start) ||
        Vector3::Distance(from, plan.start) > settings.maxStartOffset) {
        plan.status = NavPathStatus::InvalidStart;
        return plan;
    }
    const float e = settings.maxEndOffset;
    Vector3 endOnMesh;
    if (!FindNearest(to, {e, std::max(e, settings.agentHeight), e}, endRef, endOnMesh) ||
        Vector3::Distance(to, endOnMesh) > e) {
        plan.status = NavPathStatus::InvalidEnd;
        return plan;
    }
    int count = 0;
    const dtStatus status = query->findPath(startRef, endRef, DtVec(plan.start), DtVec(endOnMesh), &filter,
                                            pathPolys.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) {
        plan.status = NavPathStatus::NoPath;
        return plan;
    }
    plan.polyCount = count;
    // findPath also succeeds when the end cannot be reached, giving the polygons towards the
    // closest one it found. Only comparing the last polygon with endRef tells the two cases apart.
    const dtPolyRef last = pathPolys[static_cast<size_t>(count - 1)];
    if (last != endRef) {
        // The end's polygon is out of reach: head for the point of the last polygon nearest to it.
        DtVec closest;
        if (dtStatusFailed(query->closestPointOnPoly(last, DtVec(endOnMesh), closest, nullptr))) {
            plan.status = NavPathStatus::NoPath;
            return plan;
        }
        plan.end = closest.ToVector3();
        // If the closest reachable point is practically the start, walking there gains nothing.
        // With a tolerance of 0.1 m, a path that ends 0.05 m from the start is NoPath and one that
        // ends 3 m away is Partial.
        plan.status = HorizontalDistance(plan.end, plan.start) <= settings.pathEndTolerance ? NavPathStatus::NoPath
                                                                                            : NavPathStatus::Partial;
        return plan;
    }
    plan.end = endOnMesh;
    // Only the horizontal gap counts, so a target straight above the mesh, within maxEndOffset, is
    // still Complete.
    plan.status = HorizontalDistance(endOnMesh, to) <= settings.pathEndTolerance ? NavPathStatus::Complete
                                                                                 : NavPathStatus::Partial;
    return plan;
}

NavPathStatus NavMeshData::FindPath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) const {
    // Cleared first, so every failure below leaves the caller with an empty list.
    corners.clear();
    Impl& m = *impl_;
    const Impl::Plan plan = m.PlanPath(from, to);
    if (plan.status != NavPathStatus::Complete && plan.status != NavPathStatus::Partial) return plan.status;
    int count = 0;
    if (dtStatusFailed(m.query->findStraightPath(DtVec(plan.start), DtVec(plan.end), m.pathPolys.data(), plan.polyCount,
                                                 m.cornerVerts.data(), nullptr, nullptr, &count, Impl::kMaxCorners)) ||
        count == 0)
        return NavPathStatus::NoPath;
    corners.reserve(static_cast<size_t>(count));
    // Vertices are packed as x, y, z, so corner 2 starts at float 6.
    for (int i = 0; i < count; ++i) corners.push_back(ToVector3(&m.cornerVerts[static_cast<size_t>(i) * 3]));
    return plan.status;
}

bool NavMeshData::SamplePosition(Vector3 near, float maxDistance, Vector3& out) const {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances.
    if (!(maxDistance > 0) || !std::isfinite(maxDistance)) return false;
    dtPolyRef ref = 0;
    Vector3 nearest;
    if (!impl_->FindNearest(near, {maxDistance, maxDistance, maxDistance}, ref, nearest)) return false;
    // The search box reaches further at its corners than along its axes: with maxDistance 2 a
    // corner lies about 3.46 m away. This test trims the box to a sphere.
    if (Vector3::Distance(near, nearest) > maxDistance) return false;
    out = nearest;
    return true;
}

// Returns true when the way is blocked, and also when the query cannot be made: an end that is not
// finite, a start off the mesh or a failed Detour call. In those cases the hit has a position but
// no computed distance or normal.
bool NavMeshData::Raycast(Vector3 from, Vector3 to, NavRaycastHit& hit) const {
    Impl& m = *impl_;
    hit = NavRaycastHit{};
    hit.position = from;
    dtPolyRef startRef = 0;
    Vector3 start;
    if (!Finite(to) || !m.FindNearest(from, m.StartExtents(), startRef, start) ||
        Vector3::Distance(from, start) > m.settings.maxStartOffset)
        return true;
    hit.position = start;
    float t = 0;
    DtVec normal;
    int visited = 0;
    if (dtStatusFailed(m.query->raycast(startRef, DtVec(start), DtVec(to), &m.filter, &t, normal, m.pathPolys.data(),
                                        &visited, Impl::kMaxPathPolys)))
        return true;
    // Detour leaves t at FLT_MAX when the ray reaches its end; otherwise t is the fraction
    // travelled. From x = 0 to x = 10, t = 0.3 puts the hit at x = 3.
    const bool blocked = t != FLT_MAX;
    Vector3 end = blocked ? start + (to - start) * t : to;
    float height = 0;
    // The ray is traced in the horizontal plane, so the interpolated height can miss the ground.
    // The last polygon visited supplies the real height; if it cannot, the interpolated one stays.
    if (visited > 0 &&
        dtStatusSucceed(m.query->getPolyHeight(m.pathPolys[static_cast<size_t>(visited - 1)], DtVec(end), &height)))
        end.y = height;
    hit.position = end;
    hit.distance = HorizontalDistance(start, end);
    if (blocked) {
        Vector3 n{normal.v[0], 0.0f, normal.v[2]};
        Vector3 dir{to.x - start.x, 0.0f, to.z - start.z};
        if (Vector3::Dot(n, dir) > 0) n = -n;  // Detour's side depends on its winding; ours faces the start
        hit.normal = n.normalized();
    }
    return blocked;
}

const NavMeshSettings& NavMeshData::settings() const { return impl_->settings; }
const NavMeshBuildStats& NavMeshData::stats() const { return impl_->stats; }

// ---------------------------------------------------------------------------------------------
// Agent motion

namespace {
// A position moved from outside drifts the corridor away from the best path (it only stretches
// the corridor); after this much drift, or a move the corridor cannot follow, the agent plans again.
constexpr float kReplanDrift = 1.0f;
// Same destination, same position: below this they are treated as unchanged.
constexpr float kSameSqr = 1e-8f;
}  // namespace

// State of one agent. A new destination sets pending, the next Step turns that into a plan, and
// success sets hasPath. While hasPath holds, corners[0] is the corridor's own position and
// corners[1], if present, is the next point to walk to.
struct NavAgentMotion::Impl {
    // Weak, so an agent does not keep a replaced mesh alive; Step locks it for the length of one
    // call.
    std::weak_ptr<NavMeshData::Impl> mesh;
    dtPathCorridor corridor;
    bool corridorReady = false;

    Vector3 destination;
    bool hasDestination = false;
    bool pending = false;
    bool hasPath = false;
    NavPathStatus status = NavPathStatus::Complete;
    float remaining = 0;
    float currentSpeed = 0;
    Vector3 velocity;
    std::vector<Vector3> corners;
    Vector3 lastOutput;  // where the last Step left the agent
    bool hasLastOutput = false;
    Vector3 lastPlanFrom;
    float drift = 0;  // m moved from outside since the last plan
    // The last failure logged, so a destination retried every frame warns once.
    NavPathStatus warnedStatus = NavPathStatus::Complete;
    Vector3 warnedDestination;

    // Output buffers for findCorners, sized for kMaxCorners entries and reused so that following a
    // path does not allocate them each time.
    std::vector<float> cornerVerts = std::vector<float>(NavMeshData::Impl::kMaxCorners * 3);
    std::vector<unsigned char> cornerFlags = std::vector<unsigned char>(NavMeshData::Impl::kMaxCorners);
    std::vector<dtPolyRef> cornerPolys = std::vector<dtPolyRef>(NavMeshData::Impl::kMaxCorners);

    // Leaves destination, status and remaining alone; Plan and ResetPath each set remaining to
    // their own value afterwards.
    void DropPath() {
        pending = false;
        hasPath = false;
        corners.clear();
        currentSpeed = 0;
        velocity = Vector3{};
    }

    // Plans from the position to the destination. A re-plan of a followed path (keepOnFailure)
    // leaves the current path alone when it fails: an owner wandering off the mesh keeps its route.
    // False only when a failed re-plan kept the old path.
    bool Plan(NavMeshData::Impl& m, const Vector3& position, bool keepOnFailure) {
        pending = false;
        drift = 0;
        lastPlanFrom = position;
        // A corridor may be initialised only once, as init allocates its polygon buffer; later
        // plans reuse it.
        if (!corridorReady) corridorReady = corridor.init(NavMeshData::Impl::kMaxPathPolys);
        const NavMeshData::Impl::Plan plan = m.PlanPath(position, destination);
        if (corridorReady && (plan.status == NavPathStatus::Complete || plan.status == NavPathStatus::Partial)) {
            status = plan.status;
            // reset places the corridor at the start but gives it a path of one polygon, so
            // setCorridor has to follow it. That call copies pathPolys, which frees the shared
            // buffer for other agents.
            corridor.reset(m.pathPolys[0], DtVec(plan.start));
            corridor.setCorridor(DtVec(plan.end), m.pathPolys.data(), plan.polyCount);
            hasPath = true;
            UpdateCorners(m);
            return true;
        }
        // Returns before status and corners are touched. The drift is already back at zero, so the
        // old path gets a fresh allowance.
        if (keepOnFailure && hasPath) return false;
        status = plan.status;
        DropPath();
        // Infinity keeps a failed plan from looking like an arrival to code that compares the
        // remaining distance with a threshold.
        remaining = std::numeric_limits<float>::infinity();
        if ((status == NavPathStatus::InvalidStart || status == NavPathStatus::InvalidEnd) &&
            (status != warnedStatus || (destination - warnedDestination).sqrMagnitude() > kSameSqr)) {
            warnedStatus = status;
            warnedDestination = destination;
            Log::Warning("Navigation agent at " + Format(position) + " cannot go to " + Format(destination) + ": " +
                         std::string(Describe(status)));
        }
        return true;
    }

    // Rebuilds the corners from the corridor and sums their lengths. From (0,0,0) over (3,0,0) to
    // (3,0,4) the remaining distance is 3 + 4 = 7. With no corners found, only the position is
    // left and the distance is 0.
    void UpdateCorners(NavMeshData::Impl& m) {
        const int count = corridor.findCorners(cornerVerts.data(), cornerFlags.data(), cornerPolys.data(),
                                               NavMeshData::Impl::kMaxCorners, m.query, &m.filter);
        corners.clear();
        corners.push_back(ToVector3(corridor.getPos()));
        remaining = 0;
        for (int i = 0; i < count; ++i) {
            corners.push_back(ToVector3(&cornerVerts[static_cast<size_t>(i) * 3]));
            remaining += Vector3::Distance(corners[corners.size() - 2], corners.back());
        }
    }

    // Brings the corridor, and the corners, to a position handed in from outside.
    void Follow(NavMeshData::Impl& m, const Vector3& position) {
        // The agent stands where the last Step put it, give or take 0.1 mm, so the corridor is
        // already right.
        if (hasLastOutput && (position - lastOutput).sqrMagnitude() < kSameSqr) return;
        // Small pushes add up until the next plan: three of 0.4 m make 1.2 m, and the third one
        // triggers a re-plan.
        drift += HorizontalDistance(position, hasLastOutput ? lastOutput : ToVector3(corridor.getPos()));
        bool followed = false;
        if (drift <= kReplanDrift) {
            corridor.movePosition(DtVec(position), m.query, &m.filter);
            const Vector3 at = ToVector3(corridor.getPos());
            // Clamped at the mesh's edge is right when the position is off the mesh there.
            dtPolyRef ref = 0;
            Vector3 nearest;
            // The corridor has followed if it ended near the position, if there is no mesh near
            // the position at all, or if the nearest mesh point is close to the corridor.
            // Otherwise it is stuck somewhere else, for example behind a wall.
            followed = HorizontalDistance(at, position) <= kReplanDrift ||
                       !m.FindNearest(position, m.StartExtents(), ref, nearest) ||
                       HorizontalDistance(nearest, at) <= kReplanDrift;
        }
        // Step calls Follow only with a path in hand, so true here means a new path whose corners
        // Plan has already filled in.
        if (!followed && Plan(m, position, true)) return;
        if (!followed) corridor.movePosition(DtVec(position), m.query, &m.filter);  // keeps the old path
        UpdateCorners(m);
    }

    // Moves the corridor `travel` metres along the corners, corner by corner so that no step
    // cuts across the outside of a bend. The corners ahead stay as they were (a point on the
    // straightest path sees the rest of it unchanged), so they are not searched again.
    void Advance(NavMeshData::Impl& m, float travel) {
        Vector3 at = corners.front();
        size_t ahead = 1;  // first corner not yet reached
        // With corners 3 m and then 4 m apart, a travel of 5 uses up the first leg and goes 2/4
        // along the second, leaving 2 m.
        for (; ahead < corners.size() && travel > 0; ++ahead) {
            const Vector3 seg = corners[ahead] - at;
            const float len = seg.magnitude();
            // Strictly less, so landing exactly on a corner consumes it. It also means len is
            // above zero in the division, and corners that coincide are simply passed.
            if (travel < len) {
                corridor.movePosition(DtVec(at + seg * (travel / len)), m.query, &m.filter);
                break;
            }
            corridor.movePosition(DtVec(corners[ahead]), m.query, &m.filter);
            travel -= len;
            at = corners[ahead];
        }
        // Drops the corners passed; when none was passed, the range is empty.
        corners.erase(corners.begin() + 1, corners.begin() + static_cast<std::ptrdiff_t>(ahead));
        // Read back from the corridor, which keeps the point on the mesh and at ground height, so
        // it can differ from the point asked for.
        corners.front() = ToVector3(corridor.getPos());
        remaining = 0;
        for (size_t i = 1; i < corners.size(); ++i) remaining += Vector3::Distance(corners[i - 1], corners[i]);
    }
};

// Without a mesh the weak pointer stays empty, and SetDestination refuses until SetNavMesh
// supplies one.
NavAgentMotion::NavAgentMotion(const NavMeshData* mesh) : impl_(std::make_unique<Impl>()) {
    if (mesh) impl_->mesh = mesh->impl_;
}
// The destructor and moves are defined here because Impl is a complete type only from this point
// on.
NavAgentMotion::~NavAgentMotion() = default;
NavAgentMotion::NavAgentMotion(NavAgentMotion&&) noexcept = default;
NavAgentMotion& NavAgentMotion::operator=(NavAgentMotion&&) noexcept = default;

void NavAgentMotion::SetNavMesh(const NavMeshData* mesh) {
    // The corridor's polygon references belong to the old mesh, so the path must go before the
    // mesh changes. The caller has to set the destination again.
    ResetPath();
    impl_->mesh = mesh ? mesh->impl_ : std::weak_ptr<NavMeshData::Impl>{};
}

bool NavAgentMotion::SetDestination(Vector3 target) {
    Impl& a = *impl_;
    if (a.mesh.expired()) return false;
    if (!Finite(target)) {
        Log::Error("Navigation agent: destination " + Format(target) + " is not a finite point; ignored");
        return false;
    }
    // A repeated target is ignored only while it is pending or followed. After a failed plan it
    // falls through and is tried again.
    if (a.hasDestination && (target - a.destination).sqrMagnitude() < kSameSqr && (a.pending || a.hasPath)) return true;
    a.destination = target;
    a.hasDestination = true;
    // Planning waits for the next Step, which knows the agent's position. Until then the old path
    // and its corners stay readable.
    a.pending = true;
    return true;
}

void NavAgentMotion::ResetPath() {
    Impl& a = *impl_;
    a.DropPath();
    a.hasDestination = false;
    a.remaining = 0;
}

// Runs in a fixed order: plan if pending, bring the corridor to the position handed in, then move
// along the corners. The caller must place the agent at the returned point, since any difference
// at the next call counts as a push from outside.
Vector3 NavAgentMotion::Step(Vector3 position, float dt) {
    Impl& a = *impl_;
    std::shared_ptr<NavMeshData::Impl> mesh = a.mesh.lock();
    if (!mesh) {
        if (a.hasPath || a.pending) {
            Log::Warning("Navigation agent: its navigation mesh is gone; path dropped");
            // Clears both flags tested above, so the warning appears once and not on each frame.
            ResetPath();
        }
        a.velocity = Vector3{};
        return position;
    }
    auto standStill = [&a](const Vector3& at) {
        a.velocity = Vector3{};
        a.currentSpeed = 0;
        a.lastOutput = at;
        a.hasLastOutput = true;
        return at;
    };
    // An agent that was off the mesh tries again once it has moved.
    if (!a.pending && !a.hasPath && a.hasDestination && a.status == NavPathStatus::InvalidStart &&
        HorizontalDistance(position, a.lastPlanFrom) > kReplanDrift)
        a.pending = true;
    if (a.pending) {
        // The old path belongs to another destination, so a failure here drops it instead of
        // keeping it.
        a.Plan(*mesh, position, false);
        // The corridor now starts at this position (snapped), so it is not a move from outside.
        a.lastOutput = position;
        a.hasLastOutput = true;
    }
    if (!a.hasPath) return standStill(position);
    a.Follow(*mesh, position);
    const Vector3 at = ToVector3(a.corridor.getPos());
    const float left = a.remaining - stoppingDistance;
    // Returns the corridor's position, not the one passed in, so an agent that is held or has
    // arrived still stays on the mesh. The path is kept.
    if (isStopped || left <= 0) return standStill(at);
    // Also catches NaN. The speed is kept, so a frame without time does not make the agent
    // accelerate from rest again.
    if (!(dt > 0)) {
        a.velocity = Vector3{};
        a.lastOutput = at;
        a.hasLastOutput = true;
        return at;
    }
    float target = std::max(speed, 0.0f);
    // The highest speed from which the agent can still stop in the distance left, v = sqrt(2·a·d):
    // at 8 m/s² that is 4 m/s with 1 m left and 2 m/s with 0.25 m left.
    if (autoBraking && acceleration > 0) target = std::min(target, std::sqrt(2.0f * acceleration * left));
    // Without a positive acceleration the speed jumps straight to the target.
    a.currentSpeed = acceleration > 0 ? Mathf::MoveTowards(a.currentSpeed, target, acceleration * dt) : target;
    // Capped so that a long frame cannot overshoot: 3.5 m/s over 0.5 s would be 1.75 m, but with 1
    // m left the agent moves 1 m.
    const float travel = std::min(a.currentSpeed * dt, left);
    if (travel > 0) a.Advance(*mesh, travel);
    const Vector3 moved = a.corners.front();
    // Measured from the position after Follow, so pushes from outside are not counted as the
    // agent's own velocity.
    a.velocity = (moved - at) / dt;
    a.lastOutput = moved;
    a.hasLastOutput = true;
    return moved;
}

// Turns about the vertical towards the next corner by at most angularSpeed·dt: 120 degrees/s over
// 0.02 s gives 2.4 degrees. It reads the corners left by the last Step, so it belongs after Step
// in a frame.
Quaternion NavAgentMotion::Turn(Quaternion rotation, float dt) const {
    const Impl& a = *impl_;
    if (!a.hasPath || a.corners.size() < 2 || a.remaining <= stoppingDistance || !(dt > 0)) return rotation;
    Vector3 dir = a.corners[1] - a.corners[0];
    dir.y = 0;
    // A corner straight above or below gives no heading to turn to.
    if (dir.sqrMagnitude() < 1e-8f) return rotation;
    return Quaternion::RotateTowards(rotation, Quaternion::LookRotation(dir), std::max(angularSpeed, 0.0f) * dt);
}

// Still returns the last target after ResetPath, which clears only the flag.
Vector3 NavAgentMotion::destination() const { return impl_->destination; }
bool NavAgentMotion::pathPending() const { return impl_->pending; }
bool NavAgentMotion::hasPath() const { return impl_->hasPath; }
NavPathStatus NavAgentMotion::pathStatus() const { return impl_->status; }
// Infinite after a failed plan, 0 after ResetPath.
float NavAgentMotion::remainingDistance() const { return impl_->remaining; }
const std::vector<Vector3>& NavAgentMotion::corners() const { return impl_->corners; }
Vector3 NavAgentMotion::velocity() const { return impl_->velocity; }

Vector3 NavAgentMotion::steeringTarget() const {
    const Impl& a = *impl_;
    // Once within the stopping distance the agent's own position is returned, and with no path the
    // point where the last Step left it.
    if (a.corners.size() >= 2 && a.remaining > stoppingDistance) return a.corners[1];
    if (!a.corners.empty()) return a.corners.front();
    return a.lastOutput;
}
