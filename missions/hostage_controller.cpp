/*
 * Plays out a hostage scene between a criminal and his victim, up to the release or a death.
 * TakeHostage leads to the hold, during which CheckRadius watches the officer's distance; coming
 * too near or a finished countdown kills the victim, and so can damage passed on by VictimHealth.
 * Both ways of losing the victim share the victimDead flag, which lets the first one through and
 * stops the rest. They end in FailLater, which shows the failure after a pause, while
 * CriminalKilled frees the victim instead.
 */
#include "missions/hostage_controller.h"

#include "core/audio_manager.h"
#include "core/game_events.h"
#include "core/game_manager.h"
#include "core/timer_manager.h"
#include "missions/mission_manager.h"
#include "platform/scene/animator.h"
#include "platform/scene/world.h"

void HostageController::Awake() {
    if (hostage && !hostageAnim) hostageAnim = hostage->gameObject()->GetComponent<Animator>();
    if (criminal && !criminalAnim) criminalAnim = criminal->gameObject()->GetComponent<Animator>();
    if (hostage) {
        // The starting pose is kept in local terms, so it still fits after the group has been
        // moved or turned.
        hostagePosition = hostage->localPosition();
        hostageRotation = hostage->localRotation().eulerAngles();
    }
    if (criminal) {
        criminalPosition = criminal->localPosition();
        criminalRotation = criminal->localRotation().eulerAngles();
    }
}

void HostageController::OnEnable() {
    OnTakeHostage.Add(this, &HostageController::TakeHostageAnimation);
    OnReleaseHostage.Add(this, &HostageController::ReleaseHostageAnimation);
}

void HostageController::OnDisable() {
    OnTakeHostage.Remove(this, &HostageController::TakeHostageAnimation);
    OnReleaseHostage.Remove(this, &HostageController::ReleaseHostageAnimation);
    // The timer's event is static and outlives this component, so the handler has to come off
    // here.
    TimerManager::onTimerEnd.Remove(this, &HostageController::VictimKilledByCriminal);
}

void HostageController::Start() {
    TimerManager::onTimerEnd.Add(this, &HostageController::VictimKilledByCriminal);
    GM = world().FindObjectOfType<GameManager>();
    if (GM) {
        missionMNG = GM->GetComponent<MissionManager>();
        if (GM->playerObj) player = &GM->playerObj->transform;
    }
    if (takeOnStart && !isHolding) TakeHostage();
}

// The flag and both animators change together, so the code and the poses agree on whether the hold
// is on.
void HostageController::SetHold(bool hold) {
    isHolding = hold;
    for (Animator* a : {hostageAnim, criminalAnim})
        if (a) a->SetBool("Hold", hold);
}

void HostageController::TakeHostageAnimation() {
    if (isHolding) return;
    if (hostage) {
        // Both go back to their starting pose first, since the take animation is played from there
        // and FixHostagePosition may have moved them earlier.
        hostage->SetLocalPosition(hostagePosition);
        hostage->SetLocalRotation(Quaternion::Euler(hostageRotation.x, hostageRotation.y, hostageRotation.z));
    }
    if (criminal) {
        criminal->SetLocalPosition(criminalPosition);
        criminal->SetLocalRotation(Quaternion::Euler(criminalRotation.x, criminalRotation.y, criminalRotation.z));
    }
    for (Animator* a : {hostageAnim, criminalAnim})
        if (a) {
            a->SetEnabled(true);
            a->SetTrigger("Take");
        }
    SetHold(true);
    InvokeRepeating("CheckRadius", &HostageController::CheckRadius, 0.0f, 0.1f);
    // After 2 s, the two are set to their final places for the hold.
    Invoke("FixHostagePosition", &HostageController::FixHostagePosition, 2.0f);
}

void HostageController::FixHostagePosition() {
    if (hostage) hostage->SetLocalPosition(finalHostagePosition);
    if (criminal) criminal->SetLocalPosition(finalCriminalPosition);
}

void HostageController::CheckRadius() {
    if (player) {
        if (followPolice) {
            Vector3 to = player->position() - transform().position();
            // Height is dropped so the group turns about the vertical and doesn't tilt towards an
            // officer on higher ground. Straight above or below, no direction is left and the turn
            // is skipped.
            to.y = 0.0f;
            if (to.sqrMagnitude() > 1e-6f) transform().SetRotation(Quaternion::LookRotation(to.normalized()));
        }
        // This distance does include height. The officer must be inside both radii, so the smaller
        // one counts: with a warning radius of 10 and a kill radius of 5, 7 m is tolerated and 4 m
        // is fatal.
        const float d = Vector3::Distance(player->position(), transform().position());
        // A victim already dead is not killed twice.
        if (!victimDead && d < warningRadius && d < killRadius) VictimKilledByCriminal();
    }
    // Checked after the kill above, so the repeat ends in the same pass that killed the victim.
    if (victimDead) CancelInvoke("CheckRadius");
}

void HostageController::ReleaseHostageAnimation() {
    if (!isHolding) return;
    for (Animator* a : {hostageAnim, criminalAnim})
        if (a) a->SetTrigger("Release");
    SetHold(false);
}

void HostageController::VictimKilledByCriminal() {
    if (victimDead) return;  // a countdown ending after the death reports nothing more
    SetHold(false);
    if (hostageAnim) hostageAnim->SetTrigger("Die");
    if (criminalAnim) criminalAnim->SetTrigger("Release");
    if (AudioManager::instance) AudioManager::instance->Play("PistolShot");
    if (bloodSplash) bloodSplash->SetActive(true);
    // Set before the event and the failure sequence, so a further call from the timer or
    // CheckRadius returns at the top.
    victimDead = true;
    if (hostage) hostage->SetLocalRotation(Quaternion::Euler(-90.0f, 0.0f, 0.0f));
    if (GameEvents::instance) GameEvents::instance->VictimKilled();
    StartSequence(FailLater("The hostage killed the victim.", "The officer came too near, or time ran out"));
}

void HostageController::VictimKilledByPolice() {
    if (victimDead) return;
    SetHold(false);
    // Blocks VictimKilledByCriminal as well, so one death gives one event and one failure message.
    victimDead = true;
    if (hostageAnim) hostageAnim->SetTrigger("Die");
    if (hostage) hostage->SetLocalRotation(Quaternion::Euler(-90.0f, 0.0f, 0.0f));
    if (GameEvents::instance) GameEvents::instance->VictimKilled();
    StartSequence(FailLater("You have killed the victim.", "The officer's shots killed the victim"));
}

// Called from EnemyHealth::Die on the group's criminal; the victim plays the release and no
// failure is started.
void HostageController::CriminalKilled() {
    SetHold(false);
    criminalDead = true;
    if (criminalAnim) criminalAnim->SetTrigger("Die");
    if (hostageAnim) hostageAnim->SetTrigger("Release");
}

// The texts are held as bare pointers across the wait, so callers must pass string literals; text
// from a temporary string would be gone after 3 s.
Sequence HostageController::FailLater(const char* message, const char* why) {
    co_await WaitSeconds(3.0f);
    if (missionMNG) missionMNG->ShowMissionFailedInterstitial(message, why);
}

// ---------------------------------------------------------------- VictimHealth

void VictimHealth::TakeDamage(Vector3, Vector3, float damage, Collider*, SceneObject*) {
    // Hits after death are dropped, so the group hears of the death once. Health may end below 0,
    // as just its sign is tested.
    if (dead || damage <= 0.0f) return;
    health -= damage;
    if (health > 0.0f) return;
    dead = true;
    if (auto* group = GetComponentInParent<HostageController>()) group->VictimKilledByPolice();
}
