#include "traffic/traffic_car.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/vehicle_entry.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/vehicle_drive.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/game_time.h"
#include "platform/scene/presentation.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "traffic/citizen_script.h"

namespace {
constexpr float kProbeLength = 6.0f;   // metres
constexpr float kStopBrake = 1800.0f;  // brake value of every hard stop
constexpr float kPointReach = 5.0f;    // metres: close enough to head for the next point
constexpr float kSpotReach = 1.5f;     // metres: close enough to the pull-over spot
constexpr float kYieldOffset = 3.5f;   // metres to the right while yielding or rolling in
constexpr int kStepsPerScan = 6;       // physics steps between probe scans
// Junction boxes. A stop volume covers this much lane before its stop line; the gate holds a car at
// the same place. The street after a move must have this much room per car that will enter it.
constexpr float kLineDepth = 1.5f;
constexpr float kCarRoom = 7.0f;
constexpr float kRoomProbeRadius = 1.4f;
constexpr float kRoomProbeStep = 2.5f;
constexpr float kStandingRoomSpeed = 2.0f;  // m/s: a car slower than this on the exit takes its room
constexpr float kClearOfBox = 3.0f;         // metres past the street's first point: the whole car is out
constexpr float kBlockedSpeed = 0.5f;       // km/h on the reading
const char* const kWheelSuffix = "_Collider";
// The kerb stretch that must be clear for a pull-over, in the car's frame: spheres along the kerb line
// from beside the car's front to just past the spot.
constexpr float kKerbFrom = 1.0f;
constexpr float kKerbPast = 2.5f;
constexpr float kKerbStep = 1.5f;
constexpr float kKerbRadius = 1.2f;
constexpr float kKerbHeight = 0.85f;
}  // namespace

void TrafficCar::Awake() {
    body_ = GetComponent<Rigidbody>();
    // The kerb and junction probes reuse one list; sized now, so a steady frame never grows it.
    kerbHits_.reserve(32);
    if (!wCollider[0]) {
        // Scene data may leave the wheels unset: take the car's wheels in child order.
        std::vector<WheelCollider*> found;
        gameObject()->GetComponentsInChildren(found, true);
        for (size_t i = 0; i < found.size() && i < wCollider.size(); ++i) wCollider[i] = found[i];
    }
    if (!driverScript) driverScript = GetComponentInChildren<CitizenScript>(true);
    BindDrive();
    allMeshes.clear();
    gameObject()->GetComponentsInChildren(allMeshes, true);
    if (!mRayC) mRayC = transform().Find("RayC");
    if (!wheel[0])
        wheel = {wheelsTransforms.frontRight, wheelsTransforms.frontLeft, wheelsTransforms.backRight,
                 wheelsTransforms.backLeft};
    moveCar = true;
    initialPath = path;
    startPos = transform().position();
    startRot = transform().rotation();
    enterScript = GetComponent<EnterExitCar>();
    routeRandom_.Seed(static_cast<std::uint32_t>(gameObject()->id()));
    order_ = gameObject()->id();
}

void TrafficCar::SetFleetIndex(int index) {
    routeRandom_.Seed(static_cast<std::uint32_t>(index) + 1u);
    order_ = static_cast<std::uint64_t>(index);
}

void TrafficCar::Start() {
    if (path && initAtStart) Init(path);
    if (leftWindow) winPosStart = leftWindow->localPosition();
    winPosEnd = windowOffset;
}

void TrafficCar::OnEnable() {
    if (followPin) followPin->SetActive(true);
    CarReset();
}

void TrafficCar::OnDisable() {
    ReleaseClaim();
    blockedSeconds = 0.0f;
    hasInteracted = false;
    if (followPin) followPin->SetActive(false);
}

void TrafficCar::FixedUpdate() {
    MoveCar();
    ShowIndicator();
}

void TrafficCar::ShowIndicator() {
    if (!lights_) lights_ = GetComponent<VehicleLights>();
    VehicleLights* lights = lights_;
    if (!lights) return;
    Indicator shown = Indicator::Off;
    if (isPullingNow || currentState == CarState::PulledOver || currentState == CarState::ChangeLane) {
        shown = Indicator::Right;
    } else if (const WaypointContainer* move = BoxMoveAhead(); move && move->pointCount() >= 2) {
        // The move's first and last points face along it: their turn says which way it bends.
        const Vector3 from = move->Point(0)->forward(), to = move->Point(move->pointCount() - 1)->forward();
        const float turn = Vector3::Cross(from, to).y;
        if (turn > 0.5f) shown = Indicator::Right;
        if (turn < -0.5f) shown = Indicator::Left;
    }
    lights->indicator = shown;
}

