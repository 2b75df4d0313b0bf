// The drive seam: every writer fills one record, VehicleDrive turns it into wheel values from the
// car's tuning, and the tuning rows of vehicles.json decide how a car drives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "content/data_files.h"
#include "content/vehicle_templates.h"
#include "content/vehicle_tuning.h"
#include "platform/base/value.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/vehicle_drive.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/presentation.h"
#include "support/temp_folder.h"
#include "support/test_world.h"
#include "traffic/traffic_car.h"

namespace {
// The slab is 1 m thick and centred at y -0.5, so its top lies at y 0. It reaches 500 m from the
// origin each way: a car holding 130 km/h for the 12 seconds of TopSpeedOf covers about 433 m and
// is still on it.
void AddGround(World& w) {
    World::BuildScope scope(w);
    SceneObject* ground = w.CreateObject("Ground");
    ground->transform.SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {1000, 1, 1000};
}

// The parse result is the one check here. EXPECT_TRUE records a failure without stopping the test,
// so the caller goes on with whatever v holds.
Value ReadJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    Value v;
    std::string error;
    EXPECT_TRUE(Value::FromJson(text.str(), v, error)) << error;
    return v;
}

// Parses the file afresh at each call, so a test may edit the returned tree without changing what
// the next call gives.
Value ShippedVehicles() { return ReadJson(ContentDataFolder() + "/" + kVehicleCatalogueFile); }

// The top speed (km/h) a police car of this tuning reaches under full throttle on flat ground.
float TopSpeedOf(const VehicleTuning& tuning) {
    // Each measurement builds its own world, so speed, position and held keys from one tuning
    // cannot carry over into the next.
    TestWorld world;
    AddGround(world);
    SceneObject* car = BuildPoliceCar(world, tuning);
    world.RunSeconds(1.0);  // settle on the springs
    auto* controller = car->GetComponent<CarController>();
    controller->SetEnabled(true);
    world.input.SetKey(Key::W, true);
    float top = 0.0f;
    // At 60 frames a second this is 12 seconds of driving. The highest reading is kept rather than
    // the last, so a dip near the end does not lower the result, and a car that never gains
    // forward speed gives 0.
    for (int i = 0; i < 12 * 60; ++i) {
        world.Frame();
        top = std::max(top, controller->speed);
    }
    return top;
}
}  // namespace

// ---- the record into wheel values ----

struct RecordCase {
    const char* what;
    // Initialised in the order throttle, brake, steer, handbrake: {0.0, 0.5, -1.0, false} is half
    // brake with full left lock.
    DriveControls record;
    DrivenWheels driven;
    // Expected values per wheel, not per axle or per car: torques in N·m, steering in degrees with
    // left negative. Rear steering has no column because the test expects 0 there in every case.
    float frontMotor, rearMotor, brake, frontSteer;
};

class VehicleDriveRecord : public ::testing::TestWithParam<RecordCase> {};

// Drive is called by hand on bare wheel colliders and no frame runs, so the values checked are
// exactly what that one call wrote.
TEST_P(VehicleDriveRecord, SetsEveryWheelFromTheTuning) {
    const RecordCase& c = GetParam();
    TestWorld world;
    VehicleDrive* drive = nullptr;
    {
        World::BuildScope scope(world);
        SceneObject* car = world.CreateObject("Car");
        drive = car->AddComponent<VehicleDrive>();
        // The slot order matters: the checks below take 0 and 1 as the front pair and 2 and 3 as
        // the rear pair.
        for (int i = 0; i < 4; ++i)
            drive->wheels[static_cast<size_t>(i)] =
                world.CreateObject("W", &car->transform)->AddComponent<WheelCollider>();
        // Round limits make each expected value a plain product of share and limit: half brake is
        // 0.5 * 3000 = 1500, full left steer is -1 * 30 = -30.
        drive->tuning.motorTorque = 1000.0f;
        drive->tuning.brakeTorque = 3000.0f;
        drive->tuning.steerLock = 30.0f;
        drive->tuning.drivenWheels = c.driven;
    }
    drive->Drive(c.record);
    for (size_t i = 0; i < 4; ++i) {
        const WheelCollider* w = drive->wheels[i];
        // A driven wheel gets the full product and not a split of it. Half reverse with all wheels
        // driven puts -500 on each of the four, while front drive leaves the rear pair at 0.
        EXPECT_EQ(w->motorTorque, i < 2 ? c.frontMotor : c.rearMotor) << c.what << " wheel " << i;
        EXPECT_EQ(w->brakeTorque, c.brake) << c.what << " wheel " << i;
        EXPECT_EQ(w->steerAngle, i < 2 ? c.frontSteer : 0.0f) << c.what << " wheel " << i;
    }
    // The record is kept as it was given, even where the wheels differ from it: with the handbrake
    // on, the throttle still reads 1.0 although the motor torque is 0.
    EXPECT_EQ(drive->controls, c.record);
}

