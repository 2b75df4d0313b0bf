#include "platform/kits/character_kit.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/world.h"

// ---------------------------------------------------------------- CharacterInput

void CharacterInput::Awake() {
    body_ = GetComponent<Rigidbody>();
    animator_ = GetComponent<Animator>();
}

void CharacterInput::FixedUpdate() {
    const Input& input = world().input;
    Vector2 move = useJoystick ? input.virtualStick()
                               : Vector2{ActionAxis(input, GameAction::MoveLeft, GameAction::MoveRight),
                                         ActionAxis(input, GameAction::MoveBack, GameAction::MoveForward)};
    const float magnitude = std::min(move.magnitude(), 1.0f);
    Vector3 forward = cameraTransform ? cameraTransform->forward() : Vector3::forward();
    forward.y = 0.0f;
    forward = forward.sqrMagnitude() > 1e-6f ? forward.normalized() : Vector3::forward();
    const Vector3 right = Vector3::Cross(Vector3::up(), forward);
    Vector3 direction = (forward * move.y + right * move.x).normalized();

    const bool running = !useJoystick && ActionHeld(input, GameAction::Run);
    speed_ = magnitude * (running ? runSpeed : walkSpeed);
    if (body_ && !body_->isKinematic) {
        Vector3 v = body_->velocity();
        Vector3 walk = direction * speed_;
        // A body set moving every step shoves whatever it leans on: a car walked into would be pushed
        // metres and turned off its line. The walk slides along such a body instead.
        if (standOffMask && speed_ > 0.0f) {
            constexpr float kReach = 0.45f;  // past the capsule's radius: the step never closes the gap
            for (const float h : {0.3f, 1.0f}) {
                RaycastHit hit;
                if (!Physics::Raycast(transform().position() + Vector3::up() * h, direction, hit,
                                      kReach + speed_ * world().time.deltaTime, standOffMask, false))
                    continue;
                const Vector3 n{hit.normal.x, 0.0f, hit.normal.z};
                const float into = Vector3::Dot(walk, n);
                if (into < 0.0f && n.sqrMagnitude() > 1e-6f) walk = walk - n * (into / n.sqrMagnitude());
            }
        }
        body_->SetVelocity({walk.x, v.y, walk.z});
        body_->SetAngularVelocity({});
    } else if (!body_) {
        transform().SetPosition(transform().position() + direction * speed_ * world().time.deltaTime);
    }
    if (speed_ > 0.01f) {
        const Quaternion want = Quaternion::LookRotation(direction);
        transform().SetRotation(
            Quaternion::RotateTowards(transform().rotation(), want, turnSpeed * world().time.deltaTime));
    }
    if (animator_) {
        animator_->SetFloat("InputMagnitude", speed_ / runSpeed);
        animator_->SetBool("IsRunning", running && speed_ > 0.01f);
    }
}

void CharacterInput::OnDisable() {
    speed_ = 0.0f;
    if (animator_) animator_->SetFloat("InputMagnitude", 0.0f);
}

// ---------------------------------------------------------------- ThirdPersonCamera

void ThirdPersonCamera::OnEnable() { settings = LookSettings::Read(); }

void ThirdPersonCamera::LateUpdate() {
    if (!target) return;
    const Input& input = world().input;
    // Only a held right button looks: pointing at a car to tap it leaves the view alone.
    if (input.GetMouseButton(1)) {
        const Vector2 d = input.mouseDelta();
        const float rate = LookAround::kDegreesPerPixel * settings.sensitivity;
        yaw += d.x * rate;
        pitch = Mathf::Clamp(pitch + (settings.invertY ? d.y : -d.y) * rate, kMinPitch, kMaxPitch);
    }
    const Quaternion orbit = Quaternion::Euler(pitch, yaw, 0.0f);
    const Vector3 focus = target->position() + Vector3::up() * kFocusHeight;
    const Vector3 place = focus - orbit * Vector3::forward() * distance + Vector3::up() * (height - kFocusHeight);
    transform().SetPosition(ClearCameraPlace(focus, place, obstacleMask, kMinDistance));
    transform().LookAt(focus);
}

float ThirdPersonCamera::PitchThrough(float flat, float rise) const {
    // In the vertical plane of the yaw the camera sits at (-d cos p, d sin p + height) and looks at
    // (0, focus); the point is on that line where this is zero. It falls as the pitch rises.
    auto miss = [&](float p) {
        const float r = p * Mathf::Deg2Rad;
        return (kFocusHeight - rise) * distance * std::cos(r) - flat * (distance * std::sin(r) + height - kFocusHeight);
    };
    float lo = kMinPitch, hi = kMaxPitch;
    if (miss(lo) <= 0.0f) return lo;
    if (miss(hi) >= 0.0f) return hi;
    for (int i = 0; i < 30; ++i) {
        const float mid = 0.5f * (lo + hi);
        (miss(mid) > 0.0f ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

// ---------------------------------------------------------------- health

void HealthController::TakeDamage(float amount) {
    if (isDead() || amount <= 0.0f) return;
    currentHealth = std::max(0.0f, currentHealth - amount);
    if (isDead()) onDead.Raise();
}

void HurtMarker::Update() {
    if (shownFor > 0.0f) shownFor = std::max(0.0f, shownFor - world().time.unscaledDeltaTime);
}
