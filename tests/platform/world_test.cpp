/*
 * Runs small scenes in a TestWorld and checks the order of component hooks, delayed destruction,
 * lookups, transforms, events, messages, scene loads, templates and key input. Most order checks
 * work through a Journal: components or listeners add entries as they are called, and the test
 * compares the joined text, often clearing the entries between steps. Time moves only when a test
 * calls Frame or RunFrames, so work that is put off, such as a Destroy or a fed key, is checked
 * before and after such a call. A Journal written to by component teardown is declared before its
 * world, since locals are destroyed in reverse order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/event.h"
#include "platform/kits/key_bindings.h"
#include "support/test_world.h"

namespace {

// Writes every hook it gets into a journal.
class Recorder : public Component {
public:
    // Stays null until the test sets it. Spawn's callback sets it before Awake, while a test that
    // sets it after AddComponent loses the hooks that ran inside that call.
    Journal* journal = nullptr;
    std::string label = "r";

    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnGUI() override { Add("OnGUI"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }

private:
    void Add(const std::string& what) {
        if (journal) journal->Add(label + "." + what);
    }
};

// Records one frame's phases: physics hook, physics wait, frame hook, sequence, call, late, drawing.
class PhaseProbe : public Component {
public:
    Journal journal;
    // Both sequences and the call are started in the first frame, which has no physics step at 60
    // frames per second. All three therefore come due in the second frame, where their order can
    // be compared.
    void Start() override {
        StartSequence(PhysicsWaiter());
        StartSequence(FrameWaiter());
        Invoke("Called", &PhaseProbe::Called, 0.01f);  // due in the second frame
    }
    void FixedUpdate() override { journal.Add("physics-hook"); }
    void Update() override { journal.Add("frame-hook"); }
    void LateUpdate() override { journal.Add("late"); }
    void OnGUI() override { journal.Add("drawing"); }
    void Called() { journal.Add("call"); }
    // The entry is written only once the wait is over, so its place in the journal shows when the
    // world resumes sequences that wait for physics.
    Sequence PhysicsWaiter() {
        co_await WaitPhysicsStep();
        journal.Add("physics-wait");
    }
    Sequence FrameWaiter() {
        co_await WaitFrame();
        journal.Add("sequence");
    }
};

}  // namespace

TEST(World, HooksFireInLifeOrderAndDestructionWaitsForTheEndOfTheFrame) {
    Journal j;  // outlives the world, whose teardown still writes to it
    TestWorld world;
    // The callback runs before Awake, which is why r.Awake is already in the journal when Spawn
    // returns.
    auto& r = world.Spawn<Recorder>([&](Recorder& c) { c.journal = &j; });
    EXPECT_EQ(j.Joined(), "r.Awake r.OnEnable");
    j.entries.clear();

    world.RunFrames(2);  // the second frame holds the first physics step at 60 frames per second
    EXPECT_EQ(j.Joined(), "r.Start r.Update r.LateUpdate r.OnGUI r.FixedUpdate r.Update r.LateUpdate r.OnGUI");
    j.entries.clear();

    // A whole frame passes while the object is inactive, yet the journal holds only the two
    // switches: no update hook ran, and waking up again repeats neither Awake nor Start.
    r.gameObject()->SetActive(false);
    world.Frame();
    r.gameObject()->SetActive(true);
    EXPECT_EQ(j.Joined(), "r.OnDisable r.OnEnable");
    j.entries.clear();

    // Destroy only queues the object, so it still reports itself as not destroyed until the next
    // Frame has run.
    world.Destroy(r.gameObject());
    EXPECT_FALSE(r.gameObject()->isDestroyed());
    world.Frame();
    EXPECT_TRUE(r.gameObject()->isDestroyed());
    EXPECT_EQ(j.entries.back(), "r.OnDestroy");
    EXPECT_EQ(world.Find("Test"), nullptr);
}

TEST(World, OneFrameRunsPhysicsThenFrameHooksThenSequencesCallsLateAndDrawing) {
    TestWorld world;
    auto& p = world.Spawn<PhaseProbe>();
    world.Frame();  // Start; no physics step yet
    // Drops what the first frame wrote, so that the comparison below covers the second frame
    // alone.
    p.journal.entries.clear();
    world.Frame();
    EXPECT_EQ(p.journal.Joined(), "physics-hook physics-wait frame-hook sequence call late drawing");
}

TEST(World, FieldsSetInsideABuildScopeAreSeenByAwake) {
    // The start values tell the failures apart: -1 would mean that Awake never ran, 0 that it ran
    // before the callback had set value to 7.
    struct Reads : Component {
        int value = 0, seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    TestWorld world;
    auto& c = world.Spawn<Reads>([](Reads& r) { r.value = 7; });
    EXPECT_EQ(c.seenInAwake, 7);
}

TEST(World, InactiveObjectsWakeWhenFirstActivated) {
    Journal j;  // outlives the world, whose teardown still writes to it
    TestWorld world;
    SceneObject* parent = world.CreateObject("parent");
    parent->SetActive(false);
    SceneObject* child = world.CreateObject("child", &parent->transform);
    // Under an inactive parent AddComponent does not wake the component, so the journal is set in
    // time to catch Awake, unlike on an active object.
    child->AddComponent<Recorder>()->journal = &j;
    EXPECT_TRUE(j.entries.empty());
    parent->SetActive(true);
    EXPECT_EQ(j.Joined(), "r.Awake r.OnEnable");
}

TEST(World, ChildrenAreDestroyedBeforeTheirParent) {
    Journal j;  // outlives the world, whose teardown still writes to it
    TestWorld world;
    SceneObject* parent = world.CreateObject("parent");
    auto* pr = parent->AddComponent<Recorder>();
    pr->journal = &j;
    pr->label = "parent";
    auto* cr = world.CreateObject("child", &parent->transform)->AddComponent<Recorder>();
    cr->journal = &j;
    cr->label = "child";
    // Clears what creation wrote, so that only the hooks of the coming frame are left.
    j.entries.clear();
    world.Destroy(parent);
    world.Frame();
    // Only the last four entries matter, two for each object; the frame may have written other
    // hooks before them. The subtraction needs at least four entries to be there.
    std::vector<std::string> tail(j.entries.end() - 4, j.entries.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"child.OnDisable", "child.OnDestroy", "parent.OnDisable", "parent.OnDestroy"}));
}

TEST(World, PhysicsStepsFollowScaledGameTime) {
    struct Case {
        float scale;
        int frames;
        int steps;
    };
    // Sixty frames make one second of game time and give 50 steps, so a step is 0.02 s. Six frames
    // are 0.1 s, hence 5 steps; half speed halves the game time and the steps, and scale 0 stops
    // physics while frames go on.
    for (Case c : {Case{1.0f, 60, 50}, Case{0.5f, 60, 25}, Case{0.0f, 60, 0}, Case{1.0f, 6, 5}}) {
        TestWorld world;
        world.time.timeScale = c.scale;
        world.RunFrames(c.frames);
        EXPECT_EQ(world.time.physicsStepCount, c.steps) << "scale " << c.scale << " frames " << c.frames;
    }
}

TEST(World, FindsObjectsByTagNameAndComponentKind) {
    struct Marker : Component {};
    TestWorld world;
    SceneObject* a = world.CreateObject("a");
    a->tag = "Car";
    SceneObject* b = world.CreateObject("b", &a->transform);
    b->AddComponent<Marker>();
    EXPECT_EQ(world.FindWithTag("Car"), a);
    EXPECT_EQ(world.Find("b"), b);
    EXPECT_EQ(a->GetComponentInChildren<Marker>(), b->GetComponent<Marker>());
    EXPECT_EQ(world.FindObjectOfType<Marker>(), b->GetComponent<Marker>());
    // Switching off a also hides its child b, although b itself was not switched off. The searches
    // skip both unless they are called with true, which includes inactive objects.
    a->SetActive(false);
    EXPECT_EQ(world.FindWithTag("Car"), nullptr);
    EXPECT_EQ(world.FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(world.FindObjectOfType<Marker>(true), b->GetComponent<Marker>());
    EXPECT_EQ(a->GetComponentInChildren<Marker>(true), b->GetComponent<Marker>());
}

TEST(World, FindsEveryLivingObjectByIdAcrossDestructionAndSceneLoads) {
    TestWorld world;
    world.RegisterScene("Next", 0, [](World& w) { w.CreateObject("fresh"); });
    std::vector<SceneObject*> made;
    for (int i = 0; i < 40; ++i) made.push_back(world.CreateObject("o" + std::to_string(i)));
    made[7]->SetActive(false);
    world.DontDestroyOnLoad(made[31]);
    // Destroys 0, 3, 6 and so on up to 39. The objects with a special part, 7 (inactive), 31
    // (persistent) and 32 (lost with its scene), are not multiples of 3 and so survive this step.
    for (int i = 0; i < 40; i += 3) world.Destroy(made[static_cast<std::size_t>(i)]);
    // The id is copied while the object still exists, because the next Frame frees it and made[3]
    // must not be followed after that.
    const std::uint64_t gone = made[3]->id();
    world.Frame();
    for (int i = 0; i < 40; ++i) {
        const SceneObject* o = made[static_cast<std::size_t>(i)];
        if (i % 3 == 0) continue;  // freed
        EXPECT_EQ(world.FindById(o->id()), o) << i;
    }
    EXPECT_EQ(world.FindById(gone), nullptr);
    // Copied before the load for the same reason: LoadScene frees made[32], while made[31] lives
    // on and can still be compared.
    const std::uint64_t kept = made[32]->id(), persistent = made[31]->id();
    ASSERT_TRUE(world.LoadScene("Next"));
    EXPECT_EQ(world.FindById(kept), nullptr);
    EXPECT_EQ(world.FindById(persistent), made[31]);
    EXPECT_EQ(world.FindById(world.Find("fresh")->id()), world.Find("fresh"));
    EXPECT_EQ(world.FindById(0), nullptr);
    // The newest object is "fresh", so the id after its own is expected to belong to nobody yet.
    EXPECT_EQ(world.FindById(world.Find("fresh")->id() + 1), nullptr);
}

TEST(Transform, ChildFollowsParentAndKeepsWorldPoseWhenReparented) {
    TestWorld world;
    SceneObject* parent = world.CreateObject("parent");
    parent->transform.SetPosition({10, 0, 0});
    parent->transform.SetEulerAngles({0, 90, 0});
    SceneObject* child = world.CreateObject("child", &parent->transform);
    child->transform.SetLocalPosition({0, 0, 2});
    // The parent's quarter turn about y carries local z onto world x, so the local offset (0, 0,
    // 2) becomes (2, 0, 0) and the child stands at (12, 0, 0).
    Vector3 p = child->transform.position();
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(child->transform.forward().x, 1.0f, 1e-4f);

    // Passing true keeps the world pose. With no parent left, local and world position are the
    // same, so the local x changes from 0 to 12.
    child->transform.SetParent(nullptr, true);
    EXPECT_NEAR(child->transform.position().x, 12.0f, 1e-4f);
    EXPECT_NEAR(child->transform.localPosition().x, 12.0f, 1e-4f);
    child->transform.LookAt(Vector3{12, 0, 10});
    EXPECT_NEAR(child->transform.forward().z, 1.0f, 1e-4f);
    // The child stands at (12, 0, 0) and now looks along world z, so the point lies 15 straight
    // ahead of it.
    EXPECT_NEAR(child->transform.InverseTransformPoint({12, 0, 15}).z, 15.0f, 1e-4f);
}

// World poses are cached per version of the chain of parents: every way the chain can change must show.
TEST(Transform, WorldPoseFollowsEveryChangeOfItsChainOfParents) {
    TestWorld world;
    SceneObject* a = world.CreateObject("a");
    SceneObject* b = world.CreateObject("b");
    SceneObject* mid = world.CreateObject("mid", &a->transform);
    SceneObject* leaf = world.CreateObject("leaf", &mid->transform);
    a->transform.SetPosition({10, 0, 0});
    b->transform.SetPosition({0, 0, 50});
    leaf->transform.SetLocalPosition({1, 0, 0});  // the newest move of the whole scene
    EXPECT_NEAR(leaf->transform.position().x, 11.0f, 1e-4f);

    // Without keeping the world pose: under b the leaf stands at b plus its local offset.
    const auto before = leaf->transform.version();
    // The new parent b moved before the leaf did, so the leaf's own move is the newest in the
    // chain both before and after this call. A version taken from the newest move alone would not
    // change, and the cached x of 11 would be returned instead of 1.
    leaf->transform.SetParent(&b->transform, false);
    EXPECT_NE(leaf->transform.version(), before);
    EXPECT_NEAR(leaf->transform.position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(leaf->transform.position().z, 50.0f, 1e-4f);

    // A grandparent turns and scales: position, rotation and scale of the grandchild follow.
    leaf->transform.SetParent(&mid->transform, false);
    a->transform.SetLocalRotation(Quaternion::Euler(0, 90, 0));
    a->transform.SetLocalScale({2, 2, 2});
    // The local offset (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 0, -2) and added to a's
    // position (10, 0, 0), which gives (10, 0, -2).
    EXPECT_NEAR(leaf->transform.position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(leaf->transform.position().z, -2.0f, 1e-4f);
    EXPECT_NEAR(leaf->transform.forward().x, 1.0f, 1e-4f);
    EXPECT_NEAR(leaf->transform.lossyScale().y, 2.0f, 1e-4f);

    // The middle moves in world space; the leaf goes along, and writing the leaf's world position puts
    // it exactly there.
    mid->transform.SetPosition({0, 5, 0});
    EXPECT_NEAR(leaf->transform.position().y, 5.0f, 1e-4f);
    leaf->transform.SetPosition({3, 4, 5});
    const Vector3 p = leaf->transform.position();
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, 4.0f, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
}

TEST(Transform, WatchedMovesCountMovesOfAWatchedTransformAndItsParentsOnly) {
    TestWorld world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* mid = world.CreateObject("mid", &root->transform);
    SceneObject* watched = world.CreateObject("watched", &mid->transform);
    SceneObject* child = world.CreateObject("child", &watched->transform);
    SceneObject* other = world.CreateObject("other");
    // Only this transform is watched. Moves of mid and root must count because they carry it
    // along, while a move of its child leaves its pose alone.
    watched->transform.WatchMoves();
    struct Case {
        const char* what;
        Transform* moved;
        bool counts;
    };
    const Case cases[] = {{"the watched one", &watched->transform, true},
                          {"its parent", &mid->transform, true},
                          {"its root", &root->transform, true},
                          {"its child", &child->transform, false},
                          {"an unrelated object", &other->transform, false}};
    for (const Case& c : cases) {
        // The counter is static and not reset between cases, so each case compares it with its
        // value just before the move rather than with a fixed number.
        const auto before = Transform::watchedMoveCount();
        c.moved->SetPosition(c.moved->position() + Vector3{1, 0, 0});
        EXPECT_EQ(Transform::watchedMoveCount() != before, c.counts) << c.what;
    }
    // Taken under a new parent: the move counts, and so do the new parent's moves from then on.
    auto before = Transform::watchedMoveCount();
    watched->transform.SetParent(&other->transform);
    EXPECT_NE(Transform::watchedMoveCount(), before);
    before = Transform::watchedMoveCount();
    other->transform.SetLocalRotation(Quaternion::Euler(0, 30, 0));
    EXPECT_NE(Transform::watchedMoveCount(), before);
}

TEST(SceneObject, EveryLayerWriteIsCounted) {
    TestWorld world;
    SceneObject* a = world.CreateObject("a");
    SceneObject* b = world.CreateObject("b");
    auto before = Layer::writeCount();
    a->layer = 7;
    EXPECT_EQ(Layer::writeCount(), before + 1);
    // Copying from another object's layer must count as a write too, and reading a->layer on the
    // right must not: the total rises by exactly one.
    b->layer = a->layer;
    EXPECT_EQ(Layer::writeCount(), before + 2);
    EXPECT_EQ(b->layer, 7);
    const int read = b->layer;
    EXPECT_EQ(read, 7);
    EXPECT_EQ(Layer::writeCount(), before + 2);
}

TEST(World, SystemsAreFoundAgainAndBelongToTheirOwnWorld) {
    // Counts its own steps, so that the test can compare them with the count the world keeps.
    struct Counter : EngineSystem {
        explicit Counter(World&) {}
        int steps = 0;
        void PhysicsStep(float) override { ++steps; }
    };
    Counter* first = nullptr;
    {
        TestWorld world;
        EXPECT_EQ(world.FindSystem<Counter>(), nullptr);
        first = &world.GetOrCreateSystem<Counter>();
        EXPECT_EQ(world.FindSystem<Counter>(), first);
        EXPECT_EQ(&world.GetOrCreateSystem<Counter>(), first);
        // Three frames are 0.05 s, enough for two steps of 0.02 s. The comparison uses the world's
        // own count, so it holds for another step length as well.
        world.RunFrames(3);
        EXPECT_EQ(first->steps, world.time.physicsStepCount);
    }
    // A later world starts without the first world's system, even if it lands at the same address.
    TestWorld world;
    EXPECT_EQ(world.FindSystem<Counter>(), nullptr);
    Counter& second = world.GetOrCreateSystem<Counter>();
    world.RunFrames(1);
    EXPECT_EQ(second.steps, world.time.physicsStepCount);
}

TEST(Events, RunInOrderOfAddingAndRefuseTheSameMemberTwice) {
    struct Listener {
        Journal* j;
        std::string name;
        void Hear() { j->Add(name); }
    };
    Journal j;
    Listener a{&j, "a"}, b{&j, "b"};
    Event<> e;
    // b is added before a so that the order of adding differs from the order of names and
    // declarations. Object and member together identify a listener: a and b share Hear and are
    // both accepted, and only the second b is refused.
    EXPECT_TRUE(e.Add(&b, &Listener::Hear));
    EXPECT_TRUE(e.Add(&a, &Listener::Hear));
    EXPECT_FALSE(e.Add(&b, &Listener::Hear));
    e.Add([&] { j.Add("lambda"); });
    e.Raise();
    EXPECT_EQ(j.Joined(), "b a lambda");

    j.entries.clear();
    EXPECT_TRUE(e.Remove(&b, &Listener::Hear));
    // Nothing is left to remove the second time, so the result is false.
    EXPECT_FALSE(e.Remove(&b, &Listener::Hear));
    e.Raise();
    EXPECT_EQ(j.Joined(), "a lambda");
}

TEST(Events, ChangesDuringARaiseTakeEffectAtTheRightTime) {
    Event<> e;
    Journal j;
    EventToken second = 0;
    // The handler captures second by reference, so it sees the token that is assigned only after
    // this Add.
    e.Add([&] {
        j.Add("first");
        e.Remove(second);               // removed before its turn: skipped now
        e.Add([&] { j.Add("late"); });  // added now: runs from the next raise on
    });
    second = e.Add([&] { j.Add("second"); });
    e.Raise();
    EXPECT_EQ(j.Joined(), "first");
    j.entries.clear();
    // In this raise the first handler adds one more "late", which again has to wait. Only the one
    // added during the first raise runs, so "late" appears once.
    e.Raise();
    EXPECT_EQ(j.Joined(), "first late");
}

TEST(Messages, GoUpTheParentsAndNeedNoReceiver) {
    struct Hears : Component {
        int plain = 0;
        float damage = 0;
        void Awake() override {
            // Receivers are registered by name in Awake, so a component hears messages only once
            // it has woken.
            ReceiveMessage("PlayerDead", &Hears::OnDead);
            ReceiveMessage("HitCallback", &Hears::OnHit);
        }
        void OnDead() { ++plain; }
        void OnHit(const float& d) { damage += d; }
    };
    TestWorld world;
    SceneObject* root = world.CreateObject("root");
    auto* hears = root->AddComponent<Hears>();
    // The object between root and leaf has no receiver, so the upward messages must pass through
    // it to reach root.
    SceneObject* leaf = world.CreateObject("leaf", &world.CreateObject("mid", &root->transform)->transform);

    leaf->SendMessage("PlayerDead");  // only the leaf itself: nobody hears it, nothing fails
    EXPECT_EQ(hears->plain, 0);
    leaf->SendMessageUpwards("PlayerDead");
    leaf->SendMessageUpwards("HitCallback", 2.5f);
    leaf->SendMessageUpwards("HitCallback", 3);  // an int is not the float the receiver takes
    leaf->SendMessageUpwards("Unknown");
    // One plain message reached root, and of the two hits only the 2.5 was added; the int 3 was
    // left out rather than converted.
    EXPECT_EQ(hears->plain, 1);
    EXPECT_FLOAT_EQ(hears->damage, 2.5f);
}

TEST(RandomSource, IntegerRangesExcludeTheMaximumAndRealRangesIncludeBothEnds) {
    RandomSource r(42);
    bool sawMin = false, sawMaxMinusOne = false;
    // The seed is fixed, so the draws are the same on every run, and 2000 of them over the four
    // values 3 to 6 are plenty to meet both ends.
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);
        sawMin |= v == 3;
        sawMaxMinusOne |= v == 6;
        float f = r.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    // An empty range and a reversed one both return the minimum, although the maximum is otherwise
    // excluded.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_FLOAT_EQ(r.Range(2.0f, 2.0f), 2.0f);

    // Equal seeds must give equal sequences, draw for draw.
    RandomSource a(7), b(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

TEST(Scenes, LoadByNameOrIndexDestroysTheOldSceneButKeepsPersistentObjects) {
    Journal j;  // outlives the world, whose teardown still writes to it
    TestWorld world;
    world.RegisterScene("First", 0, [&](World& w) {
        auto* r = w.CreateObject("old")->AddComponent<Recorder>();
        r->journal = &j;
        r->label = "old";
        w.DontDestroyOnLoad(w.CreateObject("keeper"));
    });
    world.RegisterScene("Second", 1, [](World& w) { w.CreateObject("new"); });

    // Called between frames, LoadScene switches at once: the checks that follow need no Frame. The
    // number is the build index given to RegisterScene.
    EXPECT_TRUE(world.LoadScene(0));
    EXPECT_EQ(world.activeSceneName(), "First");
    EXPECT_NE(world.Find("old"), nullptr);

    EXPECT_TRUE(world.LoadScene("Second"));
    EXPECT_EQ(world.activeSceneName(), "Second");
    EXPECT_EQ(world.activeSceneBuildIndex(), 1);
    EXPECT_EQ(world.Find("old"), nullptr);
    EXPECT_NE(world.Find("keeper"), nullptr);
    EXPECT_NE(world.Find("new"), nullptr);
    EXPECT_EQ(j.entries.back(), "old.OnDestroy");

    // A load that fails leaves the current scene running and writes an error to the log.
    EXPECT_FALSE(world.LoadScene("Nowhere"));
    EXPECT_EQ(world.activeSceneName(), "Second");
    EXPECT_TRUE(world.log.Contains("Scene 'Nowhere' is not registered", LogLevel::Error));
}

// A second copy of a kept-alive object removes itself as it wakes; loading again before the frame ends
// frees that object with its scene, and the destroy it asked for must not reach it afterwards.
TEST(Scenes, ADestroyAskedForByAnObjectOfAnUnloadedSceneIsDropped) {
    struct SecondCopyRemovesItself : Component {
        void Awake() override {
            // Find returns the copy that was kept first, so a later copy sees another object under
            // its name and asks for the removal of both its object and itself.
            if (world().Find("kept") != gameObject()) {
                world().Destroy(gameObject());
                world().Destroy(this);
            } else {
                world().DontDestroyOnLoad(gameObject());
            }
        }
    };
    TestWorld world;
    world.RegisterScene("Start", 0, [](World& w) { w.CreateObject("kept")->AddComponent<SecondCopyRemovesItself>(); });
    world.LoadScene("Start");
    // This second load makes a copy that queues its own destruction. The third load frees that
    // copy before any frame has handled the queue, so its entries would point at freed objects.
    // The third copy is then removed in the normal way by RunFrames, which leaves one.
    world.LoadScene("Start");
    world.LoadScene("Start");
    world.RunFrames(2);
    int kept = 0;
    for (SceneObject* o : world.objects())
        if (o->name == "kept") ++kept;
    EXPECT_EQ(kept, 1);
}

TEST(Scenes, ALoadAskedForDuringAFrameHappensAtItsEnd) {
    struct Loader : Component {
        void Update() override {
            world().LoadScene("B");
            *seen = world().activeSceneName();
        }
        std::string* seen = nullptr;
    };
    TestWorld world;
    std::string seenInside;
    // The pointer is set after AddComponent returns, which is early enough because it is used only
    // in Update, and no frame has run yet.
    world.RegisterScene("A", 0, [&](World& w) { w.CreateObject("a")->AddComponent<Loader>()->seen = &seenInside; });
    world.RegisterScene("B", 1, [](World&) {});
    world.LoadScene("A");
    world.Frame();
    // The name read inside Update, just after LoadScene, is still A; the switch shows only once
    // Frame has returned.
    EXPECT_EQ(seenInside, "A");
    EXPECT_EQ(world.activeSceneName(), "B");
}

TEST(Templates, CopiesAreSynchronousAndLoadableAssetsArriveOnALaterFrame) {
    TestWorld world;
    // The function builds the object and returns it; Instantiate then hands it back placed at the
    // position it was given.
    world.RegisterTemplate("Officers Game/white_male_uniform01", [](World& w) {
        SceneObject* o = w.CreateObject("officer");
        o->tag = "Player";
        return o;
    });
    SceneObject* copy = world.Instantiate("Officers Game/white_male_uniform01", {1, 2, 3});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tag, "Player");
    EXPECT_EQ(copy->transform.position(), (Vector3{1, 2, 3}));
    EXPECT_EQ(world.Instantiate("Officers Game/nobody"), nullptr);
    EXPECT_TRUE(world.log.Contains("No template at 'Officers Game/nobody'", LogLevel::Error));

    SceneObject* loaded = nullptr;
    int calls = 0;
    world.InstantiateAsync("Officers Game/white_male_uniform01", [&](SceneObject* o) {
        loaded = o;
        ++calls;
    });
    EXPECT_EQ(calls, 0);
    world.Frame();
    ASSERT_EQ(calls, 1);
    ASSERT_NE(loaded, nullptr);

    EXPECT_EQ(world.UnloadUnusedAssets(), 0);  // two instances still use the asset
    // One instance is released and the other destroyed, and either way the asset loses a user. The
    // Frame is needed because Destroy takes effect only at its end.
    world.ReleaseInstance(loaded);
    world.Destroy(copy);
    world.Frame();
    EXPECT_EQ(world.UnloadUnusedAssets(), 1);
    EXPECT_EQ(world.loadedAssetCount(), 0);
}

TEST(KeyBindings, EveryActionHasItsRowAndKeysShowOnTheFrameAfterTheyAreFed) {
    // Rows are looked up by the action's number, so a row inserted in the wrong place would give
    // every action after it another action's keys.
    for (size_t i = 0; i < static_cast<size_t>(GameAction::Count); ++i)
        EXPECT_EQ(static_cast<size_t>(KeyBindings()[i].action), i);
    TestWorld world;
    // PressKey is a tap that lets go by itself after one frame, while SetKey holds the key until
    // it is set again; the second Frame below shows the difference.
    world.input.PressKey(Key::E);
    world.input.SetKey(Key::UpArrow, true);
    EXPECT_FALSE(ActionDown(world.input, GameAction::EnterExit));
    world.Frame();
    EXPECT_TRUE(ActionDown(world.input, GameAction::EnterExit));
    // The first action pulls the axis towards -1 and the second towards 1; with only the forward
    // key held, the result is 1.
    EXPECT_FLOAT_EQ(ActionAxis(world.input, GameAction::MoveBack, GameAction::MoveForward), 1.0f);
    world.Frame();
    EXPECT_FALSE(ActionHeld(world.input, GameAction::EnterExit));  // a press lasts one frame
    EXPECT_TRUE(ActionUp(world.input, GameAction::EnterExit));
    EXPECT_TRUE(ActionHeld(world.input, GameAction::MoveForward));
}
