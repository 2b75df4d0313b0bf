/*
 * Turns a press on the city into a selection, a panel of options and an action on the chosen car
 * or person. Update watches for the press, TapAt casts a ray and picks a hit, and TapOne stores
 * the selection before DisplayOptions fills the shared buttons. ApplyAction looks the id up in the
 * list that belongs to interactsWith, and CheckAction works on the stored fields, so these must
 * describe the current target by then. Radar taps leave this path for UseRadar. Progress goes to
 * MissionHooks::listener when one is set.
 */
#include "traffic/interaction_manager.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/clickable_object.h"
#include "core/game_manager.h"
#include "core/game_ui.h"
#include "platform/base/device.h"
#include "platform/kits/outline.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "traffic/car_stats.h"
#include "traffic/citizen_script.h"
#include "traffic/mission_hooks.h"
#include "traffic/parked_car.h"
#include "traffic/radar_script.h"
#include "traffic/traffic_car.h"

namespace {
// A parked car on a legal place is a regular one: towing it costs the officer.
bool IsRegularParkedCar(const SceneObject& car) {
    // An object without a ParkedCar component counts as irregular, so evacuating it pays the
    // reward.
    const auto* parked = car.GetComponent<ParkedCar>();
    return parked && parked->regularCar;
}

// Read in both directions, by ActionName and ParseAction. A new action needs a row here and a
// larger array size; without a row its name comes back as "Nothing".
constexpr std::array<std::pair<InteractionManager::Actions, std::string_view>, 11> kActionNames{{
    {InteractionManager::Actions::Nothing, "Nothing"},
    {InteractionManager::Actions::PullOver, "PullOver"},
    {InteractionManager::Actions::ReturnCar, "ReturnCar"},
    {InteractionManager::Actions::Radar, "Radar"},
    {InteractionManager::Actions::CheckInfo, "CheckInfo"},
    {InteractionManager::Actions::Ticket, "Ticket"},
    {InteractionManager::Actions::Arrest, "Arrest"},
    {InteractionManager::Actions::Detent, "Detent"},
    {InteractionManager::Actions::StopPedestrian, "StopPedestrian"},
    {InteractionManager::Actions::ReturnPedestrian, "ReturnPedestrian"},
    {InteractionManager::Actions::Evacuate, "Evacuate"},
}};

// Marks the stolen-car case, where the thief sits at the wheel of a police car: no ticket, no
// rolled record, and an arrest that leaves the car in place. Null counts as an ordinary car.
bool IsPoliceCar(const TrafficCar* car) { return car && car->gameObject()->tag == "PoliceCar"; }

void SetUsable(Button* button, bool usable) {
    if (button) button->interactable = usable;
}
}  // namespace

std::string_view InteractionManager::ActionName(Actions action) {
    for (const auto& [a, name] : kActionNames)
        if (a == action) return name;
    return "Nothing";
}

// On an unknown name it returns false and leaves out as it was.
bool InteractionManager::ParseAction(std::string_view name, Actions& out) {
    for (const auto& [a, n] : kActionNames)
        if (n == name) {
            out = a;
            return true;
        }
    return false;
}

std::string_view InteractionManager::TypeName(InteractionType type) {
    switch (type) {
        case InteractionType::Car: return "Car";
        case InteractionType::Citizen: return "Citizen";
        case InteractionType::Driver: return "Driver";
        case InteractionType::ParkedCar: return "ParkedCar";
        case InteractionType::Nothing: break;
    }
    return "Nothing";
}

void InteractionManager::Awake() {
    GM = GetComponent<GameManager>();
    uiMNG = GetComponent<GameUI>();
    radarScript = GetComponent<RadarScript>();
    if (optionsPanel) optionsPanel->SetActive(false);
    if (radarPanel) radarPanel->SetActive(false);
    // Each option's id becomes its position in its own list, replacing any id it had. ApplyAction
    // depends on this numbering.
    for (auto* list : {&optionsCar, &optionsDriver, &optionsCitizen, &optionsParkedCar})
        for (size_t i = 0; i < list->size(); ++i) (*list)[i].id = static_cast<int>(i);
    // Sized here and filled in Start, index-aligned with optionButtons; an entry stays null where
    // there is no button.
    optionTexts.assign(optionButtons.size(), nullptr);
    // Replaces whatever value the field held before. Rolled violations run from 1 to 5, so 1 or 2
    // allow a ticket and 3 or more also an arrest.
    maxAdmissibleViolations = 3;
}

