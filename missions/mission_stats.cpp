/*
 * Feeds two of the board's counters from game events for as long as the component lives, and
 * copies all six into a report value on request.
 */
#include "missions/mission_stats.h"

#include "core/game_events.h"
#include "platform/scene/world.h"

MissionStats* MissionStats::instance = nullptr;

void MissionStats::Awake() {
    // A duplicate returns before it subscribes, so one boarded car is not counted on two boards.
    if (instance && instance != this && !instance->isDestroyed()) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
    GameEvents::onCivilianCarTaken.Add(this, &MissionStats::CarEntered);
    GameEvents::onHelicopterEntered.Add(this, &MissionStats::HelicopterEntered);
}

void MissionStats::OnDestroy() {
    GameEvents::onCivilianCarTaken.Remove(this, &MissionStats::CarEntered);
    GameEvents::onHelicopterEntered.Remove(this, &MissionStats::HelicopterEntered);
    // The check keeps a duplicate's removal from clearing the live board's pointer.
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
