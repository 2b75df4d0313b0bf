#include "core/vehicle_entry.h"

#include "core/game_manager.h"
#include "core/game_ui.h"
#include "core/vehicle_roles.h"
#include "platform/kits/tween.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

// ---------------------------------------------------------------- PlayerController

void PlayerController::Awake() {
    GM = world().FindObjectOfType<GameManager>(true);
    if (GM) uiMNG = GM->GetComponent<GameUI>();
}

namespace {
SceneObject* BodyOf(Collider& other) {
    if (Rigidbody* body = other.attachedRigidbody()) return body->gameObject();
    return other.gameObject();
}
}  // namespace

void PlayerController::NoticeEnter(Collider& other) {
    if (!GM) return;
    SceneObject* body = BodyOf(other);
    if (body->CompareTag("PoliceCar") && body->GetComponentInChildren<CarOccupant>(true)) {
        // A police car that a criminal holds cannot be entered. While the officer sits in another car the
        // buttons are that car's.
        if (GM->inCar || GM->sequenceRunning()) return;
        if (uiMNG) uiMNG->SetEnterExitButtons(GameUI::kButtonRed, false);
        return;
    }
    if (body->CompareTag("PoliceCar") || body->CompareTag("Car")) {
        // While the officer sits in a car, or is getting in or out, the car in use stays the car: a car
        // passing by must not become the one the exit button leaves.
        if (GM->inCar || GM->sequenceRunning()) return;
        GM->aroundCar = true;
        if (uiMNG) uiMNG->ShowEnterButton(true);
        GM->carObj = body;
    } else if (body->CompareTag("Helicopter")) {
        GM->aroundHelicopter = true;
        if (uiMNG) uiMNG->ShowEnterButton(true);
        GM->helicopterObj = body;
    } else if (body->CompareTag("Motorcycle")) {
        GM->aroundMotorcycle = true;
        if (uiMNG) uiMNG->ShowEnterButton(true);
        GM->motorcycleObj = body;
    }
}

void PlayerController::NoticeExit(Collider& other) {
    if (!GM) return;
    SceneObject* body = BodyOf(other);
    if (body->CompareTag("PoliceCar") && body != GM->carObj && body->GetComponentInChildren<CarOccupant>(true)) {
        // Walking away from the held police car gives back the buttons of every other vehicle: the car in
        // use, or one the officer still stands next to.
        if (uiMNG) uiMNG->SetEnterExitButtons(GameUI::kButtonGrey, true);
        if (uiMNG && !GM->inCar) uiMNG->ShowEnterButton(GM->aroundCar || GM->aroundHelicopter || GM->aroundMotorcycle);
        return;
    }
    if (body->CompareTag("PoliceCar") || body->CompareTag("Car")) {
        if (GM->inCar || GM->sequenceRunning()) return;  // see NoticeEnter
        // Only the car the officer stands next to counts: another one driving off changes nothing.
        if (body != GM->carObj) return;
        GM->aroundCar = false;
        if (uiMNG) uiMNG->SetEnterExitButtons(GameUI::kButtonGrey, true);
    } else if (body->CompareTag("Helicopter")) {
        GM->aroundHelicopter = false;
    } else if (body->CompareTag("Motorcycle")) {
        GM->aroundMotorcycle = false;
    } else {
        return;
    }
    // Leaving one vehicle while already next to another keeps the button for that one.
    if (uiMNG) uiMNG->ShowEnterButton(GM->aroundCar || GM->aroundHelicopter || GM->aroundMotorcycle);
}

void EntryVolume::Awake() { player_ = GetComponentInParent<PlayerController>(); }

void EntryVolume::OnTriggerEnter(Collider& other) {
    if (player_) player_->NoticeEnter(other);
}

void EntryVolume::OnTriggerExit(Collider& other) {
    if (player_) player_->NoticeExit(other);
}

void PlayerController::OnPlayerDie() { Invoke("CallDeath", &PlayerController::CallDeath, 4.0f); }

void PlayerController::CallDeath() {
    if (uiMNG) uiMNG->ShowRespawnPanel();
}

