#pragma once
// The officer's hitscan gun, and the flag that gives the character kit's weapon endless ammunition.
#include <cstdint>

#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class AudioSource;
class LineRenderer;
class ShooterWeapon;

class PlayerShooting : public Component {
public:
    enum class WeaponMode { SEMI = 0, AUTO = 1 };

    Transform* shotOrigin = nullptr;      ///< the shot leaves from it, along its forward
    Transform* drawShotOrigin = nullptr;  ///< where the drawn shot line starts
    uint32_t shotMask = 0;                ///< layers a shot can hit
    WeaponMode weaponMode = WeaponMode::SEMI;
    int RPM = 600;                        ///< shots per minute
    LineRenderer* laserLine = nullptr;    ///< on the same object when unset
    float weaponRange = 100.0f;           ///< m
    float bulletDamage = 10.0f;
    bool canShot = false;
    AudioSource* gunAudio = nullptr;      ///< on the same object when unset
    // Before a shot the origin turns to the point the main camera's centre line meets, so the gun hits
    // what sits under the crosshair. Off: the origin's own forward.
    bool aimFromView = false;

    // The touch scheme's fire button: one shot on the next frame, as a press of "Fire1".
    void PressFire() { firePressed_ = true; }
    // Stops the gun for good; the "PlayerDead" message.
    void PlayerDead();

    // For the report and the window: shots fired, the last shot's end point and what it hit.
    int shotsFired() const { return shots_; }
    Vector3 lastShotEnd() const { return lastEnd_; }
    std::uint64_t lastHitObject() const { return lastHit_; }  ///< 0: the last shot hit nothing
    bool stopped() const { return stopped_; }

    // The "Fire1" button: the fire keys, or the left mouse button while the right one aims.
    static bool FirePressed(const class Input& input);
    static bool FireHeld(const class Input& input);

private:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void Shot();
    void AimAtView();
    Sequence ShotEffect();
    float halfShotDuration_ = 0.05f;  // s of game time
    int shots_ = 0;
    Vector3 lastEnd_;
    std::uint64_t lastHit_ = 0;
    bool stopped_ = false;
    bool firePressed_ = false;
    float aimHold_ = 0.0f;  // s the gun arm stays up
};

// Gives the character kit's weapon endless ammunition a second after the officer first becomes active.
class vInfiniteAmmo : public Component {
public:
    ShooterWeapon* weapon = nullptr;

private:
    void Awake() override;
    void Start() override;
    void SetInfinite();
};
