/*
 * Turns input into the motion of a car, a motorcycle and a helicopter. The car passes a control
 * record to VehicleDrive and leaves the movement to physics. The other two make their bodies
 * kinematic and place their own transforms, so they cast rays ahead and shorten a step that would
 * enter an obstacle. Vehicles are driven in FixedUpdate, while the rider's lean and the bike
 * camera follow in LateUpdate from the results.
 */
#include "platform/kits/vehicle_kit.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {
float KeyThrottle(const Input& in) { return ActionAxis(in, GameAction::MoveBack, GameAction::MoveForward); }
float KeySteer(const Input& in) { return ActionAxis(in, GameAction::MoveLeft, GameAction::MoveRight); }
}  // namespace

// Out-of-range indices are clamped: with three presets, index 7 gives the last one. The pointer
// refers into the table's vector, so it must not be kept across a change to the table.
const VehicleTuning* DrivingPresetAt(World& world, int index) {
    const DrivingPresets* table = world.FindSystem<DrivingPresets>();
    if (!table || table->presets.empty()) return nullptr;
    const int last = static_cast<int>(table->presets.size()) - 1;
    return &table->presets[static_cast<size_t>(std::clamp(index, 0, last))];
}

namespace {
void RunEngine(AudioSource* engine, bool on, float kmh) {
    if (!engine) return;
    // Acts only on a change of state, so a sound already playing is not started again every step.
    if (on != engine->isPlaying()) on ? engine->Play() : engine->Stop();
    // The note climbs with the road speed, so the driver hears how fast the car goes.
    engine->pitch = 0.8f + 1.6f * Mathf::Clamp01(std::fabs(kmh) / 120.0f);
}
}  // namespace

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
    // The marker's world position is converted into the car's own space before it is set on the
    // body.
    if (body_ && centerOfMass) body_->SetCenterOfMass(transform().InverseTransformPoint(centerOfMass->position()));
}

// A negative index means no preset; null makes VehicleDrive answer with the vehicle's own tuning.
const VehicleTuning* CarController::Preset() {
    return drivingPreset < 0 ? nullptr : DrivingPresetAt(world(), drivingPreset);
}

void CarController::OnEnable() {
    if (body_) body_->WakeUp();
}

void CarController::OnDisable() {
    RunEngine(engine, false, 0.0f);
    // A car nobody drives holds still on its brakes.
    if (drive_) drive_->Hold(1.0, Preset());
}

// forwardSpeed is signed and in metres per second. Full reverse at 5 m/s gives -5 and brakes; at
// 0.4 m/s it gives -0.4, which is above the threshold, so the throttle goes through and the car
// backs up.
DriveControls CarController::ControlsFor(float throttle, float steer, bool handBrake, float forwardSpeed) {
    DriveControls c;
    c.steer = steer;
    c.handbrake = handBrake;
    // Pressing against the direction of travel brakes first, then reverses.
    if (throttle * forwardSpeed < -0.5f) c.brake = 1.0;
    else
        c.throttle = throttle;
    return c;
}

void CarController::FixedUpdate() {
    const Input& in = world().input;
    const DriveControls keys = KeyDriveControls(in);
    // One flag picks the source of all three controls, so touch and key values never mix.
    const float throttle = touchControls ? touchThrottle : static_cast<float>(keys.throttle);
    const float steerInput = touchControls ? touchSteer : static_cast<float>(keys.steer);
    const bool handBrake = touchControls ? touchBrake : keys.handbrake;

    float forwardSpeed = 0.0f;
    if (body_) {
        const Vector3 v = body_->velocity();
        speed = v.magnitude() * 3.6f;
        // The magnitude above cannot tell forward from backward; ControlsFor needs the sign.
        forwardSpeed = Vector3::Dot(v, transform().forward());
    }
    if (drive_) drive_->Drive(ControlsFor(throttle, steerInput, handBrake, forwardSpeed), Preset());
    RunEngine(engine, engineSound, speed);
}

// Copies the touch flag to the cars and walkers found now. Objects created later, or a later
// change of the flag, need another call.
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

void BikeController::OnDisable() { RunEngine(engine, false, 0.0f); }

void BikeController::FixedUpdate() {
    DriveControls keys = KeyDriveControls(world().input);
    // With the engine off the handbrake still works, and without it the bike rolls to a stop in
    // Ride.
    if (!engineOn) keys.throttle = keys.steer = 0.0;
    Ride(keys);
    RunEngine(engine, engineOn, speed);
}

namespace {
// How far a hull can move along dir before it meets a solid collider: rays from inside it at a few
// heights and sideways offsets, each reaching `reach` past its start. Returns infinity when nothing is hit.
float FreeTravel(const Vector3& centre, const Vector3& dir, float reach, const Vector3& side,
                 std::initializer_list<float> heights, std::initializer_list<float> offsets, uint32_t mask) {
    float best = Physics::kInfinity;
    for (float h : heights) {
        for (float o : offsets) {
            RaycastHit hit;
            if (Physics::Raycast(centre + Vector3::up() * h + side * o, dir, hit, reach, mask, false))
                best = std::min(best, hit.distance);
        }
    }
    return best;
}
}  // namespace

