/*
 * Turns the current key or pad bindings into the short captions the HUD shows for a mode.
 * KeyHintsFor empties the caller's vector, settles on keyboard or pad wording once, then appends
 * pairs in the order they are to be read. The helpers above it look up the bindings on each call
 * and cache nothing, so a caller that keeps the list must ask again after a change of mode,
 * bindings or input device.
 */
#include "frontend/hud_key_hints.h"

namespace {
Key FirstKey(GameAction action) { return BindingOf(action).keys[0]; }

// The movement keys as one word ("WASD") when each is a single letter, else "Up/Left/Down/Right".
std::string MoveKeys() {
    const GameAction order[] = {GameAction::MoveForward, GameAction::MoveLeft, GameAction::MoveBack,
                                GameAction::MoveRight};
    std::string word, spelled;
    bool letters = true;
    for (GameAction a : order) {
        const std::string_view name = ShortKeyName(FirstKey(a));
        // One longer name switches the whole result to the spelled form: W, A, Up, D gives
        // "W/A/Up/D", not "WAUpD".
        letters = letters && name.size() == 1;
        word += name;
        if (!spelled.empty()) spelled += '/';
        spelled += name;
    }
    return letters ? word : spelled;
}

// Every bound key of the action, "E/F".
std::string KeysOf(GameAction action) {
    std::string keys;
    for (Key k : BindingOf(action).keys) {
        // Empty slots are skipped before the separator is added, so E, None, F still reads "E/F".
        if (k == Key::None) continue;
        if (!keys.empty()) keys += '/';
        keys += ShortKeyName(k);
    }
    return keys;
}

// The label is kept as a view, so it must outlive the list; the callers below pass string
// literals.
void Add(std::vector<KeyHint>& out, std::string keys, std::string_view label) {
    out.push_back({std::move(keys), label});
}
}  // namespace

void KeyHintsFor(HudMode mode, std::vector<KeyHint>& out, bool pad) {
    out.clear();
    // One word for an action: its first key, or the pad's first button when the pad was used last.
    auto one = [pad](GameAction a) {
        return std::string(pad ? PadButtonName(BindingOf(a).pads[0]) : ShortKeyName(FirstKey(a)));
    };
    const std::string move = pad ? "Stick" : MoveKeys();
    const std::string look = pad ? "Right stick" : "Right-drag";
    const std::string tap = pad ? std::string(PadButtonName(kPadTap)) : "Click";
    switch (mode) {
        case HudMode::None: return;
        case HudMode::OnFoot:
            Add(out, move, "move");
            Add(out, one(GameAction::Run), "run");
            Add(out, look, "look");
            Add(out, one(GameAction::EnterExit), "enter");
            Add(out, tap, "tap");
            Add(out, one(GameAction::ToggleControls), "touch");
            Add(out, one(GameAction::Map), "map");
            Add(out, one(GameAction::Pause), "pause");
            return;
        case HudMode::Vehicle:
            Add(out, move, "drive");
            Add(out, one(GameAction::Brake), "brake");
            Add(out, one(GameAction::Siren), "siren");
            Add(out, one(GameAction::Horn), "horn");
            Add(out, tap, "tap a car");
            Add(out, one(GameAction::EnterExit), "exit");
            Add(out, one(GameAction::Map), "map");
            Add(out, one(GameAction::Pause), "pause");
            return;
        case HudMode::Helicopter:
            Add(out, move, "fly");
            // The keyboard caption lists each key bound to Ascend, while the pad caption names
            // only its first button.
            Add(out, pad ? one(GameAction::Ascend) : KeysOf(GameAction::Ascend), "up");
            Add(out, one(GameAction::Descend), "down");
            Add(out, one(GameAction::StrafeLeft) + "/" + one(GameAction::StrafeRight), "slide");
            Add(out, one(GameAction::EnterExit), "exit");
            Add(out, one(GameAction::Pause), "pause");
            return;
    }
}
