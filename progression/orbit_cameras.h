#pragma once
// Showcase cameras moved by hand. RotateAround orbits a target point (one finger or the right mouse button
// drags, two fingers or the wheel zoom) with damped motion; CameraOrbit roams a bounded area with the mouse
// (wheel zooms, right button turns, the pointer at a screen edge scrolls). GarageRotation spins the
// turntable with a drag and lets it coast. Each moves only its own object.
#include "platform/base/math.h"
#include "platform/scene/scene.h"

class RotateAround : public Component {
public:
    Transform* target = nullptr;  ///< the point orbited; "Cam Target" is made when missing
    Vector3 targetOffset{};
    float distance = 5.0f, maxDistance = 20.0f, minDistance = 0.6f;
    float xSpeed = 5.0f, ySpeed = 5.0f;
    int yMinLimit = -80, yMaxLimit = 80;
    float zoomRate = 10.0f, zoomDampening = 5.0f;
    float panSpeed = 0.3f;        ///< not applied
    float mouseDragScale = 20.0f;  ///< a pixel of mouse drag counts as this many pixels of finger drag
    float wheelZoom = 0.1f;       ///< share of the distance one wheel notch comes closer

    float xDeg = 0.0f, yDeg = 0.0f;
    float currentDistance = 0.0f, desiredDistance = 0.0f;
    Quaternion currentRotation, desiredRotation, rotation;
    Vector3 position{};
    Vector2 FirstPosition{}, SecondPosition{}, delta{};  ///< recorded, not applied

    void Init();
    static float ClampAngle(float angle, float min, float max);

private:
    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;
    bool started_ = false;
};

class CameraOrbit : public Component {
public:
    float speed = 2.0f;  ///< m/s of edge scrolling
    float zoom_speed = 2.0f;
    float speed_x = 200.0f;  ///< degrees per second per unit of "Mouse X"
    float rotation_y = 0.0f;
    float edge_threshold = 5.0f;  ///< pixels
    float scroll_limit_x = 5.0f, scroll_limit_z = 5.0f;

private:
    void Start() override;
    void Update() override;
};

class GarageRotation : public Component {
public:
    Transform* tr = nullptr;  ///< the turned object; this object when unset
    float speed = 0.5f;
    Vector2 previousPos{}, currentPos{};
    Vector3 newPos{};
    float offset = 0.0f, velocity = 0.0f;
    bool withoutInertion = true;

private:
    void Awake() override;
    void LateUpdate() override;
    bool dragging_ = false;
};