// The handbrake row shows which input wins. Its brake share is 0, yet each wheel gets the whole
// 3000, and full throttle yields no motor torque. Steering is not affected: 0.5 * 30 = 15 degrees.
INSTANTIATE_TEST_SUITE_P(
    Records, VehicleDriveRecord,
    ::testing::Values(
        RecordCase{"full throttle, front drive", {1.0, 0.0, 0.0, false}, DrivenWheels::Front, 1000, 0, 0, 0},
        RecordCase{"half reverse, all wheels", {-0.5, 0.0, 0.0, false}, DrivenWheels::All, -500, -500, 0, 0},
        RecordCase{"rear drive", {1.0, 0.0, 0.0, false}, DrivenWheels::Rear, 0, 1000, 0, 0},
        RecordCase{"brake and steer left", {0.0, 0.5, -1.0, false}, DrivenWheels::All, 0, 0, 1500, -30},
        RecordCase{"handbrake cuts the motor", {1.0, 0.0, 0.5, true}, DrivenWheels::All, 0, 0, 3000, 15}));

TEST(VehicleDrive, SharesOfTheTuningComeBackAsTheDriversOwnNumbers) {
    // The traffic driver speaks N·m and degrees: any float it asks for reaches the wheel unchanged.
    TestWorld world;
    // Just the front-left slot is filled, so Drive runs here with the other three left at their
    // defaults. The torque limits also stay at their defaults, which gives the share functions
    // less convenient divisors than round test numbers would.
    auto& drive = world.Spawn<VehicleDrive>([&](VehicleDrive& d) {
        d.wheels[0] = world.CreateObject("FL", &d.transform())->AddComponent<WheelCollider>();
        d.tuning.drivenWheels = DrivenWheels::Front;
    });
    // The first torque sits just under the default motor torque of 3600 that the malformed-row
    // cases below expect. Each value is divided by a limit on its way into the record and
    // multiplied by it again in Drive, so a rounding slip in either step would show up as a
    // changed last digit.
    for (float torque : {3599.99976f, 1.75781262f, 12.3456789f, 3087.01953f}) {
        DriveControls c;
        c.throttle = drive.MotorShare(torque);
        c.brake = drive.BrakeShare(torque * 8.0f);
        c.steer = drive.SteerShare(torque / 100.0f);
        drive.Drive(c);
        // EXPECT_EQ instead of EXPECT_FLOAT_EQ is the point: the round trip has to return the
        // identical float, not a close one.
        EXPECT_EQ(drive.wheels[0]->motorTorque, torque);
        EXPECT_EQ(drive.wheels[0]->brakeTorque, torque * 8.0f);
        EXPECT_EQ(drive.wheels[0]->steerAngle, torque / 100.0f);
    }
}

TEST(VehicleDrive, TheTorqueCurveFadesTheMotorWithSpeed) {
    VehicleTuning t;
    // Each pair is a speed and the share of motor torque left at it. Between two points the share
    // is linear: 75 lies halfway from 50 to 100, so it gives 0.5. Outside the range the nearest
    // end holds, 1 at -1 and 0 at 140, and an empty curve means the full share at any speed.
    t.torqueCurve = {{0, 1.0f}, {50, 1.0f}, {100, 0.0f}};
    EXPECT_EQ(t.TorqueShareAt(-1.0f), 1.0f);
    EXPECT_EQ(t.TorqueShareAt(50.0f), 1.0f);
    EXPECT_FLOAT_EQ(t.TorqueShareAt(75.0f), 0.5f);
    EXPECT_EQ(t.TorqueShareAt(140.0f), 0.0f);
    EXPECT_EQ(VehicleTuning{}.TorqueShareAt(500.0f), 1.0f);
}

// ---- every kind of writer moves its vehicle through the seam ----

