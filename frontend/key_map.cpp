/*
 * Turns SDL key codes into the game's Key values, and formats an average frame time as a short
 * line of text.
 */
#include "frontend/key_map.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

Key KeyFromSdlKeycode(int code) {
    // SDL gives letters, digits and F1 to F12 consecutive codes, so the offset carries over:
    // SDLK_c is 2 past SDLK_a and gives Key::A + 2. The Key enumerators must keep the same
    // unbroken order.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        default: return Key::None;
    }
}

std::string FrameTimeLine(double seconds) {
    char line[64];
    const double ms = seconds * 1000.0;
    // A time of zero or less has no rate and shows 0 fps; 0.0164 s gives 60.98, rounded to 61.
    const long fps = seconds > 0.0 ? std::lround(1.0 / seconds) : 0;
    std::snprintf(line, sizeof line, "frame %.1f ms (%ld fps)", ms, fps);
    return line;
}
