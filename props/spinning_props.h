#pragma once
// Set dressing that moves on its own: fans, coolers, floating pick-ups and wall clocks.
#include <string>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class ClipAnimation;

// A fan: the blades turn, the head swings by its own clip.
class Fan : public Component {
public:
    Transform* fanBlades = nullptr;
    ClipAnimation* fanHeadAnim = nullptr;  ///< found on the fan's object when it starts
    float fanSpeed = 10.0f;
    float fanHeadSpeed = 1.0f;
    std::string animName;

protected:
    void Start() override;
    void Update() override;
};

// An air cooler turning about its own z axis, in degrees per second of physics time.
class CoolerRotation : public Component {
public:
    float speed = 10.0f;

protected:
    void FixedUpdate() override;
};

// A pick-up style object: it spins about its y axis and bobs up and down.
class SineRotate : public Component {
public:
    float rotateSpeed = 0.0f;     ///< degrees per second
    float floatFrequency = 0.0f;  ///< cycles per two seconds (the sine of t x pi x frequency)
    float floatAmplitude = 0.0f;  ///< metres
    Vector3 startPos;

protected:
    void Awake() override;
    void Update() override;
};

// A wall clock showing the device's time of day; analog hands sweep, the others jump.
class QA_Clock : public Component {
public:
    Transform* hours = nullptr;
    Transform* minutes = nullptr;
    Transform* seconds = nullptr;
    bool analog = true;

    // The hands' angles about z, in degrees, for a time of day in seconds.
    struct Hands {
        float hours, minutes, seconds;
    };
    static Hands AnglesAt(double secondsOfDay, bool analog);

protected:
    void Update() override;
};
