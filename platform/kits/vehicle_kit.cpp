#include "platform/kits/vehicle_kit.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/character_kit.h"
#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {
float KeyThrottle(const Input& in) { return ActionAxis(in, GameAction::MoveBack, GameAction::MoveForward); }
float KeySteer(const Input& in) { return ActionAxis(in, GameAction::MoveLeft, GameAction::MoveRight); }
}  // namespace

const VehicleTuning* DrivingPresetAt(World& world, int index) {
    const DrivingPresets* table = world.FindSystem<DrivingPresets>();
    if (!table || table->presets.empty()) return nullptr;
    const int last = static_cast<int>(table->presets.size()) - 1;
    return &table->presets[static_cast<size_t>(std::clamp(index, 0, last))];
}

DriveControls KeyDriveControls(const Input& in) {
    DriveControls c;
    c.throttle = KeyThrottle(in);
    c.steer = KeySteer(in);
    c.handbrake = ActionHeld(in, GameAction::Brake);
    return c;
}

// ---------------------------------------------------------------- CarController

void CarController::Awake() {
    body_ = GetComponent<Rigidbody>();
    drive_ = GetComponent<VehicleDrive>();
    if (!drive_) drive_ = gameObject()->AddComponent<VehicleDrive>();
    if (body_ && centerOfMass) body_->SetCenterOfMass(transform().InverseTransformPoint(centerOfMass->position()));
}

const VehicleTuning* CarController::Preset() { return drivingPreset < 0 ? nullptr : DrivingPresetAt(world(), drivingPreset); }

void CarController::OnEnable() {
    if (body_) body_->WakeUp();
}

void CarController::OnDisable() {
    // A car nobody drives holds still on its brakes.
    if (drive_) drive_->Hold(1.0, Preset());
}

DriveControls CarController::ControlsFor(float throttle, float steer, bool handBrake, float forwardSpeed) {
    DriveControls c;
    c.steer = steer;
    c.handbrake = handBrake;
    // Pressing against the direction of travel brakes first, then reverses.
    if (throttle * forwardSpeed < -0.5f) c.brake = 1.0;
    else c.throttle = throttle;
    return c;
}

void CarController::FixedUpdate() {
    const Input& in = world().input;
    const DriveControls keys = KeyDriveControls(in);
    const float throttle = touchControls ? touchThrottle : static_cast<float>(keys.throttle);
    const float steerInput = touchControls ? touchSteer : static_cast<float>(keys.steer);
    const bool handBrake = touchControls ? touchBrake : keys.handbrake;

    float forwardSpeed = 0.0f;
    if (body_) {
        const Vector3 v = body_->velocity();
        speed = v.magnitude() * 3.6f;
        forwardSpeed = Vector3::Dot(v, transform().forward());
    }
    if (drive_) drive_->Drive(ControlsFor(throttle, steerInput, handBrake, forwardSpeed), Preset());
}

void TouchControlSwitch::Refresh() {
    std::vector<CarController*> cars;
    world().FindObjectsOfType(cars, true);
    for (CarController* c : cars) c->touchControls = touch;
    // On foot the touch scheme steers with the on-screen joystick instead of the keys.
    std::vector<CharacterInput*> walkers;
    world().FindObjectsOfType(walkers, true);
    for (CharacterInput* w : walkers) w->useJoystick = touch;
}

// ---------------------------------------------------------------- motorcycle

void BikeController::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (body_) body_->SetKinematic(true);
}

void BikeController::FixedUpdate() {
    DriveControls keys = KeyDriveControls(world().input);
    if (!engineOn) keys.throttle = keys.steer = 0.0;
    Ride(keys);
}

void BikeController::Ride(const DriveControls& record) {
    controls = record;
    const float dt = world().time.deltaTime;
    const float throttle = static_cast<float>(record.throttle);
    float v = speed / 3.6f;
    if (record.handbrake || record.brake > 0.0) v = Mathf::MoveTowards(v, 0.0f, acceleration * 2.0f * dt);
    else if (throttle != 0.0f) v = Mathf::Clamp(v + throttle * acceleration * dt, -5.0f, maxSpeed / 3.6f);
    else v = Mathf::MoveTowards(v, 0.0f, acceleration * 0.5f * dt);
    speed = v * 3.6f;
    // Turning needs some speed, as on a real bike.
    const float steer = static_cast<float>(record.steer);
    const float turn = steer * turnRate * Mathf::Clamp01(std::fabs(v) / 3.0f) * dt * (v < 0 ? -1.0f : 1.0f);
    const float yaw = transform().eulerAngles().y + turn;
    transform().SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
    transform().SetPosition(transform().position() + transform().forward() * v * dt);
}

void BikeRider::LateUpdate() {
    if (!bike) return;
    if (auto* controller = bike->gameObject()->GetComponent<BikeController>())
        lean = -world().input.GetAxis("Horizontal") * Mathf::Clamp01(controller->speed / 40.0f) * 25.0f;
}

void BikeCamera::LateUpdate() {
    if (!bike) return;
    const Vector3 behind = bike->position() - bike->forward() * distance + Vector3::up() * height;
    transform().SetPosition(behind);
    transform().LookAt(bike->position() + Vector3::up() * 1.0f);
}

// ---------------------------------------------------------------- helicopter

void HelicopterController::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (body_) body_->SetKinematic(true);
    groundHeight_ = transform().position().y;
}

void HelicopterController::OnEnable() { groundHeight_ = std::min(groundHeight_, transform().position().y); }

void HelicopterController::OnDisable() {
    velocity = {};
    pitch = roll = 0.0f;
}

float HelicopterController::altitude() const { return transform().position().y - groundHeight_; }

void HelicopterController::FixedUpdate() {
    const float dt = world().time.deltaTime;
    const Input& in = world().input;
    rotorSpeed = Mathf::MoveTowards(rotorSpeed, 1.0f, dt * 0.5f);
    // No lift until the rotor has spun up.
    const float lift = rotorSpeed >= 0.99f ? 1.0f : 0.0f;
    const float climb = ActionAxis(in, GameAction::Descend, GameAction::Ascend) * maxClimbRate * lift;
    const float forward = KeyThrottle(in) * lift;
    const float side = ActionAxis(in, GameAction::StrafeLeft, GameAction::StrafeRight) * lift;
    const float yaw = transform().eulerAngles().y + KeySteer(in) * yawRate * dt * lift;

    const Quaternion heading = Quaternion::Euler(0.0f, yaw, 0.0f);
    const Vector3 wanted = heading * Vector3{side, 0.0f, forward} * maxSpeed;
    velocity = Vector3::MoveTowards(velocity, {wanted.x, climb, wanted.z}, 12.0f * dt);
    Vector3 p = transform().position() + velocity * dt;
    if (p.y < groundHeight_) { p.y = groundHeight_; velocity.y = 0.0f; }
    // On the ground it cannot slide.
    if (p.y <= groundHeight_ + 0.05f) { p.x = transform().position().x; p.z = transform().position().z; velocity.x = velocity.z = 0.0f; }
    pitch = forward * 12.0f;
    roll = -side * 12.0f;
    transform().SetPositionAndRotation(p, heading);
}
