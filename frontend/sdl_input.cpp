/*
 * Turns SDL events into the calls the game's input understands. Handle takes one event at a time:
 * keys, mouse and pad buttons go straight into Input, while finger positions and the right stick's
 * lean are kept in the feeder. Flush, meant to follow the frame's last event, sends that kept
 * state on and ages it, so a finger or a leaning stick still counts in frames without events.
 * ReleaseAll drops what is held. Positions are flipped on the way, since SDL counts y from the top
 * and the game from the bottom.
 */
#include "frontend/sdl_input.h"

#include <cstdlib>

#include <SDL.h>

#include <vector>

#include "frontend/key_map.h"
#include "platform/kits/key_bindings.h"

namespace {
// A stick must lean this far (of 32767) before it counts as a held direction, a trigger pulled as far.
constexpr int kStickDeadZone = 12000;
// Look motion of the right stick leaning all the way, in pixels a frame (a mouse drag of the same).
constexpr float kLookPixelsPerFrame = 14.0f;

// Buttons beyond these three give -1, which Handle takes as a sign to drop the event.
int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// The output is not rescaled past the dead zone, so it jumps: 11999 gives 0, 12000 gives about
// 0.37. SDL's lowest value, -32768, comes out a hair below -1.
float Lean(int value) {
    if (value > -kStickDeadZone && value < kStickDeadZone) return 0.0f;
    return static_cast<float>(value) / 32767.0f;
}
}  // namespace

// On false, out keeps whatever the caller had in it.
bool PadButtonFromSdl(int button, PadButton& out) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
        case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = PadButton::LeftStickClick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = PadButton::RightStickClick; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpadRight; return true;
        default: return false;
    }
}

void SdlInputFeeder::SetKeyboard(Input& input, Key key, bool held) {
    if (key == Key::None) return;
    input.SetKey(key, held);
}

// Stick directions and triggers become held buttons at once; the right stick is only stored,
// because SDL reports an axis when it changes and the view must go on turning while the stick
// rests at a lean.
void SdlInputFeeder::OnAxis(Input& input, int axis, int value) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            // Both opposite directions are set on each event, so a stick flicked across the centre
            // releases the old side: -20000 holds left, and a following 20000 frees left and holds
            // right.
            input.SetPadButton(PadButton::StickLeft, value < -kStickDeadZone);
            input.SetPadButton(PadButton::StickRight, value > kStickDeadZone);
            return;
        case SDL_CONTROLLER_AXIS_LEFTY:
            // SDL's y grows downwards: pushing the stick away is forward.
            input.SetPadButton(PadButton::StickUp, value < -kStickDeadZone);
            input.SetPadButton(PadButton::StickDown, value > kStickDeadZone);
            return;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            input.SetPadButton(PadButton::LeftTrigger, value > kStickDeadZone);
            return;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            input.SetPadButton(PadButton::RightTrigger, value > kStickDeadZone);
            return;
        case SDL_CONTROLLER_AXIS_RIGHTX: look_.x = Lean(value); return;
        case SDL_CONTROLLER_AXIS_RIGHTY: look_.y = -Lean(value); return;
        default: return;
    }
}

void SdlInputFeeder::OnButton(Input& input, int button, bool held, int width, int height) {
    PadButton b{};
    if (!PadButtonFromSdl(button, b)) return;
    // The tap button acts twice: as mouse button 0 and, below, as the pad button itself. The
    // pointer moves before the press so the press lands in the middle; a release leaves it where
    // it is.
    if (b == kPadTap) {
        // The pad has no pointer: it taps what the view is aimed at, the middle of the screen.
        if (held) input.SetMousePosition({static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f});
        input.SetMouseButton(0, held);
    }
    input.SetPadButton(b, held);
}

