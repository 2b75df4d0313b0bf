/*
 * Holds the live table that maps each action to its keys and pad buttons, and answers input
 * queries from it. A constant table of defaults gives the ids, the starting keys and the fallback
 * for anything refused. Rebinding checks a key against the interface's own keys and against
 * actions read in the same place, then replaces the first key and raises the version. Changing the
 * table and storing it are separate: a rebind lasts beyond the session only once SaveKeyBinding
 * writes it, and LoadKeyBindings rebuilds the table from defaults plus the stored names.
 */
#include "platform/kits/key_bindings.h"

#include <array>
#include <cctype>

#include "platform/base/log.h"
#include "platform/storage/preference_store.h"

namespace {
using P = PadButton;
// Rows must stand in the order of GameAction, because lookups index the table by the enum value. A
// key may appear twice when the contexts do not overlap: Space brakes in a vehicle and climbs in a
// helicopter.
constexpr std::array<KeyBinding, static_cast<size_t>(GameAction::Count)> kDefaults = {{
    {GameAction::MoveForward,
     "MoveForward",
     "Forward / throttle",
     {Key::W, Key::UpArrow, Key::None},
     {P::DpadUp, P::StickUp},
     kAnywhere},
    {GameAction::MoveBack,
     "MoveBack",
     "Back / reverse",
     {Key::S, Key::DownArrow, Key::None},
     {P::DpadDown, P::StickDown},
     kAnywhere},
    {GameAction::MoveLeft,
     "MoveLeft",
     "Left / steer left",
     {Key::A, Key::LeftArrow, Key::None},
     {P::DpadLeft, P::StickLeft},
     kAnywhere},
    {GameAction::MoveRight,
     "MoveRight",
     "Right / steer right",
     {Key::D, Key::RightArrow, Key::None},
     {P::DpadRight, P::StickRight},
     kAnywhere},
    {GameAction::Run, "Run", "Run", {Key::LeftShift, Key::RightShift, Key::None}, {P::RightTrigger, kNoPad}, kOnFoot},
    {GameAction::Brake, "Brake", "Brake", {Key::Space, Key::None, Key::None}, {P::B, kNoPad}, kInVehicle},
    {GameAction::EnterExit,
     "EnterExit",
     "Enter / leave vehicle",
     {Key::E, Key::F, Key::None},
     {P::A, kNoPad},
     kAnywhere},
    {GameAction::Horn, "Horn", "Horn (hold)", {Key::H, Key::None, Key::None}, {P::X, kNoPad}, kInVehicle},
    {GameAction::Siren, "Siren", "Siren", {Key::L, Key::None, Key::None}, {P::Y, kNoPad}, kInVehicle},
    {GameAction::Pause,
     "Pause",
     "Close options / pause",
     {Key::Escape, Key::None, Key::None},
     {P::Start, kNoPad},
     kAnywhere},
    {GameAction::ToggleControls,
     "ToggleControls",
     "Keyboard or touch controls",
     {Key::Tab, Key::None, Key::None},
     {P::LeftStickClick, kNoPad},
     kAnywhere},
    {GameAction::Ascend,
     "Ascend",
     "Helicopter up",
     {Key::Space, Key::None, Key::None},
     {P::RightShoulder, kNoPad},
     kInHelicopter},
    {GameAction::Descend,
     "Descend",
     "Helicopter down",
     {Key::LeftControl, Key::C, Key::None},
     {P::LeftShoulder, kNoPad},
     kInHelicopter},
    {GameAction::StrafeLeft,
     "StrafeLeft",
     "Helicopter slide left",
     {Key::Q, Key::None, Key::None},
     {P::LeftTrigger, kNoPad},
     kInHelicopter},
    {GameAction::StrafeRight,
     "StrafeRight",
     "Helicopter slide right",
     {Key::Z, Key::None, Key::None},
     {P::RightTrigger, kNoPad},
     kInHelicopter},
    {GameAction::Map, "Map", "Mission map", {Key::M, Key::None, Key::None}, {P::Back, kNoPad}, kAnywhere},
    {GameAction::Fire,
     "Fire",
     "Shoot (on foot)",
     {Key::LeftControl, Key::G, Key::None},
     {P::LeftTrigger, kNoPad},
     kOnFoot},
}};

// The table the game reads; only the first keys ever differ from the defaults.
std::array<KeyBinding, static_cast<size_t>(GameAction::Count)> g_bindings = kDefaults;
unsigned g_version = 0;

// Keys the interface presses its own buttons with: Enter the screen's main button, I the instrument
// wheel, the digits its slots, Backspace a door.
bool KeptForInterface(Key key) {
    if (key == Key::Return || key == Key::I || key == Key::Backspace) return true;
    // The range test needs Alpha1 to Alpha8 to be consecutive in Key.
    return key >= Key::Alpha1 && key <= Key::Alpha8;
}

KeyBinding& Row(GameAction action) { return g_bindings[static_cast<size_t>(action)]; }

// Another action read where this one is that has the key, or null.
const KeyBinding* Holder(GameAction action, Key key) {
    // Contexts are bits, so a shared bit means a shared place. LeftControl on Brake (2) passes
    // both Fire (1) and Descend (4), while F on Siren (2) meets EnterExit, which is read anywhere
    // (7). All three keys of a row count, not just the first. The key must not be None, which
    // would match the unused slots.
    const unsigned where = BindingOf(action).contexts;
    for (const KeyBinding& b : g_bindings) {
        if (b.action == action || (b.contexts & where) == 0) continue;
        for (Key k : b.keys)
            if (k == key) return &b;
    }
    return nullptr;
}

template <class Test>
bool Any(GameAction action, Test&& test) {
    // Unused slots are skipped, so the test never receives Key::None.
    const KeyBinding& b = BindingOf(action);
    for (Key k : b.keys)
        if (k != Key::None && test(k)) return true;
    return false;
}

template <class Test>
bool AnyPad(GameAction action, Test&& test) {
    for (PadButton p : BindingOf(action).pads)
        if (p != kNoPad && test(p)) return true;
    return false;
}

// The first key set without checks; the action's later keys lose a copy of it.
void SetFirstKey(GameAction action, Key key) {
    KeyBinding& row = Row(action);
    const KeyBinding& def = DefaultBindingOf(action);
    // Later keys are rebuilt from the defaults, not from the current row, so one dropped earlier
    // comes back. EnterExit starts as E, F; moved to F it becomes F, None; moved on to P it
    // becomes P, F.
    for (size_t i = 1; i < std::size(row.keys); ++i) row.keys[i] = def.keys[i] == key ? Key::None : def.keys[i];
    row.keys[0] = key;
    ++g_version;
}
}  // namespace

