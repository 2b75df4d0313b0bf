#pragma once
// A pedestrian's small state machine: walk to the destination its waypoint follower gives, run away
// from the officer, panic, talk, follow another pedestrian, fall when a car hits it, die. The body is
// moved by the crowd's walker on the same object (on the navigation mesh, waiting at red lights); a
// pedestrian without one is stepped straight towards its target.
//
// NPCStats is the crowd's other kind of walker: a ragdoll when a car hits it, replaced after a while.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class Animator;
class CapsuleCollider;
class Collider;
class CrowdWalker;
class HealthController;
class PedestrianSpawner;
class Rigidbody;

// What a mission's pedestrians tell the mission catalogue; the live catalogue registers itself.
class PedestrianMissionHooks {
public:
    static PedestrianMissionHooks* listener;
    virtual ~PedestrianMissionHooks() = default;
    virtual void CancelMission() = 0;     ///< the victim died
    virtual void StolenBagMission() = 0;  ///< the thief died and dropped the bag
};

class CharacterNavigationController : public Component {
public:
    enum class State {
        None = 0,
        MoveState = 1,
        RunState = 2,
        PanicState = 3,
        TalkState = 4,
        DeadState = 5,
        FollowRunState = 6
    };

    SceneObject* player = nullptr;  ///< the officer, found on demand by its tag
    Rigidbody* rb = nullptr;
    CapsuleCollider* capsuleCollider = nullptr;
    Animator* anim = nullptr;
    HealthController* healthController = nullptr;
    CrowdWalker* walker = nullptr;  ///< the crowd's walker that moves the body, when there is one
    Transform* figure = nullptr;    ///< scene data: the drawn body, laid down while fallen or dead
    float lyingHeight = 0.15f;      ///< m: the figure's middle above the ground while it lies
    static constexpr float kFallSeconds = 0.45f;

    bool wasHittedByCar = false;
    State startState = State::MoveState;
    bool isThief = false;   ///< scene data of the stolen-bag thief
    bool isVictim = false;  ///< scene data of the stolen-bag victim
    State currentState = State::None;
    bool move = false;
    bool isDead = false;
    float movementSpeed = 0.8f;    ///< m/s; drawn anew when first active
    float rotationSpeed = 180.0f;  ///< degrees/s
    float stopDistance = 0.5f;     ///< m
    float runningTime = 20.0f;     ///< s
    bool randomRunningTime = false;
    float forceToBeHitted = 5.0f;  ///< m/s of impact speed
    std::string bloodParticle;     ///< template path of the blood effect; none when empty
    Vector3 destination;
    Transform* followDestinationTransform = nullptr;
    bool reachedDestination = false;
    bool hasEnterTheState = false;

    void ChangeStateTo(State state);
    // Accepts the seven state names exactly; any other name only makes the entry actions run again.
    void ChangeStateTo(std::string_view name);
    void SetDestination(Vector3 point);
    void SetFollowTransform(Transform* target) { followDestinationTransform = target; }
    // Switches the animation controller (the distance culling uses it).
    void SetAnimation(bool on);
    void MoveOn();
    void MoveOff();
    void ResetPedestrian();
    void OnTakeDamage();
    void OnCarHit();

    // Names of the states as the state report shows them.
    static std::string_view StateName(State state);
    // "walking", "standing", "talking", "running", "panic", "fallen", "dead", "following".
    std::string_view Activity() const;

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    void Steer(Vector3 target, float turnRate, float speed);
    void Stand();
    void AllFlagsOff();
    void LayDown(bool down);
    void EnterRun();
    Sequence RunTimer();
    Sequence BagSequence();
    Transform* Officer();
    Vector3 standingAt_;  // the figure's local place standing, taken before its first fall
    bool standingKnown_ = false;
};

class NPCStats : public Component {
public:
    Animator* anim = nullptr;
    Rigidbody* rigbody = nullptr;
    CrowdWalker* passersby = nullptr;
    Component* peopleController = nullptr;    ///< the walker's crowd controller, switched off on impact
    PedestrianSpawner* spawnPoint = nullptr;  ///< scene data: where a replacement is queued
    bool hit = false;
    bool destroy = false;
    float timeToDestroy = 10.0f;
    float boundsMass = 60.0f;
    std::vector<Rigidbody*> ragdollElements;
    std::vector<Collider*> col;

    void EnablePhysics();

protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Sequence DestroyLater();
};
