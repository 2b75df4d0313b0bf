/*
 * Drives the in-play interface: it turns key presses into button clicks, mirrors the state of GM
 * and the police car onto the widgets, and fills the record and option panels. Awake looks up the
 * collaborators that scene data left null, Start applies the control scheme, and Update then polls
 * the input. Visibility of the vehicle buttons is worked out in InCarUI from GM's flags, while
 * sirenActive and hornHeld_ remember what was last shown so that Update acts only on a change.
 * Widgets are optional, so the code tests them for null before use.
 */
#include "ui/ui_manager.h"

#include <string>

#include "core/game_manager.h"
#include "core/scene_management.h"
#include "platform/kits/key_bindings.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/scene/world.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/interaction_manager.h"
#include "traffic/car_stats.h"
#include "traffic/police_car.h"
#include "traffic/citizen_script.h"
#include "traffic/traffic_car.h"
#include "ui/play_feedback.h"

namespace {
void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
// Switches the component's whole object, not the component alone, so a Button or Image goes
// together with its children.
void Show(Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}
}  // namespace

// Lookups only fill fields that are still null, so references set beforehand win. The siren image
// must be found before sirenBlink, which is fetched from that image.
void UIManager::Awake() {
    if (!GM) GM = GetComponent<GameManager>();
    if (!sceneManagement) sceneManagement = GetComponent<SceneManagement>();
    if (!controlSwitch) controlSwitch = world().FindObjectOfType<TouchControlSwitch>(true);
    if (!carMNG) carMNG = world().FindObjectOfType<CarManagerOptimized>(true);
    if (!sirenIMG && sirenButton) sirenIMG = sirenButton->gameObject()->GetComponentInChildren<Image>(true);
    if (!sirenBlink && sirenIMG) sirenBlink = sirenIMG->GetComponent<SirenUIScript>();
    AwakeInteraction();
}

void UIManager::Start() { UpdateController(); }

void UIManager::Update() {
    const Input& in = world().input;
    UpdateInteractionKeys();
    if (ActionDown(in, GameAction::ToggleControls)) ChangeController();
    // Keys press the buttons that are on screen; the buttons keep their own behaviour.
    if (ActionDown(in, GameAction::EnterExit)) {
        // Exit is tried first and the else keeps it to one click per press: if leaving the car
        // brings up the enter button, the same press can't put the officer straight back in.
        if (exitCarButton && exitCarButton->isActiveAndEnabled()) exitCarButton->Click();
        else if (enterCarButton && enterCarButton->isActiveAndEnabled())
            enterCarButton->Click();
    }
    if (ActionDown(in, GameAction::Map)) ToggleMap();
    if (ActionDown(in, GameAction::Siren) && sirenButton && sirenButton->isActiveAndEnabled()) sirenButton->Click();
    // The wreck or a mission may switch the siren without the button: the blink follows the car.
    if (policeCar && policeCar->sirenActive != sirenActive) ShowSiren(policeCar->sirenActive);
    // The horn sounds while its key or its button is held.
    const bool hornHeld = (hornButton && hornButton->isActiveAndEnabled() &&
                           (hornButton->isPressed() || ActionHeld(in, GameAction::Horn)) &&
                           hornButton->IsInteractable());
    // EnableHorn runs only when the held state flips, not each frame. Hiding or disabling the
    // button while the key is down makes hornHeld false, which also silences the horn.
    if (hornHeld != hornHeld_) {
        hornHeld_ = hornHeld;
        EnableHorn(hornHeld);
        // The button lights while the horn sounds, by key or by pointer.
        if (auto* image = hornButton ? hornButton->GetComponent<Image>() : nullptr)
            image->color = hornHeld ? kHornOn : kSirenOff;
    }
}

void UIManager::ChangeController() {
    isMobile = !isMobile;
    UpdateController();
}

// Pushes isMobile to everything that keeps its own copy; touch is set before Refresh so the switch
// refreshes with the new value. InCarUI comes last to bring the vehicle buttons back in line with
// GM.
void UIManager::UpdateController() {
    Show(moveJoystick, isMobile);
    if (GM) GM->isMobile = isMobile;
    if (controlSwitch) {
        controlSwitch->touch = isMobile;
        controlSwitch->Refresh();
    }
    if (dotImage) dotImage->SetEnabled(true);
    InCarUI(false, false);
}

// The car decides the new siren state and returns it. ShowSiren has to run before the lane-change
// line, because it stores that result in sirenActive. With a vehicle that isn't a PoliceCar the
// cast gives null and nothing changes.
void UIManager::EnableSiren() {
    if (!policeCar && GM) policeCar = dynamic_cast<PoliceCar*>(GM->carScript);
    if (!policeCar) return;
    ShowSiren(policeCar->EnableSiren());
    if (carMNG) carMNG->enableChangeLanes = sirenActive;
}

// Storing the state here is what stops Update from calling this again on the next frame.
void UIManager::ShowSiren(bool on) {
    sirenActive = on;
    if (sirenBlink) sirenBlink->LerpState(on);
    if (sirenIMG) sirenIMG->color = on ? kSirenOn : kSirenOff;
}

void UIManager::EnableHorn(bool state) {
    if (!policeCar && GM) policeCar = dynamic_cast<PoliceCar*>(GM->carScript);
    if (policeCar) policeCar->HornState(state);
}

