/*
 * Drives the radar's number, label colours and beep. Awake takes the lit colour from the scene's
 * own text, and readings, unit labels and flashes reuse it. A reading dims through a delayed call,
 * while the too-far signal runs as a chain of sequences.
 */
#include "traffic/radar_script.h"

#include <string>

#include "core/audio_manager.h"
#include "platform/ui/ui.h"

namespace {
constexpr Color kIdle{1, 1, 1, 1};

void Beep() {
    if (AudioManager::instance) AudioManager::instance->Play("RadarBeep");
}
}  // namespace

void RadarScript::Awake() {
    if (numbersText) {
        // Saved before the text is dimmed and before ChangeMode, which paints the active label
        // with it.
        numbersMainColor = numbersText->color;
        numbersText->text = "0";
        numbersText->color = kIdle;
    }
    ChangeMode(KM_Mode);
}

void RadarScript::ChangeMode(bool useKM) {
    KM_Mode = useKM;
    if (kmhText) kmhText->color = useKM ? numbersMainColor : halfTransparent;
    if (mphText) mphText->color = useKM ? halfTransparent : numbersMainColor;
}

// Neither entry converts the number or touches the unit labels; the caller passes a value already
// in its unit.
void RadarScript::UseRadarKMH(int value) { ShowReading(value); }
void RadarScript::UseRadarMPH(int value) { ShowReading(value); }

void RadarScript::ShowReading(int value) {
    if (numbersText) {
        numbersText->text = std::to_string(value);
        numbersText->color = numbersMainColor;
    }
    Beep();
    // A fresh reading keeps the display lit for the full time from now.
    CancelInvoke("TurnOffRadar");
    Invoke("TurnOffRadar", &RadarScript::TurnOffRadar, kLitSeconds);
}

void RadarScript::TurnOffRadar() {
    if (numbersText) numbersText->color = kIdle;
}

void RadarScript::TargetTooFar() {
    if (numbersText) numbersText->text = "0";
    // A full run leaves the count at 3, so without this reset the next one would flash only once.
    count = 0;
    StartSequence(FlashSequence());
}

Sequence RadarScript::FlashSequence() {
    Beep();
    if (numbersText) numbersText->color = numbersMainColor;
    co_await WaitSeconds(kFlashSeconds);
    if (numbersText) numbersText->color = kIdle;
    co_await WaitSeconds(kFlashSeconds);
    // Each flash starts the next and waits for it, so the run ends after the third.
    if (count++ < 2) co_await StartSequence(FlashSequence());
}
