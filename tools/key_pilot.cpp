#include "tools/key_pilot.h"

#include <cmath>

#include "core/game_manager.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {
// The signed angle in degrees from forward to the way to the target, seen from above (positive: right).
float TurnTowards(Vector3 from, Vector3 forward, Vector3 to) {
    Vector3 way = to - from;
    way.y = 0;
    forward.y = 0;
    if (way.sqrMagnitude() < 1e-6f || forward.sqrMagnitude() < 1e-6f) return 0.0f;
    way = way.normalized();
    forward = forward.normalized();
    const float cross = forward.z * way.x - forward.x * way.z;
    const float dot = forward.x * way.x + forward.z * way.z;
    return std::atan2(cross, dot) * 57.29578f;
}
}  // namespace

KeyPilot::Keys KeyPilot::CarKeys(Vector3 from, Vector3 forward, Vector3 to) {
    Keys k;
    const float turn = TurnTowards(from, forward, to);
    k.right = turn > 4.0f;
    k.left = turn < -4.0f;
    k.forward = true;
    return k;
}

KeyPilot::Keys KeyPilot::HelicopterKeys(Vector3 from, Vector3 forward, Vector3 to, float height) {
    Keys k;
    const float turn = TurnTowards(from, forward, to);
    k.right = turn > 3.0f;
    k.left = turn < -3.0f;
    k.up = from.y < height - 0.5f;
    k.down = from.y > height + 0.5f;
    Vector3 flat = to - from;
    flat.y = 0;
    // Forward only once facing it and near the height, so the course is flown and not scraped.
    k.forward = std::fabs(turn) < 25.0f && std::fabs(from.y - height) < 4.0f && flat.magnitude() > 0.5f;
    return k;
}

void KeyPilot::Hold(const Keys& keys) {
    Input& in = world().input;
    in.SetKey(Key::W, keys.forward);
    in.SetKey(Key::S, keys.back);
    in.SetKey(Key::A, keys.left);
    in.SetKey(Key::D, keys.right);
    in.SetKey(Key::Space, keys.up);
    in.SetKey(Key::C, keys.down);
    holding_ = keys.forward || keys.back || keys.left || keys.right || keys.up || keys.down;
}

void KeyPilot::Release() {
    target = 0;
    fallingBack_ = false;
    stalledFor_ = 0.0f;
    reverseFor_ = 0.0f;
    if (holding_) Hold({});
}

void KeyPilot::Update() {
    if (target == 0) return;
    SceneObject* aim = world().FindById(target);
    if (!game_) game_ = world().FindObjectOfType<GameManager>();
    if (!aim || aim->isDestroyed() || !aim->activeInHierarchy() || !game_) {
        Release();
        return;
    }
    const Vector3 to = aim->transform.position();
    if (game_->inHelicopter && game_->helicopterObj) {
        const Transform& t = game_->helicopterObj->transform;
        const float height = climbTo >= 0.0f && Vector3::Distance({t.position().x, 0, t.position().z},
                                                                  {to.x, 0, to.z}) > 25.0f
                                 ? climbTo
                                 : to.y;
        Hold(HelicopterKeys(t.position(), t.forward(), to, height));
    } else if (game_->inCar && game_->carObj) {
        const Transform& t = game_->carObj->transform;
        const float gap = Vector3::Distance(t.position(), to);
        // Only a car is rammed again and again; a person is driven at until the car reaches him.
        const auto* body = aim->GetComponent<Rigidbody>();
        const auto* own = game_->carObj->GetComponent<Rigidbody>();
        const float dt = world().time.deltaTime;
        const bool ram = body && !body->isKinematic;
        // Held keys that get the car nowhere: pressed against the target, backed into something, or caught
        // on a corner. A player backs off, or gives up backing, as the case is.
        stalledFor_ = own && own->velocity().magnitude() < stallSpeed ? stalledFor_ + dt : 0.0f;
        if (stalledFor_ > stallSeconds) {
            stalledFor_ = 0.0f;
            if (reverseFor_ > 0.0f || fallingBack_) {
                reverseFor_ = 0.0f;
                fallingBack_ = false;
            } else if (ram && gap < chargeGap * 0.6f) {
                fallingBack_ = true;
            } else {
                reverseFor_ = unstickSeconds;
            }
        }
        if (ram && gap < touchGap && reverseFor_ <= 0.0f) fallingBack_ = true;
        if (gap > chargeGap) fallingBack_ = false;
        Keys keys = CarKeys(t.position(), t.forward(), to);
        if (reverseFor_ > 0.0f) {
            reverseFor_ -= dt;
            // Backing with the wheel the other way turns the nose towards the target.
            keys = {.back = true, .left = keys.right, .right = keys.left};
        } else if (fallingBack_) {
            keys = {.back = true};
        }
        Hold(keys);
    } else {
        Release();
    }
}