// ---- route ----

void TrafficCar::Init(SceneObject* container) {
    if (!container) return;
    auto* script = container->GetComponent<WaypointContainer>();
    if (!script) {
        Log::Warning("TrafficCar: " + container->name + " is not a waypoint container");
        return;
    }
    path = container;
    body_ = GetComponent<Rigidbody>();
    if (body_) body_->SetCenterOfMass(shiftCentre);
    if (atualWayScript) --atualWayScript->carCount;
    ReleaseClaim();
    atualWay = container;
    atualWayScript = script;
    DefineNewPath();
    PickNextWay(true);
    ++atualWayScript->carCount;
    // The car stands on the first point, where it was spawned.
    currentNode = countWays > 1 ? 1 : 0;
    distance = nodes.empty()
                   ? 0.0f
                   : Vector3::Distance(transform().position(), nodes[static_cast<size_t>(currentNode)]->position());
}

void TrafficCar::DefineNewPath() {
    nodes.clear();
    if (atualWay) {
        // Room for the longest lane at once, so that a car moving on through the city allocates no more.
        constexpr size_t ReservedNodes = 64;
        const std::vector<Transform*>& points = atualWay->transform.children();
        if (nodes.capacity() < points.size()) nodes.reserve(std::max(ReservedNodes, points.size()));
        nodes.assign(points.begin(), points.end());
    }
    countWays = static_cast<int>(nodes.size());
    currentNode = 0;
}

void TrafficCar::PickNextWay(bool joining) {
    // Drawn when the car joins a lane, so that it knows the junction move ahead before its stop line.
    // Moving on draws from the game's random source once, as it always has; a fresh spawn draws from
    // the car's own, so that the game's draws stay where they were.
    nextWay_ = nullptr;
    if (!atualWayScript || atualWayScript->successors.empty()) return;
    const auto& next = atualWayScript->successors;
    const int count = static_cast<int>(next.size());
    nextWay_ = next[static_cast<size_t>(joining ? routeRandom_.Range(0, count) : Random::Range(0, count))];
}

void TrafficCar::VerificaPoints() {
    if (nodes.empty()) return;
    if (distance < kPointReach) {
        if (currentNode < countWays - 1) {
            ++currentNode;
        } else if (atualWayScript && !atualWayScript->successors.empty()) {
            --atualWayScript->carCount;
            if (!nextWay_) PickNextWay(true);
            WaypointContainer* chosen = nextWay_;
            atualWay = chosen->gameObject();
            atualWayScript = chosen;
            ++atualWayScript->carCount;
            DefineNewPath();
            PickNextWay(false);
            if (nodes.empty()) return;
        }
    }
    distance = Vector3::Distance(transform().position(), nodes[static_cast<size_t>(currentNode)]->position());
}

// ---- the drive step ----

