#pragma once
// Keeps a little history of the traffic fleet for the state report: how far each fleet car has driven
// and how long an active car has stood still with nothing ahead of it (no queue, no red light), so
// that a headless run can tell living traffic from stuck cars. A car is stuck when it has not moved
// 1 m in 60 s for any reason but a red light, a pull-over, the officer or the officer's car in front
// (a pause stops the game clock the watch samples on).
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class CarManagerOptimized;
class TrafficCar;

class TrafficWatch : public Component {
public:
    CarManagerOptimized* traffic = nullptr;  ///< the fleet watched; none: the one on this object
    static constexpr float kSampleSeconds = 0.5f;

    struct Track {
        Vector3 last;
        bool wasActive = false;
        float travelled = 0.0f;  ///< metres driven while active, over every spawn
        float stillSeconds = 0.0f;
        float longestStill = 0.0f;
        float longestBraked = 0.0f;  ///< the longest stand with something ahead of it
        float braked = 0.0f;
        bool stoodAndWentOn = false;  ///< stood braked for a while and then drove on
        bool atRedLight = false;      ///< the current stand is at a stop line that is closed
        bool wentOnAtGreen = false;   ///< stood at a closed stop line and drove on once it opened
        Vector3 anchor;               ///< where the current stand began
        float standSeconds = 0.0f;    ///< within 1 m of the anchor for no good reason
        bool stuckCounted = false;    ///< the current stand has been counted as stuck
    };
    static constexpr float kStuckSeconds = 60.0f;
    static constexpr float kStuckMetres = 1.0f;
    static constexpr int kStopLayer = 12;
    const std::vector<Track>& tracks() const { return tracks_; }
    int stuck() const { return stuck_; }  ///< stands of a car that reached kStuckSeconds, since the start
    float longestStand() const { return longestStand_; }

private:
    void Start() override;
    void Sample();
    std::vector<Track> tracks_;
    std::vector<Collider*> nearby_;  // reused by every sample
    bool ClosedStopLineAhead(const Transform& car);
    bool ClosedStopLineNear(const Vector3& at, float radius);
    // A reason to stand that is not a fault of the traffic.
    bool GoodReasonToStand(const TrafficCar& driver, const Transform& car);
    void WatchStand(Track& t, const TrafficCar& driver, const Transform& car, bool active);
    int stuck_ = 0;
    float longestStand_ = 0.0f;
};
