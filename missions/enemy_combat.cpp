/*
 * Runs an armed criminal's fight, from finding cover and aiming to firing, reloading and dying.
 * Actions change an EnemyController handed to each call and decisions answer yes or no from it;
 * they meet mainly in its variables, so FindCoverAction can mark a burst as spent and the burst
 * decisions see that. AttackAction::OnEnableAction has to set up the burst before Act asks
 * CanShoot and calls Shoot, which casts a ray, hurts a target it hits and passes the line to
 * EnemyGunEffects. Incoming damage goes through EnemyHealth, which raises the alert and, at zero
 * health, stops the controller and reports the death.
 */
#include "missions/enemy_combat.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "missions/enemy_manager.h"
#include "missions/hostage_controller.h"
#include "platform/base/log.h"
#include "platform/kits/map_marker.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

namespace {
float FrameTime(const EnemyController& c) { return c.world().time.deltaTime; }

void PlaySound(const char* name) {
    if (name && *name && AudioManager::instance) AudioManager::instance->Play(name);
}

Transform* Muzzle(const EnemyController& c) {
    return c.enemyAnimation && c.enemyAnimation->gunMuzzle ? c.enemyAnimation->gunMuzzle : nullptr;
}

// Shots start at the gun's muzzle; a body without one set fires from its eyes, so callers need no
// null check.
Vector3 MuzzlePosition(const EnemyController& c) {
    Transform* m = Muzzle(c);
    return m ? m->position() : c.EyePosition();
}

void Trigger(EnemyController& c, const char* name) {
    if (c.enemyAnimation && c.enemyAnimation->anim) c.enemyAnimation->anim->SetTrigger(name);
}

void Crouch(EnemyController& c, bool on) {
    if (c.enemyAnimation && c.enemyAnimation->anim) c.enemyAnimation->anim->SetBool("Crouch", on);
}

void ActivateAim(EnemyController& c) {
    if (c.enemyAnimation) c.enemyAnimation->ActivatePendingAim();
}

void AbortAim(EnemyController& c) {
    if (c.enemyAnimation) c.enemyAnimation->AbortPendingAim();
}

// Metres per second for GoTo. Without stats a chase runs at 4 and a move to cover at 3.
float Speed(const EnemyController& c, bool chase) {
    if (!c.generalStats) return chase ? 4.0f : 3.0f;
    return chase ? c.generalStats->chaseSpeed : c.generalStats->evadeSpeed;
}

// Makes its own position the destination at zero speed, which replaces a destination left by an
// earlier action.
void StandStill(EnemyController& c) { c.GoTo(c.transform().position(), 0.0f); }
}  // namespace

// ---------------------------------------------------------------- AttackAction

void AttackAction::OnEnableAction(EnemyController& c) {
    // The burst length is drawn from half the maximum up to one below it: a maximumBurst of 7
    // gives lo 3 and hi 6, so 3 to 6 shots. Small maximums leave no span to draw from, and lo is
    // taken as it is: 2 gives 1 shot.
    const int lo = c.maximumBurst / 2, hi = c.maximumBurst - 1;
    c.variables.shotsInRound = static_cast<float>(hi <= lo ? lo : c.world().random.Range(lo, hi + 1));
    c.variables.currentShots = 0;
    c.variables.startShootTimer = 0;
    // A trigger left set from the last burst would play the firing animation before the aim delay
    // is over.
    if (c.enemyAnimation && c.enemyAnimation->anim) c.enemyAnimation->anim->ResetTrigger("Shooting");
    Crouch(c, false);
    c.variables.waitInCoverTimer = 0;
    ActivateAim(c);
}

void AttackAction::Act(EnemyController& c) {
    c.focusSight = true;
    if (CanShoot(c)) Shoot(c);
    // Counts the time spent in this action whether or not a shot was possible.
    c.variables.blindEngageTimer += FrameTime(c);
}

bool AttackAction::CanShoot(EnemyController& c) const {
    // An empty magazine fires nothing until the reload ends.
    if (!c.Aiming() || c.reloading || c.bullets <= 0) return false;
    // Close to the target the angle means little, so within 0.5 m of the muzzle (0.25 squared) the
    // enemy may fire however far off the aim is. Without an animation the gap counts as 0 and
    // passes for a positive limit.
    const float gap = c.enemyAnimation ? c.enemyAnimation->currentAimAngleGap : 0.0f;
    if (!(gap < aimAngleGap || (MuzzlePosition(c) - c.personalTarget).sqrMagnitude() <= 0.25f)) return false;
    if (c.variables.startShootTimer >= startShootDelay) return true;
    // The delay grows only in frames that pass the checks above, and losing the aim pauses it
    // without resetting it. Only OnEnableAction sets it back, so later shots of the same burst
    // don't wait again.
    c.variables.startShootTimer += FrameTime(c);
    return false;
}

