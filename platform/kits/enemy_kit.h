#pragma once
// A small state machine for armed enemies: a controller holds the current state; a state is a list of
// actions and of transitions, each a decision with a state for true and one for false (null: stay).
// Actions and decisions are shared assets: what they keep per enemy lives on the controller.
// The kit also gives the cover lookup, the aiming layer, perception (sight with occlusion rays,
// hearing shots), patrol and search.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class Animator;
class EnemyController;
class NavMeshAgent;

class EnemyAction {
public:
    virtual ~EnemyAction() = default;
    virtual void OnEnableAction(EnemyController&) {}
    virtual void Act(EnemyController&) = 0;
};

class EnemyDecision {
public:
    virtual ~EnemyDecision() = default;
    virtual void OnEnableDecision(EnemyController&) {}
    virtual bool Decide(EnemyController&) = 0;
};

class EnemyState;
struct EnemyTransition {
    EnemyDecision* decision = nullptr;
    EnemyState* trueState = nullptr;   ///< null: stay
    EnemyState* falseState = nullptr;  ///< null: stay
};

class EnemyState {
public:
    const char* name = "";
    std::vector<EnemyAction*> actions;
    std::vector<EnemyTransition> transitions;
};

// Tuning shared by every enemy of a kind.
struct EnemyGeneralStats {
    float chaseSpeed = 4.0f;  ///< m/s
    float evadeSpeed = 3.0f;  ///< m/s
    uint32_t shotMask = 0;    ///< what a shot can hit
    uint32_t targetMask = 0;  ///< layers of living targets
    uint32_t sightMask = 0;   ///< what blocks the view (walls, cars)
    float viewAngle = 120.0f; ///< degrees, whole cone
};

// Tuning of one weapon class.
struct EnemyClassStats {
    int changeCoverChance = 50;  ///< percent
    float bulletDamage = 5.0f;
    float shotRateFactor = 1.0f;
    float shotErrorRate = 0.02f;
    int magazine = 8;            ///< bullets after a reload
    float reloadTime = 1.5f;     ///< s of game time
    const char* shotSound = "";
    const char* reloadSound = "";
};

// What the game's actions and decisions keep per enemy.
struct EnemyVariables {
    bool feelAlert = false, hearAlert = false, advanceCoverDecision = false;
    int waitRounds = 0;
    float waitInCoverTimer = 0, coverTime = 0, shotTimer = 0, startShootTimer = 0, currentShots = 0,
          shotsInRound = 0, blindEngageTimer = 0;
};

// The aiming layer: turns the enemy towards the point it attends to and says how far off the aim is.
class EnemyAnimation : public Component {
public:
    Animator* anim = nullptr;         ///< on the same object when unset
    Transform* gunMuzzle = nullptr;
    float turnRate = 360.0f;          ///< degrees/s
    float currentAimAngleGap = 180.0f;///< degrees between the aim and the target direction
    float angularSpeed = 0.0f;        ///< degrees/s turned this frame; 0 once it faces the point
    bool aimRaised = false;

    void ActivatePendingAim() { aimRaised = true; }
    void AbortPendingAim() { aimRaised = false; }

private:
    friend class EnemyController;
    void Awake() override;
    void Face(Vector3 point, float dt);
};

// Places an enemy may take cover behind, known to every enemy of the scene.
class CoverLookup : public Component {
public:
    std::vector<Vector3> spots;
    float maxDistance = 30.0f;  ///< m from the enemy
    // The best spot for the controller: hidden from its target (a sight ray from the target's eyes is
    // blocked), nearest to the enemy. {hash, position}; position infinite when none serves.
    struct Spot {
        int hash = 0;
        Vector3 position;
    };
    Spot BestSpot(const EnemyController& c) const;
    static int HashOf(Vector3 spot);
};

class EnemyController : public Component {
public:
    static constexpr float kNoCover = std::numeric_limits<float>::infinity();

    const EnemyGeneralStats* generalStats = nullptr;
    const EnemyClassStats* classStats = nullptr;
    EnemyState* startState = nullptr;
    Transform* aimTarget = nullptr;
    Vector3 personalTarget;
    int bullets = 8;
    int maximumBurst = 6;
    float viewRadius = 40.0f, perceptionRadius = 20.0f, nearRadius = 6.0f;  ///< m
    NavMeshAgent* nav = nullptr;  ///< on the same object when unset
    bool focusSight = false, targetInSight = false, reloading = false, hadClearShot = false, haveClearShot = false;
    int coverHash = 0;
    EnemyAnimation* enemyAnimation = nullptr;  ///< on the same object when unset
    EnemyVariables variables;
    CoverLookup* coverLookup = nullptr;  ///< found in the scene when unset
    float eyeHeight = 1.6f;              ///< m above the feet
    int patrolIndex = 0;                 ///< the patrol point it walks to

    bool Strafing() const { return strafing_; }
    void SetStrafing(bool s) { strafing_ = s; }
    bool Aiming() const { return aiming_ || (enemyAnimation && enemyAnimation->aimRaised); }
    void SetAiming(bool a) { aiming_ = a; }
    Vector3 CoverSpot() const { return coverSpot_; }
    void SetCoverSpot(Vector3 spot) { coverSpot_ = spot; }
    bool HasCover() const { return coverSpot_.x != kNoCover; }
    // Another enemy's cover spot lies within the radius.
    bool IsNearOtherSpot(Vector3 position, float radius) const;

    EnemyState* currentState() const { return state_; }
    void TransitionTo(EnemyState* next);
    // The package's end of a reload: a full magazine.
    void EndReloadWeapon();
    // A shot was heard at the point (the "AlertNearby" message).
    void AlertNearby(const Vector3& point);
    // Navigation: go to a point at a speed (speed 0 holds still; the aim still turns to the point).
    // Without a navigation agent the enemy walks straight there.
    void GoTo(Vector3 point, float speed);
    Vector3 Destination() const;
    float RemainingDistance() const;
    float StoppingDistance() const;
    bool PathPending() const;
    Vector3 EyePosition() const { return transform().position() + Vector3::up() * eyeHeight; }
    Vector3 TargetPoint() const;  ///< the target's chest
    // Whether the target stands in the view cone within viewRadius with no obstacle between.
    bool CanSee(Vector3 point) const;

private:
    void Awake() override;
    void Start() override;
    void Update() override;
    EnemyState* state_ = nullptr;
    bool strafing_ = false, aiming_ = false;
    Vector3 coverSpot_{kNoCover, kNoCover, kNoCover};
    Vector3 walkTo_;
    float walkSpeed_ = 0.0f;
    bool walkSet_ = false;
    mutable std::vector<EnemyController*> others_;
    float reloadLeft_ = 0.0f;
    bool reloadCounting_ = false;
};

// ---- The package's decisions and behaviours.

// The target is seen: sets targetInSight and, when seen, personalTarget to the target.
class SightDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};
// A shot was heard within the perception radius (hearAlert); the enemy attends to where it came from.
class HearingDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};
// The target is within nearRadius.
class FocusDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};
// A ray from the muzzle reaches the target before anything else.
class ClearShotDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};
// Walks the patrol points in turn.
class PatrolAction : public EnemyAction {
public:
    std::vector<Vector3> points;
    void Act(EnemyController& c) override;
};
// Goes to the last point it attended to and looks around there.
class SearchAction : public EnemyAction {
public:
    void OnEnableAction(EnemyController& c) override;
    void Act(EnemyController& c) override;
};
