/*
 * Moves doors by playing animation clips. QA_Door runs one clip forwards to open and backwards to
 * close; its trigger either drives it directly or, for a door that is not automatic, sets
 * inTrigger so that Update listens for the key. ElevatorDoorController only starts a movement on
 * its key, and closed changes when the end of the clip comes back through DoorOpened or
 * DoorClosed.
 */
#include "props/doors.h"

#include "platform/input/input.h"
#include "platform/kits/clip_animation.h"
#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/world.h"

void QA_Door::Start() {
    if (!anim) anim = GetComponent<ClipAnimation>();
    if (anim && clipName.empty()) clipName = anim->defaultClip();
}

void QA_Door::Open() {
    if (!anim) return;
    anim->speed = OpenSpeed;
    // SetTime names no clip, so the wanted clip has to be the current one before it is rewound.
    if (anim->current() != clipName) anim->Play(clipName);
    anim->SetTime(0.0f);
    anim->Play(clipName);
}

void QA_Door::Close() {
    if (!anim) return;
    // A negative speed plays the opening clip backwards, so closing needs no clip of its own.
    anim->speed = -CloseSpeed;
    if (anim->current() != clipName) anim->Play(clipName);
    // A door standing at its start has not opened yet: it closes from fully open.
    if (anim->time() <= 0.0f) anim->SetTime(anim->length());
    anim->Play(clipName);
}

void QA_Door::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(PlayerTag)) return;
    if (DoubleSidesOpen) {
        relativePos = transform().InverseTransformPoint(other.transform().position());
        // The side is judged in the door's own space, so it holds however the door is turned:
        // local z 0.5 picks the forward clip, -0.5 or exactly 0 the backward one. This comes
        // before Open, and Close later reverses the same clip.
        clipName = relativePos.z > 0.0f ? OpenForwardAnimName : OpenBackwardAnimName;
    }
    if (isAutomatic) Open();
    inTrigger = true;
}

void QA_Door::OnTriggerExit(Collider& other) {
    if (!other.CompareTag(PlayerTag)) return;
    if (isAutomatic) Close();
    else
        inTrigger = false;
    if (AutoClose && isOpen) {
        Close();
        inTrigger = false;
        isOpen = false;
    }
}

void QA_Door::Update() {
    if (isAutomatic || !inTrigger) return;
    if (ActionDown(world().input, GameAction::EnterExit)) {
        if (isOpen) Close();
        else
            Open();
        // The state flips at the key press, not at the end of the clip, so a second press in
        // mid-swing already closes the door.
        isOpen = !isOpen;
    }
}

void ElevatorDoorController::Awake() {
    animator_ = GetComponent<Animator>();
    clips_ = GetComponent<ClipAnimation>();
    if (clips_) {
        clips_->onEnd = [this](const std::string& clip, bool) {
            if (clip == "Open") DoorOpened();
            else if (clip == "Close")
                DoorClosed();
        };
    }
}

// Read once per frame: a frame with two physics steps would open and close the door again at once.
void ElevatorDoorController::Update() {
    if (!world().input.GetKeyDown(Key::Backspace)) return;
    // closed keeps its old value until the clip ends, so a press during the movement asks for the
    // same movement again.
    if (animator_) animator_->SetBool(closed ? "Open" : "Close", true);
    if (clips_) clips_->Play(closed ? "Open" : "Close");
}

void ElevatorDoorController::DoorOpened() {
    // Both parameters are cleared, so that the next press leaves just one of them set.
    if (animator_) {
        animator_->SetBool("Open", false);
        animator_->SetBool("Close", false);
    }
    closed = false;
}

void ElevatorDoorController::DoorClosed() {
    if (animator_) {
        animator_->SetBool("Open", false);
        animator_->SetBool("Close", false);
    }
    closed = true;
}
