/*
 * Turns raw key, mouse, pad and touch events into one stable snapshot per frame, and translates
 * key and button names. The setters mostly write pending state, which BeginFrame settles into now_
 * and compares with the previous frame to find what went down or up. Queue flags carry a press
 * that began and ended between two frames, so it still shows as held for one frame. An attached
 * tap can replace the snapshot before the comparison and sees the result afterwards.
 */
#include "platform/input/input.h"

#include "platform/kits/key_bindings.h"

#include <cctype>
#include <string>

namespace {
struct KeyNameEntry {
    Key key;
    std::string_view name;
};

// Several names may map to one key. ParseKey accepts them all, while KeyName reports the first
// listed: "Enter" parses to Return, which prints as "Return". A new alias therefore belongs after
// the existing name.
constexpr KeyNameEntry kSpecialNames[] = {
    {Key::Space, "Space"},
    {Key::Return, "Return"},
    {Key::Return, "Enter"},
    {Key::Escape, "Escape"},
    {Key::Escape, "Esc"},
    {Key::Tab, "Tab"},
    {Key::Backspace, "Backspace"},
    {Key::LeftShift, "LeftShift"},
    {Key::LeftShift, "Shift"},
    {Key::RightShift, "RightShift"},
    {Key::LeftControl, "LeftControl"},
    {Key::LeftControl, "Ctrl"},
    {Key::RightControl, "RightControl"},
    {Key::LeftAlt, "LeftAlt"},
    {Key::UpArrow, "UpArrow"},
    {Key::UpArrow, "Up"},
    {Key::DownArrow, "DownArrow"},
    {Key::DownArrow, "Down"},
    {Key::LeftArrow, "LeftArrow"},
    {Key::LeftArrow, "Left"},
    {Key::RightArrow, "RightArrow"},
    {Key::RightArrow, "Right"},
};

// Indexed by the numeric value of PadButton, in both directions, so the order must match the enum.
constexpr std::string_view kPadNames[kPadButtonCount] = {
    "A",  "B",  "X",  "Y",    "Back", "Start", "LB",      "RB",        "LT",        "RT",
    "L3", "R3", "Up", "Down", "Left", "Right", "StickUp", "StickDown", "StickLeft", "StickRight",
};

// The casts matter: passing a negative char to tolower is undefined behaviour.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// Tries a single letter or digit, then the special names, then the function keys. On failure out
// keeps its old value. The arithmetic relies on letters, digits and F1 to F12 each being
// consecutive in Key.
bool ParseKey(std::string_view name, Key& out) {
    if (name.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (c >= 'A' && c <= 'Z') {
            out = static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
            return true;
        }
        if (c >= '0' && c <= '9') {
            out = static_cast<Key>(static_cast<int>(Key::Alpha0) + (c - '0'));
            return true;
        }
    }
    for (const auto& e : kSpecialNames)
        if (EqualsNoCase(e.name, name)) {
            out = e.key;
            return true;
        }
    // "F5" gives n = 5 and so F1 + 4. F0 and F13 fall through to false, as does a name with
    // anything but digits after the F.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) {
            out = static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
            return true;
        }
    }
    return false;
}

// A value outside the table, as an unset button may have, reads as "None" instead of indexing past
// the end.
std::string_view PadButtonName(PadButton button) {
    const auto i = static_cast<size_t>(button);
    return i < std::size(kPadNames) ? kPadNames[i] : "None";
}

bool ParsePadButton(std::string_view name, PadButton& out) {
    for (size_t i = 0; i < std::size(kPadNames); ++i)
        if (EqualsNoCase(kPadNames[i], name)) {
            out = static_cast<PadButton>(i);
            return true;
        }
    return false;
}

