/*
 * Places the officer at the start and switches play between walking, car, motorcycle and
 * helicopter. SpawnManager::Awake creates the officer and calls SetupPlayer, which gathers the
 * components the rest works on; Start then finds the cameras and permits entry. A press reaches
 * EnterVehicle, where the around and in flags pick the vehicle: motorcycle and helicopter switch
 * within one call, the car through a timed sequence. canEnterCar is shared by these paths and is
 * false during a car sequence and while the motorcycle is ridden. SaveLastPlayerPosition leaves a
 * record that the next SpawnManager::Awake uses once.
 */
#include "core/game_manager.h"

#include <cmath>
#include <vector>

#include "core/rewarded_videos.h"
#include "core/clickable_object.h"
#include "core/game_events.h"
#include "core/game_ui.h"
#include "core/save_keys.h"
#include "core/scene_management.h"
#include "core/vehicle_entry.h"
#include "core/vehicle_roles.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/outline.h"
#include "platform/kits/tween.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"
#include "platform/ui/ui.h"

namespace {
// A transform the officer can be put at: in the city, with a rotation that is a number.
bool Placeable(const SavedTransform& t, const CityBounds& bounds) {
    const Quaternion& q = t.rotation;
    return bounds.Contains(t.position) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
           std::isfinite(q.w);
}

bool IsPhone(World& w) {
    const DevicePlatform p = w.device().platform();
    return p == DevicePlatform::Android || p == DevicePlatform::IPhonePlayer;
}
}  // namespace

