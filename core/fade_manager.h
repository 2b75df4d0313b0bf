#pragma once
// Plays the fade animation on request; raising the class-wide Fade event fades every live one.
#include "platform/base/event.h"
#include "platform/scene/scene.h"

class Animator;

class FadeManager : public Component {
public:
    static Event<> Fade;
    static int DoFade1();  ///< hashed id of the "DoFade" trigger, computed once

    Animator* animator = nullptr;

    void DoFade();

private:
    void Awake() override;
    void OnDestroy() override;
};
