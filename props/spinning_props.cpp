/*
 * Turns, bobs and sets scene objects through their transforms. Fan and SineRotate work per frame
 * and CoolerRotation per physics step, while QA_Clock recomputes its hands from the time of day on
 * each update and so gathers no drift.
 */
#include "props/spinning_props.h"

#include <cmath>

#include "platform/base/device.h"
#include "platform/kits/clip_animation.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"

void Fan::Start() {
    if (!fanHeadAnim) fanHeadAnim = GetComponent<ClipAnimation>();
    if (fanHeadAnim && animName.empty()) animName = fanHeadAnim->defaultClip();
    if (fanHeadAnim) fanHeadAnim->Play(animName);
}

void Fan::Update() {
    // The factor makes the default fanSpeed of 10 turn the blades 100 degrees per second.
    if (fanBlades) fanBlades->Rotate({0, 0, -fanSpeed * 10.0f * Time::deltaTime()});
    if (fanHeadAnim) fanHeadAnim->speed = fanHeadSpeed;
}

void CoolerRotation::FixedUpdate() { transform().Rotate({0, 0, speed * Time::fixedDeltaTime()}); }

// Update adds the bob to this rest position instead of the current one, so the offsets never pile
// up.
void SineRotate::Awake() { startPos = transform().localPosition(); }

void SineRotate::Update() {
    transform().Rotate({0, rotateSpeed * Time::deltaTime(), 0});
    // The bob follows the count of physics steps, the spin above the frame time. With frequency 1
    // the object is at its top at t = 0.5 and completes a cycle at t = 2.
    const double t = static_cast<double>(world().time.physicsStepCount) * GameTime::kPhysicsStep;
    transform().SetLocalPosition(
        startPos + Vector3{0, floatAmplitude * static_cast<float>(std::sin(t * M_PI * floatFrequency)), 0});
}

QA_Clock::Hands QA_Clock::AnglesAt(double secondsOfDay, bool analog) {
    if (analog) {
        // Fractional counts since midnight: the hands sweep.
        return {static_cast<float>(secondsOfDay / 3600.0 * 30.0), static_cast<float>(secondsOfDay / 60.0 * 6.0),
                static_cast<float>(secondsOfDay * 6.0)};
    }
    // Integer division drops the remainder before the multiplication, which makes the hands jump.
    // At 12615 seconds (3:30:15) they stand at 90, 180 and 90 degrees, while the sweeping hour
    // hand would be at 105.125.
    const auto whole = static_cast<long long>(std::floor(secondsOfDay));
    return {static_cast<float>(whole / 3600 * 30), static_cast<float>(whole / 60 % 60 * 6),
            static_cast<float>(whole % 60 * 6)};
}

void QA_Clock::Update() {
    const Hands h = AnglesAt(world().device().localTimeOfDay(), analog);
    if (hours) hours->SetLocalRotation(Quaternion::Euler(0, 0, h.hours));
    if (minutes) minutes->SetLocalRotation(Quaternion::Euler(0, 0, h.minutes));
    if (seconds) seconds->SetLocalRotation(Quaternion::Euler(0, 0, h.seconds));
}