void AttackAction::Shoot(EnemyController& c) const {
    const float dt = FrameTime(c);
    const float rate = c.classStats ? c.classStats->shotRateFactor : 1.0f;
    EnemyVariables& v = c.variables;
    // One shot is a cycle of shotTimer: at exactly 0 the ray is cast, then the timer grows, and
    // past the threshold the shot is counted and the timer returns to 0 for the next one. With a
    // rate of 1 and frames of 0.04 s the threshold is 0.18: the timer reaches 0.20 on the fifth
    // frame, the sixth counts the shot and the seventh fires again. While the game is paused no
    // cycle starts.
    if (c.world().time.timeScale > 0.0f && v.shotTimer == 0.0f) {
        Trigger(c, "Shooting");
        CastShot(c);
        v.shotTimer += rate * dt;
    } else if (v.shotTimer >= 2.0f * dt + 0.1f) {
        // The bullet and the burst count change here, at the end of the cycle, not when the ray is
        // cast. Setting the timer to exactly 0 matters, since the branch above tests for equality.
        c.bullets = std::max(c.bullets - 1, 0);
        v.currentShots += 1;
        v.shotTimer = 0;
    } else {
        v.shotTimer += rate * dt;
    }
}

void AttackAction::CastShot(EnemyController& c) {
    const float error = c.classStats ? c.classStats->shotErrorRate : 0.0f;
    // Sideways and upward offsets added to a unit vector, so the miss grows with distance: an
    // offset of 0.05 is about 3 degrees, or 1 m at 20 m.
    const float e1 = c.world().random.Range(-error, error), e2 = c.world().random.Range(-error, error);
    const Vector3 from = MuzzlePosition(c);
    Vector3 aim = c.personalTarget - from;
    // A target at the muzzle itself gives no direction to normalize, so the shot goes straight
    // ahead.
    aim = aim.sqrMagnitude() > 1e-6f ? aim.normalized() : c.transform().forward();
    const Vector3 direction = (aim + c.transform().right() * e1 + c.transform().up() * e2).normalized();
    const uint32_t mask = c.generalStats ? c.generalStats->shotMask : kAllLayers;
    RaycastHit hit;
    // A miss draws its tracer out to 500 m, although the ray looks no farther than viewRadius.
    Vector3 end = from + direction * 500.0f;
    if (Physics::Raycast(from, direction, hit, c.viewRadius, mask, false)) {
        end = hit.point;
        Transform* root = hit.transform ? hit.transform->root() : nullptr;
        const uint32_t targets = c.generalStats ? c.generalStats->targetMask : 0;
        // The layer is tested on the root of what was hit, since the collider may sit on a limb.
        // Scenery that stops the ray ends the tracer but takes no damage, and without stats the
        // mask is 0, so nobody is hurt.
        const bool organic = root && (targets & (1u << root->gameObject()->layer)) != 0;
        if (organic)
            if (auto* health = hit.collider->gameObject()->GetComponentInParent<HealthManager>())
                health->TakeDamage(hit.point, direction, c.classStats ? c.classStats->bulletDamage : 5.0f,
                                   hit.collider, c.gameObject());
    }
    if (auto* fx = c.GetComponent<EnemyGunEffects>()) fx->Fire(from, end);
    PlaySound(c.classStats ? c.classStats->shotSound : nullptr);
}

// ---------------------------------------------------------------- the other actions

void ReloadAction::Act(EnemyController& c) {
    // Starts a reload only on an empty magazine and only once, as the flag blocks a second
    // trigger. CanShoot refuses to fire until the flag is down and there are bullets again.
    if (c.reloading || c.bullets > 0) return;
    Trigger(c, "Reload");
    c.reloading = true;
    PlaySound(c.classStats ? c.classStats->reloadSound : nullptr);
}

