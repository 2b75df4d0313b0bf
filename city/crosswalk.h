#pragma once
// One approach of a crosswalk: it listens to the lamp views that govern it and keeps what they last
// said (cars may go straight, cars may turn on the arrow, people may cross). Flicker raises nothing,
// so a side reports green until the flicker ends and the lamp is switched off.
//
// Its trigger volume covers the crosswalk and the kerbs at its ends: walkers inside are listed and
// told whether they face red, driving agents inside are marked. It also opens and closes the crowd's
// crossing over the road as the pedestrian light changes, which is what holds walkers at the kerb.
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class CrowdWalker;
class ViewCarSemaphore;
class ViewPeopleSemaphore;

class SemaphoreMovementSide : public Component {
public:
    std::vector<ViewCarSemaphore*> carSemaphores;        ///< scene data
    std::vector<ViewPeopleSemaphore*> peopleSemaphores;  ///< scene data
    // Walkers inside the volume; one that entered twice is listed twice.
    std::vector<CrowdWalker*> passersbies;
    // Scene data: the road part of the crosswalk, centred on this object, z across the road (m, half sizes).
    Vector3 crossingHalfExtents;

    // With several governing views the last event raised wins.
    void ChangeForwardMoveState(bool state) { forwardMoveState = state; }
    void ChangeArrowMoveState(bool state) { arrowMoveState = state; }
    void ChangePeopleMoveState(bool state);

    bool ForwardMoveState() const { return forwardMoveState; }
    bool ArrowMoveState() const { return arrowMoveState; }
    bool PeopleMoveState() const { return peopleMoveState; }
    int PassersbiesOnCrosswalk() const { return static_cast<int>(passersbies.size()); }
    // Any listed walker moving at 0.1 m/s or more.
    bool IsPassersbiesMoving() const;
    // Listed walkers held at a kerb by a red light, and listed walkers moving at 0.1 m/s or more.
    int WaitingPassersbies() const;
    int MovingPassersbies() const;
    // Walkers on the road part now (the crowd's count), and whether any of them walks.
    int WalkersOnRoad() const;
    int crossing() const { return crossing_; }
    bool flicker() const { return flicker_; }
    void SetFlicker(bool value) { flicker_ = value; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    Sequence Release(CrowdWalker* walker);

    bool arrowMoveState = false;
    bool forwardMoveState = false;
    bool peopleMoveState = false;
    bool flicker_ = false;
    int crossing_ = -1;
};
