#pragma once
// The in-play interface of the city: control scheme, vehicle buttons, mode panels, teleport button.
// Widgets are scene data; this component only shows, hides and fills them.
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

class Button;
class GameManager;
class InteractionManager;
class PoliceCar;
class CarManagerOptimized;
class SceneManagement;
class TouchControlSwitch;

class UIManager : public Component {
public:
    bool isMobile = false;  ///< touch controls in use
    SceneObject* playerPanel = nullptr;
    SceneObject* carPanel = nullptr;
    SceneObject* helicopterPanel = nullptr;
    SceneObject* motorcyclePanel = nullptr;
    SceneObject* moveJoystick = nullptr;
    Text* tipText = nullptr;
    Image* dotImage = nullptr;
    SceneObject* vehicleButtons = nullptr;
    Button* sirenButton = nullptr;
    Button* hornButton = nullptr;
    Button* enterCarButton = nullptr;
    Button* exitCarButton = nullptr;
    Image* sirenIMG = nullptr;
    Button* teleportCarButton = nullptr;
    bool canTeleportCar = true;
    bool sirenActive = false;

    GameManager* GM = nullptr;
    PoliceCar* policeCar = nullptr;
    CarManagerOptimized* carMNG = nullptr;
    SceneManagement* sceneManagement = nullptr;
    TouchControlSwitch* controlSwitch = nullptr;

    // The colours of the enter and exit buttons: grey and usable, or red when a criminal holds the car.
    static constexpr Color kButtonGrey{0.85f, 0.85f, 0.85f, 1.0f};
    static constexpr Color kButtonRed{0.9f, 0.15f, 0.15f, 1.0f};
    static constexpr Color kSirenOn{0.9f, 0.1f, 0.1f, 1.0f};
    static constexpr Color kSirenOff{0.6f, 0.6f, 0.6f, 1.0f};

    void ChangeController();
    void UpdateController();
    void EnableSiren();
    void EnableHorn(bool state);
    void EnterVehicle(bool state);
    // The arguments are not used: the game core's flags decide.
    void InCarUI(bool state, bool policeCar);
    void SeteleportButton(bool state);
    // The enter and exit buttons as a pair: shown colour and whether they take presses.
    void SetEnterExitButtons(Color color, bool interactable);
    void ShowEnterButton(bool shown);

    // --- Looked-up records and the enforcement panels ---
    SceneObject* infoPanel = nullptr;
    Text* infoNameText = nullptr;
    Text* infoLawText = nullptr;
    Text* infoTicketText = nullptr;
    InteractionManager* interactionMNG = nullptr;

    // Show a person's record in the info panel, closing the option panel.
    void UpdateDriverInfoUI(const std::string& name, int lawViolations, int tickets);
    void UpdateCitizenInfoUI(const std::string& name, int lawViolations, int tickets);
    void CloseInfoPanel();
    // The option button with this id was pressed.
    void OptionsButton(int buttonID);
    void CloseOptions();
    // Shows or hides the radar panel.
    void EnableRadar(bool state);

private:
    void AwakeInteraction();
    void UpdateInteractionKeys();
    void Awake() override;
    void Start() override;
    void Update() override;
    bool hornHeld_ = false;
};
