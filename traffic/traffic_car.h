#pragma once
// The AI driver of one traffic car: follows the lane network point by point, brakes for what its
// forward probes see, yields to the police car, pulls over when the officer orders it, and offers the
// plain stops the vehicle entry, wrecks and missions use.
#include <array>
#include <cstdint>
#include <vector>

#include "core/vehicle_roles.h"
#include "platform/base/math.h"
#include "platform/base/random.h"
#include "platform/scene/scene.h"

class CitizenScript;
class Collider;
class EnterExitCar;
class Renderer;
class Rigidbody;
class VehicleDrive;
class VehicleLights;
class WaypointContainer;
class WheelCollider;

class TrafficCar : public AIDrivenCar {
public:
    // A label for inspection; no decision reads it.
    enum class CarState : std::int32_t { Stop = 0, Moving = 1, Escape = 2, Parked = 3, PulledOver = 4, ChangeLane = 5 };
    using State = CarState;

    // The car's place in its fleet, set by the traffic manager: its own route draws and the tie-break
    // between two claims of one junction box follow it, so objects added elsewhere in the city (which
    // renumber every object) do not change how traffic drives. Outside a fleet the object id serves.
    void SetFleetIndex(int index);

    struct CarSetting {
        Transform* carSteer = nullptr;  ///< optional steering-wheel model, turned with the steer angle
        float springs = 25000.0f;       ///< N/m, suspension spring of every wheel
        float dampers = 1500.0f;        ///< N·s/m
        float carPower = 120.0f;        ///< motor torque at standstill is carPower × 30
        float brakePower = 8.0f;        ///< brake value to wheel brake torque
        float limitSpeed = 30.0f;       ///< km/h, cruising limit
        float maxSteerAngle = 40.0f;    ///< degrees at full lock; Configure recomputes it
    };

    struct CarWheelsTransform {
        Transform* frontRight = nullptr;
        Transform* frontLeft = nullptr;
        Transform* backRight = nullptr;
        Transform* backLeft = nullptr;
        Transform* backRight2 = nullptr;  ///< optional second rear axle, visual only
        Transform* backLeft2 = nullptr;
    };

    // Configuration (scene data).
    std::uint32_t detectLayer = 0;  ///< layer mask the probes see: other cars and stop volumes
    CarSetting carSetting;
    CarWheelsTransform wheelsTransforms;
    SceneObject* path = nullptr;  ///< the container to start on
    bool initAtStart = false;
    Transform* leftWindow = nullptr;
    Vector3 windowOffset;                   ///< the window's local position when lowered
    float windowSpeed = 1.0f;               ///< per second of the window animation
    CitizenScript* driverScript = nullptr;  ///< unset: the first CitizenScript among the children
    SceneObject* followPin = nullptr;       ///< map marker following the car
    Transform* playerTransform = nullptr;   ///< the officer, for the escape check only
    Vector3 steerCurAngle;                  ///< rest Euler angles of the steering-wheel model
    Vector3 shiftCentre{0, -0.05f, 0};      ///< centre of mass in the car's frame
    Vector3 rayOffset{0.215f, 0, 0};        ///< sideways offset of the probes
    Vector3 pulledFactor{3.5f, 0, 10};      ///< where to pull over, in the car's frame
    float escapeDistance = 10.0f;           ///< metres
    float speedFactor = 3.6f;               ///< body speed (m/s) to the speed reading

    // Role flags other systems set and read.
    bool enemyCar = false;  ///< wanted: ignores stop volumes
    bool hasInteracted = false;
    bool hasChecked = false;
    bool speedTested = false;

    // Route.
    SceneObject* atualWay = nullptr;
    WaypointContainer* atualWayScript = nullptr;
    std::vector<Transform*> nodes;
    int countWays = 0;
    int currentNode = 0;
    float distance = 0.0f;  ///< metres to the point currentNode

    // Drive values.
    bool moveCar = true;
    float steer = 0.0f;  ///< degrees
    float speed = 0.0f;  ///< body speed × speedFactor
    float brake = 0.0f;
    float motorTorque = 0.0f;
    Vector3 relativeVector;                     ///< steering target in the car's frame
    Vector3 laneFactor;                         ///< added to the steering target: zero, or 3.5 m right
    int iRC = 0;                                ///< physics steps since the last probe scan
    Transform* mRayC = nullptr;                 ///< probe origin, the child "RayC"
    std::array<Transform*, 4> wheel{};          ///< front right, front left, back right, back left
    std::array<WheelCollider*, 4> wCollider{};  ///< same order
    CarState currentState = CarState::Moving;

