#include "missions/mission_stats.h"

#include "platform/scene/world.h"

MissionStats* MissionStats::instance = nullptr;

void MissionStats::Awake() {
    if (instance && instance != this && !instance->isDestroyed()) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
}

void MissionStats::OnDestroy() {
    if (instance == this) instance = nullptr;
}

Value DescribeMissionStats() {
    if (!MissionStats::instance) return Value();
    const MissionStats& s = *MissionStats::instance;
    Value v = Value::MakeObject();
    v.Set("scannedCarsCount", s.scannedCarsCount);
    v.Set("stoppedCarsCount", s.stoppedCarsCount);
    v.Set("arrestedCarsCount", s.arrestedCarsCount);
    v.Set("checkedInfoCount", s.checkedInfoCount);
    v.Set("enteredCarsCount", s.enteredCarsCount);
    v.Set("enterHelicopterCount", s.enterHelicopterCount);
    return v;
}
