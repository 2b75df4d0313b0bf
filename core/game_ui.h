#pragma once
// The in-play interface as the game core and the game systems see it. ui/'s UIManager implements it;
// the core and traffic/ reach the interface only through this, never by including ui/.
#include <string>

#include "platform/base/color.h"
#include "platform/scene/scene.h"

class Button;

class GameUI : public Component {
public:
    bool isMobile = false;  ///< touch controls in use
    SceneObject* carPanel = nullptr;
    SceneObject* helicopterPanel = nullptr;
    SceneObject* motorcyclePanel = nullptr;
    Button* sirenButton = nullptr;
    Button* hornButton = nullptr;
    SceneObject* infoPanel = nullptr;  ///< a looked-up person's record
    bool canTeleportCar = true;        ///< off while a mission needs the police car where it is

    // The colours of the enter and exit buttons: grey and usable, or red when a criminal holds the car.
    static constexpr Color kButtonGrey{0.85f, 0.85f, 0.85f, 1.0f};
    static constexpr Color kButtonRed{0.9f, 0.15f, 0.15f, 1.0f};

    // The arguments are not used: the game core's flags decide.
    virtual void InCarUI(bool state, bool policeCar) = 0;
    virtual void SeteleportButton(bool state) = 0;
    // The enter and exit buttons as a pair: shown colour and whether they take presses.
    virtual void SetEnterExitButtons(Color color, bool interactable) = 0;
    virtual void ShowEnterButton(bool shown) = 0;
    virtual void ShowRespawnPanel() = 0;
    // Show a person's record in the info panel, closing the option panel.
    virtual void UpdateDriverInfoUI(const std::string& name, int lawViolations, int tickets) = 0;
    virtual void UpdateCitizenInfoUI(const std::string& name, int lawViolations, int tickets) = 0;
    // Reward panel: an arrest or a towed illegally parked car.
    virtual void ShowArrestPanel(int cash, int exp, std::string arrestWho) = 0;
    // Loss panel; amounts are negative: what the player is about to lose.
    virtual void ShowEvacuatePanel(int cash, int exp) = 0;
    // Shows or hides the mission map panel.
    virtual void ActivateDeactivateMap(bool state) = 0;
    // The next-rank uniform pop-up; opening it pauses the game.
    virtual void CongratulationPanelActivate(bool state) = 0;
    // The hit-point bar of a car the officer rams during a mission; an interface without one ignores them.
    virtual void SetHpSlider(float maxHp) { (void)maxHp; }
    virtual void UpdateHpSlider(float currentHp) { (void)currentHp; }
    virtual void ActivateDiactivateHpSlider(bool shown) { (void)shown; }
    // The player's car's condition (the worst of engine, suspension and body, 5..100) on the driving HUD.
    virtual void ShowCarCondition(int condition) { (void)condition; }
};
