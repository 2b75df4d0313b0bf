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
        if (k == Key::None) continue;
        if (!keys.empty()) keys += '/';
        keys += ShortKeyName(k);
    }
    return keys;
}

void Add(std::vector<KeyHint>& out, std::string keys, std::string_view label) {
    out.push_back({std::move(keys), label});
}
}  // namespace

std::string_view ShortKeyName(Key key) {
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

void KeyHintsFor(HudMode mode, std::vector<KeyHint>& out) {
    out.clear();
    switch (mode) {
        case HudMode::None: return;
        case HudMode::OnFoot:
            Add(out, MoveKeys(), "move");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Run))), "run");
            Add(out, "Right-drag", "look");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::EnterExit))), "enter");
            Add(out, "Click", "tap");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::ToggleControls))), "touch");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Map))), "map");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Pause))), "pause");
            return;
        case HudMode::Vehicle:
            Add(out, MoveKeys(), "drive");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Brake))), "brake");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Siren))), "siren");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Horn))), "horn");
            Add(out, "Click", "tap a car");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::EnterExit))), "exit");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Map))), "map");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Pause))), "pause");
            return;
        case HudMode::Helicopter:
            Add(out, MoveKeys(), "fly");
            Add(out, KeysOf(GameAction::Ascend), "up");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Descend))), "down");
            Add(out,
                std::string(ShortKeyName(FirstKey(GameAction::StrafeLeft))) + "/" +
                    std::string(ShortKeyName(FirstKey(GameAction::StrafeRight))),
                "slide");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::EnterExit))), "exit");
            Add(out, std::string(ShortKeyName(FirstKey(GameAction::Pause))), "pause");
            return;
    }
}
