#pragma once
// The spine of the city: the officer's mode (on foot, car, motorcycle, helicopter), what the camera
// follows, falling rescue, pause, respawn, and the switches into and out of vehicles. It reaches the
// vehicles, the traffic and the interface through the roles of core/vehicle_roles.h and core/game_ui.h, and
// tells the missions through the events of core/game_events.h.
#include "platform/scene/scene.h"

class AIDrivenCar;
class Animator;
class BikeController;
class BikeRider;
class Camera;
class CameraBrain;
class CanvasGroup;
class CapsuleCollider;
class CarController;
class CarHelper;
class CharacterInput;
class DrivableCar;
class FollowCamera;
class GameUI;
class HelicopterEnter;
class LaneFinder;
class PlayerController;
class Rigidbody;
class SceneManagement;
class SlotSelector;
class ThirdPersonCamera;

// Where the officer can be, as scene data from the city's layout: a saved position outside it, or not a
// number, is neither written nor restored. Edges count as inside. An unset box takes any finite point.
struct CityBounds {
    Vector3 min;
    Vector3 max;
    bool set = false;
    bool Contains(const Vector3& p) const;
};

// The interface pieces on the officer model: its camera, the instrument wheel and the on-foot controls.
class vPlayerComponents : public Component {
public:
    SceneObject* vCamera = nullptr;
    SceneObject* inventoryUI = nullptr;
    CanvasGroup* controllerUI = nullptr;
};

class GameManager : public Component {
public:
    enum class FollowType { Player = 0, Car = 1, Helicopter = 2, Motorcycle = 3 };

    bool isMobile = false;
    bool inCar = false;
    bool aroundCar = false;
    SceneObject* playerObj = nullptr;
    vPlayerComponents* playerComponents = nullptr;
    Animator* playerAnim = nullptr;
    CharacterInput* playerInput = nullptr;
    PlayerController* playerContr = nullptr;
    CapsuleCollider* playerCol = nullptr;
    Rigidbody* playerRB = nullptr;
    SlotSelector* inventoryController = nullptr;
    SceneManagement* sceneManagement = nullptr;
    SceneObject* carObj = nullptr;
    CarController* carController = nullptr;
    AIDrivenCar* trafficScript = nullptr;  ///< the taken car's AI driver (a TrafficCar)
    bool canEnterCar = false;
    DrivableCar* carScript = nullptr;  ///< the vehicle driven (a PoliceCar)
    Transform* PoliceCar_ = nullptr;
    bool aroundHelicopter = false;
    SceneObject* helicopterObj = nullptr;
    HelicopterEnter* helicopterScript = nullptr;
    bool inHelicopter = false;
    bool aroundMotorcycle = false;
    SceneObject* motorcycleObj = nullptr;
    SceneObject* bikeCamera = nullptr;
    BikeRider* bikePlayerScript = nullptr;
    BikeController* bikeControlScript = nullptr;
    bool inMotorcycle = false;
    Transform* introductoryCar = nullptr;
    FollowCamera* virtualCam = nullptr;
    LaneFinder* carManagerOptimized = nullptr;  ///< the traffic (a CarManagerOptimized)
    GameUI* uiMNG = nullptr;                    ///< the interface (a UIManager)
    CarHelper* carHelp = nullptr;               ///< bound to the entered car's own CarHelper (see EnterCarPart)
    FollowType currentFollower = FollowType::Player;
    Camera* playerCam = nullptr;
    ThirdPersonCamera* playerCamController = nullptr;
    CameraBrain* rigBrain = nullptr;
    CityBounds cityBounds;  ///< scene data

    ThirdPersonCamera* mainCam();
    CameraBrain* camBrain();

    void SetCameraFollower(FollowType followNext);
    void SetupPlayer(SceneObject* instance);
    void RespawnPlayer();
    void SaveLastPlayerPosition();
    void ReloadScene();
    void SetPause(bool state);
    void TeleportPoliceCar();
    void AfterTeleportPoliceCar();

    // One press of the enter/exit button; the flags decide, the argument is not used.
    void EnterVehicle(bool state);
    void EnterCarPart(bool state);
    void EnterMotorcyclePart(bool state);
    void EnterHelicopterPart(bool state);

    bool sequenceRunning() const;  ///< a car entry or exit sequence is under way
    bool StandingRoomAt(Vector3 feet) const;  ///< no wall, car or person where the officer would stand

private:
    void Start() override;
    void Update() override;
    Sequence CarEntrySequence();
    Sequence CarExitSequence();
    void PutWheelOnHands();
    void ShowSirenAndHorn();
    void SetOnFootControls(bool usable, float alpha);
    void SetOfficerRiding(bool riding);
    SequenceHandle carSequence_;
};

class SpawnManager : public Component {
public:
    std::vector<Transform*> spawnPoints;   ///< scene data; element 0 is used
    SceneObject* playerOfficer = nullptr;  ///< the officer created last
    GameManager* GM = nullptr;

private:
    void Awake() override;
    std::string OfficerTemplate(const std::string& look);
};
