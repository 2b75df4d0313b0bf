/*
 * Moves a camera or a turntable from pointer, touch and wheel input. The orbiting camera turns
 * input into a desired angle and distance, eases towards them each frame, and derives its position
 * from the eased values. The roaming camera changes its transform directly and checks its limits
 * before edge scrolling. The turntable takes its speed from the last drag step and lets it fade
 * once the button is released.
 */
#include "progression/orbit_cameras.h"

#include <cmath>

#include "platform/base/device.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

void RotateAround::OnEnable() {
    // The first enabling comes before Start and is left to it; later ones measure the pose again,
    // so the orbit continues from wherever the object now stands.
    if (started_) Init();
}

void RotateAround::Start() {
    started_ = true;
    Init();
}

void RotateAround::Init() {
    Transform& me = transform();
    if (!target) {
        SceneObject* made = world().CreateObject("Cam Target");
        // Placed straight ahead at the configured distance, so the orbit begins without a change
        // of view.
        made->transform.SetPosition(me.position() + me.forward() * distance);
        target = &made->transform;
    }
    // The measured distance replaces the configured one, and current and desired start equal, so
    // no zoom motion is pending.
    distance = Vector3::Distance(me.position(), target->position());
    currentDistance = desiredDistance = distance;
    position = me.position();
    rotation = currentRotation = desiredRotation = me.rotation();
    xDeg = Vector3::Angle(Vector3::right(), me.right());
    yDeg = Vector3::Angle(Vector3::up(), me.up());
}

// Takes off at most one full turn before clamping: with limits -80 and 80, 370 becomes 10 and -400
// becomes -40.
float RotateAround::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return Mathf::Clamp(angle, min, max);
}

void RotateAround::LateUpdate() {
    if (!target) return;
    const Input& in = world().input;
    const float dt = world().time.deltaTime;
    if (in.touchCount() == 2) {
        const Touch& a = in.GetTouch(0);
        const Touch& b = in.GetTouch(1);
        const float before = ((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).magnitude();
        const float now = (a.position - b.position).magnitude();
        // Fingers moving together make before larger than now, which lengthens the distance.
        // Scaling by the distance itself makes the zoom finer close to the target.
        desiredDistance += (before - now) * dt * zoomRate * 0.0025f * std::abs(desiredDistance);
    }
    Vector2 drag{};
    if (in.touchCount() == 1 && in.GetTouch(0).phase == TouchPhase::Moved) drag = in.GetTouch(0).deltaPosition;
    // The desktop's drag: the right button held, as everywhere else the view is turned.
    else if (in.GetMouseButton(1))
        drag = in.mouseDelta() * mouseDragScale;
    if (!(drag == Vector2{})) {
        // With the default speed of 5, a finger drag of 100 pixels turns the view by 1 degree; the
        // mouse scale of 20 makes that 20 degrees.
        xDeg += drag.x * xSpeed * 0.002f;
        yDeg -= drag.y * ySpeed * 0.002f;
        yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    }
    // At distance 10 and the default share of 0.1, a wheel value of 1 asks for distance 9.
    if (const float wheel = in.mouseScrollDelta(); wheel != 0.0f)
        desiredDistance -= wheel * wheelZoom * std::abs(desiredDistance);
    desiredRotation = Quaternion::Euler(yDeg, xDeg, 0.0f);
    currentRotation = transform().rotation();
    rotation = Quaternion::Slerp(currentRotation, desiredRotation, dt * zoomDampening);
    transform().SetRotation(rotation);
    if (in.GetMouseButtonDown(1)) FirstPosition = in.mousePosition();
    if (in.GetMouseButton(1)) {
        SecondPosition = in.mousePosition();
        delta = SecondPosition - FirstPosition;
    }
    // Clamped after both zoom inputs and before easing, so the eased distance heads for a value
    // within the limits.
    desiredDistance = Mathf::Clamp(desiredDistance, minDistance, maxDistance);
    currentDistance = Mathf::Lerp(currentDistance, desiredDistance, dt * zoomDampening);
    // Steps back from the target along the eased view direction, which keeps the target ahead
    // while the angle is still catching up, apart from targetOffset.
    position = target->position() - (rotation * Vector3::forward()) * currentDistance - targetOffset;
    transform().SetPosition(position);
}

void CameraOrbit::Start() {
    const Vector3 start = transform().position();
    // Widens the limits by the starting offset so that the camera begins inside them: a start at x
    // = -12 with a limit of 5 gives 17 on either side.
    scroll_limit_x += std::abs(start.x);
    scroll_limit_z += std::abs(start.z);
}

void CameraOrbit::Update() {
    const Input& in = world().input;
    const float dt = world().time.deltaTime;
    Transform& me = transform();
    const float w = in.GetAxis("Mouse ScrollWheel");
    me.SetPosition(me.position() + Vector3{0, -w * zoom_speed, w * zoom_speed});
    if (in.GetMouseButton(1)) {
        rotation_y += in.GetAxis("Mouse X") * speed_x * dt;
        me.SetLocalEulerAngles({0, rotation_y, 0});
    }
    const Vector2 p = in.mousePosition();
    const float width = static_cast<float>(world().device().screenWidth());
    const float height = static_cast<float>(world().device().screenHeight());
    const Vector3 at = me.position();
    Vector3 direction{};
    // One direction at most is taken per frame, sides before top and bottom. At a side whose limit
    // is passed, the test falls through to the vertical edges.
    if (p.x >= width - edge_threshold && at.x <= scroll_limit_x) direction = Vector3::right();
    else if (p.x < edge_threshold && at.x >= -scroll_limit_x)
        direction = Vector3::left();
    else if (p.y >= height - edge_threshold && at.z <= scroll_limit_z)
        direction = Vector3::forward();
    else if (p.y < edge_threshold && at.z >= -scroll_limit_z)
        direction = Vector3::back();
    if (!(direction == Vector3{})) me.SetPosition(at + me.TransformDirection(direction * (speed * dt)));
}

void GarageRotation::Awake() {
    if (!tr) tr = &transform();
}

void GarageRotation::LateUpdate() {
    const Input& in = world().input;
    const Vector2 pointer = in.mousePosition();
    if (in.GetMouseButtonDown(0)) {
        // A press on a button is the button's, not the turntable's.
        dragging_ = !IsPointerOverUI(world(), pointer);
        previousPos = pointer;
    }
    // Only a new press can start a drag again, so holding the button after pressing on the
    // interface and sliding off it does not turn the table.
    if (!in.GetMouseButton(0)) dragging_ = false;
    if (dragging_ && in.GetMouseButton(0)) {
        currentPos = pointer;
        // A pointer held still stops the table; releasing it then leaves no coasting.
        if (currentPos.x == previousPos.x) {
            withoutInertion = true;
            offset = 0.0f;
        } else {
            offset = velocity = currentPos.x - previousPos.x;
            // Read from the object on each drag step; while coasting, newPos carries the angle on
            // by itself.
            newPos = tr->localEulerAngles();
            withoutInertion = false;
        }
        previousPos = currentPos;
    }
    // True until the first drag step, which keeps the unset newPos from overwriting the object's
    // initial angles.
    if (withoutInertion) return;
    velocity = Mathf::Lerp(velocity, 0.0f, world().time.deltaTime);
    // The clamp limits the turn to 5 degrees per frame at the default speed of 0.5, however fast
    // the drag was.
    newPos.y -= std::fmod(Mathf::Clamp(velocity, -10.0f, 10.0f) * speed, 360.0f);
    tr->SetLocalEulerAngles(newPos);
}
