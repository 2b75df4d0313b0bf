#include "platform/kits/vehicle_kit.h"

#include <array>
#include <cmath>

#include "platform/kits/character_kit.h"
#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {
// Tuned for the 1500 to 2000 kg police cars on the platform's wheel.
constexpr std::array<DrivingPreset, 3> kPresets = {{
    {"Patrol", 1800.0f, 4000.0f, 32.0f, 130.0f},
    {"Pursuit", 2600.0f, 5000.0f, 30.0f, 170.0f},
    {"Heavy", 2200.0f, 6000.0f, 28.0f, 110.0f},
}};

float KeyThrottle(const Input& in) { return ActionAxis(in, GameAction::MoveBack, GameAction::MoveForward); }
float KeySteer(const Input& in) { return ActionAxis(in, GameAction::MoveLeft, GameAction::MoveRight); }
}  // namespace

const DrivingPreset& DrivingPresetAt(int index) {
    return kPresets[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(kPresets.size()) - 1))];
}

// ---------------------------------------------------------------- CarController

void CarController::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (!wheels[0]) {
        std::vector<CarWheel*> found;
        gameObject()->GetComponentsInChildren(found, true);
        for (size_t i = 0; i < found.size() && i < wheels.size(); ++i) wheels[i] = found[i];
    }
    if (body_ && centerOfMass) body_->SetCenterOfMass(transform().InverseTransformPoint(centerOfMass->position()));
}

void CarController::OnEnable() {
    if (body_) body_->WakeUp();
}

void CarController::OnDisable() {
    // A car nobody drives holds still on its brakes.
    for (CarWheel* w : wheels) {
        if (!w || !w->wheel) continue;
        w->wheel->motorTorque = 0.0f;
        w->wheel->brakeTorque = DrivingPresetAt(drivingPreset).brakeTorque;
    }
}

void CarController::FixedUpdate() {
    const DrivingPreset& preset = DrivingPresetAt(drivingPreset);
    const Input& in = world().input;
    const float throttle = touchControls ? touchThrottle : KeyThrottle(in);
    const float steerInput = touchControls ? touchSteer : KeySteer(in);
    const bool handBrake = touchControls ? touchBrake : ActionHeld(in, GameAction::Brake);

    float forwardSpeed = 0.0f;
    if (body_) {
        const Vector3 v = body_->velocity();
        speed = v.magnitude() * 3.6f;
        forwardSpeed = Vector3::Dot(v, transform().forward());
    }
    // Pressing against the direction of travel brakes first, then reverses.
    const bool braking = handBrake || (throttle * forwardSpeed < -0.5f);
    const float drive = braking || speed >= preset.topSpeed ? 0.0f : throttle * preset.motorTorque;
    for (CarWheel* w : wheels) {
        if (!w || !w->wheel || !w->isActiveAndEnabled()) continue;
        w->wheel->motorTorque = w->drives ? drive : 0.0f;
        w->wheel->brakeTorque = braking ? preset.brakeTorque : 0.0f;
        if (w->steers) w->wheel->steerAngle = steerInput * preset.maxSteer;
    }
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
    const float dt = world().time.deltaTime;
    const Input& in = world().input;
    const float throttle = engineOn ? KeyThrottle(in) : 0.0f;
    const bool brake = ActionHeld(in, GameAction::Brake);
    float v = speed / 3.6f;
    if (brake) v = Mathf::MoveTowards(v, 0.0f, acceleration * 2.0f * dt);
    else if (throttle != 0.0f) v = Mathf::Clamp(v + throttle * acceleration * dt, -5.0f, maxSpeed / 3.6f);
    else v = Mathf::MoveTowards(v, 0.0f, acceleration * 0.5f * dt);
    speed = v * 3.6f;
    // Turning needs some speed, as on a real bike.
    const float steer = engineOn ? KeySteer(in) : 0.0f;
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