void InteractionManager::Start() {
    for (size_t i = 0; i < optionButtons.size(); ++i)
        if (optionButtons[i]) optionTexts[i] = optionButtons[i]->GetComponentInChildren<Text>(true);
    // waits for the instrument wheel: inventorySystem = the wheel in the scene
    EnablePullOver(true);
}

void InteractionManager::Update() { GetMultipleClick(); }

// The mouse is asked first and a touch only when no left press began in this frame. Just the start
// of a press counts, so holding or dragging does not tap again.
void InteractionManager::GetMultipleClick() {
    const Input& in = world().input;
    Vector2 pointer;
    if (in.GetMouseButtonDown(0)) {
        // With the right button held the left one fires the officer's gun, it taps nothing.
        if (in.GetMouseButton(1)) return;
        pointer = in.mousePosition();
    } else if (in.touchCount() > 0 && in.GetTouch(0).phase == TouchPhase::Began) {
        pointer = in.GetTouch(0).position;
    } else {
        return;
    }
    // A press on a widget belongs to the interface, not to the city behind it.
    if (IsPointerOverUI(world(), pointer)) return;
    TapAt(pointer);
}

// A single hit is used as it is. With several, a driver comes before everything else, and without
// a driver the first hit with a tappable tag is taken.
void InteractionManager::TapAt(Vector2 pixel) {
    Camera* cam = Camera::Main(world());
    if (!cam) return;
    const Vector2 screen{static_cast<float>(world().device().screenWidth()),
                         static_cast<float>(world().device().screenHeight())};
    Vector3 origin, direction;
    cam->ScreenPointToRay(pixel, screen, origin, direction);
    std::vector<RaycastHit> hits;
    Physics::RaycastAll(origin, direction, hits, maxInteractDist, clickLayer);

    if (hits.size() == 1) {
        TapOne(hits.front());
    } else if (hits.size() > 1) {
        // A tap through a pulled-over car's window means its driver.
        const RaycastHit* driverHit = nullptr;
        for (const RaycastHit& hit : hits)
            if (hit.collider->gameObject()->tag == "Driver") {
                driverHit = &hit;
                break;
            }
        if (!driverHit) {
            // No driver among them: the nearest tappable thing is what the player sees under the pointer
            // (a car with another one behind it in reach, a pedestrian in front of a car).
            for (const RaycastHit& hit : hits)
                if (IsTappable(hit.collider->gameObject()->tag)) {
                    TapOne(hit);
                    break;
                }
            return;
        }
        interactsWith = InteractionType::Driver;
        SelectPerson(*driverHit);
        // The driver takes over the reported state of the car tapped before. This has to precede
        // DriverSteps, which rolls violations just for a wanted driver.
        if (clickedCar && citizenScript) citizenScript->isCriminal = clickedCar->enemyCar;
        DriverSteps();
    }
    // waits for the instrument wheel: close it when open
}

// Lists the tags TapOne has a branch for; the two must be kept in step, or a hit could be chosen
// that does nothing while a useful one behind it is passed over.
bool InteractionManager::IsTappable(const std::string& tag) {
    return tag == "Car" || tag == "Driver" || tag == "Citizen" || tag == "ParkedCar";
}

