#pragma once
#include <cstdint>
// The officer's on-foot kit: input, third-person camera, instrument slot selector, weapon flag, health.
#include "platform/base/event.h"
#include "platform/base/math.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"

class Rigidbody;
class Animator;
class Camera;

// Moves the officer's body from the movement keys (Shift runs) or, in the touch scheme, the input's
// virtual stick. Enabled = the player steers the officer on foot. Directions are relative to the camera.
class CharacterInput : public Component {
public:
    float walkSpeed = 2.2f;                ///< m/s
    float runSpeed = 5.5f;                 ///< m/s
    float turnSpeed = 720.0f;              ///< degrees/s
    bool useJoystick = false;              ///< touch scheme: read the input's virtual stick instead of the keys
    Transform* cameraTransform = nullptr;  ///< movement is relative to it; world axes when unset
    uint32_t standOffMask = 0;             ///< layers walked up to, never shoved (a parked car on its brakes)

    float speed() const { return speed_; }  ///< m/s this step, for the animator ("InputMagnitude")

private:
    void Awake() override;
    void FixedUpdate() override;
    void OnDisable() override;
    Rigidbody* body_ = nullptr;
    Animator* animator_ = nullptr;
    float speed_ = 0.0f;
};

// Orbits its camera child around the target: mouse X/Y turn it, it keeps behind and above the target.
class ThirdPersonCamera : public Component {
public:
    Transform* target = nullptr;
    float distance = 5.0f;            ///< m behind the target
    float height = 2.2f;              ///< m above the target's feet
    float yaw = 0.0f, pitch = 15.0f;  ///< degrees
    LookSettings settings;            ///< the player's, read when the camera is enabled
    uint32_t obstacleMask = 0;        ///< layers the camera stays in front of (walls, cars); 0: it passes through
    static constexpr float kMinDistance = 1.2f;  ///< m from the focus; nearer walls lift the camera over the head
    static constexpr float kFocusHeight = 1.5f;  ///< m above the feet: the point the camera looks at
    static constexpr float kMinPitch = -10.0f, kMaxPitch = 60.0f;

    // The pitch whose view line passes through a point `flat` metres out along the yaw and `rise` metres
    // above the target's feet, clamped to the pitch limits.
    float PitchThrough(float flat, float rise) const;

private:
    void OnEnable() override;
    void LateUpdate() override;
};

// The instrument wheel's slot selector.
class SlotSelector : public Component {
public:
    int currentSlot = 0;
    void SelectSlot(int slot) { currentSlot = slot; }
};

// The on-foot weapon: whether it has ammunition.
class ShooterWeapon : public Component {
public:
    bool hasAmmo = true;
    int ammo = 12;
    bool infiniteAmmo = false;  ///< the magazine never runs out
};

// Health of the officer; onDead fires once when health reaches 0.
class HealthController : public Component {
public:
    float maxHealth = 100.0f;
    float currentHealth = 100.0f;
    bool isDead() const { return currentHealth <= 0.0f; }
    Event<> onDead;
    void TakeDamage(float amount);
    void ResetHealth() { currentHealth = maxHealth; }
};

// Marks the officer as hurt for a moment after damage (presenters tint the screen).
class HurtMarker : public Component {
public:
    float shownFor = 0.0f;  ///< real seconds left
    void Show(float seconds = 0.5f) { shownFor = seconds; }

private:
    void Update() override;
};
