/*
 * Pins down how PoolManager builds its objects up front, lends them out by tag and takes them
 * back. MakeManager registers the templates and spawns a manager with its pools filled in, so a
 * test can read the finished queue at once. Many tests keep that first queue and compare pointers
 * with it, because the object handed out depends on the order earlier spawns left behind. A spawn
 * moves objects to the back of the queue, while a return frees the object where it stands.
 */
#include "core/pool_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/scene/world.h"
#include "support/test_world.h"

namespace {
constexpr float kTolerance = 1e-4f;

// Templates named after what they build, so a copy tells which one it came from.
void RegisterTemplates(World& world) {
    // The path is captured by value and points to a string literal, so the template can still use
    // it after the loop. Dropping the first five characters turns "Pool/Sedan" into the object
    // name "Sedan".
    for (const char* path : {"Pool/Sedan", "Pool/Van", "Pool/Walker"})
        world.RegisterTemplate(path, [path](World& w) { return w.CreateObject(std::string(path).substr(5)); });
}

PoolManager::Pool MakePool(std::string tag, int size, std::vector<std::string> templates = {"Pool/Sedan"},
                           bool spawnInParent = false) {
    return PoolManager::Pool{std::move(tag), spawnInParent, std::move(templates), size};
}

// Templates come first because the manager needs them when it makes its copies. The callback fills
// in the pools as part of spawning, and the queues are ready when this returns.
PoolManager& MakeManager(TestWorld& world, std::vector<PoolManager::Pool> pools) {
    RegisterTemplates(world);
    return world.Spawn<PoolManager>([&](PoolManager& m) { m.pools = std::move(pools); }, "PoolManager");
}

// Restores the kinematic hook whatever a test did to it.
struct HookGuard {
    // The hook is static and outlives a test, while the lambda put into it captures that test's
    // locals by reference. Left in place, it would be called in a later test with those locals
    // gone.
    ~HookGuard() { PoolManager::kinematicHook = nullptr; }
};
}  // namespace

TEST(PoolManager, CreatesEveryPoolInListOrderInactiveAndWhereItBelongs) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 3), MakePool("ParkedCar", 2, {"Pool/Van"}, true)});

    const auto cars = manager.Queue("Car");
    const auto parked = manager.Queue("ParkedCar");
    ASSERT_EQ(cars.size(), 3u);
    ASSERT_EQ(parked.size(), 2u);
    std::vector<SceneObject*> all = cars;
    all.insert(all.end(), parked.begin(), parked.end());
    // Ids grow as objects are created, so rising ids across the joined list show that all the cars
    // were made before the first parked car.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(all[i]->activeSelf());
        if (i > 0) {
            EXPECT_LT(all[i - 1]->id(), all[i]->id()) << "created in list order";
        }
    }
    // Without spawnInParent the copies stay at the top of the scene; with it they hang under the
    // manager.
    for (SceneObject* car : cars) EXPECT_EQ(car->transform.parent(), nullptr);
    for (SceneObject* van : parked) EXPECT_EQ(van->transform.parent(), &manager.transform());
    EXPECT_EQ(manager.ActiveCount("Car"), 0);
}

TEST(PoolManager, PicksEachCopysTemplateAtRandomFromThePoolsList) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 40, {"Pool/Sedan", "Pool/Van"})});
    std::multiset<std::string> names;
    for (SceneObject* o : manager.Queue("Car")) names.insert(o->name);
    EXPECT_EQ(names.size(), 40u);
    // The bound is loose on purpose. If both templates are equally likely, 20 of each are
    // expected, and 40 independent picks leave one of them at 5 or fewer about 1.4 times in a
    // million.
    EXPECT_GT(names.count("Sedan"), 5u);
    EXPECT_GT(names.count("Van"), 5u);
    EXPECT_EQ(names.count("Sedan") + names.count("Van"), 40u);
}

TEST(PoolManager, HandsOutFreeObjectsInCreationOrderThenTheFirstOnceReturned) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 3)});
    const auto created = manager.Queue("Car");

    // Each object taken goes to the back, so the next free one stands at the front. After three
    // spawns the queue has gone round once and is in creation order again.
    for (int i = 0; i < 3; ++i) {
        SceneObject* o = manager.SpawnFromPool("Car", {float(i), 0, 0}, Quaternion::identity());
        EXPECT_EQ(o, created[static_cast<size_t>(i)]);
        EXPECT_TRUE(o->activeSelf());
    }
    manager.ReturnToPool("Car", created[0]);
    EXPECT_FALSE(created[0]->activeSelf());
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), created[0]);
    EXPECT_EQ(manager.ActiveCount("Car"), 3);
}

