#include "content/vehicle_templates.h"

#include "core/player_options.h"

#include "city/character_navigation_controller.h"
#include "city/waypoint.h"
#include "content/name_lists.h"
#include "content/officer_and_core.h"
#include "content/shapes.h"
#include "content/vehicle_tuning.h"
#include "core/clickable_object.h"
#include "core/vehicle_entry.h"
#include "platform/audio/audio.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/crowd_kit.h"
#include "platform/kits/outline.h"
#include "platform/kits/vehicle_drive.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "traffic/car_stats.h"
#include "traffic/citizen_script.h"
#include "traffic/parked_car.h"
#include "traffic/police_car.h"
#include "traffic/traffic_car.h"

namespace {
// What the officer's vehicles cannot pass through: the ground, buildings and their roofs, other vehicles.
const uint32_t kVehicleSolids = LayerMaskOf(CityLayers::Ground) | LayerMaskOf(CityLayers::Buildings) |
                                LayerMaskOf(CityLayers::Cars) | LayerMaskOf(CityLayers::Default);

// Car body paints, picked by the random source so the same seed paints the same city.
constexpr Color kPaints[] = {{0.75f, 0.1f, 0.1f, 1},   {0.1f, 0.3f, 0.7f, 1},   {0.9f, 0.9f, 0.9f, 1},
                             {0.15f, 0.15f, 0.15f, 1}, {0.85f, 0.7f, 0.1f, 1},  {0.2f, 0.55f, 0.3f, 1},
                             {0.55f, 0.55f, 0.6f, 1},  {0.45f, 0.25f, 0.15f, 1}};

struct WheelSet {
    std::array<WheelCollider*, 4> colliders{};  // front left, front right, rear left, rear right
};

// Four physics wheels named as the traffic driver expects ("FL", "FR", "BL", "BR").
WheelSet AddWheels(World& w, SceneObject* car, float halfTrack, float halfBase, const VehicleTuning& setup) {
    WheelSet set;
    const struct {
        const char* name;
        float x, z;
    } mounts[4] = {{"FL", -halfTrack, halfBase},
                   {"FR", halfTrack, halfBase},
                   {"BL", -halfTrack, -halfBase},
                   {"BR", halfTrack, -halfBase}};
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = Child(w, car, mounts[i].name, {mounts[i].x, setup.wheelRadius, mounts[i].z});
        auto* wheel = o->AddComponent<WheelCollider>();
        wheel->radius = setup.wheelRadius;
        wheel->mass = setup.wheelMass;
        wheel->suspensionDistance = setup.suspensionDistance;
        wheel->suspensionSpring = {setup.spring, setup.damper, 0.5f};
        Shape(o, LookKind::Wheel, {0.25f, setup.wheelRadius * 2, setup.wheelRadius * 2}, {0.08f, 0.08f, 0.08f, 1});
        set.colliders[static_cast<size_t>(i)] = wheel;
    }
    return set;
}

VehicleDrive* AddDrive(SceneObject* car, const WheelSet& wheels, const VehicleTuning& tuning) {
    auto* drive = car->AddComponent<VehicleDrive>();
    drive->tuning = tuning;
    drive->wheels = wheels.colliders;
    car->AddComponent<VehicleLights>();  // the drive lights its brake lamps, the driver its indicators
    return drive;
}

// Seat, door point and camera anchor shared by everything the officer drives.
void AddSeats(World& w, SceneObject* car, PoliceCar* equipment, float halfWidth) {
    equipment->playerSeat = &Child(w, car, "PlayerSeat", {-0.35f, 0.6f, 0.1f})->transform;
    equipment->doorPosition = &Child(w, car, "DoorPosition", {-halfWidth - 0.6f, 0.0f, 0.3f})->transform;
    equipment->cameraBrain = Child(w, car, "CameraAnchor", {0, 3.0f, -7.0f});
    equipment->cameraBrain->SetActive(false);
    equipment->doorObject = &Child(w, car, "Door", {-halfWidth, 0.9f, 0.3f})->transform;
}

