#pragma once
// The city's traffic lights: a controller on every signalled junction with its timings, lamp heads at
// each approach and crosswalk end, a crosswalk side per crosswalk, and the "Stop" volumes that hold
// each car way's waiting lanes while that way must wait or walkers are still on its crosswalks.
#include <vector>

#include "content/city_layout.h"
#include "platform/base/value.h"
#include "platform/scene/scene.h"

class BoxCollider;
class SemaphoreMovementSide;
class ViewCarSemaphore;

// The Stop volumes of one car way, switched by the green of one of the way's heads: enabled from
// creation (every light starts red) and whenever the green goes off, disabled while it is on.
class StopVolumes : public Component {
public:
    int way = 0;                                ///< the light group of the layout
    ViewCarSemaphore* signal = nullptr;         ///< scene data: a head of this way
    std::vector<BoxCollider*> volumes;          ///< scene data: one across each waiting lane
    std::vector<SemaphoreMovementSide*> sides;  ///< scene data: the crosswalks this way's cars drive over
    // Scene data: every move of the way turns (the stem of a T), so its arrow lets it go like a green.
    // Its head never shows a green: held on red and arrow alike, its queue would never drain.
    bool goesOnArrow = false;

    void OnWayGreen(bool green);
    void OnWayArrow(bool arrow);
    bool waiting() const { return waiting_; }
    bool walkersCrossing() const { return walkersCrossing_; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;

private:
    void Hold(bool hold);
    bool MayGo() const { return green_ || (goesOnArrow && arrow_); }
    bool waiting_ = true;
    bool green_ = false;
    bool arrow_ = false;
    bool walkersCrossing_ = false;
    bool applied_ = false;
};

// Builds the lights of every signalled junction under a "Lights" object; returns it.
SceneObject* BuildCityLights(World& world, Transform* parent, const CityLayout& city);

// What the `lights` section of the state report shows: per controller its kind, phase, lamps lit and Stop volumes.
Value DescribeLights(World& world);
