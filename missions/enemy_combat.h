#pragma once
// What the armed criminals do on the enemy state machine: shoot in bursts, reload, take and leave
// cover, close in, hold focus on the target; the decisions that end a burst, advance from cover,
// notice an alert, detect arrival, wait a random time and notice the target's death; and their health.
#include "core/health_manager.h"
#include "platform/kits/enemy_kit.h"

class AI_Helper;
class LineRenderer;

// ---- actions

class AttackAction : public EnemyAction {
public:
    float startShootDelay = 0.2f;  ///< s of aim before the first shot of a burst
    float aimAngleGap = 30.0f;     ///< degrees of aim error under which the enemy may fire
    void OnEnableAction(EnemyController& c) override;
    void Act(EnemyController& c) override;
    bool CanShoot(EnemyController& c) const;
    void Shoot(EnemyController& c) const;
    static void CastShot(EnemyController& c);
};

class ReloadAction : public EnemyAction {
public:
    void Act(EnemyController& c) override;
};

class FindCoverAction : public EnemyAction {
public:
    void OnEnableAction(EnemyController& c) override;
    void Act(EnemyController&) override {}
};

class ReturnToCoverAction : public EnemyAction {
public:
    void OnEnableAction(EnemyController& c) override;
    void Act(EnemyController& c) override;
};

class GoToShotSpotAction : public EnemyAction {
public:
    void OnEnableAction(EnemyController& c) override;
    void Act(EnemyController&) override {}
};

class FocusMoveAction : public EnemyAction {
public:
    EnemyDecision* clearShotDecision = nullptr;
    Vector3 currentDest;  ///< shared by every enemy using this asset
    bool aligned = false;
    void OnEnableAction(EnemyController& c) override;
    void Act(EnemyController& c) override;
};

class SpotFocusAction : public EnemyAction {
public:
    void Act(EnemyController& c) override;
};

class ExitFocusAction : public EnemyAction {
public:
    void OnEnableAction(EnemyController& c) override;
    void Act(EnemyController&) override {}
};

// ---- decisions

class EndBurstDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};

class TakeCoverDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};

class AdvanceCoverDecision : public EnemyDecision {
public:
    int waitRounds = 1;                   ///< entries of the cover state to sit out before advancing
    EnemyDecision* targetNear = nullptr;  ///< the kit's focus decision
    void OnEnableDecision(EnemyController& c) override;
    bool Decide(EnemyController& c) override;
};

class FeelAlertDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};

class ReachedPointDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};

class WaitedDecision : public EnemyDecision {
public:
    float maxTimeToWait = 0.0f;  ///< s
    float timeToWait = 0.0f, startTime = 0.0f;
    void OnEnableDecision(EnemyController& c) override;
    bool Decide(EnemyController& c) override;
};

class TargetDeadDecision : public EnemyDecision {
public:
    bool Decide(EnemyController& c) override;
};

// ---- the criminal's body

// The shot's look, built with the enemy so a shot creates nothing: the flash at the muzzle and the
// tracer line, each shown for a moment.
class EnemyGunEffects : public Component {
public:
    SceneObject* muzzleFlash = nullptr;
    LineRenderer* tracer = nullptr;
    int shots = 0;  ///< fired so far
    void Fire(Vector3 from, Vector3 to);

private:
    void Update() override;
    float shownFor_ = 0.0f;
};

// A criminal's health: at 0 it is dead for good, its machine stops, and its AI_Helper tells the missions.
class EnemyHealth : public HealthManager {
public:
    float health = 50.0f;
    float maxHealth = 50.0f;
    SceneObject* lastAttacker = nullptr;
    void TakeDamage(Vector3 location, Vector3 direction, float damage, Collider* bodyPart,
                    SceneObject* origin) override;

private:
    void Die();
};

// Points the criminal's machine at the officer when it first becomes active.
class CriminalTarget : public Component {
private:
    void Start() override;
};
