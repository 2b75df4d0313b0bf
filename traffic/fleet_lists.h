#pragma once
// What the two fleet managers (CarManager, CarManagerOptimized) share: index-aligned lists of car
// transforms and their AI drivers, and the map markers of reported cars.
#include <string>
#include <vector>

class MapMarker;
class TrafficCar;
class Transform;
class World;

// Marks the car as reported, with a marker from the template on the map canvas pointing at target (no
// marker while the template is empty or unknown); returns the marker.
MapMarker* MarkReportedCar(World& world, TrafficCar& car, Transform& target, const std::string& pinTemplate,
                           Transform* mapCanvas, std::vector<MapMarker*>& enemyPins);
// Takes the car out of both lists; a reported car's marker goes first.
void RemoveFleetCar(World& world, Transform* car, std::vector<Transform*>& cars, std::vector<TrafficCar*>& drivers,
                    std::vector<MapMarker*>& enemyPins);