// ---------------------------------------------------------------- EnterExitCar

void EnterExitCar::Awake() {
    if (driverAnim) driverAnim->SetEnabled(false);
    trafficScript = GetComponent<AIDrivenCar>();
    driverScript = gameObject()->GetComponentInChildren<CarOccupant>(true);
    carScript = GetComponent<DrivableCar>();
    if (driverScript) driverObject = driverScript->gameObject();
}

void EnterExitCar::ExitCar() {
    if (!hasExited) StartSequence(DriverExitSequence());
}

void EnterExitCar::EnterCar() {
    if (!hasExited) StartSequence(DriverEnterSequence());
}

Sequence EnterExitCar::DriverExitSequence() {
    if (carScript) carScript->DoorCycle();
    if (trafficScript && trafficScript->enabled()) {
        trafficScript->StopScript();
        trafficScript->SetEnabled(false);
    }
    if (driverScript && driverScript->rig) driverScript->rig->SetActive(true);
    if (driverAnim) {
        driverAnim->SetEnabled(true);
        driverAnim->SetTrigger("ExitCar");
        driverAnim->seated = false;
    }
    if (driverObject && exitPosition) {
        world().GetOrCreateSystem<Tweens>().Move(driverObject->transform, exitPosition->position() + Vector3{0, 0, 1},
                                                 2.5f);
        driverObject->transform.SetParent(nullptr, true);
    }
    hasExited = true;
    co_await WaitSeconds(1.53f);
    if (driverObject) driverObject->SetActive(false);
    co_await WaitFrame();
}

Sequence EnterExitCar::DriverEnterSequence() {
    if (driverObject && enterPosition) driverObject->transform.SetPosition(enterPosition->position());
    if (carScript) carScript->DoorCycle();
    if (driverAnim) {
        driverAnim->SetTrigger("EnterCar");
        driverAnim->seated = true;
    }
    co_await WaitSeconds(0.7f);
    if (driverObject && seat) {
        auto& tweens = world().GetOrCreateSystem<Tweens>();
        tweens.Move(driverObject->transform, seat->position(), 2.0f);
        tweens.Rotate(driverObject->transform, seat->eulerAngles(), 1.0f);
    }
    co_await WaitFrame();
    if (driverScript && driverScript->rig) driverScript->rig->SetActive(false);
}

// ---------------------------------------------------------------- CarHelper

CarController* CarHelper::AddCarController() {
    if (!controllerAdded) Set();
    return controllerScript;
}

void CarHelper::Set() {
    controllerAdded = true;
    // The new components wake once their fields are set.
    World::BuildScope scope(world());
    CarWheel** slots[4] = {&FrontLeftWheelCol, &FrontRightWheelCol, &RearLeftWheelCol, &RearRightWheelCol};
    for (size_t i = 0; i < 4; ++i) {
        if (!wheelColliders[i]) continue;
        CarWheel* w = wheelColliders[i]->gameObject()->AddComponent<CarWheel>();
        w->wheel = wheelColliders[i];
        *slots[i] = w;
    }
    // It writes the car's own drive, which answers as the controller's driving preset.
    controllerScript = gameObject()->AddComponent<CarController>();
    controllerScript->centerOfMass = COM;
    controllerScript->engineSound = false;
}

void CarHelper::SetWheelsEnabled(bool enabled) {
    for (CarWheel* w : {FrontLeftWheelCol, FrontRightWheelCol, RearLeftWheelCol, RearRightWheelCol})
        if (w) w->SetEnabled(enabled);
}

// ---------------------------------------------------------------- HelicopterEnter

void HelicopterEnter::Awake() {
    if (!controller) controller = GetComponent<HelicopterController>();
}

void HelicopterEnter::SetFlying(bool state) {
    inHelicopter = state;
    if (controller) controller->SetEnabled(state);
    if (controlPanel) {
        controlPanel->SetEnabled(state);
        controlPanel->gameObject()->SetActive(state);
    }
    if (helicopterSounds) helicopterSounds->SetActive(state);
    if (helicopterCamera) helicopterCamera->SetActive(state);
}
