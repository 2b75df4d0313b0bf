#pragma once
// The on-screen joystick of the touch scheme: a finger or a held left button inside its ring steers the
// officer on foot; letting go centres it.
#include "platform/ui/ui.h"

class World;

class TouchJoystick {
public:
    // Reads the pointer the frame saw and sets the officer's joystick, when the touch scheme is on.
    void Drive(World& world, const Rect& ring);

private:
    int finger_ = -1;      // the finger holding the stick
    bool mouse_ = false;   // the left button holding it
};
