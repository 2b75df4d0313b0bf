#include "traffic/traffic_car.h"

#include "platform/physics.h"

void TrafficCar::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (!wCollider[0]) {
        // Scene data may leave the wheels unset: take the car's wheels in child order.
        std::vector<WheelCollider*> found;
        gameObject()->GetComponentsInChildren(found, true);
        for (size_t i = 0; i < found.size() && i < wCollider.size(); ++i) wCollider[i] = found[i];
    }
}

void TrafficCar::BrakeAllWheels() {
    for (WheelCollider* w : wCollider) {
        if (!w) continue;
        w->motorTorque = 0.0f;
        w->brakeTorque = 1800.0f;
    }
}

void TrafficCar::CarStopSimple() {
    motorTorque = 0.0f;
    speed = 0.0f;
    brake = 1800.0f;
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (body_) {
        body_->SetVelocity({});
        body_->SetAngularVelocity({});
        body_->SetKinematic(true);
    }
    moveCar = false;
    BrakeAllWheels();
    currentState = State::Stop;
}

void TrafficCar::StopScript() {
    CarStopSimple();
    SetEnabled(false);
}

void TrafficCar::StopCarmove() {
    motorTorque = 0.0f;
    speed = 0.0f;
    brake = 1800.0f;
    if (!body_) body_ = GetComponent<Rigidbody>();
    moveCar = false;
    BrakeAllWheels();
    currentState = State::Stop;
}

void TrafficCar::Start() {}
void TrafficCar::OnEnable() {}
void TrafficCar::OnDisable() {}
void TrafficCar::FixedUpdate() {}
void TrafficCar::Init(SceneObject*) {}
void TrafficCar::MoveCar() {}
void TrafficCar::PullOverCar() {}
void TrafficCar::CarPullOverStop() {}
void TrafficCar::CarReturnToTraffic() {}
void TrafficCar::ResetCar() {}
void TrafficCar::CarReset() {}
void TrafficCar::ChangeLanes(bool) {}
void TrafficCar::SetDriverViolations() {}
void TrafficCar::LeftWindowDown(bool) {}
void TrafficCar::ResetWheelRotations() {}
void TrafficCar::RestartCar() {}
void TrafficCar::LimitRays(bool state) { limitRays = state; }
void TrafficCar::AllMeshState(bool) {}
void TrafficCar::EscapeFromPolice() {}
void TrafficCar::Configure() {}
void TrafficCar::VerificaPoints() {}
void TrafficCar::DefineNewPath() {}
float TrafficCar::FixedRaycasts() { return 0.0f; }
void TrafficCar::WindowStep() {}
Sequence TrafficCar::ChangeLanesSequence() { co_return; }
Sequence TrafficCar::PullOverSequence() { co_return; }
bool TrafficCar::MayPullOverHere() const { return false; }
