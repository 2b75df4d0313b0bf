#pragma once
// Keys, mouse buttons, the pointer and touches. The presenter (or a script) feeds the state; the logic
// reads it. Edges (down this frame, up this frame) are computed when a frame begins.
#include <array>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

enum class Key {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

bool ParseKey(std::string_view name, Key& out);  // "W", "Escape", "LeftShift", "Up" ... case-insensitive
std::string_view KeyName(Key key);

// A game controller's buttons as the game sees them. The left stick leaning past its dead zone counts as
// the four Stick* buttons, the triggers pulled far enough as buttons too.
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    LeftTrigger,
    RightTrigger,
    LeftStickClick,
    RightStickClick,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    StickUp,
    StickDown,
    StickLeft,
    StickRight,
    Count
};
inline constexpr int kPadButtonCount = static_cast<int>(PadButton::Count);
// "A", "LB", "RT", "Up" ... as a hint strip shows them; ParsePadButton takes these, case-insensitive.
std::string_view PadButtonName(PadButton button);
bool ParsePadButton(std::string_view name, PadButton& out);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;  ///< pixels, origin bottom left
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

inline constexpr int kKeyCount = static_cast<int>(Key::Count);
inline constexpr int kMouseButtons = 3;

// What one frame reads, as it stands once the frame has begun. Edges come from two of these in a row.
struct SettledInput {
    std::array<bool, kKeyCount> keys{};  ///< held
    std::array<bool, kMouseButtons> buttons{};
    std::array<bool, kPadButtonCount> pad{};  ///< game controller buttons held
    Vector2 pointer;                          ///< pixels, origin bottom left
    Vector2 motion;                           ///< look motion of the frame, pixels
    float scroll = 0.0f;  ///< wheel movement of the frame, notches; away from the player is positive
    Vector2 stick;        ///< the on-screen stick
    std::vector<Touch> touches;
};

// Sees every frame's input the moment it settles (a recording), or supplies it (a replay).
class InputTap {
public:
    virtual ~InputTap() = default;
    // Fills the frame's input in place of what the feeders set; false leaves the feeders' in place.
    virtual bool Supply(SettledInput&) { return false; }
    // The frame's input, before any logic reads it.
    virtual void Observe(const SettledInput&) {}
};

class Input {
public:
    // Reading, for the logic.
    bool GetKey(Key k) const { return now_.keys[Index(k)]; }
    bool GetKeyDown(Key k) const { return down_[Index(k)]; }
    bool GetKeyUp(Key k) const { return up_[Index(k)]; }
    bool GetMouseButton(int button) const { return InRange(button) && now_.buttons[static_cast<size_t>(button)]; }
    bool GetMouseButtonDown(int button) const { return InRange(button) && mouseDown_[static_cast<size_t>(button)]; }
    bool GetMouseButtonUp(int button) const { return InRange(button) && mouseUp_[static_cast<size_t>(button)]; }
    Vector2 mousePosition() const { return now_.pointer; }  ///< pixels, origin bottom left
    Vector2 mouseDelta() const { return now_.motion; }
    float mouseScrollDelta() const { return now_.scroll; }
    int touchCount() const { return static_cast<int>(now_.touches.size()); }
    const Touch& GetTouch(int i) const { return now_.touches.at(static_cast<size_t>(i)); }
    bool GetPadButton(PadButton b) const { return now_.pad[PadIndex(b)]; }
    bool GetPadButtonDown(PadButton b) const { return padDown_[PadIndex(b)]; }
    bool GetPadButtonUp(PadButton b) const { return padUp_[PadIndex(b)]; }
    // Whether the last hand on the game was on a game controller (hints then name its buttons).
    bool padUsedLast() const { return padUsedLast_; }
    // "Horizontal" and "Vertical" from the movement keys of platform/key_bindings.h, "Mouse X"/"Mouse Y"
    // from pointer motion, "Mouse ScrollWheel" from the wheel.
    float GetAxis(std::string_view axis) const;
    bool anyKeyDown() const;
    // The on-screen stick of the touch scheme: -1..1 on each axis, up is forward; centred when untouched.
    Vector2 virtualStick() const { return now_.stick; }

    // Feeding, for presenters and scripts. Changes show in the next frame's edges.
    // A key or button let go before any frame saw it held still gives that frame its press.
    void SetKey(Key k, bool held);
    void PressKey(Key k);  // down in the next frame, up in the one after
    void SetMouseButton(int button, bool held);
    void ClickMouse(int button);
    // A game controller button; like a key, a press let go before any frame saw it still counts once.
    void SetPadButton(PadButton b, bool held);
    void PressPadButton(PadButton b);  // down in the next frame, up in the one after
    void SetMousePosition(Vector2 pixels);
    // Look motion that does not move the pointer (a presenter's captured mouse), in pixels.
    void AddMouseMotion(Vector2 pixels) { pendingMotion_ = pendingMotion_ + pixels; }
    // Wheel movement in notches, away from the player positive.
    void AddScroll(float notches) { pendingScroll_ += notches; }
    // Whether moving the pointer also counts as look motion; a window that looks with a held button
    // turns it off, so pointing at a car to tap it does not turn the camera.
    void SetPointerMovesLook(bool on) { pointerMovesLook_ = on; }
    void SetTouches(std::vector<Touch> touches) { pendingTouches_ = std::move(touches); }
    // Where the presenter's on-screen stick stands; a longer vector is cut to length one. Read at once.
    void SetVirtualStick(Vector2 v);
    void ReleaseAll();

    // Recording and replay: the tap sees (or supplies) each frame's input as it settles; null for none.
    void SetTap(InputTap* tap) { tap_ = tap; }
    InputTap* tap() const { return tap_; }

    // Called by the world at the start of every frame.
    void BeginFrame();

private:
    static constexpr int kKeys = kKeyCount;
    static constexpr int kButtons = kMouseButtons;
    static size_t Index(Key k) { return static_cast<size_t>(k); }
    static bool InRange(int b) { return b >= 0 && b < kButtons; }
    static size_t PadIndex(PadButton b) { return static_cast<size_t>(b); }
    void SettleFromFeeders();

    SettledInput now_;
    std::array<bool, kKeys> down_{}, up_{}, pendingHeld_{}, pressQueued_{};
    std::array<bool, kButtons> mouseDown_{}, mouseUp_{}, pendingMouse_{}, clickQueued_{};
    std::array<bool, kPadButtonCount> padDown_{}, padUp_{}, pendingPad_{}, padQueued_{};
    bool padUsedLast_ = false;
    Vector2 pendingMouse2_, pendingMotion_;
    float pendingScroll_ = 0.0f;
    bool pointerMovesLook_ = true;
    std::vector<Touch> pendingTouches_;
    InputTap* tap_ = nullptr;
};
