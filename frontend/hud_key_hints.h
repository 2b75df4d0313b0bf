#pragma once
// The keys the HUD lists for what the player is doing now, read from the game's one table of keys.
#include <string>
#include <string_view>
#include <vector>

#include "platform/kits/key_bindings.h"

enum class HudMode { None, OnFoot, Vehicle, Helicopter };

struct KeyHint {
    std::string keys;        ///< "WASD", "Shift", "Esc", "Mouse"
    std::string_view label;  ///< "move", "siren"
};

// The hints for a mode, in reading order (cleared first), naming the keys as they are bound now, or the
// game controller's buttons when pad is set. None gives none.
void KeyHintsFor(HudMode mode, std::vector<KeyHint>& out, bool pad = false);
