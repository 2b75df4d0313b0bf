#pragma once
// What a player's hands can do to the city: turn the camera, tap through it, press the buttons on screen
// and (for tests and stuck robots) jump next to something. The console commands and the autopilot both
// act through these, so a script and an unattended patrol take exactly the paths a player takes.
#include <optional>
#include <string_view>

#include "platform/base/math.h"

class World;
class ThirdPersonCamera;
class SceneObject;

class PlayerHands {
public:
    enum class Click { Done, NothingShown, NotAmongOptions, NotUsable, UnknownAction };

    // The point a tap on the object aims at: the middle of its collider, else a metre above its feet.
    static Vector3 AimPoint(const SceneObject& target);
    // The pixel of a world point, when the main camera sees it now.
    static std::optional<Vector2> ScreenPointOf(World& world, Vector3 point);
    // Drags the officer's orbit camera round and up or down to face the point (seen after the next
    // frame); false when there is no orbit camera.
    static bool TurnCameraTowards(World& world, Vector3 point);
    // The same with the orbit camera already at hand (finding it searches the scene).
    static bool TurnCameraTowards(ThirdPersonCamera* orbit, Vector3 point);
    // Turns the view so the object's aim point lies under the crosshair; false without an orbit camera.
    static bool AimAt(World& world, const SceneObject& target);
    // Presses the fire key once (the next frame sees it down).
    static void PullTrigger(World& world);
    // A left click at the pixel, which the next frame sees.
    static void PressPointer(World& world, Vector2 pixel);

    // Clicks the shown, usable button with this object name or label; false when there is none.
    static bool ClickButton(World& world, std::string_view nameOrLabel);
    // Clicks the option button that now shows this action ("PullOver", "Ticket", ...).
    static Click ClickOption(World& world, std::string_view action);
    // Whether an option button with this action is shown and usable now.
    static bool OptionUsable(World& world, std::string_view action);

    // Puts the officer 2 m to the object's right, facing it, with the camera behind; false without an officer.
    static bool TeleportNear(World& world, const SceneObject& target);
};