// Light bar with its red and blue lamps, and the siren loop.
void AddSiren(World& w, SceneObject* vehicle, PoliceCar* equipment, Vector3 at, float width) {
    SceneObject* bar = Child(w, vehicle, "LightBar", at);
    Renderer* lamps = Shape(bar, LookKind::LightBar, {width, 0.15f, 0.3f}, {0.2f, 0.2f, 0.2f, 1});
    lamps->materials.resize(2);
    // Unlit glass a shade of the light it gives, in the player's palette.
    const SignalColours& colours = CurrentSignalColours();
    equipment->sirenRedColor = colours.sirenRed;
    equipment->sirenBlueColor = colours.sirenBlue;
    const auto glass = [](Color c) { return Color{0.1f + 0.7f * c.r, 0.1f + 0.7f * c.g, 0.1f + 0.7f * c.b, 1}; };
    const bool usual = &colours == &SignalColoursFor(false);
    lamps->materials[0].color = usual ? Color{0.8f, 0.1f, 0.1f, 1} : glass(colours.sirenRed);
    lamps->materials[1].color = usual ? Color{0.1f, 0.2f, 0.9f, 1} : glass(colours.sirenBlue);
    equipment->hasSiren = true;
    equipment->sirenRenderer = lamps;
    equipment->redMatID = 0;
    equipment->blueMatID = 1;
    auto* siren = vehicle->AddComponent<AudioSource>();
    siren->clip = {"siren", 2.0f};
    siren->loop = true;
    siren->playOnAwake = false;
}

// The engine's loop, added after the siren (the vehicle's first source is its siren); the vehicle's
// controller runs it and sets its pitch.
AudioSource* AddEngine(SceneObject* vehicle) {
    auto* engine = vehicle->AddComponent<AudioSource>();
    engine->clip = {"engine", 1.0f};
    engine->loop = true;
    engine->playOnAwake = false;
    engine->volume = 0.6f;
    return engine;
}

// The driver's figure as it sits at the wheel, shown through the cabin's glass while the walking body
// (the record's rig, which getting out shows) is hidden.
class SeatedFigure : public Component {
public:
    SceneObject* rig = nullptr;
    SceneObject* figure = nullptr;

protected:
    void LateUpdate() override {
        if (!rig || !figure) return;
        const bool seated = !rig->activeSelf();
        if (figure->activeSelf() != seated) figure->SetActive(seated);
    }
};

SceneObject* AddDriver(World& w, SceneObject* car, RandomSource& random) {
    SceneObject* driver = Child(w, car, "Driver", {-0.35f, 0.55f, 0.1f});
    driver->tag = "Driver";
    driver->layer = CityLayers::People;
    auto* record = driver->AddComponent<CitizenScript>();
    record->isCitizen = false;
    record->isMale = random.Range(0, 2) == 0;
    record->nameListMale = &CityNameLists().male;
    record->nameListFemale = &CityNameLists().female;
    SceneObject* rig = Child(w, driver, "Rig");
    Shape(rig, LookKind::Person, {0.5f, 1.75f, 0.3f}, {0.3f, 0.35f, 0.5f, 1});
    rig->SetActive(false);  // the seated figure stands in for it while the driver sits in the car
    record->rig = rig;
    record->head = &Child(w, driver, "Head", {0, 0.7f, 0})->transform;
    // Raised so the head and shoulders sit in the cabin's glass, above the body's waistline.
    SceneObject* seated = Child(w, driver, "SeatedFigure", {0, 1.15f, 0});
    Shape(seated, LookKind::Person, {0.5f, 1.75f, 0.3f}, {0.3f, 0.35f, 0.5f, 1});
    auto* figure = driver->AddComponent<SeatedFigure>();
    figure->rig = rig;
    figure->figure = seated;
    driver->AddComponent<Animator>()->seated = true;
    // Taps reach a driver only while the car stands pulled over; the capsule fills the cabin over the seat,
    // so a tap on the door, the window or the roof over the driver reaches them.
    auto* col = driver->AddComponent<CapsuleCollider>();
    col->radius = 0.45f;
    col->height = 1.5f;
    col->center = {0, 0.55f, 0};  // from the seat up to the roof; a tap low on the car's middle stays the car's
    col->isTrigger = true;
    col->SetEnabled(false);
    driver->AddComponent<ClickableObject>()->type = ClickableObject::Type::Driver;
    return driver;
}
}  // namespace

