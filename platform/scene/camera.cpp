#include "platform/scene/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/device.h"
#include "platform/scene/world.h"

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

float Camera::ViewDepth(Vector3 world) const { return Vector3::Dot(world - transform().position(), transform().forward()); }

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

// ---------------------------------------------------------------- follow camera

void FollowCamera::OnEnable() {
    g_followCameras.push_back(this);
    snapNext_ = true;  // coming back after a while should not swoop in from the old place
}

void FollowCamera::OnDisable() { std::erase(g_followCameras, this); }

void FollowCamera::LateUpdate() { UpdatePose(); }

Vector3 FollowCamera::DesiredPosition() const {
    if (offsetInWorldSpace) return follow->position() + offset;
    return follow->position() + Quaternion::Euler(0.0f, follow->eulerAngles().y, 0.0f) * offset;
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
    if (target) {
        const Vector3 desired = DesiredPosition();
        const float dt = world().time.deltaTime;
        if (snapNext_ || damping <= 0.0f) {
            transform().SetPosition(desired);
        } else {
            const float blend = 1.0f - std::exp(-dt / damping);
            transform().SetPosition(Vector3::Lerp(transform().position(), desired, blend));
        }
        snapNext_ = false;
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