void TrafficCar::MoveCar() {
    if (!moveCar) return;
    if (!body_) body_ = GetComponent<Rigidbody>();
    const Transform& self = transform();

    if (distanceCheck && canBePulledOver) {
        dist = Vector3::Distance(self.position(), pulledPosition);
        if (dist <= kSpotReach && !isParking) {
            isParking = true;
            canBePulledOver = false;
            laneFactor = {kYieldOffset, 0, 0};
            Invoke("CarPullOverStop", &TrafficCar::CarPullOverStop, 1.2f);
        }
    }

    if (canBePulledOver) relativeVector = self.InverseTransformPoint(pulledPosition);
    else if (!nodes.empty())
        relativeVector = self.InverseTransformPoint(nodes[static_cast<size_t>(currentNode)]->position()) + laneFactor;

    speed = (body_ ? body_->velocity().magnitude() : 0.0f) * speedFactor;
    const float reach = relativeVector.magnitude();
    steer = reach > 0.0f ? relativeVector.x / reach * carSetting.maxSteerAngle : 0.0f;

    VerificaPoints();

    if (++iRC >= kStepsPerScan) {
        brake = FixedRaycasts();
        iRC = 0;
    }

    const float limit = carSetting.limitSpeed;
    const float over = speed > limit ? Mathf::Lerp(100.0f, 1000.0f, (speed - limit) / 10.0f) : 0.0f;
    if (over > brake) brake = over;
    // A wait at a red light, at the line or in its queue, holds the count.
    if (speed >= kBlockedSpeed || brake == 0.0f) blockedSeconds = 0.0f;
    else if (!queuedAtRed)
        blockedSeconds += Time::fixedDeltaTime();

    if (drive_ &&
        std::any_of(wCollider.begin(), wCollider.end(), [](const WheelCollider* w) { return w != nullptr; })) {
        currentState = brake != 0.0f ? CarState::Stop : CarState::Moving;
        // The front wheels pull even while braking; the law fades the torque out at the limit.
        motorTorque = Mathf::Lerp(carSetting.carPower * 30.0f, 0.0f, limit > 0.0f ? speed / limit : 1.0f);
        // The law speaks N·m and degrees; the drive takes them as shares of the car's tuning.
        DriveControls controls;
        controls.throttle = drive_->MotorShare(motorTorque);
        controls.brake = brake != 0.0f ? drive_->BrakeShare(brake * carSetting.brakePower) : 0.0;
        controls.steer = drive_->SteerShare(steer);
        drive_->Drive(controls);
    }

    for (size_t i = 0; i < wheel.size(); ++i) {
        Transform* model = wheel[i];
        WheelCollider* w = wCollider[i];
        // A model that carries its own physics wheel is the wheel's mount: moving it would move the wheel.
        if (!model || !w || model == &w->transform()) continue;
        Vector3 position;
        Quaternion rotation;
        w->GetWorldPose(position, rotation);
        model->SetPositionAndRotation(position, rotation);
    }
    if (wheelsTransforms.backRight2 && wheelsTransforms.backRight)
        wheelsTransforms.backRight2->SetRotation(wheelsTransforms.backRight->rotation());
    if (wheelsTransforms.backLeft2 && wheelsTransforms.backLeft)
        wheelsTransforms.backLeft2->SetRotation(wheelsTransforms.backLeft->rotation());

    if (carSetting.carSteer)
        carSetting.carSteer->SetLocalEulerAngles({steerCurAngle.x, steerCurAngle.y, steerCurAngle.z - steer});
}

float TrafficCar::FixedRaycasts() {
    if (!mRayC) return 0.0f;
    mRayC->SetLocalEulerAngles({0, steer, 0});
    // One walk up the probe origin's parents serves all four probes.
    const Quaternion turn = mRayC->rotation();
    const Vector3 origin = mRayC->position();
    const Vector3 ahead = turn * Vector3::forward();
    const Transform& self = transform();
    struct Probe {
        float k;
        bool yieldExempt;
    };
    // Outer probes reach past the lane edge, so a car yielding to the right must still stop for them.
    constexpr Probe probes[4] = {{1.0f, true}, {3.7f, false}, {-1.0f, true}, {-3.7f, false}};
    WaypointContainer* move = BoxMoveAhead();
    if (boxClaim && boxClaim != move) {
        // The move is left for the street after it once the car nears its end: the crossing moves are
        // free again, but the car keeps its right of way until all of it is out of the box.
        WaypointContainer* left = boxClaim;
        ReleaseClaim();
        leaving_ = left;
    }
    if (leaving_) {
        const WaypointContainer* exit = leaving_->successors.empty() ? nullptr : leaving_->successors.front();
        const bool clear = exit != atualWayScript || exit->pointCount() < 2 ||
                           Vector3::Dot(self.position() - exit->PointPosition(0),
                                        (exit->PointPosition(1) - exit->PointPosition(0)).normalized()) >= kClearOfBox;
        if (clear) leaving_ = nullptr;
    }
    float toLine = kProbeLength + kLineDepth + 1.0f;
    if (move && move->pointCount() >= 2) {
        const Vector3 line = move->PointPosition(0);
        toLine = Vector3::Dot(line - origin, (move->PointPosition(1) - line).normalized());
    }
    insideBox_ = (boxClaim && toLine <= 0.0f) || leaving_;
    float result = 0.0f;
    bool sawStop = false;
    queuedAtRed = false;
    // Most of the time nothing but the street is near: one look at the bounds in the fan's box says so, and
    // then none of the four probes could hit anything.
    Vector3 low = origin, high = origin;
    for (const Probe& p : probes) {
        const Vector3 from = origin + turn * (rayOffset * p.k);
        for (const Vector3& end : {from, from + ahead * kProbeLength}) {
            low = {std::min(low.x, end.x), std::min(low.y, end.y), std::min(low.z, end.z)};
            high = {std::max(high.x, end.x), std::max(high.y, end.y), std::max(high.z, end.z)};
        }
    }
    const bool anythingNear = Physics::AnyBoundsIn(low, high, detectLayer, true, body_);
    for (const Probe& p : probes) {
        if (!anythingNear) break;
        RaycastHit hit;
        const Vector3 from = origin + turn * (rayOffset * p.k);
        if (Physics::Raycast(from, ahead, hit, kProbeLength, detectLayer) &&
            !(insideBox_ && hit.collider && GivesWayInBox(*hit.collider))) {
            result = 6000.0f / std::max(hit.distance, 0.001f);
            const bool stop = hit.collider && hit.collider->CompareTag("Stop");
            const TrafficCar* before = stop || !hit.collider ? nullptr
                                                             : hit.collider->GetComponentInParent<TrafficCar>();
            queuedAtRed = stop || (before && before != this && before->queuedAtRed);
            const bool exempt = isPullingNow || (p.yieldExempt && moveRight) || enemyCar;
            if (exempt && stop) {
                result = 0.0f;
                sawStop = false;
                break;
            }
            sawStop = sawStop || stop;
        }
        if (limitRays) break;
    }
    return move ? BoxGate(move, result, sawStop, toLine) : result;
}

