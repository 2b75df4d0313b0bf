/*
 * Starts the generated city in a test world and checks how the game manager places, saves and
 * restores the officer, follows with cameras, pauses, reloads the scene and handles vehicles.
 * Tests build a City of their own, which loads GameScene and runs two frames before handing out
 * the manager and UI pointers. Vehicle tests first mark what the officer stands next to, then call
 * EnterVehicle and, where the entry takes time, advance the game clock. The saved position works
 * in two parts, a transform in the save file and a flag in PlayerPrefs, and both must be written
 * before the scene loads. After another load the old pointers belong to the previous scene, so the
 * manager is looked up again.
 */
#include "core/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/content.h"
#include "core/clickable_object.h"
#include "core/save_keys.h"
#include "core/vehicle_entry.h"
#include "missions/mission_stats.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "tools/tools.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/citizen_script.h"
#include "traffic/police_car.h"
#include "traffic/traffic_car.h"
#include "ui/ui_manager.h"

namespace {
// The generated city, started for a couple of frames.
struct City {
    // Declared first, so it is destroyed last; the two pointers below refer to objects living in
    // it.
    TestWorld world;
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;

    // The callback runs after registration but before the load. That is the one moment to seed
    // preferences or save data, because the officer is already placed when the constructor
    // returns.
    explicit City(std::function<void(World&)> beforeLoad = {}) {
        RegisterContent(world);
        RegisterTools();
        if (beforeLoad) beforeLoad(world);
        world.LoadScene("GameScene");
        world.RunFrames(2);
        gm = world.FindObjectOfType<GameManager>();
        ui = world.FindObjectOfType<UIManager>();
    }
    // Looked up by name on each call, so it still works after the scene has been reloaded. The
    // scene must contain SpawnPoint0, as the result is used without a null check.
    Vector3 SpawnPoint() const { return world.Find("SpawnPoint0")->transform.position(); }
    // Picks the tagged object closest to the spawn point, not to the officer. On a tie the earlier
    // one stays: distances 12, 7 and 7 give the second object. Returns null when nothing carries
    // the tag, which happens with traffic cars before the fleet has appeared.
    SceneObject* Nearest(const char* tag) const {
        std::vector<SceneObject*> found;
        world.FindAllWithTag(tag, found);
        SceneObject* best = nullptr;
        for (SceneObject* o : found)
            if (!best || Vector3::Distance(o->transform.position(), SpawnPoint()) <
                             Vector3::Distance(best->transform.position(), SpawnPoint()))
                best = o;
        return best;
    }
    // Stands the officer next to a vehicle as the entry volume would report it.
    void StandNextTo(SceneObject* vehicle) {
        // Only the pair of fields for this kind of vehicle changes. Calling it for a motorcycle
        // and then for a car therefore leaves the officer next to both at once. Every tag other
        // than Motorcycle and Helicopter counts as a car, PoliceCar included.
        if (vehicle->CompareTag("Motorcycle")) {
            gm->aroundMotorcycle = true;
            gm->motorcycleObj = vehicle;
        } else if (vehicle->CompareTag("Helicopter")) {
            gm->aroundHelicopter = true;
            gm->helicopterObj = vehicle;
        } else {
            gm->aroundCar = true;
            gm->carObj = vehicle;
        }
    }
};

// Distance on the ground plane: height is dropped because a body may settle vertically after it is
// placed. (0, 5, 0) and (3, 0, 4) are 5 apart.
float Flat(Vector3 a, Vector3 b) {
    a.y = b.y = 0;
    return Vector3::Distance(a, b);
}
}  // namespace

TEST(GameManager, AFirstStartPlacesTheDefaultOfficerAtSpawnPointZeroAndStoresIt) {
    City city;
    ASSERT_NE(city.gm->playerObj, nullptr);
    EXPECT_EQ(city.gm->playerObj->name, "Officer_white_male_uniform01");
    EXPECT_LT(Flat(city.gm->playerObj->transform.position(), city.SpawnPoint()), 0.5f);
    // The default choice must also be written back, so that a later start finds a stored officer.
    EXPECT_EQ(PlayerPrefs::GetString(SaveKeys::PlayerOfficer), "white_male_uniform01");
    EXPECT_TRUE(city.gm->canEnterCar);
    EXPECT_EQ(city.gm->currentFollower, GameManager::FollowType::Player);
}

