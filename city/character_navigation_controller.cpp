/*
 * Runs a pedestrian as a state machine stepped by FixedUpdate, and turns a second kind of walker
 * into a ragdoll when a car touches it. ChangeStateTo only records the wanted state and clears the
 * entry flag; the next FixedUpdate performs the entry actions and then the state's steady work,
 * where Steer moves the body through the crowd walker or by hand. Two flags cut across the states:
 * move stops steering, and isDead, set on entering DeadState, blocks state changes until
 * ResetPedestrian or Start clears it. The ragdoll walker shares none of this: its first hit hands
 * its limbs to physics for good.
 */
#include "city/character_navigation_controller.h"

#include <cmath>

#include "city/pedestrian_spawner.h"
#include "city/waypoint.h"
#include "platform/base/log.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/crowd_kit.h"
#include "platform/kits/tween.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

// Stays null until a catalogue registers, so each call through it is guarded.
PedestrianMissionHooks* PedestrianMissionHooks::listener = nullptr;

namespace {
using State = CharacterNavigationController::State;
constexpr float kRunFactor = 4.0f;
// Applied on top of kRunFactor, and to speed only: a follower moves at 4 * 0.65 = 2.6 times its
// walking speed, so it falls behind a runner with the same movementSpeed.
constexpr float kFollowFactor = 0.65f;
constexpr float kStep = 0.02f;  // the physics step the steering rule is written for

struct StateNameRow {
    State state;
    std::string_view name;
};
constexpr StateNameRow kStateNames[] = {{State::None, "None"},
                                        {State::MoveState, "MoveState"},
                                        {State::RunState, "RunState"},
                                        {State::PanicState, "PanicState"},
                                        {State::TalkState, "TalkState"},
                                        {State::DeadState, "DeadState"},
                                        {State::FollowRunState, "FollowRunState"}};

float HorizontalLength(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}  // namespace

std::string_view CharacterNavigationController::StateName(State state) {
    for (const StateNameRow& row : kStateNames)
        if (row.state == state) return row.name;
    return "None";
}

std::string_view CharacterNavigationController::Activity() const {
    // The flag is tested before the state, so a dead pedestrian reports dead whatever currentState
    // holds. A death just requested, not yet entered, is caught by the DeadState case.
    if (isDead) return "dead";
    switch (currentState) {
        // A car hit that isn't fatal leaves the state at None, so only wasHittedByCar tells a
        // fallen pedestrian from an idle one.
        case State::None: return wasHittedByCar ? "fallen" : "standing";
        case State::MoveState: return move && !reachedDestination ? "walking" : "standing";
        case State::RunState: return "running";
        case State::PanicState: return "panic";
        case State::TalkState: return "talking";
        case State::DeadState: return "dead";
        case State::FollowRunState: return "following";
    }
    return "standing";
}

void CharacterNavigationController::Awake() {
    // Lookups fill only empty fields, so references assigned beforehand are kept.
    if (!rb) rb = GetComponent<Rigidbody>();
    if (!capsuleCollider) capsuleCollider = GetComponent<CapsuleCollider>();
    if (!anim) anim = GetComponent<Animator>();
    if (!healthController) healthController = GetComponent<HealthController>();
    if (!walker) walker = GetComponent<CrowdWalker>();
}

void CharacterNavigationController::Start() {
    movementSpeed = PeopleRandom(world()).Range(0.6f, 1.0f);
    move = true;
    // Must precede ChangeStateTo, which does nothing while isDead is set.
    isDead = false;
    ChangeStateTo(startState);
}

Transform* CharacterNavigationController::Officer() {
    // The cached officer is looked up again once it is gone or inactive, so callers must expect
    // null and shouldn't keep the result.
    if (!player || !player->activeInHierarchy()) player = world().FindWithTag("Player");
    return player ? &player->transform : nullptr;
}

void CharacterNavigationController::ChangeStateTo(State state) {
    if (isDead) return;
    // Clearing the flag even when the state is unchanged makes its entry actions run again, so
    // asking for RunState twice starts a second run entry.
    hasEnterTheState = false;
    currentState = state;
}

void CharacterNavigationController::ChangeStateTo(std::string_view name) {
    if (isDead) return;
    for (const StateNameRow& row : kStateNames) {
        if (row.name == name) {
            ChangeStateTo(row.state);
            return;
        }
    }
    hasEnterTheState = false;
}

void CharacterNavigationController::SetDestination(Vector3 point) {
    destination = point;
    reachedDestination = false;
}

void CharacterNavigationController::SetAnimation(bool on) {
    if (!anim) anim = GetComponent<Animator>();
    if (anim) anim->SetEnabled(on);
}

// Entry actions call this before setting their own flag, so at most one of the four is on at a
// time.
void CharacterNavigationController::AllFlagsOff() {
    if (!anim) return;
    anim->SetBool("isWalking", false);
    anim->SetBool("isRunning", false);
    anim->SetBool("isTalking", false);
    anim->SetBool("isDead", false);
}

void CharacterNavigationController::LayDown(bool down) {
    if (!figure) return;
    // The standing place is taken once, at the first call, because later calls may find the figure
    // lying or in mid-fall.
    if (!standingKnown_) {
        standingAt_ = figure->localPosition();
        standingKnown_ = true;
    }
    Tweens& tweens = world().GetOrCreateSystem<Tweens>();
    // A fall still in progress would go on writing the pose over the one set here.
    tweens.CancelAll(*figure);
    if (!down) {
        figure->SetLocalEulerAngles({0, 0, 0});
        figure->SetLocalPosition(standingAt_);
        return;
    }
    // Tips over forward from the feet: the figure's middle ends a half body ahead, on the ground.
    tweens.RotateLocal(*figure, {90.0f, 0, 0}, kFallSeconds, Ease::InOut);
    // With a standing place of (0, 0.9, 0) and lyingHeight 0.15, the figure ends at (0, 0.15,
    // 0.9).
    tweens.MoveLocal(*figure, {standingAt_.x, lyingHeight, standingAt_.z + standingAt_.y}, kFallSeconds, Ease::InOut);
}

// Ends the walk without leaving the current state or clearing move, so a new target beyond
// stopDistance sets the pedestrian going again.
void CharacterNavigationController::Stand() {
    reachedDestination = true;
    if (walker) walker->Halt();
}

void CharacterNavigationController::Steer(Vector3 target, float turnRate, float speed) {
    if (!move) {
        if (walker) walker->Halt();
        return;
    }
    Transform& t = transform();
    Vector3 toward = target - t.position();
    // Height is ignored, so a target on a slope or step still counts as reached and the body stays
    // upright when it turns.
    toward.y = 0;
    if (HorizontalLength(toward) < stopDistance) {
        Stand();
        return;
    }
    // Reset on each step out of range, so a follower whose target moves off again is no longer
    // counted as arrived.
    reachedDestination = false;
    if (walker && walker->isActiveAndEnabled()) {
        // The crowd turns and moves the body on the mesh, and holds it at a red crossing.
        walker->Walk(target, speed);
        return;
    }
    const Quaternion facing = Quaternion::LookRotation(toward.normalized());
    // Without a walker the body turns first and then moves along its new facing, so it walks a
    // curve. At 180 degrees/s and 0.8 m/s one step is 3.6 degrees and 0.016 m; running makes it
    // 14.4 degrees and 0.064 m.
    t.SetRotation(Quaternion::RotateTowards(t.rotation(), facing, turnRate * kStep));
    t.SetPosition(t.position() + t.forward() * (speed * kStep));
}

void CharacterNavigationController::EnterRun() {
    Log::Info("ENTER STATE: RUN STATE");
    AllFlagsOff();
    auto* navigator = GetComponent<WaypointNavigator>();
    if (!navigator || !navigator->isActiveAndEnabled()) {
        Log::Error("WAYPOINT NAVIGATOR is missing or disabled !");
    } else if (Transform* officer = Officer(); officer && navigator->currentWaypoint) {
        const Vector3 at = officer->position();
        // A waypoint nearer to the officer than the pedestrian is means the route leads towards
        // him: with the waypoint at 10 m and the pedestrian at 15 m it turns round, the other way
        // about it carries on.
        if (Vector3::Distance(navigator->currentWaypoint->transform().position(), at) <
            Vector3::Distance(transform().position(), at)) {
            Log::Info("Change Direction");
            navigator->ChangeDirection();
        }
    }
    if (anim) anim->SetBool("isRunning", true);
    StartSequence(RunTimer());
}

Sequence CharacterNavigationController::RunTimer() {
    co_await WaitSeconds(randomRunningTime ? PeopleRandom(world()).Range(15.0f, 25.0f) : runningTime);
    // Tested after the wait, since the pedestrian may have died meanwhile. Thief and victim don't
    // calm down: MoveState would send them straight back to running or following.
    if (!isDead && !isThief && !isVictim) ChangeStateTo(State::MoveState);
}

Sequence CharacterNavigationController::BagSequence() {
    co_await WaitSeconds(6.5f);
    // The listener is read after the 6.5 s, so it is whoever is registered then that hears of the
    // bag.
    if (PedestrianMissionHooks::listener) PedestrianMissionHooks::listener->StolenBagMission();
}

void CharacterNavigationController::FixedUpdate() {
    const bool entering = !hasEnterTheState;
    // Set before the switch, not after: a ChangeStateTo inside a case clears it again, and setting
    // it last would swallow the next state's entry actions.
    hasEnterTheState = true;
    switch (currentState) {
        case State::None: break;
        case State::MoveState:
            if (entering) {
                AllFlagsOff();
                if (anim) anim->SetBool("isWalking", true);
            }
            // For the mission pair MoveState is only a passage: they leave it in the same step
            // without steering, whatever sent them there.
            if (isThief) {
                ChangeStateTo(State::RunState);
            } else if (isVictim) {
                ChangeStateTo(State::FollowRunState);
            } else {
                Steer(destination, rotationSpeed, movementSpeed);
            }
            break;
        case State::RunState:
            if (entering) EnterRun();
            Steer(destination, kRunFactor * rotationSpeed, kRunFactor * movementSpeed);
            break;
        // Nothing in this case leads out of panic; it lasts until another call changes the state.
        case State::PanicState:
            if (entering) {
                Log::Info("ENTER STATE: PANIC STATE");
                AllFlagsOff();
                if (anim) anim->SetTrigger("panic");
                Stand();
            }
            break;
        case State::TalkState:
            if (entering) {
                AllFlagsOff();
                if (anim) anim->SetBool("isTalking", true);
                Stand();
            }
            if (!isThief && !isVictim) {
                if (Transform* officer = Officer()) {
                    Vector3 toward = officer->position() - transform().position();
                    toward.y = 0;
                    // Standing on the officer's spot leaves no direction to normalise, so the
                    // facing is kept.
                    if (HorizontalLength(toward) > 1e-3f)
                        transform().SetRotation(Quaternion::RotateTowards(transform().rotation(),
                                                                          Quaternion::LookRotation(toward.normalized()),
                                                                          rotationSpeed * kStep));
                }
            }
            break;
        case State::DeadState:
            if (entering) {
                Log::Info("ENTER STATE: DEAD STATE");
                move = false;
                // From here on ChangeStateTo is ignored, so no timer or damage call can revive the
                // pedestrian.
                isDead = true;
                Stand();
                if (rb) {
                    rb->SetKinematic(true);
                    rb->SetUseGravity(false);
                }
                // Without its collider the body would drop through the ground, which is why
                // gravity is switched off and the body made kinematic first.
                if (capsuleCollider) capsuleCollider->SetEnabled(false);
                AllFlagsOff();
                if (anim) {
                    anim->SetTrigger("dead");
                    anim->SetBool("isDead", true);
                }
                LayDown(true);
                if (isThief) StartSequence(BagSequence());
                if (isVictim && PedestrianMissionHooks::listener) PedestrianMissionHooks::listener->CancelMission();
            }
            break;
        case State::FollowRunState:
            if (entering) {
                Log::Info("ENTER STATE: FOLLOW RUN STATE");
                AllFlagsOff();
                if (anim) anim->SetBool("isRunning", true);
            }
            if (followDestinationTransform) {
                Steer(followDestinationTransform->position(), kRunFactor * rotationSpeed,
                      kRunFactor * kFollowFactor * movementSpeed);
                auto* followed =
                    followDestinationTransform->gameObject()->GetComponent<CharacterNavigationController>();
                // Steer has just updated reachedDestination in this step, so it must run before
                // this test. The follower starts talking only beside the fallen pedestrian, not as
                // soon as that one dies.
                if (reachedDestination && followed && followed->isDead) ChangeStateTo(State::TalkState);
            }
            break;
    }
}

// Undoes what a fall or death did to the collider, body and figure. It doesn't clear isDead, so on
// its own it gives a dead pedestrian no new state.
void CharacterNavigationController::MoveOn() {
    AllFlagsOff();
    wasHittedByCar = false;
    if (capsuleCollider) capsuleCollider->SetEnabled(true);
    if (rb) {
        // The crowd moves the body, so it stays kinematic under a walker; without one it falls under gravity.
        rb->SetKinematic(walker != nullptr);
        rb->SetUseGravity(true);
    }
    LayDown(false);
    move = true;
    if (!isDead) ChangeStateTo(State::MoveState);
}

void CharacterNavigationController::MoveOff() {
    if (!isDead) ChangeStateTo(State::TalkState);
    // MoveOn sets this again. Until then Steer only halts the walker, even if the state changes.
    move = false;
    if (walker) walker->Halt();
}

void CharacterNavigationController::ResetPedestrian() {
    if (healthController) healthController->ResetHealth();
    MoveOn();
    // MoveOn skipped its state change if the pedestrian was dead, so the flag is cleared here and
    // the change asked for again.
    isDead = false;
    ChangeStateTo(State::MoveState);
    LayDown(false);
}

void CharacterNavigationController::OnTakeDamage() {
    // Further damage while running or panicking is ignored, so the reaction isn't rolled anew and
    // the run isn't entered again.
    if (currentState == State::RunState || currentState == State::PanicState || currentState == State::DeadState)
        return;
    const int roll = PeopleRandom(world()).Range(1, 11);
    ChangeStateTo(roll <= 2 ? State::PanicState : State::RunState);
}

void CharacterNavigationController::OnCarHit() {
    ChangeStateTo(State::None);
    // State None does nothing in FixedUpdate, and with move off a later change to a running state
    // can't make the fallen body slide along.
    move = false;
    Stand();
    if (rb) {
        rb->SetKinematic(true);
        rb->SetUseGravity(false);
    }
    if (capsuleCollider) capsuleCollider->SetEnabled(false);
    AllFlagsOff();
    if (anim) anim->SetTrigger("carHit");
    LayDown(true);
}

void CharacterNavigationController::OnCollisionEnter(const Collision& collision) {
    const SceneObject* other = collision.gameObject;
    if (!other || !(other->CompareTag("Car") || other->CompareTag("PoliceCar") || other->CompareTag("Motorcycle")))
        return;
    const float impact = collision.relativeVelocity.magnitude();
    // An impact of exactly forceToBeHitted still does nothing. Above it the damage is the speed
    // cut to whole units: 7.9 m/s takes 7.
    if (impact <= forceToBeHitted) return;
    if (healthController) healthController->TakeDamage(static_cast<float>(static_cast<int>(impact)));
    // Without a health controller a hit never kills, it only knocks down.
    if (healthController && healthController->isDead()) {
        ChangeStateTo(State::DeadState);
    } else {
        wasHittedByCar = true;
        OnCarHit();
    }
    if (!bloodParticle.empty()) {
        if (SceneObject* blood = world().Instantiate(bloodParticle, transform().position()))
            if (auto* effect = blood->GetComponent<ParticleSystem>()) effect->Play();
    }
}

// ---- the crowd's ragdoll walker ----

void NPCStats::Awake() {
    if (!rigbody) rigbody = GetComponent<Rigidbody>();
    if (!anim) anim = GetComponent<Animator>();
    if (!passersby) passersby = GetComponent<CrowdWalker>();
    gameObject()->GetComponentsInChildren(ragdollElements);
    if (rigbody) rigbody->SetMass(boundsMass);
    // Each limb gets the full boundsMass, not a share of it.
    for (Rigidbody* element : ragdollElements)
        if (element) element->SetMass(boundsMass);
}

void NPCStats::OnTriggerEnter(Collider& other) {
    // The hit flag lets only the first contact through, since EnablePhysics destroys components
    // and must not run twice.
    if (!hit && other.CompareTag("Car")) EnablePhysics();
}

void NPCStats::EnablePhysics() {
    hit = true;
    for (Rigidbody* element : ragdollElements)
        if (element && element != rigbody) element->SetKinematic(false);
    for (Collider* c : col)
        if (c) world().Destroy(c);
    if (rigbody) world().Destroy(rigbody);
    rigbody = nullptr;
    // A running animator would keep posing the limbs that physics now moves.
    if (anim) anim->SetEnabled(false);
    if (passersby) passersby->SetEnabled(false);
    if (peopleController) peopleController->SetEnabled(false);
    if (destroy) StartSequence(DestroyLater());
}

Sequence NPCStats::DestroyLater() {
    co_await WaitSeconds(timeToDestroy);
    // The replacement is queued before the object goes, and only for a walker that has both a
    // crowd walker and a spawn point.
    if (passersby && spawnPoint) spawnPoint->QueueWalker();
    world().Destroy(gameObject());
}