struct WriterCase {
    const char* what;
    // For the car this is input and expected output at once: the keys are derived from it and the
    // drive must end up holding the same record. For the motorcycle it is handed straight to Ride.
    DriveControls record;
    float minSpeed, maxSpeed;  ///< km/h after the run
    // A lower bound with no upper partner. The straight cases use a small negative value, which
    // tolerates a slight drift to the left.
    float minYaw;              ///< degrees turned, signed: right is positive
};

class CarControllerWrites : public ::testing::TestWithParam<WriterCase> {};

// Runs the whole chain from key to controller to VehicleDrive to wheels and then reads the result
// off the body, so a break at any link shows up as a wrong record, speed or heading.
TEST_P(CarControllerWrites, ThePoliceCarAnswersItsKeysThroughItsDrive) {
    const WriterCase& c = GetParam();
    TestWorld world;
    AddGround(world);
    SceneObject* car = BuildPoliceCar(world, PoliceCarSetup());
    world.RunSeconds(1.0);
    // The starting speed gives the handbrake case something to stop and the turning case enough
    // way to turn from the first step. 10 m/s * 3.6 = 36 km/h.
    car->GetComponent<Rigidbody>()->SetVelocity({0, 0, 10.0f});  // 36 km/h ahead
    auto* controller = car->GetComponent<CarController>();
    controller->SetEnabled(true);
    // Keys are on or off, so a record in this table can use just full throttle, full right steer
    // and the handbrake. A left turn, a partial share or a foot brake would need further key lines
    // here.
    world.input.SetKey(Key::W, c.record.throttle > 0);
    world.input.SetKey(Key::Space, c.record.handbrake);
    world.input.SetKey(Key::D, c.record.steer > 0);
    world.RunSeconds(3.0);
    auto* drive = car->GetComponent<VehicleDrive>();
    // The comparison is exact, so after three seconds the controller must be writing the full 1.0
    // and not a value still on its way there.
    EXPECT_EQ(drive->controls, c.record) << c.what;
    // The drive and the lights have to agree: the brake lights are on in the handbrake case and
    // off in the other two.
    EXPECT_EQ(car->GetComponent<VehicleLights>()->braking, c.record.handbrake) << c.what;
    EXPECT_GT(controller->speed, c.minSpeed) << c.what;
    EXPECT_LT(controller->speed, c.maxSpeed) << c.what;
    float yaw = car->transform.eulerAngles().y;
    // Moves angles above 180 below zero, so a drift of one degree to the left reads -1 and not
    // 359. A right turn beyond 180 degrees would also come out negative and miss its bound, so a
    // longer run or sharper steering needs a different measure.
    if (yaw > 180.0f) yaw -= 360.0f;
    EXPECT_GE(yaw, c.minYaw) << c.what;
}

// W has to gain on the 36 km/h start to pass 60. The turning case needs just 10 km/h left, since
// it is judged by its 30 degrees of heading. The stop must end between -1 and 1 km/h, so rolling
// backwards fails as well.
INSTANTIATE_TEST_SUITE_P(Keys, CarControllerWrites,
                         ::testing::Values(WriterCase{"W accelerates", {1.0, 0.0, 0.0, false}, 60.0f, 200.0f, -2.0f},
                                           WriterCase{"Space stops", {0.0, 0.0, 0.0, true}, -1.0f, 1.0f, -2.0f},
                                           WriterCase{
                                               "W and D turn right", {1.0, 0.0, 1.0, false}, 10.0f, 200.0f, 30.0f}));