TEST(PoolManager, AnExhaustedPoolHandsOutTheMostRecentObjectAgainAtTheNewPlace) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 3)});
    const auto created = manager.Queue("Car");
    // Counted once the pool is built, so an extra object made by a later spawn would show.
    const size_t objectsBefore = world.objects().size();
    for (int i = 0; i < 3; ++i) manager.SpawnFromPool("Car", {}, Quaternion::identity());

    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    // With all three in use, the search passes each from front to back and the queue ends in the
    // order it had. The object at the back is the one spawned last, created[2], and it is moved to
    // the new pose although it is still active.
    SceneObject* again = manager.SpawnFromPool("Car", {5, 0, 7}, turned);
    EXPECT_EQ(again, created[2]);
    EXPECT_LT(Vector3::Distance(again->transform.position(), {5, 0, 7}), kTolerance);
    EXPECT_LT(Quaternion::Angle(again->transform.rotation(), turned), 0.01f);

    // Still the same three objects, each once, and nothing was made.
    const auto queue = manager.Queue("Car");
    // The sets compare which objects are there without their order. The size check that follows
    // rules out a duplicate, which a set would hide.
    EXPECT_EQ(std::set<SceneObject*>(queue.begin(), queue.end()),
              std::set<SceneObject*>(created.begin(), created.end()));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(world.objects().size(), objectsBefore);
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), created[2]) << "and again";
}

TEST(PoolManager, SpawningAfterAReturnGivesTheFirstFreeObjectFromTheFront) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 3)});
    const auto c = manager.Queue("Car");
    for (int i = 0; i < 3; ++i) manager.SpawnFromPool("Car", {}, Quaternion::identity());

    manager.ReturnToPool("Car", c[1]);
    // The queue stands as c0, c1, c2 with only c1 free. The search moves c0 to the back, then
    // takes c1 and puts it behind c0, which leaves c2, c0, c1.
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), c[1]);
    // The objects in use that were passed over went to the back, behind them the one just taken.
    EXPECT_EQ(manager.Queue("Car"), (std::vector<SceneObject*>{c[2], c[0], c[1]}));

    // c0 is returned first, yet c2 comes out first: a return does not move an object, so the queue
    // order c2, c0, c1 decides.
    manager.ReturnToPool("Car", c[0]);
    manager.ReturnToPool("Car", c[2]);
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), c[2]);
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), c[0]);
}

TEST(PoolManager, SwitchesTheRigidBodyOnSpawnAndOffOnReturn) {
    HookGuard guard;
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 2)});
    std::vector<std::pair<SceneObject*, bool>> calls;
    PoolManager::kinematicHook = [&](SceneObject* o, bool kinematic) {
        // This runs inside the manager's calls and so checks their order: on spawn the object is
        // already active when the hook hears false, on return it is already inactive when the hook
        // hears true.
        EXPECT_EQ(o->activeSelf(), !kinematic) << "active while moving, inactive while parked";
        calls.emplace_back(o, kinematic);
    };

    SceneObject* car = manager.SpawnFromPool("Car", {}, Quaternion::identity());
    manager.ReturnToPool("Car", car);
    EXPECT_EQ(calls, (std::vector<std::pair<SceneObject*, bool>>{{car, false}, {car, true}}));
    EXPECT_FALSE(car->activeSelf());
}

TEST(PoolManager, SpawnInParentTakesTheReferencePointsLocalPose) {
    TestWorld world;
    SceneObject* city = world.CreateObject("City");
    city->transform.SetPosition({100, 0, 0});
    auto& manager = MakeManager(world, {MakePool("ParkedCar", 1, {"Pool/Van"}, true)});
    // Passing false keeps the manager's local pose, so it sits at the city's origin. The car takes
    // the place's local position (3, 0, 4) under the manager, and both stand at (103, 0, 4) in the
    // world. The world positions agree only because the manager adds no offset or turn of its own.
    manager.transform().SetParent(&city->transform, false);
    SceneObject* place = world.CreateObject("Place", &city->transform);
    place->transform.SetLocalPosition({3, 0, 4});
    place->transform.SetLocalRotation(Quaternion::Euler(0, 45, 0));

    SceneObject* car = manager.SpawnFromPoolInParent("ParkedCar", &place->transform);
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->activeSelf());
    EXPECT_LT(Vector3::Distance(car->transform.localPosition(), {3, 0, 4}), kTolerance);
    EXPECT_LT(Vector3::Distance(car->transform.position(), place->transform.position()), kTolerance);
    EXPECT_LT(Quaternion::Angle(car->transform.rotation(), place->transform.rotation()), 0.01f);
}

TEST(PoolManager, AnUnknownTagLogsTheErrorAndHandsOutNothing) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 1)});
    SceneObject* stranger = world.CreateObject("Stranger");
    // Empties the log, so that the three lines counted below come from the three calls with the
    // unknown tag.
    world.log.TakeLines();

    EXPECT_EQ(manager.SpawnFromPool("Truck", {}, Quaternion::identity()), nullptr);
    EXPECT_EQ(manager.SpawnFromPoolInParent("Truck", &stranger->transform), nullptr);
    manager.ReturnToPool("Truck", stranger);
    const auto lines = world.log.TakeLines();
    ASSERT_EQ(lines.size(), 3u);
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_EQ(line.text, "Pool with tag Truck doesn't exist!");
    }
    // Although it was passed to ReturnToPool, the object is not switched off, because the tag is
    // checked before anything is done to it.
    EXPECT_TRUE(stranger->activeSelf());
    EXPECT_EQ(manager.ActiveCount("Car"), 0);
}