// The table is built on the first call and lives until the program ends, so the returned views
// stay valid. A key without a name gives an empty view. The argument must be below Key::Count,
// since the index is not checked.
std::string_view KeyName(Key key) {
    static const std::array<std::string, static_cast<size_t>(Key::Count)> names = [] {
        std::array<std::string, static_cast<size_t>(Key::Count)> n{};
        for (size_t i = 0; i < 26; ++i) n[static_cast<size_t>(Key::A) + i] = std::string(1, static_cast<char>('A' + i));
        for (size_t i = 0; i < 10; ++i)
            n[static_cast<size_t>(Key::Alpha0) + i] = std::string(1, static_cast<char>('0' + i));
        for (size_t i = 0; i < 12; ++i)
            n[static_cast<size_t>(Key::F1) + i] = std::string(1, 'F').append(std::to_string(i + 1));
        // The first name listed for a key is its canonical one.
        for (auto it = std::rbegin(kSpecialNames); it != std::rend(kSpecialNames); ++it)
            n[static_cast<size_t>(it->key)] = std::string(it->name);
        n[0] = "None";
        return n;
    }();
    return names[static_cast<size_t>(key)];
}

// Axis names must match exactly, including case; an unknown one reads 0. The first two follow the
// key bindings. Mouse motion and scroll are scaled by 0.1, so 25 pixels of motion read as 2.5.
float Input::GetAxis(std::string_view axis) const {
    if (axis == "Horizontal") return ActionAxis(*this, GameAction::MoveLeft, GameAction::MoveRight);
    if (axis == "Vertical") return ActionAxis(*this, GameAction::MoveBack, GameAction::MoveForward);
    if (axis == "Mouse X") return now_.motion.x * 0.1f;
    if (axis == "Mouse Y") return now_.motion.y * 0.1f;
    if (axis == "Mouse ScrollWheel") return now_.scroll * 0.1f;
    return 0.0f;
}

// Covers mouse and pad buttons as well as keys. It reports presses that began this frame, not ones
// still held.
bool Input::anyKeyDown() const {
    for (bool d : down_)
        if (d) return true;
    for (bool d : mouseDown_)
        if (d) return true;
    for (bool d : padDown_)
        if (d) return true;
    return false;
}

void Input::SetKey(Key k, bool held) {
    const size_t i = Index(k);
    if (held) padUsedLast_ = false;
    // The key went down after the last frame was settled, so a plain release would erase a press
    // no frame has seen. It stays pending and is queued for release: the next frame sees it held,
    // the one after sees it up.
    if (!held && pendingHeld_[i] && !now_.keys[i]) {
        pressQueued_[i] = true;
        return;
    }
    if (held) pressQueued_[i] = false;  // pressed again: held from now on
    pendingHeld_[i] = held;
}

// Sets both flags, so one call makes a complete press and needs no matching release.
void Input::PressKey(Key k) {
    pendingHeld_[Index(k)] = true;
    pressQueued_[Index(k)] = true;
}

void Input::SetMouseButton(int button, bool held) {
    if (!InRange(button)) return;
    const auto b = static_cast<size_t>(button);
    if (held) padUsedLast_ = false;
    // Down and up between two frames is still a click: the frame sees it held once.
    if (!held && pendingMouse_[b] && !now_.buttons[b]) {
        clickQueued_[b] = true;
        return;
    }
    // A new press cancels the queued release, so the button stays held until it is let go again.
    if (held) clickQueued_[b] = false;
    pendingMouse_[b] = held;
}

void Input::ClickMouse(int button) {
    if (!InRange(button)) return;
    pendingMouse_[static_cast<size_t>(button)] = true;
    clickQueued_[static_cast<size_t>(button)] = true;
}

// Follows the same rule as SetKey for a press shorter than a frame. Holding a button also marks
// the pad as the device used last, which a held key or mouse button reverses.
void Input::SetPadButton(PadButton b, bool held) {
    const size_t i = PadIndex(b);
    if (i >= pendingPad_.size()) return;
    if (held) padUsedLast_ = true;
    if (!held && pendingPad_[i] && !now_.pad[i]) {
        padQueued_[i] = true;
        return;
    }
    if (held) padQueued_[i] = false;
    pendingPad_[i] = held;
}

void Input::PressPadButton(PadButton b) {
    const size_t i = PadIndex(b);
    if (i >= pendingPad_.size()) return;
    padUsedLast_ = true;
    pendingPad_[i] = true;
    padQueued_[i] = true;
}

void Input::SetMousePosition(Vector2 pixels) { pendingMouse2_ = pixels; }