std::string_view ShortKeyName(Key key) {
    // Left and right variants share a label here, so these names are for display and cannot be
    // parsed back into one certain key.
    switch (key) {
        case Key::LeftShift:
        case Key::RightShift: return "Shift";
        case Key::LeftControl:
        case Key::RightControl: return "Ctrl";
        case Key::LeftAlt: return "Alt";
        case Key::Escape: return "Esc";
        case Key::UpArrow: return "Up";
        case Key::DownArrow: return "Down";
        case Key::LeftArrow: return "Left";
        case Key::RightArrow: return "Right";
        default: return KeyName(key);
    }
}

// The text is built from the binding at the time of the call; a label that is kept must be built
// again when KeyBindingsVersion changes.
std::string WithKey(std::string_view text, GameAction action) {
    return std::string(text) + " (" + std::string(ShortKeyName(BindingOf(action).keys[0])) + ")";
}

std::span<const KeyBinding> KeyBindings() { return g_bindings; }
unsigned KeyBindingsVersion() { return g_version; }

// The reference is to the live row, so its keys change under the holder after a rebind.
// GameAction::Count is not a valid argument: it would index past the end.
const KeyBinding& BindingOf(GameAction action) { return g_bindings[static_cast<size_t>(action)]; }
const KeyBinding& DefaultBindingOf(GameAction action) { return kDefaults[static_cast<size_t>(action)]; }

bool FindAction(std::string_view id, GameAction& out) {
    for (const KeyBinding& b : kDefaults) {
        // Equal lengths are settled first, so the loop can index both strings. When nothing
        // matches, out is left untouched.
        if (b.id.size() != id.size()) continue;
        bool same = true;
        // The casts matter: std::tolower is undefined for a negative char.
        for (size_t i = 0; i < id.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(b.id[i])) == std::tolower(static_cast<unsigned char>(id[i]));
        if (same) {
            out = b.action;
            return true;
        }
    }
    return false;
}

bool ActionHeld(const Input& input, GameAction action) {
    return Any(action, [&](Key k) { return input.GetKey(k); }) ||
           AnyPad(action, [&](PadButton p) { return input.GetPadButton(p); });
}
// Each key is tested alone, so pressing the second key of an action while the first is held
// reports a new press. ActionUp likewise reports a release while another key is still down.
bool ActionDown(const Input& input, GameAction action) {
    return Any(action, [&](Key k) { return input.GetKeyDown(k); }) ||
           AnyPad(action, [&](PadButton p) { return input.GetPadButtonDown(p); });
}
bool ActionUp(const Input& input, GameAction action) {
    return Any(action, [&](Key k) { return input.GetKeyUp(k); }) ||
           AnyPad(action, [&](PadButton p) { return input.GetPadButtonUp(p); });
}

