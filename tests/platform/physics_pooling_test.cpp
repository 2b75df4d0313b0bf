// Objects switched off and on again, as the pools do with cars: a disabled body is out of the world,
// and one enabled again comes back where it was placed, at rest, as if it were new.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/test_world.h"

namespace {

// Counts the callbacks that reach a component, so the tests can see contacts as game code does and
// not only in the simulation.
class ContactCounter : public Component {
public:
    int enters = 0;
    int exits = 0;

protected:
    void OnCollisionEnter(const Collision&) override { ++enters; }
    void OnCollisionExit(const Collision&) override { ++exits; }
};

SceneObject* MakeGround(TestWorld& w) {
    World::BuildScope scope(w);
    SceneObject* o = w.CreateObject("Ground");
    // The box is 1 m high and centred at -0.5, which puts the surface at y = 0. A crate 1 m high
    // therefore rests at y = 0.5.
    o->transform.SetPosition({0, -0.5f, 0});
    o->AddComponent<BoxCollider>()->size = {400, 1, 400};
    return o;
}

SceneObject* MakeCrate(TestWorld& w, const std::string& name, const Vector3& position,
                       const Vector3& size = {2, 1, 2}) {
    World::BuildScope scope(w);
    SceneObject* o = w.CreateObject(name);
    o->transform.SetPosition(position);
    o->AddComponent<Rigidbody>()->mass = 10;
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

PhysicsWorld& Simulation(TestWorld& w) { return w.GetOrCreateSystem<PhysicsSystem>().simulation(); }

// The simulation body straight below, on any layer.
BodyId BodyBelow(TestWorld& w, const Vector3& from) {
    // The ray goes to the simulation itself, so poses and settings changed in the scene since the
    // last step have to be pushed in first, or the ray would meet the old ones.
    Physics::SyncTransforms();
    PhysicsRayHit hit;
    // The last argument lets the ray see triggers too. A miss gives a default BodyId, which
    // callers test with IsNull.
    return Simulation(w).Raycast(from, {0, -1, 0}, 50, AllLayers, hit, true) ? hit.body : BodyId{};
}

// The crate is knocked about, parked, placed elsewhere and brought back.
struct Recycled {
    SceneObject* crate;
    BodyId body;  // its simulation body before it was parked
    int bodies;   // in the simulation while it was parked
};

Recycled KnockParkAndBringBack(TestWorld& w, const Vector3& to, const Quaternion& turn) {
    // The ground is made here, so a test using this helper must not add another.
    MakeGround(w);
    // Longer in x than in z, so that a quarter turn shows later in which rays hit.
    SceneObject* crate = MakeCrate(w, "Crate", {0, 3, 0}, {4, 1, 2});
    Rigidbody* rb = crate->GetComponent<Rigidbody>();
    w.AdvanceGameSeconds(0.3);
    // Read while the crate is still active, since a ray no longer finds it once it is parked.
    const BodyId body = BodyBelow(w, crate->transform.position() + Vector3{0, 5, 0});
    // Gives the crate speed and spin just before it is parked, so that anything left over from its
    // earlier use would show when it comes back.
    rb->SetVelocity({4, 2, 0});
    rb->SetAngularVelocity({0, 3, 1});
    w.Frame();
    crate->SetActive(false);
    w.AdvanceGameSeconds(0.2);
    // A parked body stays in this count. Finding the same number after the return shows that no
    // second body was made.
    const int bodies = Simulation(w).BodyCount();
    crate->SetActive(true);
    // Placed after it is switched on, and no step runs in between. The crate must start from this
    // pose and not from the one it was parked at.
    crate->transform.SetPositionAndRotation(to, turn);
    return {crate, body, bodies};
}

}  // namespace

TEST(PhysicsPooling, BodyEnabledAgainIsWherePlacedAtRestAndKeepsItsSimulationBody) {
    TestWorld w;
    const Vector3 to{30, 0.5f, -20};
    const Quaternion turn = Quaternion::Euler(0, 90, 0);
    const Recycled r = KnockParkAndBringBack(w, to, turn);
    Rigidbody* rb = r.crate->GetComponent<Rigidbody>();
    // Applies the return without letting time pass, so the checks below see the state before
    // gravity or a contact has changed it.
    Physics::SyncTransforms();
    ASSERT_FALSE(r.body.IsNull());
    EXPECT_EQ(BodyBelow(w, to + Vector3{0, 5, 0}), r.body);  // the parked body came back, no new one
    EXPECT_EQ(Simulation(w).BodyCount(), r.bodies);
    EXPECT_LT(Vector3::Distance(rb->position(), to), 1e-4f);
    // A quaternion and its negative are the same turn, so the size of the dot product is compared:
    // 1 means equal.
    EXPECT_GT(std::fabs(Quaternion::Dot(rb->rotation(), turn)), 1 - 1e-5f);
    // Compared exactly, because velocities have to be reset to zero and not merely damped.
    EXPECT_EQ(rb->velocity().magnitude(), 0.0f);
    EXPECT_EQ(rb->angularVelocity().magnitude(), 0.0f);
    w.AdvanceGameSeconds(1);
    EXPECT_NEAR(r.crate->transform.position().x, to.x, 1e-3f);
    EXPECT_NEAR(r.crate->transform.position().y, to.y, 0.02f);
    EXPECT_LT(rb->velocity().magnitude(), 0.05f);

    // Turned a quarter, the 4 m long crate lies along z now.
    RaycastHit hit;
    // 1.8 m along z is within the half length of 2 m only if the turn was applied. Unturned, the
    // crate would reach just 1 m that way.
    ASSERT_TRUE(Physics::Raycast({to.x, 10, to.z + 1.8f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, rb);
    // The reverse check: across x the turned crate reaches only 1 m, so this ray passes it and
    // meets the ground.
    ASSERT_TRUE(Physics::Raycast({to.x + 1.8f, 10, to.z}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Ground");
}

TEST(PhysicsPooling, DisabledBodyIsMissedByRaysAndTouchesNothingUntilEnabled) {
    TestWorld w;
    MakeGround(w);
    SceneObject* base = MakeCrate(w, "Base", {0, 0.5f, 0});
    // Centred at 1.5, its bottom lies on the top of the base at y = 1.
    SceneObject* top = MakeCrate(w, "Top", {0, 1.5f, 0});
    auto* counter = top->AddComponent<ContactCounter>();
    w.AdvanceGameSeconds(1);
    ASSERT_NEAR(top->transform.position().y, 1.5f, 0.05f);
    // Kept here and checked at the end. It shows that the counter received callbacks for the first
    // resting contact, without which the later counts would mean little.
    const int entersResting = counter->enters;

    base->SetActive(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.5f, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), top);
    // Starts at y = 1.2, inside the upper crate, which a ray does not hit from within. The next
    // thing below would be the base at y = 1 if it were still there.
    ASSERT_TRUE(Physics::Raycast({0.5f, 1.2f, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Ground");  // straight through the parked crate
    w.AdvanceGameSeconds(1);
    EXPECT_NEAR(top->transform.position().y, 0.5f, 0.05f);  // fell through where the base was
    // The upper crate did not move away by itself. It must be told of the exit because the base
    // was switched off under it.
    EXPECT_GE(counter->exits, 1);

    // Back on, it is found by rays again and what lands on it stops on it.
    base->transform.SetPosition({10, 0.5f, 0});
    // Here the base is placed first and switched on afterwards, the opposite order to the helper
    // above, and it has to be found at the new place just the same.
    base->SetActive(true);
    ASSERT_TRUE(Physics::Raycast({10, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), base);
    const int entersBefore = counter->enters;
    // Its bottom is at y = 1.5, half a metre above the base, so it has to fall and land. Coming to
    // rest at 1.5 shows that the base holds it again.
    top->transform.SetPosition({10, 2, 0});
    w.AdvanceGameSeconds(1);
    EXPECT_NEAR(top->transform.position().y, 1.5f, 0.05f);
    EXPECT_GT(counter->enters, entersBefore);
    EXPECT_GE(entersResting, 1);
}

TEST(PhysicsPooling, SettingsChangedWhileDisabledApplyWhenEnabled) {
    TestWorld w;
    const Recycled r = KnockParkAndBringBack(w, {0, 0.5f, 10}, Quaternion{});
    SceneObject* crate = r.crate;
    Rigidbody* rb = crate->GetComponent<Rigidbody>();
    crate->SetActive(false);
    w.Frame();
    // Layer, mass and body type are all changed while the body is out of the world, so they can
    // only take effect when it is enabled.
    crate->layer = 5;
    rb->mass = 250;
    rb->isKinematic = true;
    crate->SetActive(true);
    PhysicsRayHit hit;
    Physics::SyncTransforms();
    // Limited to layer 0, where the crate used to be. Hitting the ground at y = 0 and not the
    // crate's top at y = 1 shows the old layer is gone.
    ASSERT_TRUE(Simulation(w).Raycast({0, 10, 10}, {0, -1, 0}, 20, LayerBit(0), hit, true));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);  // the ground: the crate left layer 0
    ASSERT_TRUE(Simulation(w).Raycast({0, 10, 10}, {0, -1, 0}, 20, LayerBit(5), hit, true));
    EXPECT_EQ(Simulation(w).GetLayer(hit.body), 5);
    EXPECT_FLOAT_EQ(Simulation(w).GetMass(hit.body), 250.0f);
    EXPECT_TRUE(Simulation(w).IsKinematic(hit.body));
}

TEST(PhysicsPooling, ColliderChangedWhileDisabledRebuildsTheBodyAndDestroyedOneIsGone) {
    TestWorld w;
    MakeGround(w);
    SceneObject* crate = MakeCrate(w, "Crate", {0, 0.5f, 0});
    w.AdvanceGameSeconds(0.5);
    const int bodies = Simulation(w).BodyCount();
    const BodyId before = BodyBelow(w, {0, 10, 0});
    crate->SetActive(false);
    auto* box = crate->GetComponent<BoxCollider>();
    // A new size changes the shape itself. Unlike the layer or mass, it is not applied to the
    // existing body, and a new one takes its place.
    box->size = {6, 1, 6};
    crate->SetActive(true);
    RaycastHit hit;
    // x = 2.5 is outside the old half width of 1 m and inside the new one of 3 m.
    ASSERT_TRUE(Physics::Raycast({2.5f, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_FALSE(BodyBelow(w, {2.5f, 10, 0}) == before);  // made anew with the new size
    // The old body has to go when the new one is made, so the count stays the same.
    EXPECT_EQ(Simulation(w).BodyCount(), bodies);

    // Destroyed while parked: its body leaves the simulation.
    crate->SetActive(false);
    w.Frame();
    w.Destroy(crate);
    w.Frame();
    w.Frame();
    // The parked body was still counted until Destroy, so exactly one fewer remains: that of the
    // ground.
    EXPECT_EQ(Simulation(w).BodyCount(), bodies - 1);
}

namespace {

// Full throttle straight ahead while it is on.
class Throttle : public Component {
public:
    // Filled in by MakeCar before any time passes. FixedUpdate uses the first two without checking
    // for null.
    WheelCollider* wheels[4] = {};

protected:
    void FixedUpdate() override {
        // 1 m/s is 3.6 km/h.
        const float kmh = GetComponent<Rigidbody>()->velocity().magnitude() * 3.6f;
        // Drives the first two wheels only, the front pair. Torque is full below 30 km/h and zero
        // from there on, which holds the speed near 30. It is written anew in each fixed step, so
        // a value set from outside lasts only until the next one.
        for (int i = 0; i < 2; ++i) wheels[i]->motorTorque = kmh < 30 ? 3600.0f : 0.0f;
    }
};

Throttle* MakeCar(TestWorld& w, const Vector3& position) {
    World::BuildScope scope(w);
    SceneObject* car = w.CreateObject("Car");
    car->layer = 8;
    car->transform.SetPosition(position);
    car->AddComponent<Rigidbody>()->mass = 4000;
    auto* body = car->AddComponent<BoxCollider>();
    body->size = {2.0f, 1.3f, 4.5f};
    body->center = {0, 1.0f, 0};
    auto* throttle = car->AddComponent<Throttle>();
    // The front pair at z = 1.7 comes first and the rear pair second. Throttle and the checks on
    // wheel 2 depend on this order.
    const Vector3 corners[4] = {
        {0.85f, 0.35f, 1.7f}, {-0.85f, 0.35f, 1.7f}, {0.85f, 0.35f, -1.7f}, {-0.85f, 0.35f, -1.7f}};
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = w.CreateObject("Wheel" + std::to_string(i), &car->transform);
        o->transform.SetLocalPosition(corners[i]);
        auto* wheel = o->AddComponent<WheelCollider>();
        wheel->radius = 0.35f;
        wheel->mass = 1500;
        wheel->suspensionDistance = 0.05f;
        wheel->suspensionSpring = {25000, 1500, 0.5f};
        throttle->wheels[i] = wheel;
    }
    // Puts the centre of mass at the car's origin, well below the middle of the body box at y = 1,
    // so the car does not tip over easily. It comes after the collider and wheels have been added.
    car->GetComponent<Rigidbody>()->SetCenterOfMass({0, 0, 0});
    return throttle;
}

}  // namespace

TEST(PhysicsPooling, CarBackFromThePoolDrivesAgainFromRestWhereItWasPlaced) {
    TestWorld w;
    MakeGround(w);
    Throttle* car = MakeCar(w, {0, 0.03f, -150});
    SceneObject* object = car->gameObject();
    w.AdvanceGameSeconds(6);
    // The car started at z = -150, so it has driven more than 10 m.
    ASSERT_GT(object->transform.position().z, -140.0f);
    // Wheel 2 is a rear wheel without torque and turns only because the car rolls. Its speed is
    // what has to be gone after the return.
    ASSERT_GT(car->wheels[2]->rpm(), 50.0f);

    const BodyId body = BodyBelow(w, object->transform.position() + Vector3{0, 5, 0});
    const VehicleId vehicle = Simulation(w).GetVehicleOf(body);
    ASSERT_FALSE(vehicle.IsNull());
    object->SetActive(false);
    w.AdvanceGameSeconds(0.5);
    const int bodies = Simulation(w).BodyCount();
    const Vector3 spot{40, 0.03f, 0};
    const Quaternion west = Quaternion::Euler(0, -90, 0);
    object->SetActive(true);
    object->transform.SetPositionAndRotation(spot, west);
    // Clears the torque left from the drive before the car was parked. Throttle sets it again as
    // soon as fixed steps run.
    for (WheelCollider* wheel : car->wheels) wheel->motorTorque = 0;
    Physics::SyncTransforms();
    EXPECT_EQ(Simulation(w).BodyCount(), bodies);
    EXPECT_EQ(BodyBelow(w, spot + Vector3{0, 5, 0}), body);
    // The vehicle has to come back with its body, or the wheel colliders would be tied to one that
    // no longer belongs to this car.
    EXPECT_EQ(Simulation(w).GetVehicleOf(body), vehicle);
    EXPECT_EQ(Simulation(w).GetWheelRpm(vehicle, 2), 0.0f);
    Rigidbody* rb = object->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->velocity().magnitude(), 0.0f);
    for (WheelCollider* wheel : car->wheels) {
        EXPECT_EQ(wheel->attachedRigidbody(), rb);
        EXPECT_EQ(wheel->rpm(), 0.0f);
        EXPECT_FALSE(wheel->isGrounded());  // no ray cast yet from the new place
    }
    Vector3 at;
    Quaternion turn;
    car->wheels[0]->GetWorldPose(at, turn);
    // The turn takes the wheel's offset (0.85, 0.30, 1.7) to (-1.7, 0.30, 0.85), so it is expected
    // near (38.3, 0.33, 0.85). The 0.05 taken off the height is the suspension hanging at full
    // length.
    EXPECT_LT(Vector3::Distance(at, spot + west * Vector3{0.85f, 0.35f - 0.05f, 1.7f}), 0.1f);

    w.AdvanceGameSeconds(6);
    for (WheelCollider* wheel : car->wheels) EXPECT_TRUE(wheel->isGrounded());
    // The car faces -x after the turn, so driving forward makes x smaller, while z has to stay
    // close to its start.
    EXPECT_LT(object->transform.position().x, spot.x - 10);  // drove west
    EXPECT_NEAR(object->transform.position().z, spot.z, 1.0f);
    EXPECT_GT(rb->velocity().magnitude() * 3.6f, 20.0f);
}

TEST(PhysicsPooling, AVehicleKeepsItsWheelRayIntervalThroughThePoolAndRefusesLessThanOne) {
    TestWorld w;
    MakeGround(w);
    Throttle* car = MakeCar(w, {0, 0.03f, 0});
    Rigidbody* rb = car->GetComponent<Rigidbody>();
    // There is no vehicle to pass the value to yet, so the Rigidbody has to keep it and apply it
    // when the vehicle is made.
    rb->SetWheelRayInterval(3);  // before its body exists
    w.AdvanceGameSeconds(0.5);
    const VehicleId vehicle = Simulation(w).GetVehicleOf(BodyBelow(w, car->transform().position() + Vector3{0, 5, 0}));
    ASSERT_FALSE(vehicle.IsNull());
    EXPECT_EQ(Simulation(w).GetWheelRayInterval(vehicle), 3);

    car->gameObject()->SetActive(false);
    w.AdvanceGameSeconds(0.2);
    // The vehicle exists but is out of the world. The new value has to be there after the return,
    // on the same vehicle.
    rb->SetWheelRayInterval(2);  // while parked
    car->gameObject()->SetActive(true);
    Physics::SyncTransforms();
    ASSERT_EQ(Simulation(w).GetVehicleOf(BodyBelow(w, car->transform().position() + Vector3{0, 5, 0})), vehicle);
    EXPECT_EQ(Simulation(w).GetWheelRayInterval(vehicle), 2);
    rb->SetWheelRayInterval(1);
    EXPECT_EQ(Simulation(w).GetWheelRayInterval(vehicle), 1);

    // An interval of zero steps has no meaning. The value remains 1 and a warning naming the
    // object is logged.
    rb->SetWheelRayInterval(0);
    EXPECT_EQ(rb->wheelRayInterval(), 1);
    EXPECT_TRUE(w.log.Contains("Rigidbody on 'Car': the wheel ray interval is at least one step", LogLevel::Warning));
}

// Bullet's blocks go back to its free lists: a world that keeps making and dropping the same bodies, their
// contacts and pairs, takes nothing more from the heap once it has done so once.
TEST(PhysicsPooling, BodiesMadeAndDroppedAgainReuseBulletsMemory) {
    TestWorld w;
    MakeGround(w);
    // One full life of a pile: made, dropped so that contacts and pairs arise, then destroyed. The
    // frame at the end lets the removal take effect before the next round.
    auto round = [&w] {
        std::vector<SceneObject*> pile;
        // Crates 2 m wide stand only 0 to 2 m apart in x and 1.2 m above each other, so they land
        // on one another as well as on the ground.
        for (int i = 0; i < 8; ++i)
            pile.push_back(MakeCrate(w, "Crate", {static_cast<float>(i % 3), 1.0f + 1.2f * static_cast<float>(i), 0}));
        w.AdvanceGameSeconds(1.5);  // they fall onto the ground and each other
        for (SceneObject* crate : pile) w.Destroy(crate);
        w.Frame();
    };
    // Two rounds fill the free lists before the count is taken. From then on the number of blocks
    // has to stay exactly the same, so even one block kept per round would fail.
    round();
    round();
    const long long warm = PhysicsWorld::BulletHeapBlocks();
    for (int i = 0; i < 3; ++i) round();
    EXPECT_EQ(PhysicsWorld::BulletHeapBlocks(), warm);
}

namespace {

BodyDef Crate(BodyType type, const Vector3& position, const Vector3& size = {2, 1, 2}) {
    BodyDef def;
    def.type = type;
    def.mass = 10;
    def.position = position;
    def.shapes.push_back(ShapeDef::Box(size));
    return def;
}

}  // namespace

TEST(PhysicsWorldRespawn, BodyComesBackEnabledAtRestAtThePoseAndLastInCreationOrder) {
    PhysicsWorld world;
    world.CreateBody(Crate(BodyType::Static, {0, -0.5f, 0}, {100, 1, 100}));
    const BodyId first = world.CreateBody(Crate(BodyType::Dynamic, {0, 3, 0}));
    const BodyId second = world.CreateBody(Crate(BodyType::Dynamic, {10, 0.5f, 0}));
    world.SetLinearVelocity(first, {3, 0, 0});
    world.SetAngularVelocity(first, {0, 2, 0});
    // A force of 5000 on a mass of 10 gives 500 m/s², or 10 m/s and about 0.2 m in one step. If
    // any of it survived the respawn, the check after the next step would notice.
    world.AddForce(first, {0, 5000, 0});
    world.Step(0.02f);
    world.SetBodyEnabled(first, false);
    world.Step(0.02f);

    const Quaternion turn = Quaternion::Euler(0, 30, 0);
    // Called on a disabled body: the one call enables it, places it and clears its motion. The
    // second crate's top is at y = 1, so this one touches it without sinking in.
    world.Respawn(first, {10, 1.5f, 0}, turn);  // on top of the second crate
    EXPECT_TRUE(world.IsBodyEnabled(first));
    EXPECT_LT(Vector3::Distance(world.GetPosition(first), {10, 1.5f, 0}), 1e-5f);
    EXPECT_GT(std::fabs(Quaternion::Dot(world.GetRotation(first), turn)), 1 - 1e-5f);
    EXPECT_EQ(world.GetLinearVelocity(first).magnitude(), 0.0f);
    EXPECT_EQ(world.GetAngularVelocity(first).magnitude(), 0.0f);
    PhysicsRayHit hit;
    ASSERT_TRUE(world.Raycast({10, 5, 0}, {0, -1, 0}, 10, AllLayers, hit, true));
    EXPECT_EQ(hit.body, first);

    world.Step(0.02f);
    EXPECT_LT(world.GetPosition(first).y, 1.5f + 1e-3f);  // no leftover force lifts it
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    // Without this flag the loop would pass even if the crate touched nothing.
    bool touched = false;
    for (const ContactReport& c : world.Contacts()) {
        if (!(c.bodyA == first || c.bodyB == first)) continue;
        touched = true;
        // The respawned crate was created before the other one and would otherwise be A. Coming
        // back makes it the youngest, as a newly created body would be.
        EXPECT_EQ(c.bodyA, second);  // the older body is A now
        EXPECT_EQ(c.bodyB, first);
    }
    EXPECT_TRUE(touched);
}