TEST(GameManager, TheStoredOfficerAndASavedPositionAreUsedOnce) {
    City city([](World& w) {
        PlayerPrefs::SetString(SaveKeys::PlayerOfficer, "black_female_uniform01");
        // The flag is what makes the restore look at the saved transform, so the two are set
        // together.
        PlayerPrefs::SetInt(SaveKeys::HasSavedPosition, 1);
        w.saveFile().Save(SaveKeys::PlayerSavedPos, SavedTransform{{50, 0.2f, 60}, Quaternion::Euler(0, 90, 0)});
    });
    EXPECT_EQ(city.gm->playerObj->name, "Officer_black_female_uniform01");
    EXPECT_LT(Flat(city.gm->playerObj->transform.position(), {50, 0, 60}), 0.5f);
    // Loading uses up the flag, which makes the saved position good for one start.
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::HasSavedPosition), 0);

    city.world.LoadScene("GameScene");  // a second respawn without the reward
    city.world.RunFrames(2);
    // The manager inside city belongs to the scene that was just replaced, so the new one has to
    // be fetched.
    auto* gm = city.world.FindObjectOfType<GameManager>();
    EXPECT_LT(Flat(gm->playerObj->transform.position(), city.SpawnPoint()), 0.5f);
}

namespace {
// Saved officer positions, written as the save file holds them (a double per axis; NaN is written as null).
struct PlaceCase {
    const char* name;
    double x, y, z;  // offsets from the city's far corner when relative, else absolute
    bool fromCorner;
    // The verdict that saving and restoring must share: true means it is written by the one and
    // accepted by the other.
    bool usable;
};
const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();
// Corner offsets keep the cases valid whatever size the generated city has. With a far corner at x
// 200, z 300, "inside" is (160, 0.2, 270) and "just outside" is x 201. The edge itself still
// counts as inside, and the underground case shows that height is checked as well as x and z.
const PlaceCase kPlaces[] = {
    {"inside", -40, 0.2, -30, true, true},  {"on the edge", 0, 0, 0, true, true},
    {"just outside", 1, 0, 0, true, false}, {"deep underground", -40, -50, -30, true, false},
    {"NaN", kNaN, 0.2, 5, false, false},    {"infinite", 5, kInf, 5, false, false},
    {"1e300", 1e300, 0.2, 5, false, false},
};

// A float cannot hold 1e300: it is infinite there.
float AsFloat(double v) {
    // The range is tested while the value is still a double, since converting a double beyond
    // float range is undefined in C++. NaN fails the comparison and passes through the plain cast
    // as NaN.
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return v > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(v);
}

// Only x and z are measured from the corner; y is an absolute height in both branches. The
// underground case thus lies at y -50.
Vector3 PlaceOf(const PlaceCase& c, const CityBounds& bounds) {
    if (!c.fromCorner) return {AsFloat(c.x), AsFloat(c.y), AsFloat(c.z)};
    return {bounds.max.x + static_cast<float>(c.x), static_cast<float>(c.y), bounds.max.z + static_cast<float>(c.z)};
}

// Builds the saved value by hand, because a SavedTransform holds floats and could not carry 1e300.
// Absolute cases keep their doubles untouched. Corner cases are widened from the float sum, so the
// edge case is exactly the number the bounds hold.
Value SavedAt(const PlaceCase& c, const CityBounds& bounds) {
    Value position = Value::MakeArray();
    const Vector3 p = PlaceOf(c, bounds);
    position.Append(c.fromCorner ? Value(static_cast<double>(p.x)) : Value(c.x));
    position.Append(c.fromCorner ? Value(static_cast<double>(p.y)) : Value(c.y));
    position.Append(c.fromCorner ? Value(static_cast<double>(p.z)) : Value(c.z));
    Value saved = Value::MakeObject();
    saved.Set("position", position);
    // The rotation is valid in every case, which leaves the position as the only ground for a
    // refusal.
    saved.Set("rotation", SaveCodec<Quaternion>::Write(Quaternion::Euler(0, 90, 0)));
    return saved;
}
}  // namespace