// Every branch sets interactsWith before it shows the panel, because FillButtons picks the option
// list by it.
void InteractionManager::TapOne(const RaycastHit& hit) {
    SceneObject* hitObject = hit.collider->gameObject();
    const std::string& tag = hitObject->tag;
    if (tag == "Car") {
        interactsWith = InteractionType::Car;
        clickedObj = hitObject->GetComponentInParent<ClickableObject>();
        // With the radar in hand a tap on a car measures its speed and opens no options.
        if (isUsingRadar) {
            clickedCar = clickedObj ? clickedObj->GetComponentInParent<TrafficCar>() : nullptr;
            UseRadar(hit);
        } else if (clickedObj) {
            clickedCar = clickedObj->GetComponentInParent<TrafficCar>();
            // A car the officer has driven offers no car options.
            if (clickedCar && clickedObj->type != ClickableObject::Type::DrivenCar) {
                // A moving car gets a usable PullOver and a disabled ReturnCar, a pulled-over one
                // the reverse.
                EnablePullOver(!clickedCar->isPulledOver);
                DisplayOptions(clickedObj);
                // Follows DisplayOptions on purpose: a second tap on the same car closes the panel
                // there, and the outline then reads optionsShown to go dark with it.
                ActivateOutline(clickedObj);
            }
        }
    } else if (tag == "Driver") {
        interactsWith = InteractionType::Driver;
        SelectPerson(hit);
        DriverSteps();
    } else if (tag == "Citizen") {
        interactsWith = InteractionType::Citizen;
        SelectPerson(hit);
        // The violations must exist before the panel opens, since the Ticket and Arrest buttons
        // are enabled from their number.
        if (citizenScript && citizenScript->isCriminal) citizenScript->SetLawAndTickets();
        if (clickedObj) {
            clickedCitizen = clickedObj->GetComponentInParent<CitizenScript>();
            DisplayOptions(clickedObj);
            if (clickedCitizen) EnableStopPedestrian(clickedCitizen->isStopped);
            ActivateOutline(clickedObj);
        }
    } else if (tag == "ParkedCar") {
        interactsWith = InteractionType::ParkedCar;
        clickedObj = hitObject->GetComponentInParent<ClickableObject>();
        // Falls back to the object that was hit, so parkedCar is set even without a
        // ClickableObject; the panel then stays as it was.
        parkedCar = clickedObj ? clickedObj->gameObject() : hitObject;
        // The first entry serves as a label and is rewritten at each tap, before DisplayOptions
        // copies the texts onto the buttons.
        if (!optionsParkedCar.empty()) {
            const bool regular = IsRegularParkedCar(*parkedCar);
            optionsParkedCar.front().optionName = regular ? "Parked: Regular" : "Parked: Iregular";
        }
        DisplayOptions(clickedObj);
    }
}

// When no ClickableObject is found the person is still searched from the hit object upwards.
// Either result may be null, and the callers test for it.
void InteractionManager::SelectPerson(const RaycastHit& hit) {
    clickedObj = hit.collider->gameObject()->GetComponentInParent<ClickableObject>();
    citizenScript = clickedObj ? clickedObj->GetComponentInParent<CitizenScript>()
                               : hit.collider->gameObject()->GetComponentInParent<CitizenScript>();
}

// The thief in a police car gets no rolled violations. A driver with no drivenCar is treated as an
// ordinary one.
void InteractionManager::DriverSteps() {
    if (citizenScript && !IsPoliceCar(citizenScript->drivenCar) && citizenScript->isCriminal)
        citizenScript->SetLawAndTickets();
    if (!clickedObj) return;
    DisplayOptions(clickedObj);
    ActivateOutline(clickedObj);
}

bool InteractionManager::optionsShown() const { return optionsPanel && optionsPanel->activeSelf(); }

const std::vector<InteractionManager::Option>* InteractionManager::CurrentOptions() const {
    switch (interactsWith) {
        case InteractionType::Car: return &optionsCar;
        case InteractionType::Driver: return &optionsDriver;
        case InteractionType::Citizen: return &optionsCitizen;
        case InteractionType::ParkedCar: return &optionsParkedCar;
        case InteractionType::Nothing: break;
    }
    return nullptr;
}

void InteractionManager::DisplayOptions(ClickableObject* marker) {
    if (!marker) return;
    // A second tap on the same target works as a toggle and closes the open panel. If something
    // else has closed it meanwhile, the tap opens it again.
    if (marker == selectedClickable && optionsShown()) {
        HideOptions();
        return;
    }
    selectedClickable = marker;
    if (optionsPanel) optionsPanel->SetActive(true);
    if (uiMNG && uiMNG->infoPanel) uiMNG->infoPanel->SetActive(false);
    FillButtons();
}

// Hides every button before showing those the current list needs, because all four lists share one
// set. It also runs on an open panel, after a pedestrian has been stopped.
void InteractionManager::FillButtons() {
    for (Button* b : optionButtons)
        if (b) b->gameObject()->SetActive(false);
    const std::vector<Option>* options = CurrentOptions();
    if (!options) return;
    // Spare buttons stay hidden and surplus options are dropped: three options on five buttons
    // show three, six options show five.
    const size_t shown = std::min(options->size(), optionButtons.size());
    for (size_t i = 0; i < shown; ++i) {
        if (!optionButtons[i]) continue;
        optionButtons[i]->gameObject()->SetActive(true);
        if (i < optionTexts.size() && optionTexts[i]) optionTexts[i]->text = (*options)[i].optionName;
    }
    switch (interactsWith) {
        case InteractionType::Car: break;  // the pull-over buttons keep the state set at the tap
        case InteractionType::Citizen:
            if (CitizenScript* person = clickedCitizen ? clickedCitizen : citizenScript)
                EnableStopPedestrian(person->isStopped);
            AnalyzeDriverOptions();
            break;
        case InteractionType::Driver:
            // Clears the disabled state another target may have left on the shared buttons, and
            // must come before AnalyzeDriverOptions, which disables Ticket and Arrest again where
            // needed.
            for (size_t i = 0; i < shown; ++i) SetUsable(optionButtons[i], true);
            AnalyzeDriverOptions();
            break;
        case InteractionType::ParkedCar:
            for (size_t i = 0; i < shown; ++i) SetUsable(optionButtons[i], true);
            break;
        case InteractionType::Nothing: break;
    }
}