TEST(TrafficCarWrites, TheDriverPullsAlongItsLaneAndStopsThroughItsDrive) {
    TestWorld world;
    AddGround(world);
    WaypointContainer* lane = nullptr;
    {
        World::BuildScope scope(world);
        lane = world.CreateObject("TS-05")->AddComponent<WaypointContainer>();
        // Points every 20 m from z 0 to z 400 make a straight lane along +z, long enough that the
        // car does not reach its end within the run.
        for (float z = 0; z <= 400; z += 20) lane->AddPoint({0, 0, z}, {});
    }
    SceneObject* car = BuildTrafficCar(world, TrafficCarSetup());
    auto* driver = car->GetComponent<TrafficCar>();
    // The driver gets its lane before the first step of the world, so the whole six seconds are
    // spent following it.
    driver->Init(lane->gameObject());
    world.RunSeconds(6.0);
    auto* drive = car->GetComponent<VehicleDrive>();
    EXPECT_GT(driver->speed, 20.0f);
    EXPECT_GT(car->transform.position().z, 15.0f);
    EXPECT_GT(drive->controls.throttle, 0.0);  // the law pulls below its limit
    // The driver's torque travels as a share through the record and back into N·m at the wheel.
    // Exact equality holds because that round trip loses nothing, as the test of shares above
    // demands.
    EXPECT_EQ(drive->wheels[0]->motorTorque, driver->motorTorque);
    auto* lights = car->GetComponent<VehicleLights>();
    EXPECT_FALSE(lights->braking);
    EXPECT_EQ(lights->indicator, Indicator::Off);  // a straight lane: nothing to signal
    // No frame runs between this call and the next three checks, so the stop must reach the
    // record, the lights and the wheels within the call itself.
    driver->StopCarmove();
    EXPECT_EQ(drive->controls.throttle, 0.0);
    EXPECT_TRUE(lights->braking);
    // Slot 2 is a rear wheel, so this also shows that the stop brakes more than the front pair.
    EXPECT_EQ(drive->wheels[2]->brakeTorque, 1800.0f);
    world.RunSeconds(4.0);
    // Measured on the body and not through the driver's own speed, so the car has to be physically
    // at rest, below 1 km/h.
    EXPECT_LT(car->GetComponent<Rigidbody>()->velocity().magnitude() * 3.6f, 1.0f);
}

// The driver signals the way its next junction move bends, from its lane on.
TEST(TrafficCarWrites, TheDriverSignalsTheTurnOfTheJunctionMoveAhead) {
    // Positive is a right turn, negative a left turn, and 0 is a junction move that goes straight
    // on and must not be signalled.
    for (const float turn : {90.0f, -90.0f, 0.0f}) {
        TestWorld world;
        AddGround(world);
        WaypointContainer* lane = nullptr;
        {
            World::BuildScope scope(world);
            lane = world.CreateObject("TS-01")->AddComponent<WaypointContainer>();
            for (float z = 0; z <= 100; z += 20) lane->AddPoint({0, 0, z}, {});
            auto* move = world.CreateObject("TS-02")->AddComponent<WaypointContainer>();
            move->boxMove = true;
            // The three points swing sideways with the sign of the turn. For 90 degrees x goes 0,
            // 5, 10 while the heading goes 0, 45, 90; for -90 both are mirrored, and for 0 the
            // move stays on the lane's line.
            move->AddPoint({0, 0, 104}, {});
            move->AddPoint({turn / 18.0f, 0, 112}, Quaternion::Euler(0, turn * 0.5f, 0));
            move->AddPoint({turn / 9.0f, 0, 114}, Quaternion::Euler(0, turn, 0));
            // The lane leads into the move and the move back into the lane, so each of them has
            // exactly one successor and the driver has no choice of route.
            lane->successors.push_back(move);
            move->successors.push_back(lane);
        }
        SceneObject* car = BuildTrafficCar(world, TrafficCarSetup());
        car->GetComponent<TrafficCar>()->Init(lane->gameObject());
        // Half a second leaves the car far from the end of the 100 m lane, so the indicator has to
        // come from looking ahead and not from being in the junction already.
        world.RunSeconds(0.5);
        const Indicator expected = turn > 0 ? Indicator::Right : turn < 0 ? Indicator::Left : Indicator::Off;
        EXPECT_EQ(car->GetComponent<VehicleLights>()->indicator, expected) << turn;
    }
}

class BikeWrites : public ::testing::TestWithParam<WriterCase> {};

TEST_P(BikeWrites, TheMotorcycleRidesTheRecord) {
    const WriterCase& c = GetParam();
    TestWorld world;
    AddGround(world);
    SceneObject* bike = BuildMotorcycle(world);
    auto* controller = bike->GetComponent<BikeController>();
    // Set directly, so the braking and steering cases have speed to work on without riding up to
    // it first.
    controller->speed = 36.0f;
    world.RunSeconds(0.1);
    // 100 steps of 0.02 s make the two seconds. World frames do not run in this loop, so Ride
    // alone must change the speed and the heading that are read right after it.
    for (int i = 0; i < 100; ++i) {  // two seconds of physics steps
        world.time.deltaTime = 0.02f;
        controller->Ride(c.record);
    }
    EXPECT_GT(controller->speed, c.minSpeed) << c.what;
    EXPECT_LT(controller->speed, c.maxSpeed) << c.what;
    float yaw = bike->transform.eulerAngles().y;
    if (yaw > 180.0f) yaw -= 360.0f;
    EXPECT_GE(yaw, c.minYaw) << c.what;
}

