#pragma once
// The vehicles of the city as templates: the traffic car with its driver, the police car, the police
// motorcycle and the helicopter.
class World;
class SceneObject;

// Physics of a car; the traffic car's values are the ones its driver is tuned for.
struct VehicleSetup {
    float mass = 4000.0f;             ///< kg
    float wheelRadius = 0.36f;        ///< m
    float wheelMass = 1500.0f;        ///< kg
    float suspensionDistance = 0.05f; ///< m
    float spring = 25000.0f;          ///< N/m
    float damper = 1500.0f;           ///< N·s/m
    int layer = 9;                    ///< the layer cars are on
};

VehicleSetup TrafficCarSetup();
SceneObject* BuildTrafficCar(World& world, const VehicleSetup& setup);
SceneObject* BuildPoliceCar(World& world, const VehicleSetup& setup);
SceneObject* BuildMotorcycle(World& world);
// controlPanel: the on-screen panel object of the flight controls, hidden until boarding.
SceneObject* BuildHelicopter(World& world, SceneObject* controlPanel);
VehicleSetup PoliceCarSetup();
// A car standing at the kerb: no driver, no wheels of physics, towable.
SceneObject* BuildParkedCar(World& world);
// A pedestrian with a person record.
SceneObject* BuildPedestrian(World& world);