// The outline is switched off but stays in currentOutline, so a new tap on the same target can
// switch it on again.
void InteractionManager::HideOptions() {
    if (optionsPanel) optionsPanel->SetActive(false);
    if (currentOutline) currentOutline->SetEnabled(false);
}

void InteractionManager::EnablePullOver(bool allowed) {
    for (size_t i = 0; i < optionsCar.size() && i < optionButtons.size(); ++i) {
        const Actions a = optionsCar[i].optionAction;
        // PullOver and ReturnCar are always opposites; any other car option stays usable.
        SetUsable(optionButtons[i], a == Actions::PullOver ? allowed : a == Actions::ReturnCar ? !allowed : true);
    }
}

// Here the buttons are hidden rather than disabled, so a pedestrian shows either the stop or the
// return option, never both.
void InteractionManager::EnableStopPedestrian(bool stopped) {
    for (size_t i = 0; i < optionsCitizen.size() && i < optionButtons.size(); ++i) {
        if (!optionButtons[i]) continue;
        const Actions a = optionsCitizen[i].optionAction;
        if (a == Actions::ReturnPedestrian) optionButtons[i]->gameObject()->SetActive(stopped);
        if (a == Actions::StopPedestrian) optionButtons[i]->gameObject()->SetActive(!stopped);
    }
}

// With 2 violations the ticket is allowed and the arrest is not; with 3 both are. Without a
// selected person the count is 0 and both are disabled.
void InteractionManager::AnalyzeDriverOptions() {
    const int v = citizenScript ? citizenScript->lawViolations : 0;
    canTicket = v > 0;
    canArrest = v >= maxAdmissibleViolations;
    // The pedestrian list keeps Ticket and Arrest where the driver list has them.
    for (size_t i = 0; i < optionsDriver.size() && i < optionButtons.size(); ++i) {
        const Actions a = optionsDriver[i].optionAction;
        if (a == Actions::Ticket) SetUsable(optionButtons[i], canTicket);
        if (a == Actions::Arrest) SetUsable(optionButtons[i], canArrest);
    }
}

void InteractionManager::ActivateOutline(ClickableObject* marker) {
    if (!marker) return;
    Outline* outline = marker->GetComponent<Outline>();
    // The null test matters: for a target without an Outline both sides could be null, and the
    // call below would then go through a null pointer.
    if (currentOutline && currentOutline == outline) {
        // The same target again: the highlight follows its panel, which that tap opened or closed.
        currentOutline->SetEnabled(optionsShown());
        return;
    }
    if (currentOutline) currentOutline->SetEnabled(false);
    currentOutline = outline;
    if (currentOutline) currentOutline->SetEnabled(true);
}

// The flag flips even without an animator; when there is one, its parameter and its aiming field
// are set to the same value.
void InteractionManager::FocusTarget() {
    isTargeting = !isTargeting;
    if (GM && GM->playerAnim) {
        GM->playerAnim->SetBool("ReadyGun", isTargeting);
        GM->playerAnim->aiming = isTargeting;
    }
}

// The same id exists in several lists and means a different action in each, so the search is
// limited to the list of the current target. An unknown id does nothing.
void InteractionManager::ApplyAction(int id) {
    const std::vector<Option>* options = CurrentOptions();
    if (!options) return;
    for (const Option& o : *options)
        if (o.id == id) {
            appliedAction = o.optionAction;
            CheckAction();
            return;
        }
}

// The car tapped last wins, then the car the person sits in, then the person's drivenCar. That is
// why several actions clear clickedCar when they finish: a leftover would be taken for the next
// driver's car.
TrafficCar* InteractionManager::CarOfSelection() const {
    if (clickedCar) return clickedCar;
    if (!citizenScript) return nullptr;
    if (TrafficCar* car = citizenScript->GetComponentInParent<TrafficCar>()) return car;
    return citizenScript->drivenCar;
}