// Throttle must take the speed from 36 to between 70 and 91 km/h, which checks the pull and the
// limit together. Braking must end within 0.1 of zero, so it may not turn into reversing. Steering
// without throttle may not gain speed, yet the motorcycle must still be rolling after two seconds.
INSTANTIATE_TEST_SUITE_P(
    Records, BikeWrites,
    ::testing::Values(WriterCase{"throttle accelerates", {1.0, 0.0, 0.0, false}, 70.0f, 91.0f, -1.0f},
                      WriterCase{"brake stops", {0.0, 1.0, 0.0, false}, -0.1f, 0.1f, -1.0f},
                      WriterCase{"steer turns right", {0.0, 0.0, 1.0, false}, 1.0f, 36.0f, 60.0f}));

// ---- tuning rows ----

TEST(VehicleTuningRows, TheShippedRowsHoldTheBuiltInValues) {
    const VehicleTunings tunings = ReadVehicleTunings(ShippedVehicles(), kVehicleCatalogueFile);
    VehicleTuning traffic;
    // The rows are compared as whole records, so the name has to be filled in as well.
    traffic.name = "Traffic";
    EXPECT_EQ(tunings.Row("Traffic"), traffic);
    struct Preset {
        const char* name;
        float motor, brake, lock, top;
    };
    // Columns are motor torque, brake torque, steering lock and top speed. What is not listed
    // comes from the traffic values, so a preset that changes another field in the data file fails
    // here until this table follows.
    for (Preset p : {Preset{"Patrol", 1800, 4000, 32, 130}, Preset{"Pursuit", 2600, 5000, 30, 170},
                     Preset{"Heavy", 2200, 6000, 28, 110}}) {
        VehicleTuning t = traffic;
        t.name = p.name;
        t.motorTorque = p.motor;
        t.brakeTorque = p.brake;
        t.steerLock = p.lock;
        t.topSpeed = p.top;
        t.drivenWheels = DrivenWheels::All;
        EXPECT_EQ(tunings.Row(p.name), t) << p.name;
    }
    // The order is part of the check: the list has to run Patrol, Pursuit, Heavy.
    EXPECT_EQ(tunings.drivingPresets, (std::vector<std::string>{"Patrol", "Pursuit", "Heavy"}));
    const WheelTuning builtIn;
    EXPECT_EQ(tunings.wheels.frictionSlip, builtIn.frictionSlip);
    EXPECT_EQ(tunings.wheels.brakeGrip, builtIn.brakeGrip);
    EXPECT_EQ(tunings.wheels.rollInfluence, builtIn.rollInfluence);
    EXPECT_EQ(tunings.wheels.driveScale, builtIn.driveScale);
    EXPECT_EQ(tunings.wheels.brakeScale, builtIn.brakeScale);
    EXPECT_EQ(tunings.wheels.rollingResistance, builtIn.rollingResistance);
    EXPECT_EQ(tunings.wheels.maxLoadFactor, builtIn.maxLoadFactor);
    EXPECT_EQ(tunings.wheels.wheelInertia, builtIn.wheelInertia);
    // Asserted because the next line dereferences the result.
    ASSERT_NE(tunings.OfCar(0), nullptr);
    EXPECT_EQ(tunings.OfCar(0)->name, "Patrol");
    // The catalogue beside the rows still reads.
    CarsScriptebleObject catalogue;
    std::string error;
    EXPECT_TRUE(ReadCarsCatalogue(ShippedVehicles(), catalogue, error)) << error;
}