TEST(GameManager, ASavedPositionOutsideTheCityOrNotANumberIsRefusedOnRestore) {
    City city;
    // A copy, because the loop replaces the scene and the manager the bounds came from.
    const CityBounds bounds = city.gm->cityBounds;
    // Without bounds the corner offsets would mean nothing, so the test stops here.
    ASSERT_TRUE(bounds.set);
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.name);
        city.world.saveFile().SaveValue(SaveKeys::PlayerSavedPos, SavedAt(c, bounds));
        PlayerPrefs::SetInt(SaveKeys::HasSavedPosition, 1);
        // Drops the lines of the previous round, so that the warning count belongs to this load
        // alone.
        city.world.log.TakeLines();
        city.world.LoadScene("GameScene");
        city.world.RunFrames(2);
        auto* gm = city.world.FindObjectOfType<GameManager>();
        ASSERT_NE(gm->playerObj, nullptr);
        const Vector3 at = gm->playerObj->transform.position();
        if (c.usable) EXPECT_LT(Flat(at, PlaceOf(c, bounds)), 0.5f);
        else
            EXPECT_LT(Flat(at, city.SpawnPoint()), 0.5f);
        const std::vector<LogLine> lines = city.world.log.TakeLines();
        const auto warned = std::count_if(lines.begin(), lines.end(), [](const LogLine& l) {
            return l.level == LogLevel::Warning && l.text.find("saved officer position") != std::string::npos;
        });
        // A refusal is reported exactly once, and an accepted position is restored without this
        // warning.
        EXPECT_EQ(warned, c.usable ? 0 : 1);
        // The flag is cleared after a refusal too, so a bad position is not tried again on the
        // next load.
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::HasSavedPosition), 0);
        EXPECT_EQ(city.world.log.Count(LogLevel::Error), 0);
    }
}

TEST(GameManager, AnOfficerOutsideTheCityOrNotANumberIsNeverSaved) {
    City city;
    const CityBounds bounds = city.gm->cityBounds;
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.name);
        // Both halves of the save are reset each round. Otherwise a usable case would leave data
        // behind that makes the following refused case look stored.
        city.world.saveFile().Remove(SaveKeys::PlayerSavedPos);
        PlayerPrefs::SetInt(SaveKeys::HasSavedPosition, 0);
        const Vector3 place = PlaceOf(c, bounds);
        // No frame runs between this move and the save, so physics cannot shift the officer or
        // react to a NaN position first.
        city.gm->playerObj->transform.SetPosition(place);
        city.world.log.TakeLines();
        city.gm->SaveLastPlayerPosition();
        // Starts from a place none of the usable cases has, so a load that succeeded without
        // filling it in would fail the distance check.
        SavedTransform saved{{-1, -1, -1}, Quaternion::identity()};
        const bool stored = city.world.saveFile().Load(SaveKeys::PlayerSavedPos, saved);
        EXPECT_EQ(stored, c.usable);
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::HasSavedPosition), c.usable ? 1 : 0);
        if (c.usable) {
            EXPECT_LT(Vector3::Distance(saved.position, place), 1e-3f);
        }
        EXPECT_EQ(city.world.log.Count(LogLevel::Warning), c.usable ? 0 : 1);
    }
}

