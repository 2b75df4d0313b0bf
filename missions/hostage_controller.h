#pragma once
// A hostage group: the abductor holds the victim at gunpoint, shoots it when the officer comes too near
// or a countdown runs out, and lets it go when he is killed. Either death of the victim fails the mission.
#include "core/health_manager.h"
#include "platform/base/event.h"
#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class Animator;
class GameManager;
class MissionManager;

class HostageController : public Component {
public:
    bool takeOnStart = true;
    bool followPolice = false;
    bool isHolding = false;
    bool victimDead = false, criminalDead = false;
    float warningRadius = 10.0f, killRadius = 5.0f;  ///< m around the group
    Transform* hostage = nullptr;
    Transform* criminal = nullptr;
    SceneObject* bloodSplash = nullptr;
    Animator* hostageAnim = nullptr;
    Animator* criminalAnim = nullptr;
    Event<> OnTakeHostage, OnReleaseHostage;
    Vector3 hostagePosition, hostageRotation, criminalPosition, criminalRotation;
    Vector3 finalHostagePosition, finalCriminalPosition;
    Transform* player = nullptr;
    GameManager* GM = nullptr;
    MissionManager* missionMNG = nullptr;
    bool debug = false;

    void TakeHostage() { OnTakeHostage.Raise(); }
    void ReleaseHostage() { OnReleaseHostage.Raise(); }
    void VictimKilledByPolice();
    void CriminalKilled();
    void VictimKilledByCriminal();
    void CheckRadius();
    void FixHostagePosition();

private:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void TakeHostageAnimation();
    void ReleaseHostageAnimation();
    void SetHold(bool hold);
    Sequence FailLater(const char* message, const char* why);
};

// The victim's body: the officer's bullets can kill it.
class VictimHealth : public HealthManager {
public:
    float health = 30.0f;
    void TakeDamage(Vector3 location, Vector3 direction, float damage, Collider* bodyPart,
                    SceneObject* origin) override;
};