TEST(VehicleTuningRows, AMalformedFieldNamesFileRecordAndFieldAndKeepsItsDefault) {
    struct Case {
        const char* row;
        const char* record;
        // Includes the quotation marks of the message, so a field name that is just part of a
        // longer one does not match.
        const char* field;
        // What motorTorque must hold afterwards. 900 in the third row shows that a good field
        // beside a bad one is still taken; 3600 is the default.
        float motor;
    };
    // Each row breaks one rule: a text for a number, a radius of zero, an unknown word, curve
    // speeds that fall from 50 to 10, a curve point without its share, and a row that is no
    // object. A curve point is reported with its index, and a row without a name by its position
    // alone.
    for (Case c :
         {Case{R"({"name": "Patrol", "motorTorque": "lots"})", "tuning[0] (\"Patrol\")", "\"motorTorque\"", 3600},
          Case{R"({"name": "Patrol", "wheelRadius": 0})", "tuning[0] (\"Patrol\")", "\"wheelRadius\"", 3600},
          Case{R"({"motorTorque": 900, "drivenWheels": "middle"})", "tuning[0]", "\"drivenWheels\"", 900},
          Case{R"({"name": "Van", "torqueCurve": [[50, 1], [10, 0]]})", "tuning[0] (\"Van\")", "\"torqueCurve\"", 3600},
          Case{R"({"name": "Van", "torqueCurve": [[0, 1], [50]]})", "tuning[0] (\"Van\")", "\"torqueCurve[1]\"", 3600},
          Case{"42", "tuning[0]", "expected an object", 3600}}) {
        Value root;
        std::string error;
        ASSERT_TRUE(Value::FromJson(std::string(R"({"tuning": [)") + c.row + "]}", root, error)) << error;
        // Starts after the fixture has been parsed, so the count below covers what reading the
        // tunings logs.
        LogCapture log;
        const VehicleTunings tunings = ReadVehicleTunings(root, "fixture.json");
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.row;
        const std::string& line = log.lines().front().text;
        EXPECT_NE(line.find("fixture.json"), std::string::npos) << line;
        // The colon closes the record part, so a row without a name must read tuning[0]: with
        // nothing in between.
        EXPECT_NE(line.find(std::string(c.record) + ":"), std::string::npos) << line;
        EXPECT_NE(line.find(c.field), std::string::npos) << line;
        // A bad row is kept and not dropped, even when it is just the number 42, so the rows after
        // it would keep their positions.
        ASSERT_EQ(tunings.rows.size(), 1u);
        const VehicleTuning& t = tunings.rows[0];
        const VehicleTuning defaults;
        EXPECT_EQ(t.wheelRadius, defaults.wheelRadius);
        EXPECT_EQ(t.drivenWheels, defaults.drivenWheels);
        // One bad point discards the whole curve; the good first point of the second curve does
        // not survive by itself.
        EXPECT_TRUE(t.torqueCurve.empty());
        EXPECT_EQ(t.motorTorque, c.motor) << c.row;
    }
}

TEST(VehicleTuningRows, AMalformedWheelFactorOrPresetNamesItsFieldAndKeepsTheRest) {
    struct Case {
        const char* json;
        const char* field;
    };
    // The good value 0.7 and the preset Patrol stand in all three inputs, so the checks below can
    // demand them each time. A roll influence of 2 is a number but out of range, and the 3 in the
    // list is skipped while its neighbour stays.
    for (Case c :
         {Case{R"({"wheelTuning": {"frictionSlip": 0.7, "brakeGrip": "strong"}, "drivingPresets": ["Patrol"]})",
               "\"wheelTuning.brakeGrip\""},
          Case{R"({"wheelTuning": {"frictionSlip": 0.7, "rollInfluence": 2}, "drivingPresets": ["Patrol"]})",
               "\"wheelTuning.rollInfluence\""},
          Case{R"({"wheelTuning": {"frictionSlip": 0.7}, "drivingPresets": ["Patrol", 3]})", "\"drivingPresets\""}}) {
        Value root;
        std::string error;
        ASSERT_TRUE(Value::FromJson(c.json, root, error)) << error;
        LogCapture log;
        const VehicleTunings tunings = ReadVehicleTunings(root, "fixture.json");
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.json;
        const std::string& line = log.lines().front().text;
        // rfind with start 0 can match just at the beginning, so this asks that the message starts
        // with the file name and goes straight to the field, with no row in between.
        EXPECT_EQ(line.rfind("fixture.json: field ", 0), 0u) << line;
        EXPECT_NE(line.find(c.field), std::string::npos) << line;
        EXPECT_FLOAT_EQ(tunings.wheels.frictionSlip, 0.7f) << c.json;
        EXPECT_EQ(tunings.wheels.brakeGrip, WheelTuning{}.brakeGrip);
        EXPECT_EQ(tunings.wheels.rollInfluence, WheelTuning{}.rollInfluence);
        EXPECT_EQ(tunings.drivingPresets, std::vector<std::string>{"Patrol"}) << c.json;
    }
}

