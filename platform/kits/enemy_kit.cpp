/*
 * Runs an armed enemy one frame at a time: it counts down a reload, walks, turns to its point of
 * attention, then runs the current state's actions and transitions. Decisions and actions are
 * shared between enemies, so they read and write the controller passed to them. personalTarget
 * links them: sight and alerts write it, turning and searching read it. Because decisions come
 * last in the frame, the body turns towards the point left by the frame before. Cover lookup and
 * perception both rest on one ray test, which sight and shots let end on the target itself.
 */
#include "platform/kits/enemy_kit.h"

#include <algorithm>
#include <cmath>

#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/world.h"

namespace {

// The ray from a to b meets nothing of the mask before reaching b (a collider at b itself ends it).
bool LineClear(Vector3 a, Vector3 b, uint32_t mask, const Transform* ignoreRoot) {
    // A length under 0.1 mm counts as clear, which also keeps the division below from dividing by
    // zero. With a null ignoreRoot any hit blocks the line.
    const Vector3 d = b - a;
    const float length = d.magnitude();
    if (length < 1e-4f) return true;
    RaycastHit hit;
    if (!Physics::Raycast(a, d / length, hit, length, mask, false)) return true;
    // Hitting the target itself is not an obstacle.
    return ignoreRoot && hit.transform && hit.transform->root() == ignoreRoot;
}
}  // namespace

// ---------------------------------------------------------------- EnemyAnimation

void EnemyAnimation::Awake() {
    if (!anim) anim = GetComponent<Animator>();
}

// Turns only about the vertical, at most turnRate * dt degrees: at 360 degrees/s and dt 0.02 that
// is 7.2 degrees. The aim gap is measured after the turn and in full 3D, so a height difference
// still counts in it. A point straight above or below gives no heading, so both readings become
// zero.
void EnemyAnimation::Face(Vector3 point, float dt) {
    Vector3 to = point - transform().position();
    to.y = 0.0f;
    if (to.sqrMagnitude() < 1e-6f) {
        angularSpeed = 0.0f;
        currentAimAngleGap = 0.0f;
        return;
    }
    const Quaternion want = Quaternion::LookRotation(to.normalized());
    const float before = Quaternion::Angle(transform().rotation(), want);
    transform().SetRotation(Quaternion::RotateTowards(transform().rotation(), want, turnRate * dt));
    const float after = Quaternion::Angle(transform().rotation(), want);
    // The speed comes from the angle really closed, so it falls on the last partial step. Gains
    // under 0.001 degrees are taken as rounding and give 0, as does a zero dt.
    angularSpeed = dt > 0.0f && before - after > 1e-3f ? (before - after) / dt : 0.0f;
    // The muzzle's own aim, when it has one, else the body's.
    const Vector3 aim = gunMuzzle ? gunMuzzle->forward() : transform().forward();
    const Vector3 from = gunMuzzle ? gunMuzzle->position() : transform().position();
    const Vector3 want3 = point - from;
    currentAimAngleGap = want3.sqrMagnitude() > 1e-6f ? Vector3::Angle(aim, want3) : 0.0f;
}

// ---------------------------------------------------------------- CoverLookup

int CoverLookup::HashOf(Vector3 spot) {
    // Unsigned so the mixing wraps instead of overflowing.
    const auto x = static_cast<uint32_t>(std::lround(spot.x * 10.0f));
    const auto z = static_cast<uint32_t>(std::lround(spot.z * 10.0f));
    // Spots are rounded to 0.1 m and height is left out, so two spots in the same cell share a
    // hash. For x = 1.0 and z = 0 the products are 10 * 73856093 and 0, giving 738560930.
    return static_cast<int>((x * 73856093u) ^ (z * 19349663u));
}

CoverLookup::Spot CoverLookup::BestSpot(const EnemyController& c) const {
    Spot best{0, {EnemyController::kNoCover, EnemyController::kNoCover, EnemyController::kNoCover}};
    const Vector3 at = c.transform().position();
    const Vector3 eye = c.aimTarget ? c.TargetPoint() : c.personalTarget;
    const uint32_t mask = c.generalStats ? c.generalStats->sightMask : kAllLayers;
    // Distances are compared squared, so a 30 m limit starts as 900 and shrinks with each spot
    // accepted. The cheap distance test comes first and spares rays for spots that cannot win.
    float bestDistance = maxDistance * maxDistance;
    for (Vector3 spot : spots) {
        const float d = (spot - at).sqrMagnitude();
        if (d > bestDistance) continue;
        // Hidden: a crouching enemy there is out of the target's sight.
        if (LineClear(eye, spot + Vector3::up() * 0.8f, mask, nullptr)) continue;
        // A spot within 0.5 m of another enemy's cover is taken. The controller's own spot does
        // not count, so it may choose the same place again.
        if (c.IsNearOtherSpot(spot, 0.5f)) continue;
        bestDistance = d;
        best = {HashOf(spot), spot};
    }
    return best;
}