VehicleTuning TrafficCarSetup() { return ContentVehicleTunings().Row("Traffic"); }

SceneObject* BuildTrafficCar(World& w, const VehicleTuning& setup) {
    World::BuildScope scope(w);
    SceneObject* car = w.CreateObject("TrafficCar");
    car->tag = "Car";
    car->layer = CityLayers::Cars;
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = setup.mass;
    // The hull reaches up to the cabin's roof: a tap on the cabin or the roof is a tap on the car.
    auto* hull = car->AddComponent<BoxCollider>();
    hull->size = {1.8f, 1.55f, 4.3f};
    hull->center = {0, 1.125f, 0};
    const Color paint = kPaints[static_cast<size_t>(w.random.Range(0, static_cast<int>(std::size(kPaints))))];
    Shape(Child(w, car, "Body", {0, 0.85f, 0}), LookKind::Car, {1.8f, 1.0f, 4.3f}, paint);
    Shape(Child(w, car, "Cabin", {0, 1.6f, -0.2f}), LookKind::Cabin, {1.6f, 0.6f, 2.2f}, {0.2f, 0.25f, 0.3f, 1});
    const WheelSet wheels = AddWheels(w, car, 0.8f, 1.35f, setup);
    AddDrive(car, wheels, setup);

    auto* driverExit = car->AddComponent<EnterExitCar>();
    AddDriver(w, car, w.random);
    driverExit->seat = &Child(w, car, "DriverSeat", {-0.35f, 0.55f, 0.1f})->transform;
    driverExit->exitPosition = &Child(w, car, "DriverExit", {-1.6f, 0.0f, 0.3f})->transform;
    driverExit->enterPosition = driverExit->exitPosition;
    auto* driverAnim = car->GetComponentInChildren<Animator>(true);
    driverExit->driverAnim = driverAnim;

    auto* helper = car->AddComponent<CarHelper>();
    helper->wheelColliders = wheels.colliders;
    helper->COM = &Child(w, car, "COM", {0, 0.45f, 0})->transform;
    auto* equipment = car->AddComponent<PoliceCar>();
    equipment->hasSiren = false;
    AddSeats(w, car, equipment, 0.9f);
    // The probes start inside the hull, ahead of the front axle, so they never see their own car.
    Child(w, car, "RayC", {0, 0.5f, 1.35f + 0.6f});
    SceneObject* window = Child(w, car, "LeftWindow", {-0.81f, 1.6f, 0.3f});
    Shape(window, LookKind::Plain, {0.02f, 0.5f, 0.9f}, {0.6f, 0.7f, 0.8f, 0.5f});
    auto* traffic = car->AddComponent<TrafficCar>();
    traffic->wCollider = {wheels.colliders[1], wheels.colliders[0], wheels.colliders[3], wheels.colliders[2]};
    // The driver's law pulls with the tuning's torque (carPower × 30) and steers to its lock.
    traffic->carSetting.carPower = setup.motorTorque / 30.0f;
    traffic->carSetting.maxSteerAngle = setup.steerLock;
    traffic->carSetting.springs = setup.spring;
    traffic->carSetting.dampers = setup.damper;
    traffic->detectLayer = LayerMaskOf(CityLayers::Cars) | LayerMaskOf(CityLayers::Stop);
    traffic->leftWindow = &window->transform;
    traffic->windowOffset = {-0.81f, 1.15f, 0.3f};  // sunk into the door
    traffic->windowSpeed = 2.0f;
    car->AddComponent<ClickableObject>()->type = ClickableObject::Type::Car;
    car->AddComponent<Outline>()->SetEnabled(false);
    // The lights mark it while it is inside an intersection or on a crosswalk.
    car->AddComponent<CrowdVehicleAgent>();
    return car;
}

