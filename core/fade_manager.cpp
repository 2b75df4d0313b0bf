/*
 * Instances subscribe to the class-wide event from Awake to OnDestroy, so one raise sets the
 * hashed trigger on each one that has an Animator.
 */
#include "core/fade_manager.h"

#include "platform/scene/animator.h"

Event<> FadeManager::Fade;

int FadeManager::DoFade1() {
    static const int id = Animator::StringToHash("DoFade");
    return id;
}

void FadeManager::Awake() {
    if (!animator) animator = GetComponent<Animator>();
    Fade.Add(this, &FadeManager::DoFade);
}

void FadeManager::OnDestroy() { Fade.Remove(this, &FadeManager::DoFade); }

void FadeManager::DoFade() {
    if (animator) animator->SetTrigger(DoFade1());
}