void InteractionManager::TicketRecord(CitizenScript& person) {
    // Added before the violations are cleared: 2 tickets and 3 open violations become 5 tickets
    // and none open.
    person.tickets += person.lawViolations;
    person.lawViolations = 0;
    person.isCriminal = false;
}

// Carries out appliedAction on the stored selection. A case whose target is absent returns without
// changing anything, and the actions work the same without missions, just unreported.
void InteractionManager::CheckAction() {
    MissionHooks* missions = MissionHooks::listener;
    const bool onDriver = interactsWith == InteractionType::Driver;
    const bool onCitizen = interactsWith == InteractionType::Citizen;
    switch (appliedAction) {
        case Actions::PullOver: {
            TrafficCar* car = CarOfSelection();
            if (!car) return;
            // hasInteracted lets a car count towards a mission once. The pull-over itself happens
            // below in any case, counted or not.
            if (!car->hasInteracted && missions) {
                switch (missions->currentMission) {
                    case 0:
                        missions->PullOverFirstTime();
                        car->hasInteracted = true;
                        break;
                    case 3:
                        missions->PullOver();
                        car->hasInteracted = true;
                        break;
                    case 8:
                        // Only the wanted car counts, and any other stays open for a later mission.
                        if (car->enemyCar) {
                            missions->StopCriminalCar();
                            car->hasInteracted = true;
                        }
                        break;
                    // The car stays unmarked here, so pulling it over in a later mission can still
                    // count.
                    default: break;
                }
            }
            car->PullOverCar();
            car->LeftWindowDown(true);
            HideOptions();
            // The next action on the driver then finds the car through the person instead of this
            // field.
            clickedCar = nullptr;
            break;
        }
        case Actions::ReturnCar: {
            TrafficCar* car = CarOfSelection();
            if (!car) return;
            car->CarReturnToTraffic();
            car->LeftWindowDown(false);
            // A released car is used up for the missions: pulling it over again reports nothing.
            car->hasInteracted = true;
            if (missions) missions->ReturnCarFirstTime();
            HideOptions();
            break;
        }
        case Actions::CheckInfo: {
            if (!citizenScript) return;
            if (onDriver) {
                if (uiMNG)
                    uiMNG->UpdateDriverInfoUI(citizenScript->citizenName, citizenScript->lawViolations,
                                              citizenScript->tickets);
                TrafficCar* car = CarOfSelection();
                // The panel is refreshed on every check, but the missions hear of each car once.
                if (car && !car->hasChecked) {
                    if (missions) {
                        missions->CheckDriverFirstTime();
                        missions->CheckDriverInfo();
                    }
                    car->hasChecked = true;
                }
            } else if (onCitizen) {
                citizenScript->isChecked = true;
                if (uiMNG)
                    uiMNG->UpdateCitizenInfoUI(citizenScript->citizenName, citizenScript->lawViolations,
                                               citizenScript->tickets);
            }
            break;
        }
        case Actions::Ticket: {
            if (!citizenScript) return;
            if (onDriver) {
                TrafficCar* car = CarOfSelection();
                // The thief in a police car cannot be ticketed; the record and the car stay as
                // they are.
                if (car && !IsPoliceCar(citizenScript->drivenCar)) {
                    TicketRecord(*citizenScript);
                    // The car loses its reported state together with its marker. Otherwise the
                    // next tap through its window would make the ticketed driver wanted again.
                    car->enemyCar = false;
                    if (car->followPin) {
                        world().Destroy(car->followPin);
                        car->followPin = nullptr;
                    }
                }
                // The panel stays open, and with no violations left both Ticket and Arrest become
                // disabled.
                AnalyzeDriverOptions();
            } else if (onCitizen) {
                TicketRecord(*citizenScript);
                AnalyzeDriverOptions();
            }
            break;
        }
        case Actions::Arrest: {
            if (!citizenScript) return;
            if (onCitizen) {
                // When this returns the record already belongs to a new person, so anything about
                // the arrested one has to be read before it.
                citizenScript->ArrestPedestrian();
                if (missions) missions->ArrestPedestrian();
                if (uiMNG) uiMNG->ShowArrestPanel(kArrestReward, kArrestReward, "CITIZEN ARRESTED");
                HideOptions();
                clickedCar = nullptr;
            } else if (onDriver && IsPoliceCar(citizenScript->drivenCar)) {
                // The thief leaves the police car, which the officer can drive again.
                if (auto* stats = citizenScript->drivenCar->gameObject()->GetComponent<CarStats>())
                    stats->RemoveCitizen();
                // RemoveCitizen destroys the thief's object, so the pointer must not outlive this
                // step.
                citizenScript = nullptr;
                HideOptions();
                if (missions) missions->PoliceCarStolen();
                clickedCar = nullptr;
            } else if (onDriver) {
                // The driver's own car is preferred here, since clickedCar may still hold a car
                // tapped earlier.
                clickedCar = citizenScript->drivenCar ? citizenScript->drivenCar : CarOfSelection();
                // The whole car goes with its driver; the traffic refill brings a car back later.
                if (clickedCar) clickedCar->gameObject()->SetActive(false);
                if (uiMNG) uiMNG->ShowArrestPanel(kArrestReward, kArrestReward, "DRIVER ARRESTED");
                HideOptions();
                clickedCar = nullptr;
            }
            break;
        }
        case Actions::StopPedestrian: {
            CitizenScript* person = clickedCitizen ? clickedCitizen : citizenScript;
            if (!person) return;
            person->StopCitizen();
            // Refills the open panel instead of closing it, so the stop option gives way to the
            // return option at once.
            FillButtons();
            break;
        }
        case Actions::ReturnPedestrian: {
            CitizenScript* person = clickedCitizen ? clickedCitizen : citizenScript;
            if (!person) return;
            person->ReturPedestrian();
            HideOptions();
            clickedCitizen = nullptr;
            break;
        }
        case Actions::Evacuate: {
            if (!parkedCar) return;
            const bool regular = IsRegularParkedCar(*parkedCar);
            parkedCar->SetActive(false);
            // A legally parked car costs the officer the amount an irregular one would earn, and
            // it is not reported to the missions.
            if (regular) {
                if (uiMNG) uiMNG->ShowEvacuatePanel(-kEvacuateReward, -kEvacuateReward);
            } else {
                if (missions) missions->CheckParkedCar();
                if (uiMNG) uiMNG->ShowArrestPanel(kEvacuateReward, kEvacuateReward, "CAR EVACUATED");
            }
            HideOptions();
            break;
        }
        // These do nothing from the panel; speed readings come through UseRadar, from a tap or
        // from UseRadarMobile.
        case Actions::Radar:
        case Actions::Detent:
        case Actions::Nothing: break;
    }
}

