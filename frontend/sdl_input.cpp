#include "frontend/sdl_input.h"

#include <cstdlib>

#include <SDL.h>

#include <vector>

#include "frontend/key_map.h"
#include "platform/kits/key_bindings.h"

namespace {
Key FirstKey(GameAction action) { return BindingOf(action).keys[0]; }

// A stick must lean this far (of 32767) before it counts as a held direction.
constexpr int kStickDeadZone = 12000;

int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}
}  // namespace

void SdlInputFeeder::SetKeyboard(Input& input, Key key, bool held) {
    if (key == Key::None) return;
    keyboard_[static_cast<size_t>(key)] = held;
    input.SetKey(key, held || pad_[static_cast<size_t>(key)]);
}

void SdlInputFeeder::SetPad(Input& input, Key key, bool held) {
    if (key == Key::None) return;
    pad_[static_cast<size_t>(key)] = held;
    input.SetKey(key, held || keyboard_[static_cast<size_t>(key)]);
}

void SdlInputFeeder::OnAxis(Input& input, int axis, int value) {
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        SetPad(input, FirstKey(GameAction::MoveLeft), value < -kStickDeadZone);
        SetPad(input, FirstKey(GameAction::MoveRight), value > kStickDeadZone);
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        // SDL's y grows downwards: pushing the stick away is forward.
        SetPad(input, FirstKey(GameAction::MoveForward), value < -kStickDeadZone);
        SetPad(input, FirstKey(GameAction::MoveBack), value > kStickDeadZone);
    } else if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        SetPad(input, FirstKey(GameAction::Run), value > kStickDeadZone);
    }
}

void SdlInputFeeder::OnButton(Input& input, int button, bool held) {
    GameAction action;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: action = GameAction::EnterExit; break;
        case SDL_CONTROLLER_BUTTON_B: action = GameAction::Brake; break;
        case SDL_CONTROLLER_BUTTON_X: action = GameAction::Horn; break;
        case SDL_CONTROLLER_BUTTON_Y: action = GameAction::Siren; break;
        case SDL_CONTROLLER_BUTTON_START: action = GameAction::Pause; break;
        case SDL_CONTROLLER_BUTTON_BACK: action = GameAction::ToggleControls; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: action = GameAction::Descend; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: action = GameAction::MoveForward; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: action = GameAction::MoveBack; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: action = GameAction::MoveLeft; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: action = GameAction::MoveRight; break;
        default: return;
    }
    SetPad(input, FirstKey(action), held);
}

void SdlInputFeeder::Handle(const SDL_Event& e, Input& input, int width, int height) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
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
                settleFrames_ = 2;
                input.SetMouseButton(b, looking_);
                return;
            }
            input.SetMousePosition({static_cast<float>(e.button.x), static_cast<float>(height - e.button.y)});
            input.SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
            const float notches = static_cast<float>(e.wheel.y);
            input.AddScroll(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const long long id = static_cast<long long>(e.tfinger.fingerId);
            const Vector2 at{e.tfinger.x * static_cast<float>(width),
                             (1.0f - e.tfinger.y) * static_cast<float>(height)};
            Touch& t = touches_[id];
            if (e.type == SDL_FINGERDOWN) {
                t = Touch{};
                t.fingerId = static_cast<int>(id & 0x7fffffff);
                t.phase = TouchPhase::Began;
            } else {
                t.deltaPosition = t.deltaPosition + (at - t.position);
                if (e.type == SDL_FINGERUP) t.phase = TouchPhase::Ended;
                else if (t.phase != TouchPhase::Began)
                    t.phase = TouchPhase::Moved;
            }
            t.position = at;
            return;
        }
        case SDL_CONTROLLERDEVICEADDED: SDL_GameControllerOpen(e.cdevice.which); return;
        case SDL_CONTROLLERAXISMOTION: OnAxis(input, e.caxis.axis, e.caxis.value); return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: OnButton(input, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN); return;
        default: return;
    }
}

void SdlInputFeeder::Flush(Input& input) {
    if (settleFrames_ > 0) --settleFrames_;
    std::vector<Touch> list;
    list.reserve(touches_.size());
    for (const auto& [id, t] : touches_) list.push_back(t);
    input.SetTouches(std::move(list));
    // Next frame a finger that has not moved is stationary, and a lifted one is gone.
    for (auto it = touches_.begin(); it != touches_.end();) {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
            it = touches_.erase(it);
            continue;
        }
        it->second.phase = TouchPhase::Stationary;
        it->second.deltaPosition = {};
        ++it;
    }
}

void SdlInputFeeder::ReleaseAll(Input& input) {
    keyboard_.fill(false);
    pad_.fill(false);
    for (auto& [id, t] : touches_) t.phase = TouchPhase::Canceled;
    if (looking_) SDL_SetRelativeMouseMode(SDL_FALSE);
    looking_ = false;
    input.ReleaseAll();
}