// Clears what is pending and leaves the current snapshot's buttons alone, so the next BeginFrame
// still sees them change and reports them as released. The stick has no pending copy and is reset
// directly.
void Input::ReleaseAll() {
    pendingHeld_.fill(false);
    pendingMouse_.fill(false);
    clickQueued_.fill(false);
    pendingPad_.fill(false);
    padQueued_.fill(false);
    pendingTouches_.clear();
    now_.stick = {};
}

// Limits the stick to length 1 and keeps its direction: (3, 4) becomes (0.6, 0.8). Shorter input
// passes unchanged, so gentle pushes stay gentle. The value goes straight into the snapshot and is
// not cleared by settling.
void Input::SetVirtualStick(Vector2 v) {
    const float length = v.magnitude();
    now_.stick = length > 1.0f ? v * (1.0f / length) : v;
}

// Call once per frame before game code reads input; a second call would compare the new frame with
// itself and lose the press and release events.
void Input::BeginFrame() {
    // Copied before settling, which overwrites now_; without the copies no change could be
    // detected.
    const std::array<bool, kKeys> keysBefore = now_.keys;
    const std::array<bool, kButtons> buttonsBefore = now_.buttons;
    const std::array<bool, kPadButtonCount> padBefore = now_.pad;
    SettleFromFeeders();
    // A replay puts the frame the recording saw in place of the feeders'.
    if (tap_) tap_->Supply(now_);
    // Runs after the tap has supplied its frame, so presses and releases in a replay follow from
    // the recorded state.
    for (size_t i = 0; i < now_.keys.size(); ++i) {
        down_[i] = now_.keys[i] && !keysBefore[i];
        up_[i] = !now_.keys[i] && keysBefore[i];
    }
    for (size_t i = 0; i < now_.buttons.size(); ++i) {
        mouseDown_[i] = now_.buttons[i] && !buttonsBefore[i];
        mouseUp_[i] = !now_.buttons[i] && buttonsBefore[i];
    }
    for (size_t i = 0; i < now_.pad.size(); ++i) {
        padDown_[i] = now_.pad[i] && !padBefore[i];
        padUp_[i] = !now_.pad[i] && padBefore[i];
    }
    // Observes the frame as the game will see it, after any replacement.
    if (tap_) tap_->Observe(now_);
}

// Copies the pending state first and clears queued presses second. In the other order a short
// press would vanish before a frame had seen it.
void Input::SettleFromFeeders() {
    for (size_t i = 0; i < now_.keys.size(); ++i) {
        now_.keys[i] = pendingHeld_[i];
        // A press is held for exactly one frame, then released.
        if (pressQueued_[i]) {
            pressQueued_[i] = false;
            pendingHeld_[i] = false;
        }
    }
    for (size_t i = 0; i < now_.buttons.size(); ++i) {
        now_.buttons[i] = pendingMouse_[i];
        if (clickQueued_[i]) {
            clickQueued_[i] = false;
            pendingMouse_[i] = false;
        }
    }
    for (size_t i = 0; i < now_.pad.size(); ++i) {
        now_.pad[i] = pendingPad_[i];
        if (padQueued_[i]) {
            padQueued_[i] = false;
            pendingPad_[i] = false;
        }
    }
    // Must run before now_.pointer is updated, since the difference is the distance moved since
    // the last frame: from x = 100 to 130 gives 30. Pointer travel counts only while
    // pointerMovesLook_ is set; pendingMotion_ is added either way.
    now_.motion = (pointerMovesLook_ ? pendingMouse2_ - now_.pointer : Vector2{}) + pendingMotion_;
    // Motion and scroll are amounts, not states, so they are reset once handed over; otherwise the
    // next frame would apply them again.
    pendingMotion_ = {};
    now_.scroll = pendingScroll_;
    pendingScroll_ = 0.0f;
    now_.pointer = pendingMouse2_;
    // Copied before the clean-up below, so a touch that ended is still visible in this frame.
    now_.touches = pendingTouches_;
    // Touches that ended are gone next frame; the rest become stationary unless moved again.
    std::erase_if(pendingTouches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : pendingTouches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
}