TEST(GameManager, BodiesThatFallThroughTheGroundComeBackAtHeightOne) {
    City city;
    city.gm->playerObj->transform.SetPosition({10, -12, 20});
    city.world.Frame();
    const Vector3 p = city.gm->playerObj->transform.position();
    EXPECT_NEAR(p.x, 10, 0.3f);
    EXPECT_NEAR(p.z, 20, 0.3f);
    // From y -12, one frame of falling could not bring the body above -1, so passing means it was
    // lifted. The loose limit leaves room for movement within that same frame, while x and z must
    // stay where they were.
    EXPECT_GT(p.y, -1.0f);
}

TEST(GameManager, FollowingThePlayerTwiceLeavesOnlyTheThirdPersonCameraOn) {
    City city;
    city.gm->SetCameraFollower(GameManager::FollowType::Player);
    // The repeat catches a switch that toggles cameras instead of setting them: the second call
    // must end in the same state as the first.
    city.gm->SetCameraFollower(GameManager::FollowType::Player);
    EXPECT_TRUE(city.gm->mainCam()->enabled());
    EXPECT_FALSE(city.gm->camBrain()->enabled());
    EXPECT_FALSE(city.gm->virtualCam->enabled());
    EXPECT_FALSE(city.gm->bikeCamera->activeSelf());
    EXPECT_FLOAT_EQ(city.gm->playerCam->farClipPlane, 500.0f);
}

TEST(GameManager, PauseStopsGameTimeAndTeleportBringsThePoliceCarBesideTheNearestLane) {
    City city;
    city.gm->SetPause(true);
    EXPECT_EQ(city.world.time.timeScale, 0.0f);
    city.gm->SetPause(false);
    EXPECT_EQ(city.world.time.timeScale, 1.0f);

    city.gm->TeleportPoliceCar();
    Transform* lane = city.gm->carManagerOptimized->GetCloserPath();
    ASSERT_NE(lane, nullptr);
    // The offset follows the lane's own axes: 3 to its right and 2 ahead. A lane at the origin
    // facing +z puts the car at (3, 0, 2). No frame runs in between, so the car is compared before
    // it can roll or settle.
    const Vector3 expected = lane->position() + lane->right() * 3.0f + lane->forward() * 2.0f;
    EXPECT_LT(Vector3::Distance(city.gm->PoliceCar_->position(), expected), 0.05f);
    EXPECT_LT(Quaternion::Angle(city.gm->PoliceCar_->rotation(), lane->rotation()), 0.5f);
}

TEST(VehicleEntry, TakingATrafficCarSeatsTheOfficerAndTheDriverLeavesOnce) {
    City city;
    // The fleet fills the lanes around the officer over the first moments.
    for (int i = 0; i < 20 && !city.Nearest("Car"); ++i) city.world.RunSeconds(0.25);
    SceneObject* car = city.Nearest("Car");
    ASSERT_NE(car, nullptr);
    city.StandNextTo(car);
    auto* driver = car->GetComponent<EnterExitCar>();
    // The stats object may not exist yet, in which case counting starts from 0. Later checks
    // compare against this value rather than a fixed number.
    const int before = MissionStats::instance ? MissionStats::instance->enteredCarsCount : 0;

    city.gm->EnterVehicle(true);
    city.gm->EnterVehicle(true);  // a second press during the sequence is ignored
    // canEnterCar acts as the lock while the sequence runs, whereas inCar is already true from the
    // first press. Code that needs the officer seated cannot rely on inCar alone.
    EXPECT_FALSE(city.gm->canEnterCar);
    EXPECT_TRUE(city.gm->inCar);
    EXPECT_EQ(car->GetComponent<ClickableObject>()->type, ClickableObject::Type::DrivenCar);

    city.world.AdvanceGameSeconds(1.0);  // the driver left the seat at 0.3 s
    EXPECT_TRUE(driver->hasExited);
    EXPECT_TRUE(driver->driverObject->activeSelf());
    // 1.0 + 0.9 = 1.9 s, just past the 0.3 + 1.53 = 1.83 s at which the driver disappears.
    city.world.AdvanceGameSeconds(0.9);  // 1.53 s after leaving the seat the driver is gone
    EXPECT_FALSE(driver->driverObject->activeSelf());

    city.world.AdvanceGameSeconds(3.1);  // 4.9 s in all
    EXPECT_TRUE(city.gm->canEnterCar);
    EXPECT_EQ(city.gm->currentFollower, GameManager::FollowType::Car);
    EXPECT_TRUE(city.gm->carController->enabled());
    // Being parented to the car's door makes the officer travel with it; leaving has to undo this,
    // as checked further down.
    EXPECT_EQ(city.gm->playerObj->transform.parent()->gameObject()->name, "DoorPosition");
    ASSERT_NE(MissionStats::instance, nullptr);
    EXPECT_EQ(MissionStats::instance->enteredCarsCount, before + 1);

    // A car is left by passing false, unlike the motorcycle and helicopter tests, where a second
    // true dismounts.
    city.gm->EnterVehicle(false);
    city.world.AdvanceGameSeconds(2.5);
    EXPECT_FALSE(city.gm->inCar);
    EXPECT_TRUE(city.gm->canEnterCar);
    EXPECT_EQ(city.gm->playerObj->transform.parent(), nullptr);
    EXPECT_EQ(city.gm->currentFollower, GameManager::FollowType::Player);

    city.StandNextTo(car);        // the entry volume may have noticed another car meanwhile
    city.gm->EnterVehicle(true);  // taking the same car again does not count it again
    city.world.AdvanceGameSeconds(3.6);
    ASSERT_NE(MissionStats::instance, nullptr);
    EXPECT_EQ(MissionStats::instance->enteredCarsCount, before + 1);
}

