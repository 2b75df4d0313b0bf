#pragma once
// What the game core asks of the vehicles, drivers and traffic above it. traffic/ derives its classes
// from these (PoliceCar, TrafficCar, CitizenScript, CarManagerOptimized), so the core can seat the
// officer, stop an AI driver and find a lane without including traffic/.
#include "platform/scene/scene.h"

// A vehicle the officer drives: seat, door and camera anchor. PoliceCar is one.
class DrivableCar : public Component {
public:
    bool hasSiren = false;  ///< scene data
    bool inCar = false;     ///< the officer sits in it (set by the vehicle entry)
    Transform* playerSeat = nullptr;
    Transform* doorPosition = nullptr;
    SceneObject* cameraBrain = nullptr;  ///< camera anchor while driving

    // Opens the door now and closes it 2 s later.
    virtual void DoorCycle() = 0;
};

// A car under an AI driver (TrafficCar): the core stops the driver when the officer takes the car.
class AIDrivenCar : public Component {
public:
    // A hard stop, then the driver is disabled.
    virtual void StopScript() = 0;
};

// A person who can sit in a car (CitizenScript): the core shows the body when a driver gets out.
class CarOccupant : public Component {
public:
    SceneObject* rig = nullptr;  ///< scene data: the visible body, hidden while a driver sits in the car
};

// The traffic's lanes (CarManagerOptimized): where the teleport puts the officer's car.
class LaneFinder : public Component {
public:
    // The first point of the lane nearest the officer; null without lanes.
    virtual Transform* GetCloserPath() const = 0;
};

// The condition keeper of a police vehicle (CarStats): the vehicle entry marks a car the officer does not
// own (the introductory car) as usable when the officer gets in.
class OwnedVehicle : public Component {
public:
    bool carBuyed = false;  ///< the car is owned

    // Marks the car owned for this stay and stops its wear with playing time.
    virtual void IntroductoryCar() = 0;
};
