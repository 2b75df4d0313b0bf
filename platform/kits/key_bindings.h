#pragma once
// The one table of keys the game understands, shared by the logic, the console scripts and the window.
// Buttons of the interface keep their own behaviour; a key only presses them.
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/input/input.h"

enum class GameAction {
    MoveForward,  // walk or throttle
    MoveBack,     // walk back or reverse
    MoveLeft,
    MoveRight,
    Run,             // on foot
    Brake,           // in a vehicle
    EnterExit,       // the enter/exit button
    Horn,            // held
    Siren,           // the siren button
    Pause,           // Escape: closes options first, then pauses
    ToggleControls,  // Tab: keyboard scheme <-> touch scheme
    Ascend,          // helicopter
    Descend,
    StrafeLeft,  // helicopter
    StrafeRight,
    Map,   // the mission map
    Fire,  // on foot: the officer's gun (the mouse fires too while the right button aims)
    Count
};

struct KeyBinding {
    GameAction action;
    std::string_view name;  // for hints and the README
    Key keys[3];            // Key::None where unused
};

std::span<const KeyBinding> KeyBindings();
const KeyBinding& BindingOf(GameAction action);

// Held, pressed this frame, released this frame: true when any of the action's keys is.
bool ActionHeld(const Input& input, GameAction action);
bool ActionDown(const Input& input, GameAction action);
bool ActionUp(const Input& input, GameAction action);
// -1..1 from the two opposite actions (right minus left, forward minus back).
float ActionAxis(const Input& input, GameAction negative, GameAction positive);