// ---- junction boxes ----

WaypointContainer* TrafficCar::BoxMoveAhead() const {
    if (atualWayScript && atualWayScript->boxMove) return atualWayScript;
    return nextWay_ && nextWay_->boxMove ? nextWay_ : nullptr;
}

void TrafficCar::ReleaseClaim() {
    if (boxClaim) --boxClaim->claims;
    boxClaim = nullptr;
    leaving_ = nullptr;
    insideBox_ = false;
}

float TrafficCar::BoxGate(WaypointContainer* move, float probeResult, bool sawStop, float toLine) {
    auto claim = [&] {
        boxClaim = move;
        ++move->claims;
        claimTime = Time::time();
    };
    if (boxClaim) {
        // Outside the box a claim is held only while the way is clear: a car waiting at a red light or
        // behind another frees the box for the crossing traffic.
        if (!insideBox_ && (probeResult > 0.0f || sawStop)) ReleaseClaim();
        return probeResult;
    }
    if (toLine <= 0.0f) {
        // Already in the box (spawned there, or pushed over the line): it has right of way to get out.
        claim();
        insideBox_ = true;
        return probeResult;
    }
    if (toLine > kProbeLength + kLineDepth || probeResult > 0.0f) return probeResult;
    if (MayEnterBox(*move)) {
        claim();
        return 0.0f;
    }
    // Held at the stop line as if a stop volume stood there.
    return 6000.0f / std::max(toLine - kLineDepth, 0.1f);
}

bool TrafficCar::MayEnterBox(const WaypointContainer& move) const {
    for (const WaypointContainer* foe : move.foes)
        if (foe->claims > 0) return false;
    if (move.successors.empty()) return true;
    const WaypointContainer* exit = move.successors.front();
    if (exit->pointCount() < 2) return true;
    // Cars that stand on the first stretch of the street after the move take its room; the cars that
    // have claimed the move before this one will need theirs.
    const Vector3 start = exit->PointPosition(0);
    const Vector3 along = (exit->PointPosition(1) - start).normalized();
    const float needed = kCarRoom * static_cast<float>(1 + move.claims);
    for (float s = 0.0f; s <= needed; s += kRoomProbeStep) {
        Physics::OverlapSphere(start + along * s + Vector3{0, kKerbHeight, 0}, kRoomProbeRadius, kerbHits_,
                               detectLayer);
        for (const Collider* c : kerbHits_) {
            if (c->CompareTag("Stop") || c->GetComponentInParent<TrafficCar>() == this) continue;
            const Rigidbody* body = c->attachedRigidbody();
            if (!body || body->isKinematic || body->velocity().magnitude() < kStandingRoomSpeed) return false;
        }
    }
    return true;
}

