/*
 * Shows what AudioManager announces on a timed radio line, and follows the UI manager's siren flag
 * with a second line, checked each frame. Awake reads the option and subscribes only when it is
 * on; with it off, Start, ShowCaption and Update return at once.
 */
#include "ui/captions.h"

#include "core/audio_manager.h"
#include "core/player_options.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

void Captions::Awake() {
    captionsOn = PlayerOptions::Captions();
    if (!uiMNG) uiMNG = world().FindObjectOfType<UIManager>(true);
    if (captionsOn) AudioManager::OnCaption.Add(this, &Captions::ShowCaption);
}

SceneObject* Captions::RadioShown() const {
    return radioPanel ? radioPanel : radioLine ? radioLine->gameObject() : nullptr;
}
SceneObject* Captions::SirenShown() const {
    return sirenPanel ? sirenPanel : sirenLine ? sirenLine->gameObject() : nullptr;
}

void Captions::Start() {
    if (!captionsOn) return;
    // The builder runs only when neither line exists, so a scene that supplies one keeps its own
    // layout.
    if (buildLines && !radioLine && !sirenLine) buildLines(*this);
    if (SceneObject* o = RadioShown()) o->SetActive(false);
    if (sirenLine) sirenLine->text = kSirenCaption;
    if (SceneObject* o = SirenShown()) o->SetActive(false);
}

void Captions::OnDestroy() { AudioManager::OnCaption.Remove(this, &Captions::ShowCaption); }

void Captions::ShowCaption(std::string_view words) {
    if (!captionsOn || !radioLine) return;
    radioLine->text = std::string(words);
    RadioShown()->SetActive(true);
    // Each caption restarts the wait: one shown at 10.0 and replaced at 12.0 hides at 16.0.
    hideRadioAt_ = world().time.realTime + kRadioSeconds;
}

void Captions::Update() {
    if (!captionsOn) return;
    if (SceneObject* siren = SirenShown()) {
        const bool sounding = uiMNG && uiMNG->sirenActive;
        if (siren->activeSelf() != sounding) siren->SetActive(sounding);
    }
    SceneObject* radio = RadioShown();
    if (radio && radio->activeSelf() && world().time.realTime >= hideRadioAt_) radio->SetActive(false);
}
