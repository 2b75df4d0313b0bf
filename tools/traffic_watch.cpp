#include "tools/traffic_watch.h"

#include <algorithm>

#include "platform/physics/physics.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/traffic_car.h"

namespace {
constexpr float kStandingSpeed = 0.5;  // km/h on the car's reading
}

bool TrafficWatch::ClosedStopLineAhead(const Transform& car) {
    // An enabled "Stop" volume within a few metres ahead: the car waits at a red light, not in a queue.
    nearby_.clear();
    Physics::OverlapSphere(car.position() + car.forward() * 4.0f, 4.0f, nearby_, LayerMaskOf(kStopLayer));
    for (Collider* c : nearby_)
        if (c->CompareTag("Stop") && c->isActiveAndEnabled()) return true;
    return false;
}

void TrafficWatch::Start() {
    if (!traffic) traffic = GetComponent<CarManagerOptimized>();
    InvokeRepeating("Sample", &TrafficWatch::Sample, kSampleSeconds, kSampleSeconds);
}

void TrafficWatch::Sample() {
    if (!traffic) return;
    tracks_.resize(traffic->carInstances.size());
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        Track& t = tracks_[i];
        const Transform* car = traffic->carInstances[i];
        const TrafficCar* driver = traffic->carScripts[i];
        const bool active = car->gameObject()->activeInHierarchy();
        const Vector3 here = car->position();
        if (active && t.wasActive) t.travelled += Vector3::Distance(here, t.last);
        t.last = here;
        t.wasActive = active;
        const bool driving = active && driver->enabled() && driver->moveCar && !driver->isPulledOver;
        const bool standing = driving && driver->speed < kStandingSpeed;
        // Something ahead (a queue, a stop volume) is a reason to stand; nothing ahead is not.
        const bool blocked = driver->brake > 0.0f;
        t.stillSeconds = standing && !blocked ? t.stillSeconds + kSampleSeconds : 0.0f;
        t.longestStill = std::max(t.longestStill, t.stillSeconds);
        if (standing && blocked) {
            if (t.braked == 0.0f) t.atRedLight = ClosedStopLineAhead(*car);
            t.braked += kSampleSeconds;
            t.longestBraked = std::max(t.longestBraked, t.braked);
        } else {
            if (driving && t.braked >= 2.0f && driver->speed > 5.0f) {
                t.stoodAndWentOn = true;
                if (t.atRedLight) t.wentOnAtGreen = true;
            }
            if (!standing) t.braked = 0.0f;
        }
    }
}