bool TrafficCar::GivesWayInBox(const Collider& hit) const {
    // Past its stop line a car has right of way over everything of the traffic that is not on its
    // path: stop volumes and waiting cars its turning probes sweep over, and moves that do not cross.
    if (hit.CompareTag("Stop")) return true;
    const TrafficCar* other = hit.GetComponentInParent<TrafficCar>();
    const WaypointContainer* mine = boxClaim ? boxClaim : leaving_;
    if (!other || other == this || !other->enabled() || !mine) return false;
    const WaypointContainer* lane = other->atualWayScript;
    const WaypointContainer* exit = mine->successors.empty() ? nullptr : mine->successors.front();
    if (lane == mine || other->boxClaim == mine || (exit && lane == exit)) return false;
    // A car of the same stop line on another move is ahead on the shared first stretch.
    const WaypointContainer* theirs = other->boxClaim ? other->boxClaim : (lane && lane->boxMove ? lane : nullptr);
    if (theirs && theirs->pointCount() > 0 &&
        Vector3::Distance(theirs->PointPosition(0), mine->PointPosition(0)) < 1.0f)
        return false;
    if (other->boxClaim && other->insideBox_ &&
        std::find(mine->foes.begin(), mine->foes.end(), other->boxClaim) != mine->foes.end()) {
        // Two crossing moves in one box only after a spawn or a push: the earlier claim goes first.
        const bool theyWereFirst = other->claimTime < claimTime ||
                                   (other->claimTime == claimTime && other->order_ < order_);
        return !theyWereFirst;
    }
    return true;
}

// ---- yielding ----

void TrafficCar::ChangeLanes(bool right) {
    if (isPulledOver || moveRight == right) return;
    if (right) {
        moveRight = true;
        currentState = CarState::ChangeLane;
        StartSequence(ChangeLanesSequence());
    } else {
        moveRight = false;
        currentState = CarState::Moving;
        speedFactor = 3.6f;
        laneFactor = {};
    }
}

Sequence TrafficCar::ChangeLanesSequence() {
    // A shrunk reading makes the car pull hard to the right; an inflated one makes it crawl after.
    speedFactor = 0.1f;
    laneFactor = {kYieldOffset, 0, 0};
    co_await WaitSeconds(2.0f);
    speedFactor = 6.0f;
}

// ---- pull-over ----

void TrafficCar::PullOverCar() {
    isPullingNow = true;
    if (isPulledOver) return;
    StartSequence(PullOverSequence());
}

bool TrafficCar::MayPullOverHere() const {
    if (!atualWay || atualWay->name == "TS-21" || atualWay->name == "TS-01") return false;
    if (relativeVector.z <= 20.0f) return false;
    const int last = countWays - 1;
    return currentNode == last || (currentNode > 0 && currentNode < last);
}

bool TrafficCar::KerbIsFree() const {
    // Parked cars and cars already pulled over stand in the kerb strip. A spot behind or inside one of
    // them is never reached: the probes see the car there and hold the brake for good.
    const Transform& self = transform();
    for (float z = kKerbFrom; z <= pulledFactor.z + kKerbPast; z += kKerbStep) {
        const Vector3 at = self.TransformPoint({pulledFactor.x, kKerbHeight, z});
        Physics::OverlapSphere(at, kKerbRadius, kerbHits_, detectLayer);
        for (const Collider* c : kerbHits_)
            if (!c->CompareTag("Stop") && c->GetComponentInParent<TrafficCar>() != this) return false;
    }
    return true;
}

Sequence TrafficCar::PullOverSequence() {
    // The spot is taken a second after the car may stop, so the kerb is checked again then.
    do {
        co_await WaitUntil([this] { return MayPullOverHere() && KerbIsFree(); });
        co_await WaitSeconds(1.0f);
    } while (!KerbIsFree());
    canBePulledOver = true;
    pulledPosition = transform().position() + transform().TransformDirection(pulledFactor);
    distanceCheck = true;
}