TEST(VehicleTuningRows, AnEditedRowInTheDataFolderChangesTheCarsTopSpeed) {
    // The police car's row in a copy of vehicles.json: a lower top speed, then less torque.
    const VehicleTuning shipped = ReadVehicleTunings(ShippedVehicles(), kVehicleCatalogueFile).Row("Patrol");
    // The run with the unedited row is the yardstick. It must pass 80 km/h, or the later check for
    // a drop of 15 would say little.
    const float base = TopSpeedOf(shipped);
    EXPECT_GT(base, 80.0f);
    struct Case {
        const char* field;
        double value;
        // An upper bound in km/h, or 0 where the outcome is only compared with the base run. A
        // limit of 50 may be overshot by up to 3.
        float below;
    };
    for (Case c : {Case{"topSpeed", 50.0, 53.0f}, Case{"motorTorque", 300.0, 0.0f}}) {
        TempFolder folder;
        Value root = ShippedVehicles();
        Value* rows = root.Find("tuning");
        ASSERT_NE(rows, nullptr);
        for (Value& row : rows->items())
            if (row["name"].AsString() == "Patrol") row.Set(c.field, c.value);
        { std::ofstream(folder.File(kVehicleCatalogueFile)) << root.ToJson(); }
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after setenv.
        const char* old = std::getenv("POLICE_PATROL_DATA");
        const std::string previous = old ? old : "";
        setenv("POLICE_PATROL_DATA", folder.path().c_str(), 1);
        // The row is read while the variable points at the edited copy. The old value goes back
        // right after, before the drive and its checks, so a failing check cannot leave other
        // tests reading the temporary folder.
        const VehicleTuning edited = PoliceCarSetup();
        // A variable that was set but empty counts as not set and is removed.
        if (previous.empty()) unsetenv("POLICE_PATROL_DATA");
        else
            setenv("POLICE_PATROL_DATA", previous.c_str(), 1);
        const float top = TopSpeedOf(edited);
        EXPECT_LT(top, base - 15.0f) << c.field;
        if (c.below > 0.0f) {
            EXPECT_LT(top, c.below) << c.field;
        }
    }
}

TEST(VehicleTuningRows, AnUpgradeLevelScalesTheTuningAndTheCarGoesFaster) {
    CarsScriptebleObject catalogue;
    std::string error;
    ASSERT_TRUE(ReadCarsCatalogue(ShippedVehicles(), catalogue, error)) << error;
    const CarsScriptebleObject::Vehicles& sedan = catalogue.cars[0];
    VehicleTuning base = ReadVehicleTunings(ShippedVehicles(), kVehicleCatalogueFile).Row("Patrol");
    base.topSpeed = 50.0f;  // low enough that the run reaches it
    CarsUpgrades levels;
    // Whole-record equality: at level 0 each factor is a value divided by itself, so nothing may
    // shift even by rounding.
    EXPECT_EQ(ApplyUpgrade(base, UpgradeStep(sedan, levels)), base);  // level 0 is the row itself
    // Levels are indices into the value lists of the car, so 3 picks the fourth entry. Two
    // different levels reveal a mix-up of the speed and torque lists.
    levels.car_Index_MaxSpeed = 3;
    levels.car_Index_Torque = 2;
    const VehicleTuning upgraded = ApplyUpgrade(base, UpgradeStep(sedan, levels));
    // The catalogue values act as ratios to their level 0 entry, not as km/h or N·m. Values of 100
    // and 140, for example, would turn a row of 50 into 70.
    EXPECT_FLOAT_EQ(upgraded.topSpeed, 50.0f * sedan.car_MaxSpeed_Values[3] / sedan.car_MaxSpeed_Values[0]);
    EXPECT_FLOAT_EQ(upgraded.motorTorque, base.motorTorque * sedan.car_Torque_Values[2] / sedan.car_Torque_Values[0]);
    EXPECT_EQ(upgraded.brakeTorque, base.brakeTorque);
    // The scaled numbers must also be felt on the road, by at least 5 km/h in the same 12 second
    // run.
    EXPECT_GT(TopSpeedOf(upgraded), TopSpeedOf(base) + 5.0f);
}
