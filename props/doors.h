#pragma once
// Doors of the city: one opened by its clip when the officer comes near or presses the interact key,
// and an elevator door driven by its animator.
#include <string>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class Animator;
class ClipAnimation;

class QA_Door : public Component {
public:
    ClipAnimation* anim = nullptr;  ///< found on the door's object when it starts
    float OpenSpeed = 1.0f;
    float CloseSpeed = 1.0f;
    bool isAutomatic = false;
    bool AutoClose = false;
    bool DoubleSidesOpen = false;
    std::string PlayerTag = "Player";
    std::string OpenForwardAnimName = "Door_anim";
    std::string OpenBackwardAnimName = "DoorBack_anim";
    std::string clipName;  ///< the clip in use
    bool inTrigger = false;
    bool isOpen = false;
    Vector3 relativePos;

    void Open();
    void Close();

protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

// An elevator door: Backspace opens it when closed and closes it when open. Its animations call
// DoorOpened and DoorClosed at their ends.
class ElevatorDoorController : public Component {
public:
    bool closed = true;

    void DoorOpened();
    void DoorClosed();

protected:
    void Awake() override;
    void Update() override;

private:
    Animator* animator_ = nullptr;
    ClipAnimation* clips_ = nullptr;
};