void BikeController::Ride(const DriveControls& record) {
    controls = record;
    const float dt = world().time.deltaTime;
    const float throttle = static_cast<float>(record.throttle);
    float v = speed / 3.6f;
    // Braking slows at twice the acceleration and rolling free at half of it. MoveTowards stops at
    // 0, so braking never turns into reversing; reverse speed is held to 5 m/s, which is 18 km/h.
    if (record.handbrake || record.brake > 0.0) v = Mathf::MoveTowards(v, 0.0f, acceleration * 2.0f * dt);
    else if (throttle != 0.0f)
        v = Mathf::Clamp(v + throttle * acceleration * dt, -5.0f, maxSpeed / 3.6f);
    else
        v = Mathf::MoveTowards(v, 0.0f, acceleration * 0.5f * dt);
    // Turning needs some speed, as on a real bike.
    const float steer = static_cast<float>(record.steer);
    // Steering grows with speed up to 3 m/s, so 1.5 m/s gives half the turn rate. The sign flips
    // in reverse, as it does for a wheeled vehicle backing up.
    const float turn = steer * turnRate * Mathf::Clamp01(std::fabs(v) / 3.0f) * dt * (v < 0 ? -1.0f : 1.0f);
    const float yaw = transform().eulerAngles().y + turn;
    transform().SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
    // The body is moved by hand, so walls and cars stop it here: it rides up to them and stands.
    Vector3 step = transform().forward() * v * dt;
    if (v != 0.0f) {
        constexpr float kSkin = 0.05f;
        const Vector3 dir = transform().forward() * (v > 0 ? 1.0f : -1.0f);
        const float want = std::fabs(v) * dt;
        // The rays start at the bike's position, so half its length and the skin are taken off the
        // hit distance. With halfLength 1 and a wall 1.25 ahead, free is 0.2; a wanted step of 0.3
        // is then cut to 0.2 and the speed drops to 0. Without a hit, free is far larger than any
        // step.
        const float free = FreeTravel(transform().position(), dir, halfLength + want + kSkin, transform().right(),
                                      {0.3f, 0.9f}, {-0.3f, 0.0f, 0.3f}, solidMask) -
                           halfLength - kSkin;
        if (free < want) {
            step = dir * std::max(0.0f, free);
            v = 0.0f;
        }
    }
    // Kept signed and in km/h; the next Ride divides it back into metres per second.
    speed = v * 3.6f;
    transform().SetPosition(transform().position() + step);
}

// The lean is opposite in sign to the input and reaches 25 at 40 km/h; 20 km/h gives 12.5. In
// reverse the clamp makes it 0.
void BikeRider::LateUpdate() {
    if (!bike) return;
    if (auto* controller = bike->gameObject()->GetComponent<BikeController>())
        lean = -world().input.GetAxis("Horizontal") * Mathf::Clamp01(controller->speed / 40.0f) * 25.0f;
}

// Clears the look angles left from the last ride and reads the settings afresh, so changed
// settings apply from the next enable.
void BikeCamera::OnEnable() {
    look = {};
    look.settings = LookSettings::Read();
}

void BikeCamera::LateUpdate() {
    if (!bike) return;
    // Unscaled time keeps the look independent of the time scale.
    look.Update(world().input, world().time.unscaledDeltaTime);
    const Quaternion around = Quaternion::Euler(look.pitch, bike->eulerAngles().y + look.yaw, 0.0f);
    const Vector3 focus = bike->position() + Vector3::up() * 1.0f;
    // The focus is already 1 above the bike, so only height - 1 is added; at level pitch the
    // camera stands at height above the bike's position.
    const Vector3 behind = focus - around * Vector3::forward() * distance + Vector3::up() * (height - 1.0f);
    transform().SetPosition(ClearCameraPlace(focus, behind, obstacleMask, 1.5f));
    transform().LookAt(focus);
}

// ---------------------------------------------------------------- helicopter

void HelicopterController::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (body_) body_->SetKinematic(true);
    floor_ = transform().position().y;
}

// Takes the lower of the two heights, so enabling the craft in the air does not raise the floor to
// it.
void HelicopterController::OnEnable() { floor_ = std::min(floor_, transform().position().y); }

void HelicopterController::OnDisable() {
    // Without this the old velocity would carry on when the craft is enabled again. The rotor
    // speed is not reset here.
    velocity = {};
    pitch = roll = 0.0f;
}

float HelicopterController::altitude() const { return transform().position().y - floor_; }

