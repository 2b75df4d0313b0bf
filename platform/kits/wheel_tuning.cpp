// Wheel tuning read from content data.
#include "platform/kits/wheel_tuning.h"

#include <cmath>

#include "platform/base/value.h"

namespace {
void Read(const Value& data, const char* key, float& field) {
    const Value* v = data.Find(key);
    if (!v || !v->isNumber()) return;
    const double d = v->AsReal();
    if (std::isfinite(d)) field = static_cast<float>(d);
}
}  // namespace

WheelTuning WheelTuning::FromValue(const Value& data, const WheelTuning& defaults) {
    WheelTuning t = defaults;
    if (!data.isObject()) return t;
    Read(data, "frictionSlip", t.frictionSlip);
    Read(data, "rollInfluence", t.rollInfluence);
    Read(data, "brakeGrip", t.brakeGrip);
    Read(data, "driveScale", t.driveScale);
    Read(data, "brakeScale", t.brakeScale);
    Read(data, "rollingResistance", t.rollingResistance);
    Read(data, "maxLoadFactor", t.maxLoadFactor);
    if (const Value* v = data.Find("wheelInertia"); v && v->kind() == Value::Kind::Bool) t.wheelInertia = v->AsBool();
    return t;
}

WheelTuning WheelTuning::FromValue(const Value& data) { return FromValue(data, WheelTuning{}); }
