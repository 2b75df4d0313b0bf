#pragma once
// The on-screen joystick of the touch scheme: a finger or a held left button inside its ring moves the
// input's virtual stick; letting go centres it. It works while the scene shows its touch stick.
#include "platform/ui/ui.h"

class World;

class TouchJoystick {
public:
    // Reads the pointer the frame saw and sets the virtual stick; centred while no touch stick is shown.
    void Drive(World& world, const Rect& ring);

private:
    int finger_ = -1;     // the finger holding the stick
    bool mouse_ = false;  // the left button holding it
};