SceneObject* BuildPoliceCar(World& w, const VehicleTuning& setup) {
    World::BuildScope scope(w);
    SceneObject* car = w.CreateObject("PoliceCar");
    car->tag = "PoliceCar";
    MarkShownAs(car, ScreenRole::PatrolCar);
    car->layer = CityLayers::Cars;
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = setup.mass;
    auto* hull = car->AddComponent<BoxCollider>();
    hull->size = {1.9f, 1.0f, 4.6f};
    hull->center = {0, 0.85f, 0};
    Shape(Child(w, car, "Body", {0, 0.85f, 0}), LookKind::PoliceCar, {1.9f, 1.0f, 4.6f}, {0.1f, 0.12f, 0.2f, 1});
    Shape(Child(w, car, "Cabin", {0, 1.6f, -0.2f}), LookKind::Cabin, {1.7f, 0.6f, 2.3f}, {0.9f, 0.9f, 0.92f, 1});
    const WheelSet wheels = AddWheels(w, car, 0.85f, 1.45f, setup);
    for (WheelCollider* wheel : wheels.colliders) wheel->gameObject()->AddComponent<CarWheel>()->wheel = wheel;
    AddDrive(car, wheels, setup);
    auto* controller = car->AddComponent<CarController>();
    controller->centerOfMass = &Child(w, car, "COM", {0, 0.45f, 0})->transform;
    controller->SetEnabled(false);  // the officer is not in it yet
    auto* equipment = car->AddComponent<PoliceCar>();
    equipment->driveMode = -1;  // the police car answers as its own tuning, upgrades and all
    AddSeats(w, car, equipment, 0.95f);
    AddSiren(w, car, equipment, {0, 1.95f, -0.2f}, 1.2f);
    controller->engine = AddEngine(car);
    auto* traffic = car->AddComponent<TrafficCar>();  // every police-tagged car carries one
    traffic->wCollider = {wheels.colliders[1], wheels.colliders[0], wheels.colliders[3], wheels.colliders[2]};
    traffic->SetEnabled(false);
    car->AddComponent<ClickableObject>()->type = ClickableObject::Type::DrivenCar;
    return car;
}

SceneObject* BuildMotorcycle(World& w) {
    World::BuildScope scope(w);
    SceneObject* bike = w.CreateObject("PoliceMotorcycle");
    bike->tag = "Motorcycle";
    bike->layer = CityLayers::Cars;  // solid for the cars, the helicopter and the cameras
    auto* body = bike->AddComponent<Rigidbody>();
    body->mass = 250.0f;
    body->isKinematic = true;
    auto* hull = bike->AddComponent<BoxCollider>();
    hull->size = {0.8f, 1.2f, 2.1f};
    hull->center = {0, 0.6f, 0};
    Shape(Child(w, bike, "Body", {0, 0.6f, 0}), LookKind::Motorcycle, {0.7f, 1.1f, 2.1f}, {0.92f, 0.92f, 0.95f, 1});
    auto* controller = bike->AddComponent<BikeController>();
    controller->seat = &Child(w, bike, "Seat", {0, 0.55f, -0.2f})->transform;
    controller->solidMask = kVehicleSolids;
    controller->SetEnabled(false);
    auto* equipment = bike->AddComponent<PoliceCar>();
    // The light bar sits on a post over the rear wheel, fixed to the frame.
    Shape(Child(w, bike, "LightBarPost", {0, 0.82f, -0.72f}), LookKind::Plain, {0.06f, 0.36f, 0.06f},
          {0.15f, 0.15f, 0.15f, 1});
    AddSiren(w, bike, equipment, {0, 1.05f, -0.72f}, 0.5f);
    controller->engine = AddEngine(bike);
    return bike;
}