void SdlInputFeeder::Handle(const SDL_Event& e, Input& input, int width, int height) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat of a held key is no new press.
            if (e.key.repeat) return;
            SetKeyboard(input, KeyFromSdlKeycode(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches arrive as fingers
            if (looking_) {
                // The warp that starts relative mode arrives as one long jump: no motion of the player's hand.
                if (settleFrames_ > 0 && std::abs(e.motion.xrel) + std::abs(e.motion.yrel) > kWarpJump) return;
                // The pointer stays where it was; only the view turns.
                input.AddMouseMotion({static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
                return;
            }
            // In a window 720 high, SDL's y of 100 becomes 620.
            input.SetMousePosition({static_cast<float>(e.motion.x), static_cast<float>(height - e.motion.y)});
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            const int b = MouseButtonIndex(e.button.button);
            if (b < 0) return;
            if (b == 1) {
                // The right button held captures the mouse for looking around; the left one taps.
                looking_ = e.type == SDL_MOUSEBUTTONDOWN;
                SDL_SetRelativeMouseMode(looking_ ? SDL_TRUE : SDL_FALSE);
                // Flush takes one off at the end of each frame, so long jumps are dropped for the
                // rest of this frame and all of the next.
                settleFrames_ = 2;
                input.SetMouseButton(b, looking_);
                return;
            }
            // The position goes first, so the click counts where the event happened and not at the
            // last motion.
            input.SetMousePosition({static_cast<float>(e.button.x), static_cast<float>(height - e.button.y)});
            input.SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
            const float notches = static_cast<float>(e.wheel.y);
            // A flipped wheel reports its notches with the opposite sign; negating them gives one
            // direction for both settings.
            input.AddScroll(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const long long id = static_cast<long long>(e.tfinger.fingerId);
            // SDL gives finger positions as fractions of the window, 0 to 1.
            const Vector2 at{e.tfinger.x * static_cast<float>(width),
                             (1.0f - e.tfinger.y) * static_cast<float>(height)};
            Touch& t = touches_[id];
            if (e.type == SDL_FINGERDOWN) {
                // SDL may reuse a finger id, so the earlier touch's movement is wiped first.
                t = Touch{};
                // The mask keeps the low 31 bits, so the game's id is never negative; the map
                // still uses the full id.
                t.fingerId = static_cast<int>(id & 0x7fffffff);
                t.phase = TouchPhase::Began;
            } else {
                // Several motions in one frame add up: x from 100 to 110 to 125 leaves a delta of
                // 25.
                t.deltaPosition = t.deltaPosition + (at - t.position);
                if (e.type == SDL_FINGERUP) t.phase = TouchPhase::Ended;
                else if (t.phase != TouchPhase::Began)
                    t.phase = TouchPhase::Moved;
            }
            t.position = at;
            return;
        }
        // SDL sends button and axis events only for a controller that has been opened.
        case SDL_CONTROLLERDEVICEADDED: SDL_GameControllerOpen(e.cdevice.which); return;
        case SDL_CONTROLLERDEVICEREMOVED:
            // A pad pulled out mid-lean must not keep the officer walking.
            for (int b = 0; b < kPadButtonCount; ++b) input.SetPadButton(static_cast<PadButton>(b), false);
            // Without this, Flush would keep turning the view by the last lean.
            look_ = {};
            return;
        case SDL_CONTROLLERAXISMOTION: OnAxis(input, e.caxis.axis, e.caxis.value); return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            OnButton(input, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, width, height);
            return;
        default: return;
    }
}

// The touches are copied out before they are aged, so the game sees each Began and Ended phase for
// one frame.
void SdlInputFeeder::Flush(Input& input) {
    if (settleFrames_ > 0) --settleFrames_;
    // The lean is added once a frame: all the way right is 14 pixels, half way about 7.
    if (look_.x != 0.0f || look_.y != 0.0f) input.AddMouseMotion(look_ * kLookPixelsPerFrame);
    std::vector<Touch> list;
    list.reserve(touches_.size());
    for (const auto& [id, t] : touches_) list.push_back(t);
    input.SetTouches(std::move(list));
    // Next frame a finger that has not moved is stationary, and a lifted one is gone.
    for (auto it = touches_.begin(); it != touches_.end();) {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
            // erase returns the next entry, so the loop must not advance again.
            it = touches_.erase(it);
            continue;
        }
        it->second.phase = TouchPhase::Stationary;
        it->second.deltaPosition = {};
        ++it;
    }
}

void SdlInputFeeder::ReleaseAll(Input& input) {
    look_ = {};
    // The touches are marked and not erased: the next Flush reports them as Canceled once, then
    // removes them.
    for (auto& [id, t] : touches_) t.phase = TouchPhase::Canceled;
    if (looking_) SDL_SetRelativeMouseMode(SDL_FALSE);
    looking_ = false;
    input.ReleaseAll();
}