TEST(VehicleEntry, APoliceCarHeldByACriminalTurnsTheButtonsRed) {
    City city;
    SceneObject* police = city.Nearest("PoliceCar");
    // A CitizenScript on a child of the police car is what makes the car count as held.
    SceneObject* criminal = city.world.CreateObject("Criminal", &police->transform);
    criminal->AddComponent<CitizenScript>();
    auto* controller = city.gm->playerObj->GetComponent<PlayerController>();
    controller->NoticeEnter(*police->GetComponent<Collider>());
    // With aroundCar still false the held car is not offered for entry, in addition to the button
    // being disabled.
    EXPECT_FALSE(city.gm->aroundCar);
    EXPECT_FALSE(city.ui->enterCarButton->interactable);
    EXPECT_EQ(city.ui->enterCarButton->normalColor, UIManager::kButtonRed);
    controller->NoticeExit(*police->GetComponent<Collider>());
    EXPECT_TRUE(city.ui->enterCarButton->interactable);
    EXPECT_EQ(city.ui->enterCarButton->normalColor, UIManager::kButtonGrey);
}

TEST(VehicleEntry, WalkingAwayFromTheHeldPoliceCarGivesBackTheCarTheOfficerStandsBy) {
    // The held car is not the game manager's car: the officer stands by a traffic car when the held one
    // comes near, and gets that car's buttons back when it has gone.
    City city;
    for (int i = 0; i < 20 && !city.Nearest("Car"); ++i) city.world.RunSeconds(0.25);
    SceneObject* car = city.Nearest("Car");
    ASSERT_NE(car, nullptr);
    city.StandNextTo(car);
    ASSERT_EQ(city.gm->carObj, car);
    SceneObject* police = city.Nearest("PoliceCar");
    city.world.CreateObject("Criminal", &police->transform)->AddComponent<CitizenScript>();
    auto* controller = city.gm->playerObj->GetComponent<PlayerController>();
    controller->NoticeEnter(*police->GetComponent<Collider>());
    EXPECT_FALSE(city.ui->enterCarButton->interactable);
    // The held car must not overwrite the car already on offer, or there would be nothing to give
    // back when it leaves.
    EXPECT_EQ(city.gm->carObj, car);
    controller->NoticeExit(*police->GetComponent<Collider>());
    EXPECT_TRUE(city.ui->enterCarButton->interactable);
    EXPECT_EQ(city.ui->enterCarButton->normalColor, UIManager::kButtonGrey);
    EXPECT_TRUE(city.ui->enterCarButton->gameObject()->activeSelf());
    // Leaving the held car's volume must not clear the flag that belongs to the other car.
    EXPECT_TRUE(city.gm->aroundCar);
    EXPECT_EQ(city.gm->carObj, car);
}

