/*
 * Turns a touch or a held left button into the virtual stick's direction, once per call. Touches
 * are looked at first and the mouse only when no finger holds the stick; the holder is remembered
 * between calls, so a drag may leave the ring.
 */
#include "frontend/touch_joystick.h"

#include <algorithm>
#include <optional>

#include "platform/input/input.h"
#include "platform/scene/presentation.h"
#include "platform/scene/world.h"

namespace {
bool Inside(const Rect& r, Vector2 p) { return p.x >= r.xMin() && p.x < r.xMax() && p.y >= r.yMin() && p.y < r.yMax(); }

Vector2 StickOf(const Rect& ring, Vector2 p) {
    // The floor of 1 avoids dividing by zero for an empty ring. With a ring 200 wide, 50 right of
    // centre gives (0.5, 0), while 300 right gives (3, 0), shortened to (1, 0).
    const float radius = std::max(1.0f, ring.width * 0.5f);
    Vector2 v = (p - ring.center()) * (1.0f / radius);
    const float length = v.magnitude();
    return length > 1.0f ? v * (1.0f / length) : v;
}
}  // namespace

void TouchJoystick::Drive(World& world, const Rect& ring) {
    Input& in = world.input;
    if (!FindShown(world, ScreenRole::TouchStick)) {
        finger_ = -1;
        mouse_ = false;
        in.SetVirtualStick({});
        return;
    }
    std::optional<Vector2> held;
    // A finger that went down inside the ring keeps the stick until it lifts, wherever it slides.
    for (int i = 0; i < in.touchCount(); ++i) {
        const Touch& t = in.GetTouch(i);
        const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (finger_ < 0 && t.phase == TouchPhase::Began && Inside(ring, t.position)) finger_ = t.fingerId;
        if (t.fingerId != finger_) continue;
        if (ended) finger_ = -1;
        else
            held = t.position;
    }
    // Without this reset a stale id would block every later finger, since a new one is taken only
    // while finger_ is negative.
    if (finger_ >= 0 && !held) finger_ = -1;  // the finger is gone without an end
    if (!held) {
        if (in.GetMouseButtonDown(0) && Inside(ring, in.mousePosition())) mouse_ = true;
        if (!in.GetMouseButton(0)) mouse_ = false;
        if (mouse_) held = in.mousePosition();
    }
    in.SetVirtualStick(held ? StickOf(ring, *held) : Vector2{});
}