SceneObject* BuildHelicopter(World& w, SceneObject* controlPanel) {
    World::BuildScope scope(w);
    SceneObject* heli = w.CreateObject("PoliceHelicopter");
    heli->tag = "Helicopter";
    heli->layer = CityLayers::Cars;
    auto* body = heli->AddComponent<Rigidbody>();
    body->mass = 2500.0f;
    body->isKinematic = true;
    auto* hull = heli->AddComponent<BoxCollider>();
    hull->size = {2.4f, 2.6f, 7.0f};
    hull->center = {0, 1.3f, 0};
    Shape(Child(w, heli, "Body", {0, 1.3f, 0}), LookKind::Helicopter, {2.4f, 2.6f, 7.0f}, {0.1f, 0.15f, 0.35f, 1});
    Shape(Child(w, heli, "Rotor", {0, 2.8f, 0}), LookKind::Rotor, {10.0f, 0.1f, 0.4f}, {0.15f, 0.15f, 0.15f, 1});
    auto* flight = heli->AddComponent<HelicopterController>();
    flight->solidMask = kVehicleSolids;
    flight->hullSize = hull->size;
    flight->SetEnabled(false);
    auto* enter = heli->AddComponent<HelicopterEnter>();
    enter->controller = flight;
    enter->playerEnterPos = &Child(w, heli, "PlayerEnterPos", {0, 1.0f, 1.0f})->transform;
    if (controlPanel) {
        enter->controlPanel = controlPanel->AddComponent<HelicopterControlPanel>();
        controlPanel->SetActive(false);
    }
    SceneObject* camera = Child(w, heli, "HelicopterCamera");
    camera->transform.SetParent(nullptr, true);  // a chase camera of its own, not carried by the body
    camera->AddComponent<Camera>();
    auto* chase = camera->AddComponent<FollowCamera>();
    chase->follow = &heli->transform;
    chase->lookAt = &heli->transform;
    chase->offset = {0, 7.0f, -16.0f};
    chase->obstacleMask = LayerMaskOf(CityLayers::Buildings);
    camera->SetActive(false);
    enter->helicopterCamera = camera;
    SceneObject* sounds = Child(w, heli, "RotorSound");
    auto* rotor = sounds->AddComponent<AudioSource>();
    rotor->clip = {"rotor", 1.0f};
    rotor->loop = true;
    sounds->SetActive(false);
    enter->helicopterSounds = sounds;
    return heli;
}

VehicleTuning PoliceCarSetup() { return ContentVehicleTunings().Row("Patrol"); }

namespace {
// Each catalogue vehicle has a paint of its own, so the player tells the owned cars apart.
constexpr Color kPolicePaints[] = {{0.1f, 0.12f, 0.2f, 1},  {0.85f, 0.85f, 0.88f, 1}, {0.05f, 0.05f, 0.06f, 1},
                                   {0.15f, 0.25f, 0.5f, 1}, {0.2f, 0.22f, 0.18f, 1},  {0.5f, 0.08f, 0.1f, 1},
                                   {0.3f, 0.3f, 0.32f, 1},  {0.92f, 0.92f, 0.95f, 1}};
Color PaintOf(int carID) {
    const size_t n = std::size(kPolicePaints);
    return kPolicePaints[static_cast<size_t>(carID < 0 ? 0 : carID) % n];
}
}  // namespace

SceneObject* BuildPlayerVehicle(World& w, const CarsScriptebleObject::Vehicles& car) {
    World::BuildScope scope(w);
    SceneObject* vehicle = nullptr;
    if (car.isMotorcycle()) {
        vehicle = BuildMotorcycle(w);
    } else {
        const VehicleTunings& tunings = ContentVehicleTunings();
        const VehicleTuning* own = tunings.OfCar(car.car_ID);
        vehicle = BuildPoliceCar(w, own ? *own : PoliceCarSetup());
        if (Transform* body = vehicle->transform.Find("Body"))
            if (auto* paint = body->gameObject()->GetComponent<Renderer>())
                paint->material().color = PaintOf(car.car_ID);
    }
    auto* stats = vehicle->AddComponent<CarStats>();
    stats->carMaxHP = 50.0f;  // three or four hard rams stop a stolen car
    stats->manPosition = &Child(w, vehicle, "ManPosition", {-0.35f, 0.55f, 0.1f})->transform;
    // On the body itself rather than an object of its own: a new object would shift the ids of everything
    // made after the car, and traffic reads ids.
    if (Transform* body = vehicle->transform.Find("Body")) {
        stats->bodyLook = body->gameObject()->GetComponent<Renderer>();
        auto* smoke = body->gameObject()->AddComponent<ParticleSystem>();
        smoke->kind = "smoke";
        smoke->emissionRate = 14.0f;
        stats->smoke = smoke;
    }
    return vehicle;
}

