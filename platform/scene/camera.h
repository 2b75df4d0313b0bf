#pragma once
// Cameras and the camera rig.
//
// A Camera looks along its object's forward (+z) with y up, x right (left-handed); screen points are
// pixels with the origin at the bottom left, like the pointer. A FollowCamera is a virtual camera: it
// places its own object behind a target and aims it. A CameraBrain puts the real camera where the
// highest-priority follow camera is.
#include <cstdint>

#include "platform/scene/scene.h"

class Camera : public Component {
public:
    float fieldOfView = 60.0f;     ///< vertical, degrees
    float nearClipPlane = 0.3f;    ///< metres
    float farClipPlane = 1000.0f;  ///< metres
    bool isMain = false;           ///< the player's view (what Main() returns)

    // The first shown camera flagged isMain, in creation order; without one, the first shown camera; or null.
    static Camera* Main(World& world);

    // Where a world point lands on a screen of this size. Points behind the camera give mirrored
    // results: check ViewDepth or IsVisible first.
    Vector2 WorldToScreenPoint(Vector3 world, Vector2 screenSize) const;
    // The ray from the near plane through a screen pixel; direction is unit length.
    void ScreenPointToRay(Vector2 pixel, Vector2 screenSize, Vector3& origin, Vector3& direction) const;
    // Distance of a point in front of the camera along its forward; negative behind it.
    float ViewDepth(Vector3 world) const;
    // Inside the view between the clip planes, on the device's screen or one of this size.
    bool IsVisible(Vector3 world) const;
    bool IsVisible(Vector3 world, Vector2 screenSize) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class Input;

// The player's look settings, kept in the preference store: "LookSensitivity" (float, 1 = the usual
// rate) and "LookInvertY" (int, 1 turns mouse-up into looking down).
struct LookSettings {
    static constexpr const char* kSensitivityKey = "LookSensitivity";
    static constexpr const char* kInvertYKey = "LookInvertY";
    float sensitivity = 1.0f;
    bool invertY = false;
    // The stored settings of the current world; an absent or unusable sensitivity reads as 1.
    static LookSettings Read();
};

// Mouse look around a chase camera's target: while the right button is held the mouse turns the view;
// a vehicle's view swings back behind it a moment after the button is let go.
struct LookAround {
    static constexpr float kDegreesPerPixel = 0.3f;  ///< at sensitivity 1
    static constexpr float kMinPitch = -10.0f, kMaxPitch = 60.0f;
    float yaw = 0.0f, pitch = 0.0f;  ///< degrees off the resting view
    bool swingsBack = true;
    LookSettings settings;

    // One frame of mouse motion; dt in seconds of real time.
    void Update(const Input& input, float dt);
};

// Moves a camera wanted at `place` in front of the first solid collider of `mask` between `focus` and
// it, and never closer to the focus than `minDistance`: when the wall is nearer, the camera rises above
// the focus instead (over the head, not into it). Returns the place to use.
Vector3 ClearCameraPlace(const Vector3& focus, const Vector3& place, uint32_t mask, float minDistance);

class FollowCamera : public Component {
public:
    Transform* follow = nullptr;  ///< the object to stay behind; nothing moves while unset
    Transform* lookAt = nullptr;  ///< the object to aim at; the rotation is left alone while unset
    // From the follow target to the camera, in the target's yaw frame (stays behind a turning car),
    // or in world axes when offsetInWorldSpace.
    Vector3 offset{0.0f, 3.0f, -7.0f};
    bool offsetInWorldSpace = false;
    float damping = 0.1f;       ///< seconds of game time to close most of a gap (a time constant); 0 snaps
    int priority = 10;          ///< the brain shows the highest; on a tie, the one enabled last
    uint32_t obstacleMask = 0;  ///< layers the camera stays in front of; 0: it passes through
    bool mouseLook = true;      ///< the mouse turns the view around the target
    LookAround look;

    // Places the object now, without damping (after a cut or a teleport).
    void SnapToTarget();
    // Positions the object for this frame once; the brain calls it so its order never matters.
    void UpdatePose();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    Vector3 DesiredPosition() const;
    std::int64_t posedFrame_ = -1;
    bool snapNext_ = true;
    Transform* lastFollow_ = nullptr;
};

// Drives the real camera: while enabled, after the follow cameras have moved, it copies the pose of the
// chosen follow camera onto its own object (the one with the Camera). Switches cut without blending.
class CameraBrain : public Component {
public:
    // The shown follow camera with the highest priority (the one enabled last among equals), or null.
    FollowCamera* ChooseCamera() const;
    FollowCamera* activeCamera() const;  ///< the one copied last frame, or null

protected:
    void LateUpdate() override;

private:
    FollowCamera* active_ = nullptr;
    int activeSceneLoad_ = -1;  // a scene load frees the old follow cameras
};