// ---------------------------------------------------------------- EnemyController

void EnemyController::Awake() {
    if (!nav) nav = GetComponent<NavMeshAgent>();
    if (!enemyAnimation) enemyAnimation = GetComponent<EnemyAnimation>();
    ReceiveMessage("AlertNearby", &EnemyController::AlertNearby);
}

void EnemyController::Start() {
    if (!coverLookup) coverLookup = world().FindObjectOfType<CoverLookup>();
    // A state entered before Start is kept; startState only fills an empty one.
    if (!state_ && startState) TransitionTo(startState);
}

// Entering the state already held does nothing, so its enable hooks do not run again. The new
// state is stored before the hooks, which therefore see it through currentState().
void EnemyController::TransitionTo(EnemyState* next) {
    if (!next || next == state_) return;
    state_ = next;
    for (EnemyAction* a : state_->actions) a->OnEnableAction(*this);
    for (const EnemyTransition& t : state_->transitions)
        if (t.decision) t.decision->OnEnableDecision(*this);
}

void EnemyController::Update() {
    const float dt = world().time.deltaTime;
    if (dt <= 0.0f) return;
    if (reloading) {
        // Other code only sets reloading; the first frame that sees it loads the timer. With 1.5 s
        // and frames of 0.5 s the timer reads 1.0, 0.5, 0.0 and the reload ends on the third.
        if (!reloadCounting_) {
            reloadCounting_ = true;
            reloadLeft_ = classStats ? classStats->reloadTime : 1.0f;
        }
        reloadLeft_ -= dt;
        if (reloadLeft_ <= 0.0f) EndReloadWeapon();
    }
    if (!nav && walkSet_ && walkSpeed_ > 0.0f) {
        Vector3 d = walkTo_ - transform().position();
        d.y = 0.0f;
        const float left = d.magnitude();
        if (left > StoppingDistance()) {
            // The step is capped at the distance left so a long frame cannot overshoot. Height was
            // removed from d, so the walk keeps the enemy's own y.
            const Vector3 step = d / left * std::min(walkSpeed_ * dt, left);
            transform().SetPosition(transform().position() + step);
            // Facing the way it walks unless it keeps its aim on the target (strafing).
            if (!strafing_ && !focusSight) transform().SetRotation(Quaternion::LookRotation(d / left));
        }
    }
    if (enemyAnimation && (focusSight || Aiming())) enemyAnimation->Face(personalTarget, dt);
    if (enemyAnimation && enemyAnimation->anim) enemyAnimation->anim->aiming = Aiming();
    if (!state_) return;
    // The list is picked once, so if an action changes the state, the old state's remaining
    // actions still run, while the transitions below are those of the new state.
    for (EnemyAction* a : state_->actions) a->Act(*this);
    for (const EnemyTransition& t : state_->transitions) {
        if (!t.decision) continue;
        EnemyState* next = t.decision->Decide(*this) ? t.trueState : t.falseState;
        if (next && next != state_) {
            TransitionTo(next);
            // The first transition that leads elsewhere wins. The rest belong to the state just
            // left and are not decided this frame, so what their decisions would have written to
            // the controller stays as it was.
            break;
        }
    }
}

void EnemyController::EndReloadWeapon() {
    bullets = classStats ? classStats->magazine : 8;
    reloading = false;
    // Cleared so that the next reload loads its timer afresh, also when this is called before the
    // time ran out.
    reloadCounting_ = false;
}

void EnemyController::AlertNearby(const Vector3& point) {
    if ((point - transform().position()).sqrMagnitude() > perceptionRadius * perceptionRadius) return;
    // The flag stays set after HearingDecision reads it; each further shot in range moves
    // personalTarget.
    variables.hearAlert = true;
    personalTarget = point;
}

void EnemyController::GoTo(Vector3 point, float speed) {
    walkTo_ = point;
    walkSpeed_ = speed;
    walkSet_ = true;
    if (!nav) return;
    nav->speed = speed;
    nav->isStopped = speed <= 0.0f;
    // At speed 0 the agent keeps its former destination, and Destination() goes on reporting that
    // one.
    if (speed > 0.0f) nav->SetDestination(point);
}

Vector3 EnemyController::Destination() const {
    if (nav) return nav->destination();
    return walkSet_ ? walkTo_ : transform().position();
}