void InteractionManager::UseRadar(const RaycastHit& hit) {
    if (!clickedCar || !radarScript) return;
    // A car out of range returns before speedTested is set, so it can still count for the mission
    // once it is measured from nearer.
    if (hit.distance > radarScript->maxDistance) {
        radarScript->TargetTooFar();
        return;
    }
    // The reading is the car's speed times a factor, cut to a whole number: 12.7 shows as 25 in
    // the first mode and 20 in the other.
    if (radarScript->KM_Mode) radarScript->UseRadarKMH(static_cast<int>(clickedCar->speed * 2.0f));
    else
        radarScript->UseRadarMPH(static_cast<int>(clickedCar->speed * 1.6f));
    // Each car is reported once, however often it is measured.
    if (!clickedCar->speedTested) {
        clickedCar->speedTested = true;
        if (MissionHooks::listener) MissionHooks::listener->UseRadar();
    }
}

// Measures whatever the screen centre points at, for example pixel (960, 540) on a 1920 by 1080
// screen.
void InteractionManager::UseRadarMobile() {
    Camera* cam = Camera::Main(world());
    if (!cam) return;
    const Vector2 screen{static_cast<float>(world().device().screenWidth()),
                         static_cast<float>(world().device().screenHeight())};
    Vector3 origin, direction;
    cam->ScreenPointToRay(screen * 0.5f, screen, origin, direction);
    RaycastHit hit;
    if (!Physics::Raycast(origin, direction, hit, maxInteractDist, radarAimLayer)) return;
    // Just the one hit is looked at, so another object on the aim layer in front of a car blocks
    // the reading.
    if (hit.collider->gameObject()->tag != "Car") return;
    clickedObj = hit.collider->gameObject()->GetComponentInParent<ClickableObject>();
    // Stays null when the hit has no ClickableObject or no traffic car above it; UseRadar then
    // returns without a reading.
    clickedCar = clickedObj ? clickedObj->GetComponentInParent<TrafficCar>() : nullptr;
    UseRadar(hit);
}