TEST(PoolManager, LeavesAloneObjectsThatAreNotOfThePool) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 1)});
    SceneObject* stranger = world.CreateObject("Stranger");
    manager.ReturnToPool("Car", stranger);
    manager.ReturnToPool("Car", nullptr);
    EXPECT_TRUE(stranger->activeSelf());
    // The two wrong returns, a foreign object and a null, leave one warning between them.
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 1);
}

TEST(PoolManager, BadDefinitionsAreReportedAndCostNothingElse) {
    TestWorld world;
    auto& manager = MakeManager(
        world, {MakePool("Empty", 0), MakePool("NoTemplates", 2, {}), MakePool("Missing", 2, {"Pool/Nothing"}),
                MakePool("Car", 1), MakePool("Car", 4, {"Pool/Van"})});
    EXPECT_EQ(manager.SpawnFromPool("Empty", {}, Quaternion::identity()), nullptr);
    EXPECT_EQ(manager.SpawnFromPool("NoTemplates", {}, Quaternion::identity()), nullptr);
    EXPECT_EQ(manager.SpawnFromPool("Missing", {}, Quaternion::identity()), nullptr);
    EXPECT_TRUE(world.log.Contains("Pool with tag Car is defined twice; the second one is left out", LogLevel::Error));
    const auto cars = manager.Queue("Car");
    ASSERT_EQ(cars.size(), 1u) << "the first definition holds";
    EXPECT_EQ(cars[0]->name, "Sedan");
}

TEST(PoolManager, NeverHandsOutAnObjectSomeoneDestroyed) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 2)});
    const auto c = manager.Queue("Car");
    world.Destroy(c[0]);
    // The frame lets the destruction finish before the pool is asked again.
    world.Frame();
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), c[1]);
    // The destroyed c0 does not count as free, so the pool is exhausted after one spawn and hands
    // out its one live object a second time.
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), c[1]) << "exhausted: the live one again";
    world.Destroy(c[1]);
    world.Frame();
    // Clears earlier lines, so the error must come from the spawn that finds nothing alive.
    world.log.TakeLines();
    EXPECT_EQ(manager.SpawnFromPool("Car", {}, Quaternion::identity()), nullptr);
    EXPECT_TRUE(world.log.Contains("Pool with tag Car has no object left", LogLevel::Error));
}

TEST(PoolManager, DescribesEachPoolsSizeAndObjectsInUse) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 3), MakePool("Pedestrians", 2, {"Pool/Walker"}, true)});
    manager.SpawnFromPool("Car", {}, Quaternion::identity());
    manager.SpawnFromPool("Car", {}, Quaternion::identity());
    manager.SpawnFromPoolInParent("Pedestrians", &manager.transform());

    Value expected = Value::MakeObject();
    Value car = Value::MakeObject();
    car.Set("size", 3);
    car.Set("active", 2);
    Value walkers = Value::MakeObject();
    walkers.Set("size", 2);
    walkers.Set("active", 1);
    expected.Set("Car", car);
    expected.Set("Pedestrians", walkers);
    // Comparing the whole JSON text also catches a pool or a field too many.
    EXPECT_EQ(DescribePools(world).ToJson(), expected.ToJson());
}

TEST(PoolManager, CountsWhatItMadeAndWhatOthersDestroyedNeverWhatItHandsOut) {
    TestWorld world;
    auto& manager = MakeManager(world, {MakePool("Car", 3), MakePool("ParkedCar", 2, {"Pool/Van"})});
    EXPECT_EQ(manager.createdCount(), 5);
    EXPECT_EQ(manager.Tags(), (std::vector<std::string>{"Car", "ParkedCar"}));
    EXPECT_EQ(manager.Size("Car"), 3);
    EXPECT_EQ(manager.Size("Nope"), 0);

    // Handing out more than the pool holds reuses objects: nothing new is made.
    for (int i = 0; i < 5; ++i) manager.SpawnFromPool("Car", {}, Quaternion::identity());
    manager.ReturnToPool("Car", manager.Queue("Car").front());
    EXPECT_EQ(manager.createdCount(), 5);
    EXPECT_EQ(manager.DestroyedCount(), 0);

    // The damage is done to the other pool, so the Car figures checked above are not involved.
    world.Destroy(manager.Queue("ParkedCar").front());
    world.Frame();
    EXPECT_EQ(manager.DestroyedCount(), 1);
    EXPECT_EQ(manager.Size("ParkedCar"), 2) << "a destroyed object keeps its place, it is only never handed out";
}
