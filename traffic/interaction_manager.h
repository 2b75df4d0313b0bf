#pragma once
// Turns a tap in the city into a police action: highlights the tapped car, driver, pedestrian or parked
// car, opens the option buttons that fit it and carries out the chosen one. Also aims the speed radar.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class Button;
class CitizenScript;
class ClickableObject;
class GameManager;
class GameUI;
class Outline;
class RadarScript;
class Text;
class TrafficCar;

class InteractionManager : public Component {
public:
    enum class InteractionType : std::int32_t { Nothing = 0, Car = 1, Citizen = 2, Driver = 3, ParkedCar = 4 };
    enum class Actions : std::int32_t {
        Nothing = 0,
        PullOver = 1,
        ReturnCar = 2,
        Radar = 3,
        CheckInfo = 4,
        Ticket = 5,
        Arrest = 6,
        Detent = 7,
        StopPedestrian = 8,
        ReturnPedestrian = 9,
        Evacuate = 10
    };
    struct Option {
        std::string optionName;  ///< the button's label
        Actions optionAction = Actions::Nothing;
        int id = 0;  ///< its index in its list, set on creation
    };

    static constexpr int kArrestReward = 15;    ///< money and experience of an arrest
    static constexpr int kEvacuateReward = 20;  ///< money and experience won or lost by a tow

    InteractionType interactsWith = InteractionType::Nothing;
    std::uint32_t clickLayer = kAllLayers;
    SceneObject* optionsPanel = nullptr;
    SceneObject* radarPanel = nullptr;
    std::vector<Button*> optionButtons;
    std::vector<Text*> optionTexts;         ///< each button's label, found when first active
    float maxInteractDist = 40.0f;          ///< metres, reach of taps and of the radar aim
    std::uint32_t radarAimLayer = 1u << 8;  ///< what the radar aim sees: the traffic cars' layer (scene data)
    std::vector<Option> optionsCar, optionsDriver, optionsCitizen, optionsParkedCar;
    int maxAdmissibleViolations = 3;  ///< from this many an arrest is allowed
    Actions appliedAction = Actions::Nothing;
    TrafficCar* clickedCar = nullptr;
    GameUI* uiMNG = nullptr;  ///< the interface (a UIManager)
    RadarScript* radarScript = nullptr;
    GameManager* GM = nullptr;
    CitizenScript* clickedCitizen = nullptr;
    SceneObject* parkedCar = nullptr;
    Outline* currentOutline = nullptr;
    ClickableObject* clickedObj = nullptr;
    CitizenScript* citizenScript = nullptr;  ///< the selected person, driver or pedestrian
    bool isUsingRadar = false;               ///< taps on cars measure speed; only scene data sets it
    bool isTargeting = false;
    bool canTicket = false;
    bool canArrest = false;
    ClickableObject* selectedClickable = nullptr;

    // The option button with this id was pressed.
    void ApplyAction(int id);
    // Measures the car at the centre of the screen.
    void UseRadarMobile();
    // Opens the panel for a marker; a second call for the selected marker closes it.
    void DisplayOptions(ClickableObject* marker);
    void HideOptions();
    // Flips the gun-ready stance.
    void FocusTarget();

    // The tap check at a screen pixel, as a new pointer press there runs it.
    void TapAt(Vector2 pixel);
    void EnablePullOver(bool allowed);
    void EnableStopPedestrian(bool stopped);
    void AnalyzeDriverOptions();
    void ActivateOutline(ClickableObject* marker);
    // Carries out appliedAction on the selection.
    void CheckAction();
    // Shows the selected car's speed, or "too far" when the hit is out of the radar's range.
    void UseRadar(const RaycastHit& hit);

    bool optionsShown() const;
    // The list of the current kind of target.
    const std::vector<Option>* CurrentOptions() const;

    static std::string_view ActionName(Actions action);
    static bool ParseAction(std::string_view name, Actions& out);
    static std::string_view TypeName(InteractionType type);

private:
    void Awake() override;
    void Start() override;
    void Update() override;
    void GetMultipleClick();
    // The single-hit rules for one hit of a tap.
    void TapOne(const RaycastHit& hit);
    static bool IsTappable(const std::string& tag);
    void SelectPerson(const RaycastHit& hit);
    void DriverSteps();
    void FillButtons();
    TrafficCar* CarOfSelection() const;
    void TicketRecord(CitizenScript& person);
};
