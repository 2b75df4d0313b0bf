/*
 * Marks reported cars and removes cars from a fleet, working on lists that the caller owns. The
 * car's followPin ties it to its entry in enemyPins, so marking sets both and removal clears both.
 */
#include "traffic/fleet_lists.h"

#include <algorithm>

#include "platform/kits/map_marker.h"
#include "platform/scene/world.h"
#include "traffic/traffic_car.h"

MapMarker* MarkReportedCar(World& world, TrafficCar& car, Transform& target, const std::string& pinTemplate,
                           Transform* mapCanvas, std::vector<MapMarker*>& enemyPins) {
    MapMarker* pin = nullptr;
    if (!pinTemplate.empty())
        if (SceneObject* made = world.Instantiate(pinTemplate, {}, Quaternion::identity(), mapCanvas)) {
            pin = made->GetComponent<MapMarker>();
            if (!pin) pin = made->AddComponent<MapMarker>();
            pin->SetTarget(&target);
            enemyPins.push_back(pin);
        }
    // The car counts as reported even when no marker could be made; followPin is then null and
    // removal skips the marker part.
    car.enemyCar = true;
    car.followPin = pin ? pin->gameObject() : nullptr;
    return pin;
}

void RemoveFleetCar(World& world, Transform* car, std::vector<Transform*>& cars, std::vector<TrafficCar*>& drivers,
                    std::vector<MapMarker*>& enemyPins) {
    auto it = std::find(cars.begin(), cars.end(), car);
    if (it == cars.end()) return;
    // Taken before any erase, because the same index finds the driver in the second list.
    const auto index = static_cast<std::size_t>(it - cars.begin());
    TrafficCar* script = index < drivers.size() ? drivers[index] : nullptr;
    if (script && script->enemyCar && script->followPin) {
        SceneObject* pin = script->followPin;
        enemyPins.erase(
            std::remove_if(enemyPins.begin(), enemyPins.end(), [pin](MapMarker* m) { return m->gameObject() == pin; }),
            enemyPins.end());
        // Destroyed after its list entry is gone, since the search above reads each marker's
        // object.
        world.Destroy(pin);
        script->followPin = nullptr;
    }
    cars.erase(it);
    // The driver list may be shorter than the car list; then just the transform is removed.
    if (index < drivers.size()) drivers.erase(drivers.begin() + static_cast<std::ptrdiff_t>(index));
}
