#pragma once
// Feeds SDL's keyboard, mouse, touch and gamepad events into the platform's input, once per frame.
#include <array>
#include <map>

#include "platform/input/input.h"

union SDL_Event;

// SDL's game controller button number as the game's pad button; false for one the game has no name for.
bool PadButtonFromSdl(int sdlButton, PadButton& out);

class SdlInputFeeder {
public:
    // One event; heights turn SDL's top-left pixels into the game's bottom-left ones.
    void Handle(const SDL_Event& event, Input& input, int windowWidth, int windowHeight);
    // After the frame's events: hands over the touches and ages their phases for the next frame.
    void Flush(Input& input);
    // Window lost focus: nothing stays held, and the mouse is let go.
    void ReleaseAll(Input& input);

private:
    void SetKeyboard(Input& input, Key key, bool held);
    void OnAxis(Input& input, int axis, int value);
    void OnButton(Input& input, int button, bool held, int width, int height);

    Vector2 look_;  // the right stick's lean, -1..1, up positive
    std::map<long long, Touch> touches_;
    bool looking_ = false;                // right button held: mouse motion turns the view
    int settleFrames_ = 0;                // frames after a switch of the relative mode, whose pointer warp is dropped
    static constexpr int kWarpJump = 60;  // pixels in one event: more is the warp, not a hand
};
