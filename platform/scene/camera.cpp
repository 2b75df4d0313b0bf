#include "platform/scene/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/device.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"

namespace {
// Shown cameras and follow cameras, in the order they were enabled.
std::vector<Camera*> g_cameras;
std::vector<FollowCamera*> g_followCameras;

float TanHalfFov(float fovDegrees) { return std::tan(fovDegrees * 0.5f * Mathf::Deg2Rad); }
float Aspect(Vector2 screen) { return screen.x > 0.0f && screen.y > 0.0f ? screen.x / screen.y : 1.0f; }

bool Gone(const Transform* t) { return !t || t->gameObject()->isDestroyed(); }
}  // namespace

// ---------------------------------------------------------------- camera

Camera* Camera::Main(World& world) {
    Camera* flagged = nullptr;
    Camera* any = nullptr;
    for (Camera* c : g_cameras) {
        if (&c->world() != &world || !c->isActiveAndEnabled()) continue;
        const auto id = c->gameObject()->id();
        if (c->isMain && (!flagged || id < flagged->gameObject()->id())) flagged = c;
        if (!any || id < any->gameObject()->id()) any = c;
    }
    return flagged ? flagged : any;
}

void Camera::OnEnable() { g_cameras.push_back(this); }
void Camera::OnDisable() { std::erase(g_cameras, this); }

float Camera::ViewDepth(Vector3 world) const {
    return Vector3::Dot(world - transform().position(), transform().forward());
}

Vector2 Camera::WorldToScreenPoint(Vector3 world, Vector2 screenSize) const {
    Vector3 local = transform().rotation().Inverse() * (world - transform().position());
    if (std::fabs(local.z) < 1e-6f) local.z = local.z < 0.0f ? -1e-6f : 1e-6f;
    const float tanHalf = TanHalfFov(fieldOfView);
    const float ndcX = local.x / (local.z * tanHalf * Aspect(screenSize));
    const float ndcY = local.y / (local.z * tanHalf);
    return {(ndcX + 1.0f) * 0.5f * screenSize.x, (ndcY + 1.0f) * 0.5f * screenSize.y};
}

void Camera::ScreenPointToRay(Vector2 pixel, Vector2 screenSize, Vector3& origin, Vector3& direction) const {
    const float ndcX = screenSize.x > 0.0f ? 2.0f * pixel.x / screenSize.x - 1.0f : 0.0f;
    const float ndcY = screenSize.y > 0.0f ? 2.0f * pixel.y / screenSize.y - 1.0f : 0.0f;
    const float tanHalf = TanHalfFov(fieldOfView);
    // The direction through the pixel at unit depth; scaled by the near distance it lands on the near plane.
    const Vector3 local{ndcX * tanHalf * Aspect(screenSize), ndcY * tanHalf, 1.0f};
    const Quaternion rotation = transform().rotation();
    origin = transform().position() + rotation * (local * nearClipPlane);
    direction = (rotation * local).normalized();
}

bool Camera::IsVisible(Vector3 world) const {
    Device& device = this->world().device();
    return IsVisible(world, {static_cast<float>(device.screenWidth()), static_cast<float>(device.screenHeight())});
}

bool Camera::IsVisible(Vector3 world, Vector2 screenSize) const {
    const Vector3 local = transform().rotation().Inverse() * (world - transform().position());
    if (local.z < nearClipPlane || local.z > farClipPlane) return false;
    const float tanHalf = TanHalfFov(fieldOfView);
    return std::fabs(local.y) <= local.z * tanHalf && std::fabs(local.x) <= local.z * tanHalf * Aspect(screenSize);
}

// ---------------------------------------------------------------- looking around

LookSettings LookSettings::Read() {
    LookSettings s;
    const float stored = PlayerPrefs::GetFloat(kSensitivityKey, 1.0f);
    // A zero, negative or absurd value would freeze or spin the view: keep the usual rate.
    s.sensitivity = std::isfinite(stored) && stored >= 0.05f && stored <= 20.0f ? stored : 1.0f;
    s.invertY = PlayerPrefs::GetInt(kInvertYKey, 0) != 0;
    return s;
}

void LookAround::Update(const Input& input, float dt) {
    // Rate by the mouse's own travel, not by frames: the same drag turns the same angle at any frame rate.
    // Only a held right button looks: moving the pointer to tap a car must not turn the view.
    const bool looking = input.GetMouseButton(1);
    if (looking) {
        const Vector2 d = input.mouseDelta();
        const float rate = kDegreesPerPixel * settings.sensitivity;
        yaw += d.x * rate;
        pitch = Mathf::Clamp(pitch + (settings.invertY ? d.y : -d.y) * rate, kMinPitch, kMaxPitch);
        if (yaw > 180.0f) yaw -= 360.0f;
        if (yaw < -180.0f) yaw += 360.0f;
    } else if (swingsBack) {
        const float ease = 1.0f - std::exp(-dt / 0.4f);
        yaw += (0.0f - yaw) * ease;
        pitch += (0.0f - pitch) * ease;
    }
}

