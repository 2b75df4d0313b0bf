#pragma once
// The vocabulary the presenters read instead of the game's names. Content says what a renderer looks
// like and which few objects a HUD treats specially; the logic shows, hides and poses them. A presenter
// never matches an object's name, tag or animator parameter.
#include <cstdint>
#include <vector>

#include "platform/scene/scene.h"

// The shape a presenter draws for a renderer, sized by the renderer. Plain is a box of its size and colour.
enum class LookKind : std::uint8_t {
    Plain,      ///< ground, sidewalks, windows, crates
    Street,     ///< asphalt with lane markings
    Crosswalk,  ///< bars across the strip
    Building,   ///< walls with rows of windows
    Station,    ///< a building with the blue band and the lit sign
    Car,        ///< a car body in its paint
    PoliceCar,  ///< a car body with white doors
    Cabin,      ///< the glass house on a car body
    Wheel,
    LightBar,  ///< two lamps, one per material, lit by their emission
    Motorcycle,
    Helicopter,
    Rotor,          ///< blades the presenter turns
    Lamp,           ///< a traffic-light head; its second material is the glass
    Person,         ///< a walking figure in plain clothes
    OfficerMale,    ///< a walking figure in uniform with a cap
    OfficerFemale,  ///< as OfficerMale, hair tied back
    Sidewalk,       ///< a raised walk with its kerb and furniture (lamps, trees, benches) on its +x side
    Ball,           ///< a sphere filling its size: balls, floating pick-ups
    Disc,           ///< a round face across x and y, size.z thick: clock faces, fan guards
};

// True for the looks drawn as walking figures (posed by their animator's pose flags and their motion).
constexpr bool IsFigure(LookKind k) {
    return k == LookKind::Person || k == LookKind::OfficerMale || k == LookKind::OfficerFemale;
}

// Which turn signal a vehicle shows.
enum class Indicator : std::uint8_t { Off, Left, Right, Hazard };

// A vehicle's lamps as the logic drives them; the presenter lights the look's brake lamps and blinks its
// indicators by it. Found on the vehicle's root, above its body renderer.
class VehicleLights : public Component {
public:
    bool braking = false;
    Indicator indicator = Indicator::Off;
};

// The objects a presenter's HUD or screenshot run treats specially.
enum class ScreenRole : std::uint8_t {
    PlayScreen,       ///< the scene the game is played in; a screenshot counts its frames from it
    Officer,          ///< the figure the player steers; the minimap centres on it
    PatrolCar,        ///< the player's car, a dot on the minimap
    Minimap,          ///< the image the minimap is drawn into
    DrivingControls,  ///< shown while the player drives
    FlyingControls,   ///< shown while the player flies
    TouchStick,       ///< shown in the touch scheme: the on-screen stick is in use
    MinimapRoute,     ///< its line renderers are drawn on the minimap too, like a guidance route
};

// Marks its object with a role. Shown while the object is active and the mark enabled.
class ShownAs : public Component {
public:
    ScreenRole role = ScreenRole::PlayScreen;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// How a widget marked Minimap draws the city around the officer. Without one the presenter picks a scale.
class MinimapView : public Component {
public:
    float metresAcross = 160.0f;  ///< of the city across the widget's width
    bool turnsWithView = false;   ///< the camera's forward is up (a driving aid); else north is up (a map)
};

// Adds a mark to the object and returns the object.
SceneObject* MarkShownAs(SceneObject* object, ScreenRole role);
// The first shown object of the world marked with the role, or null.
SceneObject* FindShown(const World& world, ScreenRole role);
// Every shown object of the world marked with the role, in the order the marks were enabled.
void FindAllShown(const World& world, ScreenRole role, std::vector<SceneObject*>& out);
// Whether the object itself carries an enabled mark of the role.
bool IsShownAs(const SceneObject& object, ScreenRole role);