void FindCoverAction::OnEnableAction(EnemyController& c) {
    c.focusSight = false;
    AbortAim(c);
    Crouch(c, false);
    if (!c.coverLookup) {
        StandStill(c);
        return;
    }
    const CoverLookup::Spot spot = c.coverLookup->BestSpot(c);
    // An infinite x is the lookup's answer for no usable spot.
    if (std::isinf(spot.position.x)) {
        StandStill(c);
        return;
    }
    // A new spot is taken only if it lies nearer the target than the present cover and is not
    // close to another enemy's spot. With no cover yet the distance to beat is infinite, so the
    // first finite spot passes. With cover 20 m from the target, a spot at 15 m wins and one at 25
    // m leaves the enemy where he was going.
    const float current = c.HasCover() ? (c.CoverSpot() - c.personalTarget).sqrMagnitude() : INFINITY;
    if ((spot.position - c.personalTarget).sqrMagnitude() < current && !c.IsNearOtherSpot(spot.position, c.nearRadius)) {
        c.coverHash = spot.hash;
        c.SetCoverSpot(spot.position);
    }
    if (c.HasCover()) c.GoTo(c.CoverSpot(), Speed(c, false));
    // Marks the burst as spent, so EndBurstDecision and the shot test in TakeCoverDecision hold
    // until the next attack draws a new burst.
    c.variables.currentShots = c.variables.shotsInRound;
}

void ReturnToCoverAction::OnEnableAction(EnemyController& c) {
    if (!c.HasCover()) {
        StandStill(c);
        return;
    }
    c.GoTo(c.CoverSpot(), Speed(c, true));
    // Within 0.5 m of the spot the pending aim is kept, as the enemy is practically there.
    if ((c.transform().position() - c.CoverSpot()).sqrMagnitude() > 0.25f) AbortAim(c);
}

void ReturnToCoverAction::Act(EnemyController& c) {
    // Sight stays off the target on the way and is left alone once the enemy stands on the spot.
    if (c.transform().position() != c.CoverSpot()) c.focusSight = false;
}

void GoToShotSpotAction::OnEnableAction(EnemyController& c) {
    c.focusSight = false;
    c.GoTo(c.personalTarget, Speed(c, true));
    AbortAim(c);
}

void FocusMoveAction::OnEnableAction(EnemyController& c) {
    c.hadClearShot = c.haveClearShot = false;
    // Saved now because Act sends the controller to the target while the enemy turns, which
    // overwrites the destination.
    currentDest = c.Destination();
    c.focusSight = true;
    aligned = false;
}

void FocusMoveAction::Act(EnemyController& c) {
    // First phase: turn on the spot by heading for the target at zero speed. When the turning
    // speed has dropped to 0, strafing goes on and the saved destination is restored, so the enemy
    // moves there while facing the target.
    if (!aligned) {
        c.GoTo(c.personalTarget, 0.0f);
        if (c.enemyAnimation && c.enemyAnimation->angularSpeed == 0.0f) {
            c.SetStrafing(true);
            aligned = true;
            c.GoTo(currentDest, Speed(c, false));
        }
        return;
    }
    c.haveClearShot = clearShotDecision && clearShotDecision->Decide(c);
    // Aiming and stopping react to a change of the answer, not to the answer itself, so they
    // aren't repeated each frame. A clear shot halts the enemy unless he is heading for his cover,
    // which he finishes reaching.
    if (c.haveClearShot != c.hadClearShot) {
        c.SetAiming(c.haveClearShot);
        if (c.haveClearShot && currentDest != c.CoverSpot()) StandStill(c);
    }
    c.hadClearShot = c.haveClearShot;
}

void SpotFocusAction::Act(EnemyController& c) { c.GoTo(c.personalTarget, 0.0f); }

void ExitFocusAction::OnEnableAction(EnemyController& c) {
    c.focusSight = false;
    c.variables.feelAlert = false;
    c.variables.hearAlert = false;
    c.SetStrafing(false);
    c.GoTo(c.personalTarget, 0.0f);
}

// ---------------------------------------------------------------- decisions

bool EndBurstDecision::Decide(EnemyController& c) { return c.variables.currentShots >= c.variables.shotsInRound; }

bool TakeCoverDecision::Decide(EnemyController& c) {
    // Stays true while the burst is spent, cover exists and the wait has not passed coverTime;
    // AttackAction resets both the shots and the wait.
    return c.variables.currentShots >= c.variables.shotsInRound &&
           c.variables.waitInCoverTimer <= c.variables.coverTime && c.HasCover();
}

void AdvanceCoverDecision::OnEnableDecision(EnemyController& c) {
    c.variables.waitRounds += 1;
    const int chance = c.classStats ? c.classStats->changeCoverChance : 0;
    // The dice are rolled once per entry, so repeated calls to Decide in the same state can't
    // improve the odds. A chance of 30 succeeds for values below 0.3, and 0 never does.
    c.variables.advanceCoverDecision = c.world().random.value() < static_cast<float>(chance) / 100.0f;
}

bool AdvanceCoverDecision::Decide(EnemyController& c) {
    // With waitRounds at 1, the first entry counts 1 and is refused, while the second counts 2 and
    // gets an answer. The count then restarts even when that answer is no.
    if (c.variables.waitRounds <= waitRounds) return false;
    c.variables.waitRounds = 0;
    return c.variables.advanceCoverDecision && !(targetNear && targetNear->Decide(c));
}

