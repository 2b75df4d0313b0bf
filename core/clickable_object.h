#pragma once
// The tap marker on every tappable thing; its type tells the enforcement which options fit.
#include "platform/scene/scene.h"

class ClickableObject : public Component {
public:
    enum class Type { Unknown = 0, Car = 1, Citizen = 2, Driver = 3, DrivenCar = 4, ParkedCar = 5 };
    Type type = Type::Unknown;
};