void TrafficCar::CarPullOverStop() {
    ReleaseClaim();
    motorTorque = 0.0f;
    speed = 0.0f;
    brake = kStopBrake;
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (body_) body_->SetVelocity({});
    moveCar = false;
    BrakeAllWheels();
    isPulledOver = true;
    isPullingNow = false;
    currentState = CarState::PulledOver;
    if (driverScript) {
        driverScript->LookAtPolice(true);
        if (driverScript->citizenCol) driverScript->citizenCol->SetEnabled(true);
    }
}

// ---- stops and returns ----

void TrafficCar::BrakeAllWheels() {
    if (drive_) drive_->Hold(drive_->BrakeShare(kStopBrake));
}

void TrafficCar::BindDrive() {
    drive_ = GetComponent<VehicleDrive>();
    // A car put together by hand gets its drive here, on the wheels it was given.
    if (!drive_) drive_ = gameObject()->AddComponent<VehicleDrive>();
    if (wCollider[0] || wCollider[1] || wCollider[2] || wCollider[3])
        drive_->wheels = {wCollider[1], wCollider[0], wCollider[3], wCollider[2]};
}

void TrafficCar::CarStopSimple() {
    ReleaseClaim();
    motorTorque = 0.0f;
    speed = 0.0f;
    brake = kStopBrake;
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (body_) {
        body_->SetVelocity({});
        body_->SetAngularVelocity({});
        body_->SetKinematic(true);
    }
    moveCar = false;
    BrakeAllWheels();
    currentState = CarState::Stop;
}

void TrafficCar::StopScript() {
    CarStopSimple();
    SetEnabled(false);
}

void TrafficCar::StopCarmove() {
    ReleaseClaim();
    motorTorque = 0.0f;
    speed = 0.0f;
    brake = kStopBrake;
    if (!body_) body_ = GetComponent<Rigidbody>();
    moveCar = false;
    BrakeAllWheels();
    currentState = CarState::Stop;
}

void TrafficCar::CarReturnToTraffic() {
    moveRight = false;
    speedFactor = 3.6f;
    laneFactor = {};
    isPulledOver = false;
    isParking = false;
    moveCar = true;
    currentState = CarState::Moving;
    if (!CompareTag("PoliceCar") && driverScript) {
        driverScript->LookAtPolice(false);
        if (driverScript->citizenCol) driverScript->citizenCol->SetEnabled(false);
    }
    limitRays = false;
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (body_) body_->SetKinematic(false);
}

void TrafficCar::CarReset() {
    moveRight = false;
    laneFactor = {};
    moveCar = true;
    isPulledOver = false;
    isParking = false;
    currentState = CarState::Moving;
    if (mRayC) mRayC->SetRotation({});
    steer = 0.0f;
    limitRays = false;
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (body_) body_->SetKinematic(false);
}

void TrafficCar::ResetCar() {
    CarReturnToTraffic();
    if (!driverScript) return;
    SceneObject* driver = driverScript->gameObject();
    driver->SetActive(true);
    if (enterScript && enterScript->seat)
        driver->transform.SetPositionAndRotation(enterScript->seat->position(), enterScript->seat->rotation());
    if (auto* anim = driver->GetComponentInChildren<Animator>(true)) {
        anim->SetTrigger("EnterCar");
        anim->seated = true;
    }
    driver->transform.SetParent(&transform());
}

void TrafficCar::RestartCar() {
    transform().SetPositionAndRotation(startPos, startRot);
    path = initialPath;
    Init(path);
    CarStopSimple();
    SetEnabled(false);
}

void TrafficCar::ResetWheelRotations() {
    for (WheelCollider* w : wCollider)
        if (w) w->transform().SetRotation({});
    for (Transform* model : wheel)
        if (model) model->SetLocalRotation({});
}

void TrafficCar::LimitRays(bool state) { limitRays = state; }

void TrafficCar::AllMeshState(bool state) {
    if (meshState == state) return;
    meshState = state;
    for (Renderer* r : allMeshes)
        if (r && !r->isDestroyed()) r->SetEnabled(state);
    if (driverScript) driverScript->gameObject()->SetActive(state);
}

void TrafficCar::SetDriverViolations() {
    if (!driverScript) return;
    driverScript->isCriminal = true;
    driverScript->SetLawAndTickets();
}