TEST(VehicleEntry, NextToTheMotorcycleAndACarTheFirstPressMountsOnlyTheMotorcycle) {
    City city;
    city.StandNextTo(city.Nearest("Motorcycle"));
    city.StandNextTo(city.Nearest("PoliceCar"));
    city.gm->EnterVehicle(true);
    EXPECT_TRUE(city.gm->inMotorcycle);
    EXPECT_FALSE(city.gm->inCar);
    // Mounting takes effect within the call; no game time passes before these checks, unlike
    // entering a car.
    EXPECT_EQ(city.gm->currentFollower, GameManager::FollowType::Motorcycle);
    // A kinematic body is not moved by forces or gravity, so physics does not pull the rider off
    // the seat.
    EXPECT_TRUE(city.gm->playerRB->isKinematic);

    city.gm->EnterVehicle(true);  // dismounts and, still next to the car, starts entering it
    EXPECT_FALSE(city.gm->inMotorcycle);
    EXPECT_TRUE(city.gm->inCar);
    EXPECT_FALSE(city.gm->canEnterCar);
}

TEST(VehicleEntry, LeavingTheHelicopterPutsTheOfficerOneAndAHalfUnitsToItsMinusXAtFullScale) {
    City city;
    SceneObject* heli = city.Nearest("Helicopter");
    city.StandNextTo(heli);
    city.gm->EnterVehicle(true);
    EXPECT_TRUE(city.gm->inHelicopter);
    // lossyScale is the scale in the world, parents included, so the officer really appears at a
    // fifth of full size whatever the helicopter's own scale is.
    EXPECT_NEAR(city.gm->playerObj->transform.lossyScale().x, 0.2f, 1e-4f);
    EXPECT_EQ(city.gm->currentFollower, GameManager::FollowType::Helicopter);
    EXPECT_TRUE(heli->GetComponent<HelicopterEnter>()->helicopterCamera->activeSelf());

    city.gm->EnterVehicle(true);
    EXPECT_FALSE(city.gm->inHelicopter);
    // The offset is along the world's x axis, not the helicopter's own left, so its heading makes
    // no difference. From (10, 4, 20) the officer lands at (8.5, 4, 20).
    const Vector3 expected = heli->transform.position() + Vector3{-1.5f, 0, 0};
    EXPECT_LT(Vector3::Distance(city.gm->playerObj->transform.position(), expected), 1e-3f);
    EXPECT_NEAR(city.gm->playerObj->transform.lossyScale().x, 1.0f, 1e-4f);
    // Unparenting matters as much as the position, since a child would be carried off with the
    // helicopter.
    EXPECT_EQ(city.gm->playerObj->transform.parent(), nullptr);
    EXPECT_FALSE(city.gm->playerRB->isKinematic);
}

TEST(GameManager, RespawnReloadsTheCityBehindTheLoadingScreen) {
    City city;
    const int loads = city.world.sceneLoadCount();
    // Moved away first, so that ending at the spawn point proves a new placement and not an
    // officer who never left.
    city.gm->playerObj->transform.SetPosition({30, 0, 30});
    city.gm->RespawnPlayer();
    city.world.RunSeconds(1.0);
    EXPECT_EQ(city.world.sceneLoadCount(), loads + 1);
    EXPECT_EQ(city.world.activeSceneName(), "GameScene");
    // The new scene gets the same two frames as the City constructor gives, so its manager has
    // placed the officer before the check.
    city.world.RunFrames(2);
    auto* gm = city.world.FindObjectOfType<GameManager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_LT(Flat(gm->playerObj->transform.position(), city.SpawnPoint()), 0.5f);
}
