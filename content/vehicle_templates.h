#pragma once
// The vehicles of the city as templates: the traffic car with its driver, the police car, the police
// motorcycle and the helicopter.
#include "platform/kits/vehicle_drive.h"
#include "progression/cars_upgrades.h"

class World;
class SceneObject;

// The tuning rows of vehicles.json the city's cars are built from ("Traffic", "Patrol").
VehicleTuning TrafficCarSetup();
VehicleTuning PoliceCarSetup();
// A car of this tuning: its body, wheels and drive; the traffic car's driver law takes its torque and lock.
SceneObject* BuildTrafficCar(World& world, const VehicleTuning& tuning);
SceneObject* BuildPoliceCar(World& world, const VehicleTuning& tuning);
SceneObject* BuildMotorcycle(World& world);
// controlPanel: the on-screen panel object of the flight controls, hidden until boarding.
SceneObject* BuildHelicopter(World& world, SceneObject* controlPanel);
// A catalogue vehicle as the city drives it (a police car, or the motorcycle for car_ID 7), with its
// condition keeper; its upgrades are fitted when it is placed.
SceneObject* BuildPlayerVehicle(World& world, const CarsScriptebleObject::Vehicles& car);
// The model of a catalogue vehicle on the garage turntable: looks only.
SceneObject* BuildGarageModel(World& world, const CarsScriptebleObject::Vehicles& car);
// A car standing at the kerb: no driver, no wheels of physics, towable.
SceneObject* BuildParkedCar(World& world);
// A pedestrian with a person record.
SceneObject* BuildPedestrian(World& world);
