/*
 * Fires a hitscan gun, and separately switches a kit weapon to endless ammunition. Each frame
 * Update decides whether to fire; Shot then aims, casts the damage ray, reports a hit to the
 * struck object and alerts the game controller. ShotEffect runs alongside as the cooldown and
 * holds canShot down until the next shot is due. stopped_ outranks that flag, since the places
 * that raise canShot again ask it first.
 */
#include "core/player_shooting.h"

#include <algorithm>

#include "core/health_manager.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

// ---------------------------------------------------------------- PlayerShooting

bool PlayerShooting::FirePressed(const Input& input) {
    return ActionDown(input, GameAction::Fire) || (input.GetMouseButton(1) && input.GetMouseButtonDown(0));
}

bool PlayerShooting::FireHeld(const Input& input) {
    return ActionHeld(input, GameAction::Fire) || (input.GetMouseButton(1) && input.GetMouseButton(0));
}

void PlayerShooting::Awake() { ReceiveMessage("PlayerDead", &PlayerShooting::PlayerDead); }

void PlayerShooting::Start() {
    if (!laserLine) laserLine = GetComponentInChildren<LineRenderer>(true);
    if (!gunAudio) gunAudio = GetComponent<AudioSource>();
    if (laserLine) {
        laserLine->positions.assign(2, Vector3{});
        laserLine->SetEnabled(false);
    }
    canShot = !stopped_;
    // At 600 RPM a shot takes 0.1 s, so half is 0.05 s; an RPM of 0 or less counts as 1. This is
    // worked out once, so a later change of RPM has no effect.
    halfShotDuration_ = 60.0f / static_cast<float>(std::max(RPM, 1)) * 0.5f;
}

// A shot effect cut short by a disabled officer (a vehicle's seat) left the gun cooling for ever.
void PlayerShooting::OnEnable() { canShot = !stopped_; }

void PlayerShooting::PlayerDead() {
    // Kept apart from canShot so that a ShotEffect still waiting, or a later OnEnable, cannot
    // bring the gun back.
    stopped_ = true;
    canShot = false;
}

void PlayerShooting::Update() {
    const bool button = firePressed_;
    // Cleared before the checks below, so a touch press made while the gun cools is dropped, not
    // saved for later.
    firePressed_ = false;
    // The gun arm comes up while the player aims and stays up a moment after a shot.
    aimHold_ = std::max(0.0f, aimHold_ - world().time.deltaTime);
    if (auto* pose = GetComponent<Animator>()) pose->aiming = world().input.GetMouseButton(1) || aimHold_ > 0.0f;
    if (!canShot || !shotOrigin) return;
    // On foot only: in a vehicle the officer's input is off.
    if (auto* feet = GetComponent<CharacterInput>(); feet && !feet->enabled()) return;
    const Input& input = world().input;
    const bool fire = button || (weaponMode == WeaponMode::SEMI ? FirePressed(input) : FireHeld(input));
    if (fire) Shot();
}

void PlayerShooting::AimAtView() {
    Camera* view = aimFromView ? Camera::Main(world()) : nullptr;
    if (!view) return;
    const Vector3 eye = view->transform().position();
    const Vector3 look = view->transform().forward();
    RaycastHit hit;
    // The view line starts behind the officer; what lies between the camera and the gun is not aimed at.
    const float behind = std::max(0.0f, Vector3::Dot(shotOrigin->position() - eye, look));
    // With the gun 3 m ahead of the camera and a range of 100 m, a view ray that meets nothing
    // aims at the point 103 m from the eye.
    Vector3 target = eye + look * (behind + weaponRange);
    if (Physics::Raycast(eye + look * behind, look, hit, weaponRange, shotMask, false)) target = hit.point;
    const Vector3 to = target - shotOrigin->position();
    if (to.sqrMagnitude() > 1e-6f) shotOrigin->SetRotation(Quaternion::LookRotation(to.normalized()));
    // The officer turns to the shot.
    Vector3 flat{to.x, 0.0f, to.z};
    // Height was dropped, so the officer turns without tilting; a shot straight up or down has no
    // heading and leaves the facing alone.
    if (flat.sqrMagnitude() > 1e-6f) transform().SetRotation(Quaternion::LookRotation(flat.normalized()));
}

void PlayerShooting::Shot() {
    StartSequence(ShotEffect());
    aimHold_ = 0.6f;
    AimAtView();
    const Vector3 from = shotOrigin->position();
    const Vector3 forward = shotOrigin->forward();
    const Vector3 lineStart = drawShotOrigin ? drawShotOrigin->position() : from;
    if (laserLine && laserLine->positions.size() >= 2) laserLine->positions[0] = lineStart;
    Physics::SyncTransforms();
    ++shots_;
    RaycastHit hit;
    if (Physics::Raycast(from, forward, hit, weaponRange, shotMask, false)) {
        lastEnd_ = hit.point;
        SceneObject* struck = hit.collider->gameObject();
        lastHit_ = struck->id();
        // Sent up the hierarchy, so a health component on a parent of the struck collider gets it
        // too. The origin is null, so the receiver cannot tell who fired.
        struck->SendMessageUpwards("HitCallback",
                                   HealthManager::DamageInfo{hit.point, forward, bulletDamage, hit.collider, nullptr});
    } else {
        // A miss has no hit point, so the line is drawn at full range from its own start, parallel
        // to the ray.
        lastEnd_ = lineStart + forward * weaponRange;
        lastHit_ = 0;
    }
    if (laserLine && laserLine->positions.size() >= 2) laserLine->positions[1] = lastEnd_;
    if (SceneObject* controller = world().FindWithTag("GameController"))
        controller->SendMessage("RootAlertNearby", from);
}

Sequence PlayerShooting::ShotEffect() {
    if (gunAudio) gunAudio->Play();
    if (laserLine) laserLine->SetEnabled(true);
    canShot = false;
    co_await WaitSeconds(halfShotDuration_);
    if (laserLine) laserLine->SetEnabled(false);
    co_await WaitSeconds(halfShotDuration_);
    // SEMI waits a further full shot time: at 600 RPM the next shot can come after 0.2 s, against
    // 0.1 s in AUTO.
    if (weaponMode == WeaponMode::SEMI) co_await WaitSeconds(2.0f * halfShotDuration_);
    canShot = !stopped_;
}

// ---------------------------------------------------------------- vInfiniteAmmo

void vInfiniteAmmo::Awake() {
    if (!weapon) weapon = GetComponent<ShooterWeapon>();
}

void vInfiniteAmmo::Start() { Invoke("SetInfinite", &vInfiniteAmmo::SetInfinite, 1.0f); }

void vInfiniteAmmo::SetInfinite() {
    if (weapon) weapon->infiniteAmmo = true;
}