    // Pull-over.
    bool isPullingNow = false;
    bool canBePulledOver = false;
    bool distanceCheck = false;
    Vector3 pulledPosition;
    float dist = 0.0f;
    bool isParking = false;
    bool isPulledOver = false;

    // Yielding.
    bool moveRight = false;

    // Junction boxes: the move the car has claimed, and seconds it has stood braked.
    WaypointContainer* boxClaim = nullptr;
    double claimTime = 0.0;
    float blockedSeconds = 0.0f;  ///< not counting waits at a red light
    bool queuedAtRed = false;     ///< the last scan saw a stop volume, or a car queued at one

    // Optimisation.
    bool limitRays = false;  ///< far car: one probe only
    bool meshState = true;   ///< renderers shown

    // Window animation.
    Vector3 winPosStart, winPosEnd;
    float lerpValue = 0.0f;
    bool lerpDown = false;

    // Restart data captured on creation.
    Vector3 startPos;
    Quaternion startRot;
    SceneObject* initialPath = nullptr;
    std::vector<Renderer*> allMeshes;
    EnterExitCar* enterScript = nullptr;

    // Joins the container and heads for its second point.
    void Init(SceneObject* container);
    // The drive step; runs every physics step while moveCar is set.
    void MoveCar();
    // Starts the pull-over sequence.
    void PullOverCar();
    // Stops at the kerb with the driver watching the police.
    void CarPullOverStop();
    // Drives on from any stop.
    void CarReturnToTraffic();
    // Return to traffic and put the driver back on the seat.
    void ResetCar();
    // Clears yielding, pull-over stop and probe limits; drives on.
    void CarReset();
    // Starts (true) or ends (false) yielding to the police car.
    void ChangeLanes(bool moveRight);
    // Marks the driver as wanted and rolls the driver's record.
    void SetDriverViolations();
    // Lowers (true) or raises (false) the left window.
    void LeftWindowDown(bool state);
    // A hard stop with the body made kinematic.
    void CarStopSimple();
    // CarStopSimple, then this component is disabled.
    void StopScript() override;
    // A braked stop that leaves the body moving under physics.
    void StopCarmove();
    // Zeroes the world rotation of every physics wheel and the local rotation of every wheel model.
    void ResetWheelRotations();
    // Back to the starting place, stopped and disabled.
    void RestartCar();
    void LimitRays(bool state);
    // Shows or hides the car's renderers and the driver.
    void AllMeshState(bool state);
    // Meant as a repeating call named "EscapeFromPolice": near the officer the car drives off yielding.
    void EscapeFromPolice();
    // Car preparation before play: wheels, probe origin and centre of mass.
    void Configure();

    // Moves the route on when the car is near its point; updates distance.
    void VerificaPoints();
    // Loads the points of atualWay.
    void DefineNewPath();
    // The four forward probes; returns the brake they ask for.
    float FixedRaycasts();
    // One step of the window animation.
    void WindowStep();
    // The junction move the car is on or will join when its lane ends; null on a plain street.
    WaypointContainer* BoxMoveAhead() const;
    // No crossing move is claimed and the street after the move has room for the car.
    bool MayEnterBox(const WaypointContainer& move) const;
    void ReleaseClaim();

private:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void BrakeAllWheels();
    // Finds (or, on a car put together by hand, adds) the drive the law writes its controls to.
    void BindDrive();
    Sequence ChangeLanesSequence();
    Sequence PullOverSequence();
    bool MayPullOverHere() const;
    // Nothing stands in the kerb strip between the car and its would-be spot.
    bool KerbIsFree() const;
    void PickNextWay(bool joining);
    // A probe hit inside the box on something that must give way to this car.
    bool GivesWayInBox(const Collider& hit) const;
    // The gate before a junction box: claims the move or returns the brake that holds the car.
    float BoxGate(WaypointContainer* move, float probeResult, bool sawStop, float toLine);
    Rigidbody* body_ = nullptr;
    VehicleDrive* drive_ = nullptr;
    WaypointContainer* nextWay_ = nullptr;  // the successor taken when the lane ends
    RandomSource routeRandom_;
    std::uint64_t order_ = 0;  // the tie-break between claims: the fleet index, or the object id
    WaypointContainer* leaving_ = nullptr;  // the move just left, while the car is still in its box
    bool insideBox_ = false;                // past the stop line of the claimed move, or leaving
    mutable std::vector<Collider*> kerbHits_;
    // The turn signal this step: pulling over and changing lanes signal right, a turning move its way.
    void ShowIndicator();
    VehicleLights* lights_ = nullptr;  // found once, not searched for every step
};