void TrafficCar::EscapeFromPolice() {
    if (!playerTransform) return;
    if (Vector3::Distance(transform().position(), playerTransform->position()) >= escapeDistance) return;
    CarReturnToTraffic();
    ChangeLanes(true);
    CancelInvoke("EscapeFromPolice");
}

// ---- window ----

void TrafficCar::LeftWindowDown(bool state) {
    lerpDown = state;
    InvokeRepeating("WindowStep", &TrafficCar::WindowStep, 0.02f, 0.02f);
}

void TrafficCar::WindowStep() {
    lerpValue += Time::fixedDeltaTime() * windowSpeed;
    const Vector3 from = lerpDown ? winPosStart : winPosEnd;
    const Vector3 to = lerpDown ? winPosEnd : winPosStart;
    if (lerpValue < 1.0f) {
        if (leftWindow) leftWindow->SetLocalPosition(Vector3::Lerp(from, to, lerpValue));
        return;
    }
    if (leftWindow) leftWindow->SetLocalPosition(to);
    CancelInvoke("WindowStep");
    lerpValue = 0.0f;
    lerpDown = !lerpDown;
}

// ---- preparation ----

void TrafficCar::Configure() {
    Transform& car = transform();
    auto findWheel = [&](Transform*& slot, const char* name) {
        if (slot) return;
        for (SceneObject* o : world().objects()) {
            Transform* parent = o->transform.parent();
            if (o->name == name && parent && parent->root() == &car) {
                slot = &o->transform;
                return;
            }
        }
    };
    findWheel(wheelsTransforms.frontRight, "FR");
    findWheel(wheelsTransforms.frontLeft, "FL");
    findWheel(wheelsTransforms.backRight, "BR");
    findWheel(wheelsTransforms.backLeft, "BL");
    if (!wheelsTransforms.backRight2) wheelsTransforms.backRight2 = car.Find("BR2");
    if (!wheelsTransforms.backLeft2) wheelsTransforms.backLeft2 = car.Find("BL2");
    wheel = {wheelsTransforms.frontRight, wheelsTransforms.frontLeft, wheelsTransforms.backRight,
             wheelsTransforms.backLeft};
    for (Transform* w : wheel) {
        if (!w) {
            Log::Warning("TrafficCar: " + gameObject()->name + " lacks a wheel model");
            return;
        }
    }

    body_ = GetComponent<Rigidbody>();
    if (!body_) body_ = gameObject()->AddComponent<Rigidbody>();
    if (body_->mass < 4000.0f) {
        body_->mass = 4000.0f;
        body_->SetMass(4000.0f);
    }

    mRayC = car.Find("RayC");
    if (!mRayC) {
        mRayC = &world().CreateObject("RayC", &car)->transform;
        mRayC->SetLocalRotation({});
        mRayC->SetLocalPosition({0, 0.5f, wheel[0]->localPosition().z + 0.6f});
    }

    const float wheelBase = Vector3::Distance(wheel[0]->position(), wheel[2]->position());
    carSetting.maxSteerAngle = std::trunc(Mathf::Clamp(wheelBase * 12.0f, 35.0f, 72.0f));

    Vector3 contactSum;
    for (size_t i = 0; i < wheel.size(); ++i) {
        Transform* model = wheel[i];
        const std::string name = model->gameObject()->name + kWheelSuffix;
        if (Transform* old = car.Find(name)) {
            old->gameObject()->SetActive(false);  // its wheel leaves the vehicle before the deferred destroy
            world().Destroy(old->gameObject());
        }
        SceneObject* holder = world().CreateObject(name, &car);
        holder->transform.SetPositionAndRotation(model->position(), car.rotation());
        auto* w = holder->AddComponent<WheelCollider>();
        w->suspensionSpring.spring = carSetting.springs;
        w->suspensionSpring.damper = carSetting.dampers;
        w->suspensionDistance = 0.05f;
        const Renderer* mesh = model->gameObject()->GetComponent<Renderer>();
        w->radius = (mesh ? mesh->size.z : 0.0f) * model->localScale().z * 0.5f;
        w->mass = 1500.0f;
        wCollider[i] = w;
        Vector3 contact = car.InverseTransformPoint(model->position());
        contact.y -= w->radius;
        contactSum = contactSum + contact;
    }
    shiftCentre = contactSum / 4.0f;
    BindDrive();
    drive_->tuning.steerLock = carSetting.maxSteerAngle;
}