Vector3 ClearCameraPlace(const Vector3& focus, const Vector3& place, uint32_t mask, float minDistance) {
    if (mask == 0) return place;
    auto clearance = [&](const Vector3& to) {
        const Vector3 back = to - focus;
        const float length = back.magnitude();
        if (length < 1e-3f) return length;
        const Vector3 dir = back / length;
        // A few parallel rays stand in for the camera's size, so it never grazes into a corner.
        const Vector3 side = Vector3::Cross(Vector3::up(), dir).sqrMagnitude() > 1e-6f
                                 ? Vector3::Cross(Vector3::up(), dir).normalized()
                                 : Vector3::right();
        const Vector3 lift = Vector3::Cross(dir, side);
        float best = length;
        for (const Vector3& o : {Vector3{}, side * 0.2f, side * -0.2f, lift * 0.2f, lift * -0.2f}) {
            RaycastHit hit;
            if (Physics::Raycast(focus + o, dir, hit, length + 0.3f, mask, false))
                best = std::min(best, hit.distance - 0.3f);
        }
        return std::max(0.0f, best);
    };
    const Vector3 back = place - focus;
    const float length = back.magnitude();
    if (length < 1e-3f) return place;
    float reach = clearance(place);
    if (reach >= length) return place;
    if (reach >= minDistance) return focus + back / length * reach;
    // Too close to the wall behind: look down over the head from above, as far out as the wall allows.
    const Vector3 flat{back.x, 0.0f, back.z};
    const Vector3 out = flat.sqrMagnitude() > 1e-6f ? flat.normalized() : Vector3::back();
    for (float angle : {50.0f, 65.0f, 80.0f}) {
        const float r = angle * Mathf::Deg2Rad;
        const Vector3 up = (out * std::cos(r) + Vector3::up() * std::sin(r)) * length;
        reach = clearance(focus + up);
        if (reach >= minDistance) return focus + up.normalized() * std::min(reach, length);
    }
    // Nothing clear behind: straight over the head, a little to the front so the view still has a direction.
    return focus + (Vector3::up() - out * 0.2f).normalized() * minDistance;
}

// ---------------------------------------------------------------- follow camera

void FollowCamera::OnEnable() {
    g_followCameras.push_back(this);
    snapNext_ = true;  // coming back after a while should not swoop in from the old place
    look = {};
    look.settings = LookSettings::Read();
}

void FollowCamera::OnDisable() { std::erase(g_followCameras, this); }

void FollowCamera::LateUpdate() { UpdatePose(); }

Vector3 FollowCamera::DesiredPosition() const {
    if (offsetInWorldSpace) return follow->position() + offset;
    // The look turns the offset around the target: yaw about the up axis, pitch raises or lowers it.
    const Vector3 turned = Quaternion::Euler(look.pitch, follow->eulerAngles().y + look.yaw, 0.0f) * offset;
    return follow->position() + turned;
}

void FollowCamera::SnapToTarget() {
    snapNext_ = true;
    posedFrame_ = -1;
    UpdatePose();
}

void FollowCamera::UpdatePose() {
    const std::int64_t frame = world().time.frameCount;
    if (posedFrame_ == frame) return;
    posedFrame_ = frame;
    Transform* target = Gone(follow) ? nullptr : follow;
    if (target != lastFollow_) snapNext_ = true;  // a new target is a cut
    lastFollow_ = target;
    if (target && mouseLook) look.Update(world().input, world().time.unscaledDeltaTime);
    if (target) {
        const Vector3 desired = DesiredPosition();
        const float dt = world().time.deltaTime;
        Vector3 place = desired;
        if (!snapNext_ && damping > 0.0f)
            place = Vector3::Lerp(transform().position(), desired, 1.0f - std::exp(-dt / damping));
        snapNext_ = false;
        // In front of walls and other cars, never inside them.
        transform().SetPosition(ClearCameraPlace(target->position() + Vector3::up() * 1.5f, place, obstacleMask, 2.0f));
    }
    if (!Gone(lookAt)) {
        const Vector3 toTarget = lookAt->position() - transform().position();
        if (toTarget.sqrMagnitude() > 1e-8f) transform().SetRotation(Quaternion::LookRotation(toTarget));
    }
}

// ---------------------------------------------------------------- brain

FollowCamera* CameraBrain::ChooseCamera() const {
    FollowCamera* best = nullptr;
    for (FollowCamera* c : g_followCameras) {
        if (&c->world() != &world() || !c->isActiveAndEnabled()) continue;
        if (!best || c->priority >= best->priority) best = c;  // the list is in enabling order
    }
    return best;
}

FollowCamera* CameraBrain::activeCamera() const {
    if (!active_ || activeSceneLoad_ != world().sceneLoadCount() || active_->isDestroyed()) return nullptr;
    return active_;
}

void CameraBrain::LateUpdate() {
    active_ = ChooseCamera();
    activeSceneLoad_ = world().sceneLoadCount();
    if (!active_) return;
    active_->UpdatePose();
    transform().SetPositionAndRotation(active_->transform().position(), active_->transform().rotation());
}
