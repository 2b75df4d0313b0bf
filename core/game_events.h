#pragma once
// The city's event hub: missions, enemies and hostages talk through these instead of holding references.
#include "platform/base/event.h"
#include "platform/scene/scene.h"

class GameEvents : public Component {
public:
    static GameEvents* instance;  ///< the latest one created; cleared when it goes

    // Class-wide: the game core raises these, the missions count them (missions/ sits above core/).
    static Event<> onCivilianCarTaken;   ///< the officer took an AI traffic car for the first time
    static Event<> onHelicopterEntered;  ///< the officer boarded the helicopter

    Event<> onCriminalKilled;
    Event<> onHostageKilled;
    Event<> onCriminalArrow;
    Event<> onHostageArrow;
    Event<> onVictimDeath;

    void CriminalKilled() { onCriminalKilled.Raise(); }
    void HostageKilled() { onHostageKilled.Raise(); }
    void SetCriminalArrow() { onCriminalArrow.Raise(); }
    void SetHostageArrow() { onHostageArrow.Raise(); }
    void VictimKilled() { onVictimDeath.Raise(); }

private:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
