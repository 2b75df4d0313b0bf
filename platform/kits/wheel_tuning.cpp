// Wheel tuning read from content data.
#include "platform/kits/wheel_tuning.h"

WheelTuning WheelTuning::FromValue(const Value& data, const WheelTuning& defaults) {
    WheelTuning t = defaults;
    FieldIssues ignored;  // whoever wants the reasons reads the rows itself
    ReadFields(data, t, ignored, FieldMode::KeepDefaults);
    return t;
}

WheelTuning WheelTuning::FromValue(const Value& data) { return FromValue(data, WheelTuning{}); }