SceneObject* BuildGarageModel(World& w, const CarsScriptebleObject::Vehicles& car) {
    World::BuildScope scope(w);
    SceneObject* model = w.CreateObject("GarageModel");
    if (car.isMotorcycle()) {
        Shape(Child(w, model, "Body", {0, 0.6f, 0}), LookKind::Motorcycle, {0.7f, 1.1f, 2.1f}, PaintOf(car.car_ID));
        return model;
    }
    Shape(Child(w, model, "Body", {0, 0.85f, 0}), LookKind::PoliceCar, {1.9f, 1.0f, 4.6f}, PaintOf(car.car_ID));
    Shape(Child(w, model, "Cabin", {0, 1.6f, -0.2f}), LookKind::Cabin, {1.7f, 0.6f, 2.3f}, {0.9f, 0.9f, 0.92f, 1});
    for (const Vector3 at : {Vector3{-0.85f, 0.36f, 1.45f}, Vector3{0.85f, 0.36f, 1.45f},
                             Vector3{-0.85f, 0.36f, -1.45f}, Vector3{0.85f, 0.36f, -1.45f}})
        Shape(Child(w, model, "Wheel", at), LookKind::Wheel, {0.25f, 0.72f, 0.72f}, {0.08f, 0.08f, 0.08f, 1});
    return model;
}

SceneObject* BuildParkedCar(World& w) {
    World::BuildScope scope(w);
    SceneObject* car = w.CreateObject("ParkedCar");
    car->tag = "ParkedCar";
    car->layer = CityLayers::Cars;
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = 1500.0f;
    body->isKinematic = true;  // a parked car does not roll; the tow takes it away whole
    auto* hull = car->AddComponent<BoxCollider>();
    hull->size = {1.8f, 1.3f, 4.3f};
    hull->center = {0, 0.65f, 0};
    const Color paint = kPaints[static_cast<size_t>(w.random.Range(0, static_cast<int>(std::size(kPaints))))];
    Shape(Child(w, car, "Body", {0, 0.85f, 0}), LookKind::Car, {1.8f, 1.0f, 4.3f}, paint);
    Shape(Child(w, car, "Cabin", {0, 1.6f, -0.2f}), LookKind::Cabin, {1.6f, 0.6f, 2.2f}, {0.2f, 0.25f, 0.3f, 1});
    car->AddComponent<ClickableObject>()->type = ClickableObject::Type::ParkedCar;
    car->AddComponent<ParkedCar>();
    car->AddComponent<Outline>()->SetEnabled(false);
    return car;
}

SceneObject* BuildPedestrian(World& w) {
    World::BuildScope scope(w);
    SceneObject* person = w.CreateObject("Pedestrian");
    person->tag = "Citizen";
    person->layer = 13;
    auto* body = person->AddComponent<Rigidbody>();
    body->mass = 70.0f;
    body->isKinematic = true;  // walkers are moved along their waypoints
    auto* capsule = person->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.75f;
    capsule->center = {0, 0.875f, 0};
    auto* record = person->AddComponent<CitizenScript>();
    record->isCitizen = true;
    record->isMale = PeopleRandom(w).Range(0, 2) == 0;
    record->nameListMale = &CityNameLists().male;
    record->nameListFemale = &CityNameLists().female;
    // The drawn body is the second child: the pedestrian optimiser hides it when the officer is far.
    record->head = &Child(w, person, "Head", {0, 1.65f, 0})->transform;
    SceneObject* rig = Child(w, person, "Rig", {0, 0.875f, 0});
    constexpr Color kClothes[] = {
        {0.6f, 0.2f, 0.2f, 1}, {0.2f, 0.4f, 0.6f, 1}, {0.3f, 0.5f, 0.3f, 1}, {0.5f, 0.45f, 0.3f, 1}};
    Shape(rig, LookKind::Person, {0.5f, 1.75f, 0.3f}, kClothes[static_cast<size_t>(PeopleRandom(w).Range(0, 4))]);
    record->rig = rig;
    person->AddComponent<Animator>();
    person->AddComponent<ClickableObject>()->type = ClickableObject::Type::Citizen;
    // A car at 30 km/h (8 m/s) knocks a walker down; one at 100 km/h kills.
    person->AddComponent<HealthController>()->maxHealth = 28.0f;
    person->GetComponent<HealthController>()->currentHealth = 28.0f;
    person->AddComponent<CrowdWalker>();
    auto* walker = person->AddComponent<CharacterNavigationController>();
    walker->figure = &rig->transform;
    walker->forceToBeHitted = 5.0f;
    person->AddComponent<WaypointNavigator>();
    return person;
}
