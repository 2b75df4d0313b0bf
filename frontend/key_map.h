#pragma once
// SDL key codes to the game's keys. The header takes plain ints so it needs no SDL include.
#include <string>

#include "platform/input/input.h"

// Key::None for keys the game has no name for.
Key KeyFromSdlKeycode(int sdlKeycode);

// "frame 16.4 ms (61 fps)" for an average frame of this many seconds.
std::string FrameTimeLine(double averageFrameSeconds);
