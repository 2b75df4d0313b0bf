#pragma once
// The hand-held speed radar's display: the reading, the two unit labels and the beep. The interaction
// manager aims it and decides the number; this shows it, marks the active unit and dims it after a while.
#include <cstdint>

#include "platform/base/color.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class Text;

class RadarScript : public Component {
public:
    static constexpr float kLitSeconds = 5.0f;    ///< game seconds a reading stays lit
    static constexpr float kFlashSeconds = 0.1f;  ///< each half of a "too far" flash

    float maxDistance = 60.0f;  ///< metres, range of a measurement (scene data)
    Text* numbersText = nullptr;
    Text* mphText = nullptr;
    Text* kmhText = nullptr;
    bool KM_Mode = true;  ///< km/h when set, else mph; scene data gives the start value
    Color numbersMainColor;
    Color halfTransparent{1, 1, 1, 0.5f};
    std::int32_t count = 0;  ///< flashes done in the current "too far" run

    // Sets the unit and colours the labels: the active one lit, the other half transparent.
    void ChangeMode(bool useKM);
    void UseRadarKMH(int value);
    void UseRadarMPH(int value);
    // Shows "0" and flashes three times.
    void TargetTooFar();
    // Dims the reading to white; the number stays.
    void TurnOffRadar();

private:
    void Awake() override;
    void ShowReading(int value);
    Sequence FlashSequence();
};