float ActionAxis(const Input& input, GameAction negative, GameAction positive) {
    // Opposite actions held together cancel to 0, and two keys of one action still count as 1.
    return (ActionHeld(input, positive) ? 1.0f : 0.0f) - (ActionHeld(input, negative) ? 1.0f : 0.0f);
}

// Changes nothing, so a page can ask before it commits. A key the action already has is accepted,
// since Holder passes over the action's own row.
RebindResult CheckRebind(GameAction action, Key key) {
    if (key == Key::None || key == Key::Count) return {false, "No key chosen"};
    if (KeptForInterface(key)) return {false, std::string(KeyName(key)) + " is kept for the interface"};
    if (const KeyBinding* other = Holder(action, key))
        return {false, std::string(KeyName(key)) + " is already used for " + std::string(other->name)};
    return {true, std::string(BindingOf(action).name) + ": " + std::string(KeyName(key))};
}

RebindResult RebindKey(GameAction action, Key key) {
    RebindResult result = CheckRebind(action, key);
    // A refusal leaves both the table and the version as they were.
    if (result.accepted) SetFirstKey(action, key);
    return result;
}

void RestoreDefaultBindings() {
    g_bindings = kDefaults;
    // The version rises even if the table was already at its defaults.
    ++g_version;
}

// The name is made from the id, so renaming an id would leave a player's stored key unread.
std::string BindingPreferenceKey(GameAction action) { return "KeyBinding" + std::string(DefaultBindingOf(action).id); }

void LoadKeyBindings(const PreferenceStore& store) {
    // Starting from the defaults drops any earlier rebinds that the store does not hold.
    RestoreDefaultBindings();
    // All stored keys at once, so a swap of two keys reads back whatever order it was made in.
    for (const KeyBinding& def : kDefaults) {
        const std::string pref = BindingPreferenceKey(def.action);
        if (!store.HasKey(pref)) continue;
        const std::string name = store.GetString(pref);
        Key key = Key::None;
        // An unknown name, or one that parses to None, leaves the row at its default and does not
        // stop the rest from loading.
        if (!ParseKey(name, key) || key == Key::None) {
            Log::Warning("preference " + pref + ": no key named '" + name + "'; " + std::string(def.name) + " keeps " +
                         std::string(KeyName(def.keys[0])));
            continue;
        }
        // Set without CheckRebind: with Horn stored as L and Siren as H, a check would refuse Horn
        // because Siren still has L at that moment.
        SetFirstKey(def.action, key);
    }
    // A clash only a hand-edited file can leave: the later action goes back to its default, until none is
    // left (the defaults clash with nothing).
    for (bool changed = true; changed;) {
        // One reset can cause another clash, hence the repeated passes. With Horn stored as L and
        // Siren as W, the first pass returns Siren to L because W is MoveForward's; the second
        // finds Horn on L and returns it to H; the third changes nothing. It must end, since each
        // change puts one more row on its default and such rows are skipped.
        changed = false;
        for (const KeyBinding& def : kDefaults) {
            const Key first = BindingOf(def.action).keys[0];
            if (first == def.keys[0]) continue;
            if (!KeptForInterface(first) && !Holder(def.action, first)) continue;
            Log::Warning("preference " + BindingPreferenceKey(def.action) + ": " + std::string(KeyName(first)) +
                         " clashes; " + std::string(def.name) + " keeps " + std::string(KeyName(def.keys[0])));
            SetFirstKey(def.action, def.keys[0]);
            changed = true;
        }
    }
}

void SaveKeyBinding(PreferenceStore& store, GameAction action) {
    const std::string pref = BindingPreferenceKey(action);
    const Key first = BindingOf(action).keys[0];
    // Only moved keys are stored, and loading reads a missing entry as the default. The full
    // KeyName is written because ParseKey has to read it back.
    if (first == DefaultBindingOf(action).keys[0]) store.DeleteKey(pref);
    else
        store.SetString(pref, KeyName(first));
}

void ResetKeyBindings(PreferenceStore& store) {
    // Entries are deleted for every action, moved or not, so a later load finds nothing to apply.
    for (const KeyBinding& def : kDefaults) store.DeleteKey(BindingPreferenceKey(def.action));
    RestoreDefaultBindings();
}