bool CityBounds::Contains(const Vector3& p) const {
    // The finite test stands before the unset-box shortcut, so a NaN or infinite coordinate is
    // refused even when the scene gives no bounds.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    if (!set) return true;
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// ---------------------------------------------------------------- lookups

ThirdPersonCamera* GameManager::mainCam() {
    // Searched on first use and then kept, because SetupPlayer can need the camera before Start
    // has run.
    if (!playerCamController) playerCamController = world().FindObjectOfType<ThirdPersonCamera>(true);
    return playerCamController;
}

CameraBrain* GameManager::camBrain() {
    if (!rigBrain) rigBrain = world().FindObjectOfType<CameraBrain>(true);
    return rigBrain;
}

// ---------------------------------------------------------------- start of the city

// The template of a stored look; a look no template builds (typed in, or from another version) would
// leave the city without an officer, so the default one starts and is stored instead.
std::string SpawnManager::OfficerTemplate(const std::string& look) {
    const std::string path = "Officers Game/" + look;
    if (world().HasTemplate(path)) return path;
    Log::Warning("No officer look '" + look + "': the default officer " + std::string(SaveKeys::DefaultOfficer) +
                 " starts instead");
    PlayerPrefs::SetString(SaveKeys::PlayerOfficer, SaveKeys::DefaultOfficer);
    return "Officers Game/" + std::string(SaveKeys::DefaultOfficer);
}

// One of three starts: the one-shot saved position, the stored look at the spawn point, or the
// default look on a first run. Each ends in SetupPlayer, which fills playerContr for
// GameManager::Start to read. Without spawn points the officer starts at the origin, unrotated.
void SpawnManager::Awake() {
    GM = GetComponent<GameManager>();
    Transform* spawn = spawnPoints.empty() ? nullptr : spawnPoints.front();
    const Vector3 spawnPos = spawn ? spawn->position() : Vector3{};
    const Quaternion spawnRot = spawn ? spawn->rotation() : Quaternion::identity();

    if (PlayerPrefs::GetInt(SaveKeys::HasSavedPosition) == 1) {
        // The officer reappears once where the respawn-in-place reward stored it.
        SavedTransform saved{spawnPos, spawnRot};
        const bool read = world().saveFile().Load(SaveKeys::PlayerSavedPos, saved);
        // The value is checked even after a successful read. Without a GameManager the default
        // CityBounds is unset, so finiteness alone decides.
        if (!read || !Placeable(saved, GM ? GM->cityBounds : CityBounds{})) {
            // A broken or edited save must not put the officer out of the world.
            Log::Warning(
                "The saved officer position is unreadable or outside the city: "
                "the officer starts at the station");
            // Position and rotation are reset together, since a refused record can be bad in
            // either.
            saved = {spawnPos, spawnRot};
        }
        const std::string officer = PlayerPrefs::GetString(SaveKeys::PlayerOfficer, SaveKeys::DefaultOfficer);
        playerOfficer = world().Instantiate(OfficerTemplate(officer), saved.position, saved.rotation);
        if (GM) GM->SetupPlayer(playerOfficer);
        // Cleared whether the record was used or refused, so the following start goes back to the
        // spawn point.
        PlayerPrefs::SetInt(SaveKeys::HasSavedPosition, 0);
    } else if (PlayerPrefs::HasKey(SaveKeys::PlayerOfficer)) {
        const std::string officer = PlayerPrefs::GetString(SaveKeys::PlayerOfficer);
        playerOfficer = world().Instantiate(OfficerTemplate(officer), spawnPos, spawnRot);
        if (GM) GM->SetupPlayer(playerOfficer);
    } else {
        playerOfficer = world().Instantiate("Officers Game/" + std::string(SaveKeys::DefaultOfficer), spawnPos,
                                            spawnRot);
        if (GM) GM->SetupPlayer(playerOfficer);
        // Storing the look makes later starts take the branch above.
        PlayerPrefs::SetString(SaveKeys::PlayerOfficer, SaveKeys::DefaultOfficer);
    }
}

// The argument is ignored: the officer is found through its CharacterInput. If there is none, the
// earlier references stay as they were.
void GameManager::SetupPlayer(SceneObject*) {
    playerInput = world().FindObjectOfType<CharacterInput>(true);
    if (!playerInput) return;
    playerObj = playerInput->gameObject();
    // The police car is the initial carObj, which also puts it under the fall rescue in Update.
    // Without a tagged car the old value is kept.
    if (SceneObject* police = world().FindWithTag("PoliceCar")) carObj = police;
    playerAnim = playerObj->GetComponent<Animator>();
    playerCol = playerObj->GetComponent<CapsuleCollider>();
    playerRB = playerObj->GetComponent<Rigidbody>();
    playerContr = playerObj->GetComponent<PlayerController>();
    if (!uiMNG) uiMNG = GetComponent<GameUI>();
    if (uiMNG) uiMNG->isMobile = IsPhone(world());
    // The on-foot camera orbits the new officer, and walking follows where it looks.
    if (ThirdPersonCamera* cam = mainCam()) {
        cam->target = &playerObj->transform;
        // Taking over the officer's heading lines the view up with the way the officer faces.
        cam->yaw = playerObj->transform.eulerAngles().y;
        playerInput->cameraTransform = &cam->transform();
    }
}

void GameManager::Start() {
    uiMNG = GetComponent<GameUI>();
    if (ThirdPersonCamera* cam = mainCam()) {
        playerCam = cam->gameObject()->GetComponentInChildren<Camera>(true);
        // Prefers the brain on the officer camera's own rig. If that gives null, camBrain()
        // searches the whole scene at the next use.
        rigBrain = cam->gameObject()->GetComponentInChildren<CameraBrain>(true);
    }
    if (playerContr) playerComponents = playerContr->GetComponent<vPlayerComponents>();
    inventoryController = world().FindObjectOfType<SlotSelector>(true);
    sceneManagement = GetComponent<SceneManagement>();
    // Comes after the camera lookups above, because it resets playerCam and switches the brain
    // off.
    SetCameraFollower(FollowType::Player);
    // Until this is set, EnterVehicle starts neither a car nor a motorcycle; the helicopter does
    // not depend on it.
    canEnterCar = true;
}

// ---------------------------------------------------------------- camera

void GameManager::SetCameraFollower(FollowType followNext) {
    // On foot the orbit camera works and the brain and follow camera are off; in a car it is the
    // other way round. For the car, carScript must already be set, or neither the car's camera
    // object nor virtualCam is switched on.
    currentFollower = followNext;
    ThirdPersonCamera* cam = mainCam();
    CameraBrain* brain = camBrain();
    switch (followNext) {
        case FollowType::Player:
            if (cam) {
                // The helicopter and motorcycle cases deactivate this whole object, so enabling
                // the component alone would not bring the view back.
                cam->gameObject()->SetActive(true);
                if (playerCam) {
                    // Puts the camera back at its parent's origin, undoing an offset or turn it
                    // picked up in another mode.
                    playerCam->transform().SetLocalPosition({});
                    playerCam->transform().SetLocalEulerAngles({});
                }
                cam->SetEnabled(true);
            }
            if (brain) brain->SetEnabled(false);
            if (virtualCam) virtualCam->SetEnabled(false);
            if (bikeCamera) bikeCamera->SetActive(false);
            break;
        case FollowType::Car:
            if (cam) cam->SetEnabled(false);
            if (brain) brain->SetEnabled(true);
            if (carScript && carScript->cameraBrain) {
                carScript->cameraBrain->SetActive(true);
                // The orbit camera is moved to the car's camera point although it is disabled, so
                // its position is near the car rather than where the officer last walked.
                if (cam) cam->transform().SetPosition(carScript->cameraBrain->transform.position());
            }
            if (virtualCam && carScript) {
                virtualCam->follow = &carScript->transform();
                virtualCam->lookAt = &carScript->transform();
                virtualCam->SetEnabled(true);
            }
            break;
        case FollowType::Helicopter:
            if (cam) {
                cam->SetEnabled(false);
                // playerCam was found on or under this object, so it stops with it and leaves the
                // picture to the vehicle's camera.
                cam->gameObject()->SetActive(false);
            }
            break;
        case FollowType::Motorcycle:
            if (cam) {
                cam->SetEnabled(false);
                cam->gameObject()->SetActive(false);
            }
            if (bikeCamera) bikeCamera->SetActive(true);
            break;
    }
    if (playerCam) playerCam->farClipPlane = 500.0f;
}

// ---------------------------------------------------------------- each frame, pause, respawn

void GameManager::Update() {
    // Bodies that fell through the ground come back at height 1.
    for (SceneObject* o : {playerObj, carObj}) {
        // carObj may be unset, and either object may have been destroyed while the pointer is
        // still held.
        if (!o || o->isDestroyed()) continue;
        Vector3 p = o->transform.position();
        // Only the height changes: a body at (40, -12, 7) returns to (40, 1, 7), while one at
        // exactly -10 is left to fall on.
        if (p.y < -10.0f) o->transform.SetPosition({p.x, 1.0f, p.z});
    }
}

void GameManager::SetPause(bool state) { world().time.timeScale = state ? 0.0f : 1.0f; }

void GameManager::RespawnPlayer() {
    if (sceneManagement) sceneManagement->LoadGame();
}

void GameManager::SaveLastPlayerPosition() {
    if (!playerObj) return;
    const SavedTransform where{playerObj->transform.position(), playerObj->transform.rotation()};
    if (!Placeable(where, cityBounds)) {
        // Never store a place the next start would have to refuse; the officer respawns at the station.
        Log::Warning("The officer is outside the city: the position is not saved");
        return;
    }
    world().saveFile().Save(SaveKeys::PlayerSavedPos, where);
    // Raised after the record is written, because SpawnManager::Awake takes a value of 1 as the
    // order to load it.
    PlayerPrefs::SetInt(SaveKeys::HasSavedPosition, 1);
}

void GameManager::ReloadScene() { world().LoadScene(world().activeSceneBuildIndex()); }

void GameManager::TeleportPoliceCar() {
    // On the phones a rewarded video comes first; its grant brings the car.
    if (IsPhone(world())) {
        RewardedVideos::Get().ShowRewardVideo("TeleportCar_REWARDED");
        return;
    }
    AfterTeleportPoliceCar();
}

void GameManager::AfterTeleportPoliceCar() {
    if (!carManagerOptimized || !PoliceCar_) return;
    Transform* lane = carManagerOptimized->GetCloserPath();
    if (!lane) return;
    // The offset follows the lane's own axes, 3 units to its right and 2 ahead, so the car stands
    // in the same place relative to the lane whichever way it runs.
    PoliceCar_->SetPositionAndRotation(lane->position() + lane->right() * 3.0f + lane->forward() * 2.0f,
                                       lane->rotation());
    // Hands the car back to physics in case it was held kinematic, as a kinematic body would not
    // respond to forces.
    if (auto* body = PoliceCar_->gameObject()->GetComponent<Rigidbody>()) body->SetKinematic(false);
}

// ---------------------------------------------------------------- entering and leaving

bool GameManager::StandingRoomAt(Vector3 feet) const {
    // A body's height over the feet, clear of the kerbs: only walls, cars and the like get in the way.
    std::vector<Collider*> found;
    // The sphere spans 0.6 to 1.4 above the feet (centre 1.0, radius 0.4), so a kerb 0.2 high
    // stays below it while a wall or car body is hit.
    Physics::OverlapSphere(feet + Vector3{0, 1.0f, 0}, 0.4f, found, kAllLayers, false);
    for (const Collider* c : found) {
        const Transform* t = &c->transform();
        bool own = false;
        // Climbs the parents, because a collider may sit on a child: a wheel under the motorcycle
        // still counts as the officer's own. One foreign collider is enough to refuse the spot.
        for (; t && !own; t = t->parent())
            own = t->gameObject() == playerObj || (motorcycleObj && t->gameObject() == motorcycleObj);
        if (!own) return false;
    }
    return true;
}

bool GameManager::sequenceRunning() const { return carSequence_ && world().IsSequenceRunning(carSequence_); }

// A press toggles the vehicle the officer is near. The motorcycle is handled first, then the
// helicopter, then the car.
void GameManager::EnterVehicle(bool) {
    if (aroundMotorcycle) {
        // While riding, canEnterCar is held false, so inMotorcycle with canEnterCar false is the
        // normal state for getting off. It also keeps the car check at the end from acting on the
        // press that mounted the bike.
        if (inMotorcycle && !canEnterCar) {
            EnterMotorcyclePart(false);
            canEnterCar = true;
        } else if (!inMotorcycle && canEnterCar) {
            EnterMotorcyclePart(true);
            canEnterCar = false;
        }
    }
    // Returns before the car check, so a press near both a helicopter and a car moves the officer
    // into or out of the helicopter.
    if (aroundHelicopter) {
        EnterHelicopterPart(!inHelicopter);
        return;
    }
    // canEnterCar is false while a car sequence runs, so presses made during the animation are
    // dropped.
    if (aroundCar && canEnterCar) EnterCarPart(!inCar);
}

void GameManager::ShowSirenAndHorn() {
    // The siren and horn buttons are usable, and the siren button shown, exactly when the vehicle has a siren.
    const bool siren = carScript && carScript->hasSiren;
    if (!uiMNG) return;
    for (Button* b : {uiMNG->sirenButton, uiMNG->hornButton})
        if (b) b->interactable = siren;
    if (uiMNG->sirenButton) uiMNG->sirenButton->gameObject()->SetActive(siren);
}

void GameManager::PutWheelOnHands() {
    // The instrument wheel is optional: while the scene has none, only the slot selector is reset.
    if (!inventoryController) inventoryController = world().FindObjectOfType<SlotSelector>(true);
    if (inventoryController) inventoryController->SelectSlot(0);
}

// The two canvas flags go together: controls that are faded out must neither respond nor catch
// touches meant for the vehicle's buttons.
void GameManager::SetOnFootControls(bool usable, float alpha) {
    if (!playerComponents) return;
    if (CanvasGroup* controls = playerComponents->controllerUI) {
        controls->interactable = usable;
        controls->blocksRaycasts = usable;
        controls->alpha = alpha;
    }
    if (playerComponents->inventoryUI) playerComponents->inventoryUI->SetActive(usable);
}

// A rider is carried by the parent transform. A dynamic body or a live collider would push against
// the vehicle, and live input would try to walk the officer out of the seat.
void GameManager::SetOfficerRiding(bool riding) {
    if (playerRB) {
        playerRB->SetKinematic(riding);
        playerRB->SetUseGravity(!riding);
    }
    if (playerCol) playerCol->SetEnabled(!riding);
    if (playerInput) playerInput->SetEnabled(!riding);
}

// Runs for entering (true) and leaving (false). It rebinds everything belonging to carObj first,
// because both sequences work from these members after this call has returned.
void GameManager::EnterCarPart(bool state) {
    if (!carObj) return;
    // The introductory car's condition record lands with the vehicle condition; no car carries one yet.
    PutWheelOnHands();

    if (auto* controller = carObj->GetComponent<CarController>()) {
        carController = controller;
    } else if (auto* helper = carObj->GetComponent<CarHelper>()) {
        // Reached only while the car has no CarController. Once one has been added, later entries
        // take the branch above and the event is not raised again for that car.
        carController = helper->AddCarController();
        GameEvents::onCivilianCarTaken.Raise();
    } else {
        carController = nullptr;
    }
    if (carController) carController->speed = 0.0f;

    AIDrivenCar* traffic = carObj->GetComponent<AIDrivenCar>();
    // A taken traffic car stops driving itself, changes its marker to DrivenCar so that other
    // enforcement options fit, and loses its outline.
    if (traffic && !carObj->CompareTag("PoliceCar")) {
        trafficScript = traffic;
        if (auto* clickable = carObj->GetComponent<ClickableObject>())
            clickable->type = ClickableObject::Type::DrivenCar;
        trafficScript->StopScript();
        if (auto* outline = carObj->GetComponentInChildren<Outline>(true)) outline->SetEnabled(false);
    } else if (carObj->CompareTag("PoliceCar")) {
        // May be null, which also drops the AI driver of a car taken earlier, so the entry
        // sequence does not switch that one off.
        trafficScript = traffic;
        if (trafficScript) trafficScript->StopScript();
    }
    // A car with neither a controller nor a helper cannot be driven: leaving here keeps inCar, the
    // buttons and the officer unchanged.
    if (!carController) return;

    // Set before ShowSirenAndHorn, which reads hasSiren from it, and before the sequence, which
    // needs its door, seat and camera.
    carScript = carObj->GetComponent<DrivableCar>();
    ShowSirenAndHorn();
    if (virtualCam) {
        virtualCam->follow = &carObj->transform;
        virtualCam->lookAt = &carObj->transform;
    }
    // The car's own helper is the one whose wheels the sequences switch.
    carHelp = carObj->GetComponent<CarHelper>();

    if (playerRB) {
        // Walking speed is cleared before the body turns kinematic below, so none of it is left
        // for later.
        playerRB->SetVelocity({});
        playerRB->SetAngularVelocity({});
    }
    if (playerContr) playerContr->inCar = state;
    // Only entry freezes the body here. On leaving, the exit sequence releases it at its end, once
    // the officer is out.
    if (playerRB && state) playerRB->SetKinematic(true);

    // Keeps two sequences from overlapping. Both wait before they set canEnterCar back to true, so
    // the false written here holds until the running one finishes.
    if (canEnterCar) {
        carSequence_ = StartSequence(state ? CarEntrySequence() : CarExitSequence());
        canEnterCar = false;
    }
    if (uiMNG) uiMNG->SetEnterExitButtons(GameUI::kButtonGrey, true);
    // Changes at once, while the officer is still getting in or out; sequenceRunning() tells
    // whether the move is complete.
    inCar = state;
    if (carScript) carScript->inCar = state;
    if (uiMNG) uiMNG->SeteleportButton(!state);
}

// The waits add up to 3.4 seconds (0.3 + 1.0 + 0.6 + 1.5), or 4.9 when a driver has to get out
// first. The car stays undriveable until the last step.
Sequence GameManager::CarEntrySequence() {
    co_await WaitSeconds(0.3f);
    // A police car the officer does not own (the introductory car) becomes usable and stops wearing.
    if (carObj->tag == "PoliceCar")
        if (auto* owned = carObj->GetComponent<OwnedVehicle>(); owned && !owned->carBuyed) owned->IntroductoryCar();
    if (auto* driver = carObj->GetComponent<EnterExitCar>()) {
        // Started on the driver's own component, so it runs beside this sequence; the wait below
        // gives the driver time to clear the door.
        driver->StartSequence(driver->DriverExitSequence());
        co_await WaitSeconds(1.5f);
    }
    SetOnFootControls(false, 0.0f);
    if (playerComponents && playerComponents->inventoryUI) playerComponents->inventoryUI->SetActive(false);
    // Relies on the carScript that EnterCarPart bound before starting this sequence.
    SetCameraFollower(FollowType::Car);
    if (trafficScript && trafficScript->enabled()) {
        trafficScript->StopScript();
        trafficScript->SetEnabled(false);
    }
    // Off during the animation, so the car cannot be driven away with the officer still at the
    // door.
    if (carController) carController->SetEnabled(false);
    if (playerObj && carScript && carScript->doorPosition) {
        // As a child of the door point the officer moves along with a car that is still rolling.
        playerObj->transform.SetParent(carScript->doorPosition, true);
        playerObj->transform.SetLocalPosition(Vector3::up() * 0.1f);
        SetOfficerRiding(true);
        if (playerRB) playerRB->SetUseGravity(true);  // gravity goes off once seated
        playerObj->transform.SetRotation(carScript->doorPosition->rotation());
    }
    if (playerAnim) {
        playerAnim->SetTrigger("EnterCar");
        playerAnim->seated = true;
    }
    co_await WaitSeconds(1.0f);

    if (carScript) carScript->DoorCycle();
    co_await WaitSeconds(0.6f);

    if (playerObj && carScript && carScript->playerSeat) {
        auto& tweens = world().GetOrCreateSystem<Tweens>();
        // The seat's local position is read in the car's space, so playerSeat has to be a direct
        // child of the car for this to give the right world point. It is worked out once, when the
        // move begins.
        const Vector3 seat = carObj->transform.TransformPoint(carScript->playerSeat->localPosition());
        tweens.Move(playerObj->transform, seat, 2.0f);
        tweens.Rotate(playerObj->transform, carScript->playerSeat->eulerAngles(), 1.0f);
    }
    co_await WaitSeconds(1.5f);

    if (playerRB) playerRB->SetUseGravity(false);
    // Body, wheels and controller come on together after the seating move, and only then does the
    // driving panel appear.
    if (auto* body = carObj->GetComponent<Rigidbody>()) body->SetKinematic(false);
    if (carHelp) carHelp->SetWheelsEnabled(true);
    if (carController) carController->SetEnabled(true);
    if (uiMNG) {
        if (uiMNG->carPanel) uiMNG->carPanel->SetActive(true);
        uiMNG->InCarUI(true, carObj->CompareTag("PoliceCar"));
    }
    // The next press may now start the exit.
    canEnterCar = true;
}

// Undoes the entry in 2.2 seconds of waits (1.0 + 1.0 + 0.2). Controller and wheels go off first,
// so the car takes no more driving input while the officer climbs out.
Sequence GameManager::CarExitSequence() {
    if (carController) carController->SetEnabled(false);
    if (carHelp) carHelp->SetWheelsEnabled(false);
    if (playerInput) playerInput->SetEnabled(true);
    if (carScript) carScript->DoorCycle();
    if (playerAnim) {
        playerAnim->SetTrigger("ExitCar");
        playerAnim->seated = false;
    }
    auto& tweens = world().GetOrCreateSystem<Tweens>();
    if (playerObj) {
        playerObj->transform.SetPosition(playerObj->transform.position() + Vector3::down() * 0.2f);
        tweens.Rotate(playerObj->transform, {0.0f, -180.0f, 0.0f}, 1.0f);
    }
    co_await WaitSeconds(1.0f);

    // The door's position is read here, after the first wait, so a car that rolled on in the
    // meantime is still matched.
    if (playerObj && carScript && carScript->doorPosition)
        tweens.Move(playerObj->transform, carScript->doorPosition->position(), 0.5f);
    co_await WaitSeconds(1.0f);

    SetCameraFollower(FollowType::Player);
    // Detached with the world position kept; clearing the parent without that would throw the
    // officer to the local offset read as a world point.
    if (playerObj) playerObj->transform.SetParent(nullptr, true);
    co_await WaitSeconds(0.2f);

    if (playerRB) {
        playerRB->SetKinematic(false);
        playerRB->SetUseGravity(true);
    }
    // The collider returns after the move to the door, since switching it on inside the car would
    // make the two bodies overlap and push apart.
    if (playerCol) playerCol->SetEnabled(true);
    SetOnFootControls(true, 1.0f);
    if (uiMNG) {
        if (uiMNG->carPanel) uiMNG->carPanel->SetActive(false);
        uiMNG->InCarUI(false, true);
    }
    canEnterCar = true;
}

// Does the whole switch in one call, without a sequence. With no motorcycle or officer it changes
// nothing.
void GameManager::EnterMotorcyclePart(bool state) {
    if (!motorcycleObj || !playerObj) return;
    // A null bikeControlScript marks the first ride; the components found then are kept for later
    // presses.
    if (!bikeControlScript) {
        bikeControlScript = motorcycleObj->GetComponent<BikeController>();
        bikePlayerScript = playerObj->GetComponent<BikeRider>();
        if (bikePlayerScript) bikePlayerScript->bike = &motorcycleObj->transform;
    }
    // The bike's chase camera follows this bike: without it the camera would stay where it was made.
    if (bikeCamera)
        if (auto* chase = bikeCamera->GetComponent<BikeCamera>()) chase->bike = &motorcycleObj->transform;
    if (bikePlayerScript) bikePlayerScript->SetEnabled(state);
    // Camera and seating go by the old mode, the controls and engine by the argument. EnterVehicle
    // passes the opposite of inMotorcycle, so the two agree; another caller must do the same.
    const bool wasOn = inMotorcycle;
    SetCameraFollower(wasOn ? FollowType::Player : FollowType::Motorcycle);
    SetOnFootControls(!state, state ? 0.0f : 1.0f);

    if (wasOn) {
        playerObj->transform.SetParent(nullptr, true);
        // Off on the bike's left, standing on the ground beside it; on its right when a wall or a car stands
        // at its left (the officer put inside a building could not walk away).
        const Vector3 bike = motorcycleObj->transform.position();
        const Vector3 side = motorcycleObj->transform.right();
        // With the bike at (10, 0, 5) and its right along x, the left spot is (9, 0, 5) and the
        // right one (11, 0, 5). The right is taken only if the left is blocked and the right is
        // free; with both blocked the officer still goes left.
        const bool leftFree = StandingRoomAt(bike - side * 1.0f);
        playerObj->transform.SetPosition(leftFree || !StandingRoomAt(bike + side * 1.0f) ? bike - side * 1.0f
                                                                                          : bike + side * 1.0f);
        // Keeps the heading alone: a bike leaning at (5, 90, 20) leaves the officer upright at (0,
        // 90, 0).
        playerObj->transform.SetRotation(Quaternion::Euler(0.0f, motorcycleObj->transform.eulerAngles().y, 0.0f));
        if (ThirdPersonCamera* cam = mainCam()) {
            cam->yaw = motorcycleObj->transform.eulerAngles().y;
            cam->pitch = 15.0f;
        }
        // Collider and gravity return after the officer has been placed beside the bike, not while
        // still on the seat.
        SetOfficerRiding(false);
    } else {
        // Without a seat point the officer rides at the bike's own origin.
        Transform* seat = bikeControlScript && bikeControlScript->seat ? bikeControlScript->seat
                                                                       : &motorcycleObj->transform;
        playerObj->transform.SetParent(seat, false);
        playerObj->transform.SetLocalPosition({});
        playerObj->transform.SetLocalRotation(Quaternion::identity());
        SetOfficerRiding(true);
    }
    if (playerAnim) {
        playerAnim->SetBool("BikeEntered", state);
        playerAnim->seated = state;
    }
    inMotorcycle = state;
    if (uiMNG) {
        uiMNG->InCarUI(true, true);
        if (uiMNG->motorcyclePanel) uiMNG->motorcyclePanel->SetActive(state);
    }
    if (bikeControlScript) {
        bikeControlScript->engineOn = state;
        bikeControlScript->SetEnabled(state);
    }
    // EnterVehicle overwrites this with the opposite value right after the call, and that value is
    // the one its next press tests.
    canEnterCar = state;

    // carScript now means the bike, so the siren and horn buttons follow it; a bike without a
    // DrivableCar turns them off.
    carScript = motorcycleObj->GetComponent<DrivableCar>();
    ShowSirenAndHorn();
    if (uiMNG) uiMNG->InCarUI(true, true);
}

// Switches in one call like the motorcycle, but leaves canEnterCar alone; inHelicopter by itself
// decides the direction of the next press.
void GameManager::EnterHelicopterPart(bool state) {
    if (!helicopterObj || !playerObj) return;
    if (state) GameEvents::onHelicopterEntered.Raise();
    PutWheelOnHands();
    // Read before inHelicopter is updated below, because camera and seating depend on the mode
    // being left.
    const bool wasIn = inHelicopter;
    SetCameraFollower(wasIn ? FollowType::Player : FollowType::Helicopter);
    helicopterScript = helicopterObj->GetComponent<HelicopterEnter>();
    if (helicopterScript) helicopterScript->SetFlying(state);
    if (virtualCam) {
        virtualCam->follow = &helicopterObj->transform;
        virtualCam->lookAt = &helicopterObj->transform;
    }
    SetOnFootControls(!state, state ? 0.0f : 1.0f);

    if (wasIn) {
        playerObj->transform.SetParent(nullptr, true);
        // The step aside is along the world's x axis, whatever way the helicopter faces: from (20,
        // 8, 3) the officer lands at (18.5, 8, 3).
        playerObj->transform.SetPosition(helicopterObj->transform.position() + Vector3{-1.5f, 0, 0});
        // Restores full size after the 0.2 scale used in the cabin.
        playerObj->transform.SetLocalScale(Vector3::one());
        SetOfficerRiding(false);
    } else {
        // Physics is switched off before the officer is attached, so the collider does not meet
        // the cabin on the way in.
        SetOfficerRiding(true);
        Transform* seat = helicopterScript && helicopterScript->playerEnterPos ? helicopterScript->playerEnterPos
                                                                               : &helicopterObj->transform;
        playerObj->transform.SetParent(seat, false);
        playerObj->transform.SetLocalPosition({});
        playerObj->transform.SetLocalScale(Vector3::one() * 0.2f);  // hidden inside the cabin
    }
    inHelicopter = state;
    if (uiMNG && uiMNG->helicopterPanel) uiMNG->helicopterPanel->SetActive(state);
    if (uiMNG) uiMNG->InCarUI(state, false);
}