float EnemyController::RemainingDistance() const {
    if (nav) return nav->remainingDistance();
    // Standing still counts as having arrived, so SearchAction starts looking round at once.
    if (!walkSet_ || walkSpeed_ <= 0.0f) return 0.0f;
    Vector3 d = walkTo_ - transform().position();
    d.y = 0.0f;
    return d.magnitude();
}

float EnemyController::StoppingDistance() const { return nav ? nav->stoppingDistance : 0.3f; }

bool EnemyController::PathPending() const { return nav && nav->pathPending(); }

Vector3 EnemyController::TargetPoint() const {
    return aimTarget ? aimTarget->position() + Vector3::up() * 1.3f : personalTarget;
}

bool EnemyController::IsNearOtherSpot(Vector3 position, float radius) const {
    // The scratch list belongs to this controller, so the call is const but must not run on two
    // threads for the same enemy.
    others_.clear();  // kept between calls: a steady fight allocates nothing
    world().FindObjectsOfType(others_);
    for (const EnemyController* other : others_) {
        if (other == this || !other->HasCover()) continue;
        if ((other->coverSpot_ - position).sqrMagnitude() <= radius * radius) return true;
    }
    return false;
}

bool EnemyController::CanSee(Vector3 point) const {
    const Vector3 eye = EyePosition();
    const Vector3 to = point - eye;
    if (to.sqrMagnitude() > viewRadius * viewRadius) return false;
    Vector3 flat{to.x, 0.0f, to.z};
    const float cone = generalStats ? generalStats->viewAngle : 120.0f;
    // The angle is taken on the ground plane, half the cone to each side: 120 degrees allows 60
    // left or right. A point straight above or below has no bearing and skips the test.
    if (flat.sqrMagnitude() > 1e-6f && Vector3::Angle(transform().forward(), flat) > cone * 0.5f) return false;
    return LineClear(eye, point, generalStats ? generalStats->sightMask : kAllLayers,
                     aimTarget ? aimTarget->root() : nullptr);
}

// ---------------------------------------------------------------- decisions and behaviours

bool SightDecision::Decide(EnemyController& c) {
    c.targetInSight = c.aimTarget && c.CanSee(c.TargetPoint());
    // Written only while seen, so after losing sight personalTarget holds the last seen point,
    // which SearchAction walks to.
    if (c.targetInSight) c.personalTarget = c.TargetPoint();
    return c.targetInSight;
}

bool HearingDecision::Decide(EnemyController& c) { return c.variables.hearAlert; }

bool FocusDecision::Decide(EnemyController& c) {
    if (!c.aimTarget) return false;
    return (c.aimTarget->position() - c.transform().position()).sqrMagnitude() <= c.nearRadius * c.nearRadius;
}

bool ClearShotDecision::Decide(EnemyController& c) {
    if (!c.aimTarget) return false;
    const Vector3 from = c.enemyAnimation && c.enemyAnimation->gunMuzzle ? c.enemyAnimation->gunMuzzle->position()
                                                                        : c.EyePosition();
    return LineClear(from, c.TargetPoint(), c.generalStats ? c.generalStats->shotMask : kAllLayers, c.aimTarget->root());
}

void PatrolAction::Act(EnemyController& c) {
    if (points.empty()) return;
    // The index lives on the controller while the points are shared, so it may exceed this list;
    // with 3 points an index of 4 becomes 1.
    c.patrolIndex %= static_cast<int>(points.size());
    const Vector3 p = points[static_cast<size_t>(c.patrolIndex)];
    Vector3 d = p - c.transform().position();
    d.y = 0.0f;
    // Arrival is within 1 m on the ground, and the walk to the next point starts on a later frame.
    // GoTo is called only when the destination is over 0.5 m from the point, not every frame.
    if (d.sqrMagnitude() < 1.0f) c.patrolIndex = (c.patrolIndex + 1) % static_cast<int>(points.size());
    else if ((c.Destination() - p).sqrMagnitude() > 0.25f)
        c.GoTo(p, c.generalStats ? c.generalStats->chaseSpeed * 0.4f : 1.5f);
}

void SearchAction::OnEnableAction(EnemyController& c) {
    // The point is read once on entry; a later change of personalTarget does not redirect the
    // walk.
    c.GoTo(c.personalTarget, c.generalStats ? c.generalStats->chaseSpeed : 3.0f);
}

void SearchAction::Act(EnemyController& c) {
    // Looks round where it lost the target once there.
    if (!c.PathPending() && c.RemainingDistance() <= c.StoppingDistance() + 0.2f)
        c.transform().SetRotation(c.transform().rotation() *
                                  Quaternion::Euler(0.0f, 60.0f * c.world().time.deltaTime, 0.0f));
}