bool FeelAlertDecision::Decide(EnemyController& c) { return c.variables.feelAlert; }

bool ReachedPointDecision::Decide(EnemyController& c) {
    // While a path is still being worked out the remaining distance can't be relied on, so that is
    // not an arrival.
    return c.RemainingDistance() <= c.StoppingDistance() && !c.PathPending();
}

void WaitedDecision::OnEnableDecision(EnemyController& c) {
    // Each entry draws its own wait; a maximum of 0 makes the decision true at once.
    timeToWait = c.world().random.Range(0.0f, maxTimeToWait);
    startTime = static_cast<float>(c.world().time.time);
}

bool WaitedDecision::Decide(EnemyController& c) {
    return static_cast<float>(c.world().time.time) - startTime >= timeToWait;
}

bool TargetDeadDecision::Decide(EnemyController& c) {
    // The officer seated in a car hangs under it: the car is the root then, the health is on the officer.
    HealthManager* health = c.aimTarget ? c.aimTarget->gameObject()->GetComponentInParent<HealthManager>() : nullptr;
    if (!health && c.aimTarget) health = c.aimTarget->root()->gameObject()->GetComponent<HealthManager>();
    if (!health) {
        // With no health to read the target counts as alive, and the error is logged at each call.
        Log::Error("Assign a health manager to" + c.name());
        return false;
    }
    return health->dead;
}

// ---------------------------------------------------------------- EnemyGunEffects

void EnemyGunEffects::Fire(Vector3 from, Vector3 to) {
    ++shots;
    // A new shot within the 0.1 s restarts the time, so quick fire keeps flash and tracer lit.
    shownFor_ = 0.1f;
    if (muzzleFlash) muzzleFlash->SetActive(true);
    if (tracer) {
        if (tracer->positions.size() < 2) tracer->positions.assign(2, Vector3{});
        tracer->positions[0] = from;
        tracer->positions[1] = to;
        tracer->SetEnabled(true);
    }
}

void EnemyGunEffects::Update() {
    if (shownFor_ <= 0.0f) return;
    shownFor_ -= world().time.deltaTime;
    if (shownFor_ > 0.0f) return;
    if (muzzleFlash) muzzleFlash->SetActive(false);
    if (tracer) tracer->SetEnabled(false);
}

// ---------------------------------------------------------------- EnemyHealth

void EnemyHealth::TakeDamage(Vector3, Vector3, float damage, Collider*, SceneObject* origin) {
    if (dead || damage <= 0.0f) return;
    // Held at 0, so a heavy last hit leaves no negative health; ten hits of 5 use up the default
    // 50.
    health = std::max(0.0f, health - damage);
    if (origin) lastAttacker = origin;
    PlaySound("BulletHit");
    // A shot from the officer carries no origin: the criminal still knows where it came from.
    if (auto* c = GetComponent<EnemyController>()) c->variables.feelAlert = true;
    if (health <= 0.0f) Die();
}

void EnemyHealth::Die() {
    dead = true;
    PlaySound("BodyFall");
    // Off the minimap once down.
    if (auto* pin = GetComponentInChildren<MapMarker>()) pin->gameObject()->SetActive(false);
    if (auto* c = GetComponent<EnemyController>()) c->SetEnabled(false);
    // Once disabled, the effects no longer count down their time, so a flash or tracer lit at this
    // moment is put out by hand first.
    if (auto* fx = GetComponent<EnemyGunEffects>()) {
        if (fx->muzzleFlash) fx->muzzleFlash->SetActive(false);
        if (fx->tracer) fx->tracer->SetEnabled(false);
        fx->SetEnabled(false);
    }
    // Falls where it stood and stays until the region is cleared.
    transform().SetRotation(transform().rotation() * Quaternion::Euler(-90.0f, 0.0f, 0.0f));
    // Raises the kill event, which EnemyManager uses to lower its count of living criminals.
    if (auto* helper = GetComponent<AI_Helper>()) helper->OnDead();
    // An abductor's death lets his victim go.
    if (transform().parent())
        if (auto* group = transform().parent()->gameObject()->GetComponent<HostageController>()) group->CriminalKilled();
}

// ---------------------------------------------------------------- CriminalTarget

void CriminalTarget::Start() {
    auto* c = GetComponent<EnemyController>();
    auto* gm = world().FindObjectOfType<GameManager>();
    // The target is the player's transform, from which TargetDeadDecision looks up the health.
    // With no player found the target stays as it was.
    if (c && gm && gm->playerObj) c->aimTarget = &gm->playerObj->transform;
}
