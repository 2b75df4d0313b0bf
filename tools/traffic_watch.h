#pragma once
// Keeps a little history of the traffic fleet for the state report: how far each fleet car has driven
// and how long an active car has stood still with nothing ahead of it (no queue, no red light), so
// that a headless run can tell living traffic from stuck cars.
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class CarManagerOptimized;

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
    };
    static constexpr int kStopLayer = 12;
    const std::vector<Track>& tracks() const { return tracks_; }

private:
    void Start() override;
    void Sample();
    std::vector<Track> tracks_;
    std::vector<Collider*> nearby_;  // reused by every sample
    bool ClosedStopLineAhead(const Transform& car);
};
