#include "tools/traffic_watch.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/lane_network.h"
#include "platform/physics/physics.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/traffic_car.h"

namespace {
constexpr float kStandingSpeed = 0.5;  // km/h on the car's reading
}

bool TrafficWatch::ClosedStopLineAhead(const Transform& car) {
    // An enabled "Stop" volume within a few metres ahead: the car waits at a red light, not in a queue.
    return ClosedStopLineNear(car.position() + car.forward() * 4.0f, 4.0f);
}

bool TrafficWatch::ClosedStopLineNear(const Vector3& at, float radius) {
    nearby_.clear();
    Physics::OverlapSphere(at, radius, nearby_, LayerMaskOf(kStopLayer));
    for (Collider* c : nearby_)
        if (c->CompareTag("Stop") && c->isActiveAndEnabled()) return true;
    return false;
}

bool TrafficWatch::GoodReasonToStand(const TrafficCar& driver, const Transform& car) {
    if (driver.isPullingNow || driver.canBePulledOver || driver.isParking || driver.isPulledOver) return true;
    // The officer, on foot or in the police car, standing in the car's way.
    for (const Transform* officer : {traffic->playerTransform, traffic->policeCar}) {
        if (!officer || !officer->gameObject()->activeInHierarchy()) continue;
        const Vector3 local = car.InverseTransformPoint(officer->position());
        if (local.z > 0.0f && local.z < 12.0f && std::abs(local.x) < 3.0f) return true;
    }
    // A red light at the end of its lane (the car at the stop line or queued behind it), or at the
    // start of the junction move it has joined but not yet begun.
    const WaypointContainer* lane = driver.atualWayScript;
    if (!lane || lane->pointCount() < 2) return false;
    if (ClosedStopLineNear(lane->PointPosition(lane->pointCount() - 1), 1.5f)) return true;
    const Vector3 start = lane->PointPosition(0);
    return Vector3::Dot(car.position() - start, lane->PointPosition(1) - start) < 0.0f &&
           ClosedStopLineNear(start, 1.0f);
}

void TrafficWatch::WatchStand(Track& t, const TrafficCar& driver, const Transform& car, bool active) {
    const bool driving = active && driver.enabled() && driver.moveCar;
    const Vector3 here = car.position();
    if (!driving || Vector3::Distance(here, t.anchor) > kStuckMetres) {
        t.anchor = here;
        t.standSeconds = 0.0f;
        t.stuckCounted = false;
        return;
    }
    // A good reason holds the clock: a queue that stays put through several greens is still stuck.
    if (GoodReasonToStand(driver, car)) return;
    t.standSeconds += kSampleSeconds;
    longestStand_ = std::max(longestStand_, t.standSeconds);
    if (t.standSeconds >= kStuckSeconds && !t.stuckCounted) {
        t.stuckCounted = true;
        ++stuck_;
    }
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
        WatchStand(t, *driver, *car, active);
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
