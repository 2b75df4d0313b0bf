#include "platform/kits/key_bindings.h"

#include <array>

namespace {
constexpr std::array<KeyBinding, static_cast<size_t>(GameAction::Count)> kBindings = {{
    {GameAction::MoveForward, "Forward / throttle", {Key::W, Key::UpArrow, Key::None}},
    {GameAction::MoveBack, "Back / reverse", {Key::S, Key::DownArrow, Key::None}},
    {GameAction::MoveLeft, "Left / steer left", {Key::A, Key::LeftArrow, Key::None}},
    {GameAction::MoveRight, "Right / steer right", {Key::D, Key::RightArrow, Key::None}},
    {GameAction::Run, "Run", {Key::LeftShift, Key::RightShift, Key::None}},
    {GameAction::Brake, "Brake", {Key::Space, Key::None, Key::None}},
    {GameAction::EnterExit, "Enter / leave vehicle", {Key::E, Key::F, Key::None}},
    {GameAction::Horn, "Horn (hold)", {Key::H, Key::None, Key::None}},
    {GameAction::Siren, "Siren", {Key::L, Key::None, Key::None}},
    {GameAction::Pause, "Close options / pause", {Key::Escape, Key::None, Key::None}},
    {GameAction::ToggleControls, "Keyboard or touch controls", {Key::Tab, Key::None, Key::None}},
    {GameAction::Ascend, "Helicopter up", {Key::Space, Key::None, Key::None}},
    {GameAction::Descend, "Helicopter down", {Key::LeftControl, Key::C, Key::None}},
    {GameAction::StrafeLeft, "Helicopter slide left", {Key::Q, Key::None, Key::None}},
    {GameAction::StrafeRight, "Helicopter slide right", {Key::Z, Key::None, Key::None}},
    {GameAction::Map, "Mission map", {Key::M, Key::None, Key::None}},
    {GameAction::Fire, "Shoot (on foot)", {Key::LeftControl, Key::G, Key::None}},
}};

template <class Test>
bool Any(GameAction action, Test&& test) {
    for (Key k : BindingOf(action).keys)
        if (k != Key::None && test(k)) return true;
    return false;
}
}  // namespace

std::span<const KeyBinding> KeyBindings() { return kBindings; }

const KeyBinding& BindingOf(GameAction action) { return kBindings[static_cast<size_t>(action)]; }

bool ActionHeld(const Input& input, GameAction action) {
    return Any(action, [&](Key k) { return input.GetKey(k); });
}
bool ActionDown(const Input& input, GameAction action) {
    return Any(action, [&](Key k) { return input.GetKeyDown(k); });
}
bool ActionUp(const Input& input, GameAction action) {
    return Any(action, [&](Key k) { return input.GetKeyUp(k); });
}

float ActionAxis(const Input& input, GameAction negative, GameAction positive) {
    return (ActionHeld(input, positive) ? 1.0f : 0.0f) - (ActionHeld(input, negative) ? 1.0f : 0.0f);
}
