#pragma once
// The one table of keys the game understands, shared by the logic, the console scripts and the window.
// Buttons of the interface keep their own behaviour; a key only presses them. The player may move an
// action's first key to another (the controls page); the game controller's buttons stay fixed.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/input/input.h"

class PreferenceStore;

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

// Where an action is read: two actions may share a key only when they are never read in the same place.
enum ActionContext : unsigned {
    kOnFoot = 1u,
    kInVehicle = 2u,  // a car or the motorcycle
    kInHelicopter = 4u,
    kAnywhere = kOnFoot | kInVehicle | kInHelicopter,
};

inline constexpr PadButton kNoPad = PadButton::Count;

struct KeyBinding {
    GameAction action;
    std::string_view id;    // "Siren": the console's word and the stored preference's name
    std::string_view name;  // for hints, the controls page and the README
    Key keys[3];            // Key::None where unused; the first is the one the player moves
    PadButton pads[2];      // kNoPad where unused
    unsigned contexts;
};

std::span<const KeyBinding> KeyBindings();
// Grows with every change of the table, so a reader can tell its copy is stale.
unsigned KeyBindingsVersion();
const KeyBinding& BindingOf(GameAction action);
const KeyBinding& DefaultBindingOf(GameAction action);
// The action by its id, case-insensitive.
bool FindAction(std::string_view id, GameAction& out);
// A controller button no action has: it taps the centre of the screen.
inline constexpr PadButton kPadTap = PadButton::RightShoulder;

// A key as short as a hint strip or a button's label wants it: "Shift", "Ctrl", "Esc", "Up".
std::string_view ShortKeyName(Key key);
// A button's label with the action's first key as bound now: "Siren (L)".
std::string WithKey(std::string_view text, GameAction action);

// Held, pressed this frame, released this frame: true when any of the action's keys or pad buttons is.
bool ActionHeld(const Input& input, GameAction action);
bool ActionDown(const Input& input, GameAction action);
bool ActionUp(const Input& input, GameAction action);
// -1..1 from the two opposite actions (right minus left, forward minus back).
float ActionAxis(const Input& input, GameAction negative, GameAction positive);

struct RebindResult {
    bool accepted = false;
    std::string message;  // "F is already used for Enter / leave vehicle"; on success "Siren: P"
};
// Whether the key may become the action's first key: refused when another action read in the same
// place has it, or the interface keeps it.
RebindResult CheckRebind(GameAction action, Key key);
// Makes the key the action's first key when CheckRebind accepts it. The table only; see SaveKeyBinding.
RebindResult RebindKey(GameAction action, Key key);
void RestoreDefaultBindings();

// The stored preference of an action's first key ("KeyBindingSiren").
std::string BindingPreferenceKey(GameAction action);
// Defaults, then the stored first keys; one the table cannot take (unknown name, a clash left by a
// hand-edited file) stays at its default with a warning.
void LoadKeyBindings(const PreferenceStore& store);
// Stores the action's first key, or forgets it when it is the default again.
void SaveKeyBinding(PreferenceStore& store, GameAction action);
// Forgets every stored key and puts the defaults back.
void ResetKeyBindings(PreferenceStore& store);
