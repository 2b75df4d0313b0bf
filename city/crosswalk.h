#pragma once
// One approach of a crosswalk: it listens to the lamp views that govern it and keeps what they last
// said (cars may go straight, cars may turn on the arrow, people may cross). Flicker raises nothing,
// so a side reports green until the flicker ends and the lamp is switched off.
#include <vector>

#include "platform/scene/scene.h"

class ViewCarSemaphore;
class ViewPeopleSemaphore;

class SemaphoreMovementSide : public Component {
public:
    std::vector<ViewCarSemaphore*> carSemaphores;       ///< scene data
    std::vector<ViewPeopleSemaphore*> peopleSemaphores; ///< scene data

    // With several governing views the last event raised wins.
    void ChangeForwardMoveState(bool state) { forwardMoveState = state; }
    void ChangeArrowMoveState(bool state) { arrowMoveState = state; }
    void ChangePeopleMoveState(bool state) { peopleMoveState = state; }

    bool ForwardMoveState() const { return forwardMoveState; }
    bool ArrowMoveState() const { return arrowMoveState; }
    bool PeopleMoveState() const { return peopleMoveState; }
    bool flicker() const { return flicker_; }
    void SetFlicker(bool value) { flicker_ = value; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool arrowMoveState = false;
    bool forwardMoveState = false;
    bool peopleMoveState = false;
    bool flicker_ = false;
};
