/*
 * Runs a police car's siren, horn and door, and the blinking siren image of the interface. Awake
 * finds the siren materials, Start gives them their colours and leaves them dark, and EnableSiren
 * then toggles a repeating step that swaps red and blue. The image blinks by its own flag and does
 * not read the car's siren state.
 */
#include "traffic/police_car.h"

#include <cmath>

#include "core/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/kits/tween.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "traffic/car_manager_optimized.h"

namespace {
constexpr Color kWhite{1, 1, 1, 1};

Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
}  // namespace

void PoliceCar::Awake() {
    if (auto* controller = GetComponent<CarController>()) controller->ApplyPreset(driveMode);
    if (!sirenSource) sirenSource = GetComponent<AudioSource>();
    if (!carMNG) carMNG = world().FindObjectOfType<CarManagerOptimized>(true);
    if (!sirenRenderer) return;
    // The pointers taken below point into the renderer's own list, so that list must not be
    // resized afterwards.
    auto& mats = sirenRenderer->materials;
    if (usingTextures) {
        emissionMaterial = &mats.front();
    } else if (!sirenRedMat || !sirenBlueMat) {
        const auto at = [&](int id) {
            // An id outside the list gives null, and that colour is then skipped wherever it is
            // used.
            return id >= 0 && id < static_cast<int>(mats.size()) ? &mats[static_cast<size_t>(id)] : nullptr;
        };
        sirenRedMat = at(redMatID);
        sirenBlueMat = at(blueMatID);
    }
}

void PoliceCar::Start() {
    if (!hasSiren) return;
    if (usingTextures) {
        if (emissionMaterial) emissionMaterial->emissionColor = Scaled(kWhite, lightsIntensity);
    } else {
        if (sirenRedMat) sirenRedMat->emissionColor = Scaled(sirenRedColor, lightsIntensity);
        if (sirenBlueMat) sirenBlueMat->emissionColor = Scaled(sirenBlueColor, lightsIntensity);
    }
    AllEmissionOff();
}

// Toggles the siren and returns the new state; a car without a siren changes nothing and returns
// false.
bool PoliceCar::EnableSiren() {
    if (!hasSiren) return false;
    if (!sirenActive) {
        sirenActive = true;
        if (carMNG) carMNG->enableChangeLanes = true;
        // Restarts the clock so that the time spent switched off does not count towards the first
        // colour change.
        lastLightStep_ = world().time.time;
        InvokeRepeating("SirenAnimation", &PoliceCar::SirenAnimation, 0.0f, 0.02f);
        if (sirenSource) sirenSource->Play();
    } else {
        sirenActive = false;
        CancelInvoke("SirenAnimation");
        if (carMNG) carMNG->enableChangeLanes = false;
        if (sirenSource) sirenSource->Stop();
        AllEmissionOff();
    }
    return sirenActive;
}

void PoliceCar::SirenAnimation() {
    if (!sirenActive) {
        AllEmissionOff();
        return;
    }
    // The time since the last step, not a fixed step: the colours change once per sirenDuration however
    // often this runs in a frame.
    const double now = world().time.time;
    timer += static_cast<float>(now - lastLightStep_);
    lastLightStep_ = now;
    if (timer >= sirenDuration) {
        ChangeSirenColor();
        timer = 0.0f;
    }
}

void PoliceCar::ChangeSirenColor() {
    if (usingTextures) {
        if (emissionMaterial) {
            emissionMaterial->emission = true;
            emissionMaterial->emissionMap = isRed ? redEmission : blueEmission;
        }
    } else {
        Material* on = isRed ? sirenRedMat : sirenBlueMat;
        Material* off = isRed ? sirenBlueMat : sirenRedMat;
        // Off goes before on, so a material serving both colours ends up lit.
        if (off) off->emission = false;
        if (on) on->emission = true;
    }
    isRed = !isRed;
}

void PoliceCar::AllEmissionOff() {
    for (Material* m : {emissionMaterial, sirenRedMat, sirenBlueMat})
        if (m) m->emission = false;
}

void PoliceCar::HornState(bool state) {
    // The flag is kept even when there is no audio manager to play the sound.
    hornActive = state;
    if (!AudioManager::instance) return;
    if (state) AudioManager::instance->PlayOnLoop("Horn");
    else
        AudioManager::instance->StopSound("Horn");
}

void PoliceCar::DoorState() {
    if (doorObject) {
        // openDoor still holds the state before the turn, so true picks the closed angle.
        world().GetOrCreateSystem<Tweens>().RotateLocal(*doorObject, openDoor ? doorAngleClosed : doorAngleOpened,
                                                        0.7f);
    }
    openDoor = !openDoor;
}

void PoliceCar::DoorCycle() {
    DoorState();
    // The second call turns the door back; the 2 s delay leaves the 0.7 s turn time to finish.
    Invoke("DoorState", &PoliceCar::DoorState, 2.0f);
}

void SirenUIScript::Awake() {
    image_ = GetComponent<Image>();
    if (image_) startColor = image_->color;
}

void SirenUIScript::LerpState(bool state) {
    isLerping = state;
    // Stopping can fall on either blink colour, so the image's original colour is put back.
    if (!state && image_) image_->color = startColor;
}

void SirenUIScript::Update() {
    if (toggleKey != Key::None && world().input.GetKeyDown(toggleKey)) LerpState(!isLerping);
    if (!isLerping || !image_) return;
    // Ping-pong between 0 and 1; the image blinks between the two colours rather than blending.
    const float t = static_cast<float>(std::fmod(world().time.time * speedRate, 2.0));
    lerpValue = t <= 1.0f ? t : 2.0f - t;
    image_->color = lerpValue > 0.5f ? color1 : color2;
}