float HelicopterController::FloorBelow() const {
    // Rays down from inside the hull at its corners and middle: the highest surface carries the skids.
    const Vector3 p = transform().position();
    // The factor 0.45 keeps the corner rays just inside the hull: a width of 2 puts them 0.9 from
    // the middle.
    const Vector3 right = transform().right() * (hullSize.x * 0.45f);
    const Vector3 ahead = transform().forward() * (hullSize.z * 0.45f);
    // A start value far below the scene; if it is still there after the loop, no ray has hit.
    float floor = -1e9f;
    for (const Vector3& o : {Vector3{}, right + ahead, right - ahead, ahead - right, Vector3{} - right - ahead}) {
        RaycastHit hit;
        // Starting half the hull's height up lets the ray find a surface that the craft's base has
        // already sunk into.
        if (Physics::Raycast(p + o + Vector3::up() * (hullSize.y * 0.5f), Vector3::down(), hit, 500.0f, solidMask,
                             false))
            floor = std::max(floor, hit.point.y);
    }
    return floor > -1e8f ? floor : p.y;
}

void HelicopterController::FixedUpdate() {
    const float dt = world().time.deltaTime;
    const Input& in = world().input;
    // Gains 0.5 per second, so spinning up from 0 takes about two seconds. Until then lift is 0
    // and cancels climb, movement and yaw alike.
    rotorSpeed = Mathf::MoveTowards(rotorSpeed, 1.0f, dt * 0.5f);
    // No lift until the rotor has spun up.
    const float lift = rotorSpeed >= 0.99f ? 1.0f : 0.0f;
    const float climb = ActionAxis(in, GameAction::Descend, GameAction::Ascend) * maxClimbRate * lift;
    const float forward = KeyThrottle(in) * lift;
    const float side = ActionAxis(in, GameAction::StrafeLeft, GameAction::StrafeRight) * lift;
    const float yaw = transform().eulerAngles().y + KeySteer(in) * yawRate * dt * lift;

    const Quaternion heading = Quaternion::Euler(0.0f, yaw, 0.0f);
    const Vector3 wanted = heading * Vector3{side, 0.0f, forward} * maxSpeed;
    // Climb and horizontal speed share one change of at most 12 m/s per second, so going from rest
    // to 6 m/s takes half a second.
    velocity = Vector3::MoveTowards(velocity, {wanted.x, climb, wanted.z}, 12.0f * dt);
    const Vector3 from = transform().position();
    Vector3 flat{velocity.x, 0.0f, velocity.z};
    const float travel = flat.magnitude() * dt;
    Vector3 p = from;
    if (travel > 1e-6f) {
        // The body is moved by hand: a wall or a car in the way stops it at the hull's face.
        const Vector3 dir = flat / flat.magnitude();
        const Vector3 across = Vector3::Cross(Vector3::up(), dir);
        // Projects the box onto the direction of travel to get the distance from middle to face. A
        // hull 2 wide and 10 long gives 5 straight ahead, 1 sideways and about 4.24 at 45 degrees.
        const float extent = std::fabs(Vector3::Dot(dir, transform().right())) * hullSize.x * 0.5f +
                             std::fabs(Vector3::Dot(dir, transform().forward())) * hullSize.z * 0.5f;
        const float halfWidth = std::fabs(Vector3::Dot(across, transform().right())) * hullSize.x * 0.5f +
                                std::fabs(Vector3::Dot(across, transform().forward())) * hullSize.z * 0.5f;
        constexpr float kSkin = 0.1f;
        const float free = FreeTravel(from, dir, extent + travel + kSkin, across,
                                      {0.2f, hullSize.y * 0.5f, hullSize.y - 0.2f},
                                      {-halfWidth * 0.9f, 0.0f, halfWidth * 0.9f}, solidMask) -
                           extent - kSkin;
        if (free < travel) {
            p = p + dir * std::max(0.0f, free);
            // Only the horizontal part is stopped; the craft can still climb or sink along the
            // wall.
            velocity.x = velocity.z = 0.0f;
        } else {
            p = p + flat * dt;
        }
    }
    p.y += velocity.y * dt;
    // Must be set before FloorBelow, which casts its rays from the transform's position.
    transform().SetPosition(p);
    // It lands on whatever is under it: the pad, the street or a roof.
    floor_ = FloorBelow();
    if (p.y < floor_) {
        p.y = floor_;
        velocity.y = 0.0f;
    }
    // On the ground it cannot slide.
    if (p.y <= floor_ + 0.05f) {
        // Undoes this step's horizontal move within 0.05 of the floor: with the floor at 10, a
        // height of 10.04 is held and 10.06 moves freely.
        p.x = from.x;
        p.z = from.z;
        velocity.x = velocity.z = 0.0f;
    }
    // The tilt follows the input, up to 12 degrees, and is only stored in these fields; the
    // transform receives the heading alone, so the hull stays level for the rays.
    pitch = forward * 12.0f;
    roll = -side * 12.0f;
    transform().SetPositionAndRotation(p, heading);
}