void UIManager::EnterVehicle(bool state) {
    if (GM) GM->EnterVehicle(state);
}

// Both arguments are ignored; the state is read from GM. The three blocks write the same widgets,
// so if several around flags are set the last one decides, and if none is set the vehicle and
// enter buttons stay as they were.
void UIManager::InCarUI(bool, bool) {
    if (!GM) return;
    // The condition line follows the car got into; a taken traffic car has none.
    const CarStats* stats = GM->inCar && GM->carObj ? GM->carObj->GetComponent<CarStats>() : nullptr;
    // Comes before the visibility line because carConditionText is made on first use; the null
    // test below then sees the new text.
    if (stats) ShowCarCondition(stats->worstCondition());
    if (carConditionText) carConditionText->gameObject()->SetActive(stats != nullptr);
    if (GM->aroundCar) {
        Show(vehicleButtons, GM->inCar);
        ShowEnterButton(!GM->inCar);
    }
    if (GM->aroundMotorcycle) {
        Show(vehicleButtons, GM->inMotorcycle);
        ShowEnterButton(!GM->inMotorcycle);
    }
    if (GM->aroundHelicopter) {
        // In the air the button gets the officer out; the helicopter has no siren and no horn.
        Show(vehicleButtons, GM->inHelicopter);
        ShowEnterButton(!GM->inHelicopter);
    }
    if (hornButton) Show(hornButton, !GM->inHelicopter);
    if (sirenButton && GM->inHelicopter) Show(sirenButton, false);
}

// Hiding always goes through, but showing also needs canTeleportCar.
void UIManager::SeteleportButton(bool state) { Show(teleportCarButton, state && canTeleportCar); }

void UIManager::SetEnterExitButtons(Color color, bool interactable) {
    for (Button* b : {enterCarButton, exitCarButton}) {
        if (!b) continue;
        b->interactable = interactable;
        b->normalColor = color;
    }
}

void UIManager::ShowEnterButton(bool shown) { Show(enterCarButton, shown); }

// --- Looked-up records and the enforcement panels ---

namespace {
// The suffix carries its own leading space: 0 gives "No tickets", 3 gives "3" + " tickets".
std::string CountText(int count, const char* none, const char* suffix) {
    return count == 0 ? std::string(none) : std::to_string(count) + suffix;
}
}  // namespace

void UIManager::AwakeInteraction() {
    if (!interactionMNG) interactionMNG = GetComponent<InteractionManager>();
    if (infoPanel) infoPanel->SetActive(false);
}

void UIManager::UpdateInteractionKeys() {
    if (!ActionDown(world().input, GameAction::Pause)) return;
    // Escape closes the options first; with nothing open it opens or closes the pause screen.
    if (interactionMNG && interactionMNG->optionsShown()) {
        interactionMNG->HideOptions();
        // Ends the key press here, so closing the options doesn't also open the pause screen.
        return;
    }
    // Passes the opposite of the panel's current state: an open panel gives false, a closed one
    // true.
    if (pausePanel) UpdatePauseStats(!pausePanel->activeSelf());
}

// The record takes the place of the options: their panel object is switched off directly, without
// going through HideOptions.
void UIManager::UpdateDriverInfoUI(const std::string& name, int lawViolations, int tickets) {
    if (infoPanel) infoPanel->SetActive(true);
    if (interactionMNG && interactionMNG->optionsPanel) interactionMNG->optionsPanel->SetActive(false);
    if (infoNameText) infoNameText->text = name;
    if (infoLawText) infoLawText->text = CountText(lawViolations, "No law violations", " law violations");
    if (infoTicketText) infoTicketText->text = CountText(tickets, "No tickets", " tickets");
}

void UIManager::UpdateCitizenInfoUI(const std::string& name, int lawViolations, int tickets) {
    UpdateDriverInfoUI(name, lawViolations, tickets);
}

void UIManager::CloseInfoPanel() {
    if (infoPanel) infoPanel->SetActive(false);
}

// Applies the option, then reports it to feedback. An id found in no current option leaves the
// action at Nothing, yet ApplyAction still receives the id; if ids repeat, the last match is the
// one reported.
void UIManager::OptionsButton(int buttonID) {
    if (!interactionMNG) return;
    // What the button does and to whom, read before the action clears the selection.
    InteractionManager::Actions action = InteractionManager::Actions::Nothing;
    if (const auto* options = interactionMNG->CurrentOptions())
        for (const auto& option : *options)
            if (option.id == buttonID) action = option.optionAction;
    TrafficCar* car = interactionMNG->clickedCar;
    CitizenScript* person = interactionMNG->citizenScript;
    // With only a person selected, the car is looked for among the person's parents, as for
    // someone seated in one. It can stay null, so feedback may be given a person without a car.
    if (!car && person) car = person->GetComponentInParent<TrafficCar>();
    interactionMNG->ApplyAction(buttonID);
    if (feedback) feedback->OptionApplied(action, car, person);
}

void UIManager::CloseOptions() {
    if (interactionMNG) interactionMNG->HideOptions();
}

void UIManager::EnableRadar(bool state) {
    if (interactionMNG && interactionMNG->radarPanel) interactionMNG->radarPanel->SetActive(state);
}
